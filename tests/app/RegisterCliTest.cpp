// pellkit-cli register, run as a user runs it: the JSON document, the table
// in the interface language, the default folder and the exit statuses. Each
// test has settings and a per-user data folder (the cache) of its own.

#include "CardImageBuilder.h"
#include "DriverDaysBuilder.h"
#include "CliHome.h"
#include "CliStatus.h"
#include "VuBlockBuilder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/types.h>

using pellkit::test::Bytes;
using pellkit::test::TCardFields;
namespace status = pellkit::test::cli;

namespace {

// Seconds in a day. Every date below is kToday plus or minus whole days, so all of them fall at
// midnight UTC, as the expected "T00:00:00Z" strings show.
constexpr std::uint32_t kDay = 86400;
constexpr std::uint32_t kToday = 1595203200; // 2020-07-20

using TRun = pellkit::test::TCliRun;
namespace fs = std::filesystem;

// Whether the process has a handler for the signal, from /proc.
bool Catches(pid_t pid, int signal)
{
    // If the process is gone, the stream is empty, the loop never runs and the function returns
    // false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // SigCgt holds a hex mask of the caught signals, with signal n at bit n-1. For SIGINT (2) that
    // is bit 1, so a mask of 0x2 means the handler is installed.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1U;
    return false;
}

bool WaitUntilCatching(pid_t pid, int signal)
{
    // Polls once per millisecond, at most 10000 times, so the wait gives up after about ten
    // seconds plus the time spent reading /proc.
    for (int i = 0; i < 10000; ++i) {
        if (Catches(pid, signal))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Each test gets its own TCliHome. SetUp fills its archives folder with four files: a driver card,
// a VU overview, a text file and a made-up smart response.
class RegisterCli : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(home_.Path()).mkpath("archives"));
        // The card's last download is three days before kToday, on 2020-07-17, which the tests
        // below count from.
        Write("c.ddd", pellkit::test::MakeCardImage(TCardFields{}.Number("ES00000000000001").LastDownload(kToday - 3 * kDay)));
        // The VU's last download is 95 days before kToday, on 2020-04-16. The nation 0x0D is read
        // back as code 13, alpha "D".
        Write("v", pellkit::test::MakeOverviewResponse(0x0D, "AB 123", "VIN00000000000001", kToday - 95 * kDay));
        Write("readme.txt", Bytes{'h', 'i'});
        // Read like any archive, but its made-up bytes end up under others as unreadable.
        Write("smart.ddd", pellkit::test::MakeResponse(0x21, 100));
    }

    QString Archives() const { return home_.FilePath("archives"); }

    // Because the ASSERT sits in a void helper, a failed open returns only from this helper and
    // the test goes on, failed.
    void Write(const QString& name, const Bytes& bytes)
    {
        QFile f(QDir(Archives()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }

    void Settings(const QString& lines) { ASSERT_TRUE(home_.Settings(lines)); }

    // Every run goes through the register subcommand.
    TRun Cli(const QStringList& args) { return home_.Run(QStringList{"register"} + args); }

    pellkit::test::TCliHome home_;
};

} // namespace

TEST_F(RegisterCli, JsonDocumentTheSameFromTheCache)
{
    // --today fixes the day the due dates are counted from, so the results do not depend on the
    // clock.
    const TRun run = Cli({Archives(), "--json", "--today", "2020-07-20"});
    ASSERT_EQ(run.exitCode, status::kOk) << run.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(doc["format"].toString(), "pellkit-register");
    EXPECT_EQ(doc["version"].toInt(), 1);
    EXPECT_EQ(doc["exitStatus"].toInt(), status::kOk);
    EXPECT_EQ(doc["today"].toString(), "2020-07-20");

    const QJsonArray rows = doc["rows"].toArray();
    // Two rows, the VU first and then the card. readme.txt and smart.ddd are not rows; they go
    // under others.
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject vu = rows[0].toObject();
    EXPECT_EQ(vu["kind"].toString(), "vehicle-unit");
    EXPECT_EQ(vu["registration"].toString(), "AB 123");
    EXPECT_EQ(vu["vin"].toString(), "VIN00000000000001");
    EXPECT_EQ(vu["nation"].toObject()["code"].toInt(), 13);
    EXPECT_EQ(vu["nation"].toObject()["alpha"].toString(), "D");
    EXPECT_EQ(vu["lastDownload"].toString(), "2020-04-16T00:00:00Z");
    // 2020-04-16 plus 90 days is 2020-07-15, five days before 2020-07-20, hence daysLeft -5 and
    // "overdue".
    EXPECT_EQ(vu["nextDue"].toString(), "2020-07-15T00:00:00Z");
    EXPECT_EQ(vu["daysLeft"].toInt(), -5);
    EXPECT_EQ(vu["due"].toString(), "overdue");
    EXPECT_EQ(vu["archives"].toInt(), 1);
    EXPECT_TRUE(vu["latest"].toString().endsWith("/v"));
    EXPECT_FALSE(vu.contains("cardNumber"));

    const QJsonObject card = rows[1].toObject();
    EXPECT_EQ(card["kind"].toString(), "driver-card");
    EXPECT_EQ(card["cardNumber"].toString(), "ES00000000000001");
    EXPECT_EQ(card["holder"].toString(), "SURNAME, FIRST");
    EXPECT_EQ(card["lastDownload"].toString(), "2020-07-17T00:00:00Z");
    EXPECT_EQ(card["nextDue"].toString(), "2020-08-14T00:00:00Z");
    // 2020-07-17 plus 28 days is 2020-08-14, which is 25 days after 2020-07-20.
    EXPECT_EQ(card["daysLeft"].toInt(), 25);
    EXPECT_EQ(card["due"].toString(), "ok");
    EXPECT_EQ(card["verdict"].toString(), "not checkable");
    EXPECT_TRUE(card["cardExpiry"].isString());

    const QJsonArray others = doc["others"].toArray();
    ASSERT_EQ(others.size(), 2);
    EXPECT_EQ(others[0].toObject()["kind"].toString(), "not-tachograph");
    // A file with no tachograph data has a null reason, unlike the unreadable one.
    EXPECT_TRUE(others[0].toObject()["reason"].isNull());
    // A smart response of made-up bytes: read like any other, and damaged.
    EXPECT_EQ(others[1].toObject()["kind"].toString(), "unreadable");

    // The cache in the per-user data folder answers the second run alike.
    EXPECT_TRUE(QFile::exists(home_.FilePath("data/Morvane/Pellkit/register.db")));
    const TRun again = Cli({Archives(), "--json", "--today", "2020-07-20"});
    EXPECT_EQ(again.exitCode, status::kOk);
    // The second run must give the same text byte for byte.
    EXPECT_EQ(again.out, run.out);
}

// Each driver card's infringements of its last 28 days, over all its
// archives; null for a card without days; none for a VU; the table as it was.
TEST_F(RegisterCli, JsonCountsEachDriversRecentInfringements)
{
    // monday is 14 days before kToday, 2020-07-06. The card's last download is the next day at
    // 01:00, so its one recorded day lies inside the 28-day window.
    const std::uint32_t monday = kToday - 14 * kDay;
    Write("long.ddd", pellkit::test::CardWithDays(
                          TCardFields{}.Nation(0x0D).Number("DF000012345678").LastDownload(monday + kDay + 3600),
                          monday, {"06:00 D 18:00 R"}));
    const TRun run = Cli({Archives(), "--json", "--today", "2020-07-20"});
    ASSERT_EQ(run.exitCode, status::kOk) << run.err.toStdString();
    QJsonObject counted;
    QJsonObject vu;
    QJsonObject none;
    // Rows are matched by card number. The row with neither number is the VU.
    for (const QJsonValue r : QJsonDocument::fromJson(run.out.toUtf8())["rows"].toArray()) {
        const QJsonObject row = r.toObject();
        if (row["cardNumber"].toString() == QLatin1String("DF000012345678"))
            counted = row;
        else if (row["cardNumber"].toString() == QLatin1String("ES00000000000001"))
            none = row;
        else
            vu = row;
    }
    const QJsonObject count = counted["recentInfringements"].toObject();
    EXPECT_GT(count["all"].toInt(), 0);
    // vsi and msi are parts of all, so together they never exceed it.
    EXPECT_GE(count["all"].toInt(), count["vsi"].toInt() + count["msi"].toInt());
    EXPECT_EQ(count["days"].toInt(), 28);
    EXPECT_TRUE(none.contains("recentInfringements"));
    EXPECT_TRUE(none["recentInfringements"].isNull());
    EXPECT_FALSE(vu.contains("recentInfringements"));
    // From the cache, the same document.
    EXPECT_EQ(Cli({Archives(), "--json", "--today", "2020-07-20"}).out, run.out);
}

TEST_F(RegisterCli, TableOfTheSavedDestinationInTheInterfaceLanguage)
{
    // The settings give the destination folder and Language=5, so the run needs no folder argument
    // and the table comes out in German.
    Settings("DestDir=" + Archives() + "\nLanguage=5\n");
    const TRun run = Cli({"--today", "2020-07-20"});
    ASSERT_EQ(run.exitCode, status::kOk) << run.err.toStdString();
    // Columns stand two blanks or more apart; a blank state leaves its column empty.
    QList<QStringList> cells;
    // Splitting on runs of two or more blanks keeps single blanks inside cells such as "AB 123".
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
        cells << line.split(QRegularExpression(" {2,}"));
    // Seven lines: the header, the VU, the card, the heading of the other files, their header,
    // readme.txt and smart.ddd.
    ASSERT_EQ(cells.size(), 7) << run.out.toStdString();
    EXPECT_EQ(cells[0], (QStringList{"Status", "Art", "Kartennummer / Kennzeichen", "Inhaber / FIN", "Staat",
                                     "Ablauf der Karte",
                                     QString::fromUtf8("Gültigkeit der Karte / Nächste Kalibrierung"), "Letzter Download", QString::fromUtf8("Nächster Download fällig"),
                                     "Verbleibende Tage", "Signatur", "Archive"}));
    // A VU has no card expiry, and without technical data no calibration: its blank columns run into the next gap.
    EXPECT_EQ(cells[1], (QStringList{QString::fromUtf8("Überfällig"), "Fahrzeugeinheit", "AB 123", "VIN00000000000001",
                                     "D", "2020-04-16", "2020-07-15", "-5", QString::fromUtf8("Nicht prüfbar"), "1"}));
    // The card built from default fields expired on 2009-07-13, hence "Abgelaufen" in the validity
    // column. With 25 days left, its status cell is empty.
    EXPECT_EQ(cells[2], (QStringList{"", "Fahrerkarte", "ES00000000000001", "SURNAME, FIRST", "E", "2009-07-13",
                                     "Abgelaufen", "2020-07-17", "2020-08-14", "25", QString::fromUtf8("Nicht prüfbar"), "1"}));
    EXPECT_EQ(cells[3], (QStringList{QString::fromUtf8("Dateien außerhalb des Verzeichnisses")}));
    EXPECT_EQ(cells[4], (QStringList{"Datei", "Grund"}));
    EXPECT_EQ(cells[5].mid(1), (QStringList{"Keine Fahrtenschreiberdaten"}));
    EXPECT_TRUE(cells[5][0].endsWith("readme.txt"));
    // value(1) gives an empty string for a short row, so the check fails instead of reading past
    // the end.
    EXPECT_TRUE(cells[6].value(1).startsWith("Unlesbares Archiv: ")) << cells[6].join('|').toStdString();

    // Due within 7 days is marked too.
    const TRun soon = Cli({"--today", "2020-08-08", "--lang", "3"});
    // On 2020-08-08 the card has 6 days left until 2020-08-14, inside the 7-day mark. --lang 3
    // makes this run print English text.
    EXPECT_TRUE(soon.out.contains(QRegularExpression("\nDue within 7 days +Driver card +ES00000000000001")))
        << soon.out.toStdString();
}

TEST_F(RegisterCli, ExitStatuses)
{
    // No folder given and none saved.
    TRun run = Cli({});
    EXPECT_EQ(run.exitCode, status::kUsage);
    EXPECT_TRUE(run.err.contains("no folder")) << run.err.toStdString();
    // A date and nothing else.
    const std::pair<const char*, int> todays[] = {{"2020-07-20", status::kOk},
                                                  {"20.07.2020", status::kUsage},
                                                  {"2020-07-20T10:00", status::kUsage},
                                                  {"2020/07/20", status::kUsage},
                                                  {"2020-07-20xyz", status::kUsage},
                                                  {"2020-7-20", status::kUsage}};
    // Only an exact YYYY-MM-DD date passes. Other separators, a time, trailing text or a one-digit
    // month are usage errors.
    for (const auto& [today, exitCode] : todays)
        EXPECT_EQ(Cli({Archives(), "--today", today}).exitCode, exitCode) << today;

    // A folder that cannot be read is said, the others still listed.
    run = Cli({Archives(), home_.FilePath("missing"), "--lang", "3"});
    // A missing folder sets the storage status, but the rows from the readable folder are still
    // printed.
    EXPECT_EQ(run.exitCode, status::kStorage);
    EXPECT_TRUE(run.err.contains("Cannot read the folder " + home_.FilePath("missing"))) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("ES00000000000001"));

    // Unreadable archives do not fail the register.
    Write("cut.ddd", Bytes{0x76, 0x01, 0x00});
    // --no-cache makes the run read the archives itself, so cut.ddd is parsed and listed as
    // unreadable while the exit status stays OK.
    run = Cli({Archives(), "--no-cache", "--lang", "3"});
    EXPECT_EQ(run.exitCode, status::kOk);
    EXPECT_TRUE(run.out.contains(QRegularExpression("cut\\.ddd +Unreadable archive: "))) << run.out.toStdString();
}

TEST_F(RegisterCli, NamesThatAreNotUtf8AreReadAndShown)
{
    // Named in Latin-1, as files copied from an older system are: a file
    // beside the archives, and a folder with an archive in it.
    const fs::path archives = fs::path(Archives().toStdString());
    // \xFF is never valid UTF-8, so the shown name must hold U+FFFD in its place.
    std::ofstream(archives / "bad\xFFname.txt") << "hi";
    const fs::path latin = archives / "fl\xE9" "et";
    fs::create_directory(latin);
    const Bytes card = pellkit::test::MakeCardImage(TCardFields{}.Number("ES00000000000002").LastDownload(kToday - kDay));
    std::ofstream(latin / "M\xDCLLER.DDD", std::ios::binary)
        .write(reinterpret_cast<const char*>(card.data()), static_cast<std::streamsize>(card.size()));

    const TRun beside = Cli({Archives(), "--json", "--today", "2020-07-20"});
    ASSERT_EQ(beside.exitCode, status::kOk) << beside.err.toStdString();
    const QJsonArray others = QJsonDocument::fromJson(beside.out.toUtf8())["others"].toArray();
    ASSERT_EQ(others.size(), 3);
    // Three others now: readme.txt, smart.ddd and this file, listed first with U+FFFD where the
    // byte was.
    EXPECT_TRUE(others[0]["path"].toString().endsWith(QString::fromUtf8("/bad\uFFFDname.txt")));

    // The shell hands the folder's name over as the bytes it is.
    const TRun inLatin = home_.Run({"-c", "exec \"$0\" register \"$1\"/fl*et --json --today 2020-07-20",
                                    QStringLiteral(PELLKIT_CLI_PATH), Archives()},
                                   QStringLiteral("/bin/sh"));
    ASSERT_EQ(inLatin.exitCode, status::kOk) << inLatin.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(inLatin.out.toUtf8()).object();
    // The glob passes the Latin-1 byte unchanged. The folder's name is shown with U+FFFD, yet its
    // archive is still found and read.
    EXPECT_TRUE(doc["folders"][0].toString().endsWith(QString::fromUtf8("/fl\uFFFDet")));
    ASSERT_EQ(doc["rows"].toArray().size(), 1);
    EXPECT_EQ(doc["rows"][0]["cardNumber"].toString(), "ES00000000000002");
    EXPECT_TRUE(doc["rows"][0]["latest"].toString().endsWith(QString::fromUtf8("/fl\uFFFDet/M\uFFFDLLER.DDD")));
    // The folder with the Latin-1 name counts as readable.
    EXPECT_TRUE(doc["unreadableFolders"].toArray().isEmpty());
}

TEST_F(RegisterCli, CtrlCStillGivesTheDocument)
{
    // Enough archives that the reading is still under way when Ctrl-C comes.
    for (int i = 0; i < 1500; ++i)
        Write(QStringLiteral("card%1.ddd").arg(i),
              pellkit::test::MakeCardImage(TCardFields{}.Number(QStringLiteral("ES%1").arg(i, 14, 10, QLatin1Char('0')).toStdString())));
    QProcess process;
    home_.Start(process, {"register", Archives(), "--json", "--no-cache", "--today", "2020-07-20"},
                QStringLiteral(PELLKIT_CLI_PATH));
    ASSERT_TRUE(process.waitForStarted());
    // Ctrl-C once the program catches it.
    const auto pid = static_cast<pid_t>(process.processId());
    // The test waits until the handler is installed, since an earlier SIGINT would end the process
    // by the default action and never test the cancel path.
    ASSERT_TRUE(WaitUntilCatching(pid, SIGINT));
    ::kill(pid, SIGINT);
    ASSERT_TRUE(process.waitForFinished(60000));

    // On cancel the process exits with kCancelled and still writes the whole JSON document.
    EXPECT_EQ(process.exitCode(), status::kCancelled);
    const QJsonObject doc = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    EXPECT_EQ(doc["format"].toString(), "pellkit-register");
    EXPECT_EQ(doc["exitStatus"].toInt(), status::kCancelled);
    EXPECT_TRUE(doc["cancelled"].toBool());
    // The 1500 cards plus the four SetUp files make 1504. Fewer listed shows the reading stopped
    // before the end.
    EXPECT_LT(doc["rows"].toArray().size() + doc["others"].toArray().size(), 1504);
}

// A download date in the future sets no dates: the card is overdue, and the
// archive listed apart with why.
TEST_F(RegisterCli, AFutureDownloadDateIsListedApartAndNeverOk)
{
    // The last download is ten days after today, 2020-07-30.
    Write("ahead.ddd", pellkit::test::MakeCardImage(TCardFields{}.Number("ES00000000000002").LastDownload(kToday + 10 * kDay)));
    const TRun json = Cli({Archives(), "--json", "--today", "2020-07-20"});
    ASSERT_EQ(json.exitCode, status::kOk) << json.err.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QJsonObject row;
    for (const QJsonValue r : doc["rows"].toArray())
        if (r["cardNumber"].toString() == "ES00000000000002")
            row = r.toObject();
    // The future date is not used: lastDownload is null, and the card counts as overdue.
    EXPECT_TRUE(row["lastDownload"].isNull());
    EXPECT_EQ(row["due"].toString(), "overdue");
    EXPECT_TRUE(row["latest"].toString().endsWith("/ahead.ddd"));
    QJsonObject other;
    for (const QJsonValue o : doc["others"].toArray())
        if (o["path"].toString().endsWith("/ahead.ddd"))
            other = o.toObject();
    // The same archive also appears under others, with its date and the reason.
    EXPECT_EQ(other["kind"].toString(), "future-download");
    EXPECT_EQ(other["download"].toString(), "2020-07-30T00:00:00Z");
    EXPECT_EQ(other["reason"].toString(), "the download date 2020-07-30T00:00:00Z is after today (2020-07-20)");

    const TRun table = Cli({Archives(), "--today", "2020-07-20", "--lang", "3"});
    // The table says the same in English on the archive's line.
    EXPECT_TRUE(table.out.contains(
        QRegularExpression("ahead\\.ddd +Download date 2020-07-30 lies in the future: it does not count\n")))
        << table.out.toStdString();
}
