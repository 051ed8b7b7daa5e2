// pellkit-cli compliance, run as a user runs it, over made-up cards: the
// JSON document, a clean month and an 11 h day end to end, the period
// options, files and folders that cannot be read, the PDF report, and the
// real samples analysed whole.

#include "CliHome.h"
#include "CliStatus.h"
#include "DriverDaysBuilder.h"
#include "Samples.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

using pellkit::test::Bytes;
using pellkit::test::TCardFields;
namespace status = pellkit::test::cli;

namespace {

// Card download times are placed a whole number of these after kMonday, just past the last day
// written: four weeks of days give kMonday + 28 * kDay.
constexpr std::uint32_t kDay = 86400;
constexpr std::uint32_t kMonday = 1704067200; // 2024-01-01 00:00 UTC

// 4 h 30 of driving, a 45-minute break, 4 h more: 8 h 30, then 14 h 45 of
// rest; 85 h in a fortnight.
const char* const kCleanDay = "06:00 D 10:30 R 11:15 D 15:15 R";
// 4 h 30, 4 h 30 and 2 h between two breaks: 11 h.
const char* const kElevenHours = "06:00 D 10:30 R 11:15 D 15:45 R 16:30 D 18:30 R";

// Weeks of five working days and a weekend, one day replaced where asked.
std::vector<std::string> Weeks(int weeks, int special = -1, const char* specialDay = kElevenHours)
{
    // Index d counts days from kMonday, and d % 7 < 5 makes positions 0 to 4 of each week working
    // days, while 5 and 6 stay empty strings with no activity. The default special of -1 matches
    // no index. For example, Weeks(3, 9) gives 21 days, and index 9 (week 2, position 2) holds
    // specialDay.
    std::vector<std::string> days;
    for (int d = 0; d < weeks * 7; ++d)
        days.push_back(d == special ? specialDay : d % 7 < 5 ? kCleanDay : "");
    return days;
}

// Nation, number and holder are fixed, so every test finds the same driver; days are laid out from
// kMonday, one string per day, and download sets the card's last download time.
Bytes Card(const std::vector<std::string>& days, std::uint32_t download, const char* number = "D000000000000100")
{
    return pellkit::test::CardWithDays(
        TCardFields{}.Nation(0x0D).Number(number).Holder("MUSTERMANN", "ERIKA").LastDownload(download), kMonday, days);
}

// Every path a test writes comes from home_, and every run goes through home_, so files and runs
// share one home.
class ComplianceCli : public testing::Test {
protected:
    QString Path(const QString& name) const { return home_.FilePath(name); }

    // Parent folders are made first so names such as "archives/a.ddd" can be written. The full
    // path is returned so it can be passed straight to the command. A failed open is recorded with
    // EXPECT, and the write is still attempted.
    QString Write(const QString& name, const Bytes& bytes)
    {
        QDir().mkpath(QFileInfo(Path(name)).absolutePath());
        QFile f(Path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return Path(name);
    }

    // The subcommand is prepended here, so tests pass only the files and options.
    pellkit::test::TCliRun Run(QStringList args) const
    {
        args.prepend(QStringLiteral("compliance"));
        return home_.Run(args);
    }

    // A wrong exit code is reported together with stderr. Output that does not parse gives an
    // empty object, so later field checks fail instead of crashing.
    QJsonObject Json(QStringList args, int expectedStatus = status::kOk) const
    {
        args << QStringLiteral("--json");
        const auto run = Run(args);
        EXPECT_EQ(run.exitCode, expectedStatus) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }

    pellkit::test::TCliHome home_;
};

TEST_F(ComplianceCli, ACleanMonthGivesNoInfringementAndTheDocumentHasItsShape)
{
    // Four weeks of 20 clean days, downloaded the day after the last one.
    const QString card = Write("clean.ddd", Card(Weeks(4), kMonday + 28 * kDay));
    const QJsonObject doc = Json({card});
    EXPECT_EQ(doc["format"].toString(), "pellkit-compliance");
    EXPECT_EQ(doc["version"].toInt(), 1);
    EXPECT_EQ(doc["ruleSetVersion"].toInt(), 1);
    EXPECT_EQ(doc["exitStatus"].toInt(), 0);
    ASSERT_EQ(doc["drivers"].toArray().size(), 1);
    const QJsonObject d = doc["drivers"].toArray()[0].toObject();
    EXPECT_EQ(d["card"].toString(), "D000000000000100");
    EXPECT_EQ(d["holder"].toObject()["surname"].toString(), "MUSTERMANN");
    // With no --from, the period starts at the first day written on the card.
    EXPECT_EQ(d["period"].toObject()["begin"].toString(), "2024-01-01T00:00:00Z");
    EXPECT_EQ(d["infringements"].toArray().size(), 0);
    EXPECT_EQ(d["unknownPeriods"].toArray().size(), 0);
    // Five working days in each of four weeks give 20 shifts; weekend days give none.
    EXPECT_EQ(d["shifts"].toArray().size(), 20);
    const QJsonArray weeks = d["weeks"].toArray();
    ASSERT_EQ(weeks.size(), 4);
    const QJsonObject week = weeks[1].toObject();
    EXPECT_EQ(week["begin"].toString(), "2024-01-08T00:00:00Z");
    // A clean day is 510 minutes (8 h 30) of driving, and five of them make 2550 minutes in a
    // week.
    EXPECT_EQ(week["drivingMinutes"].toInt(), 5 * 510);
    // Clean days hold only driving and rest, so working minutes equal driving minutes.
    EXPECT_EQ(week["workingMinutes"].toInt(), 5 * 510);
    EXPECT_TRUE(week["weeklyRest"].isObject());
    const QJsonObject shift = d["shifts"].toArray()[0].toObject();
    for (const char* key : {"start", "end", "drivingMinutes", "workMinutes", "availabilityMinutes", "dailyRest"})
        EXPECT_TRUE(shift.contains(key)) << key;
    // The driver names its source file by the exact path given on the command line.
    EXPECT_EQ(d["files"].toArray(), QJsonArray{QJsonValue(card)});
    ASSERT_EQ(doc["files"].toArray().size(), 1);
    EXPECT_EQ(doc["files"].toArray()[0].toObject()["kind"].toString(), "driver-card");
    EXPECT_TRUE(doc["files"].toArray()[0].toObject()["error"].isNull());
}

TEST_F(ComplianceCli, AnElevenHourDayIsADailyDrivingInfringementOfItsGrade)
{
    // The Wednesday of the second week.
    const QString card = Write("long.ddd", Card(Weeks(3, 9), kMonday + 21 * kDay));
    // Index 9 of Weeks(3, 9) puts the 11-hour day on the third day of the second week.
    const QJsonObject d = Json({card})["drivers"].toArray()[0].toObject();
    const QJsonArray infringements = d["infringements"].toArray();
    ASSERT_EQ(infringements.size(), 1);
    const QJsonObject i = infringements[0].toObject();
    EXPECT_EQ(i["rule"].toString(), "daily-driving");
    EXPECT_EQ(i["article"].toString(), "561/2006 Art. 6(1)");
    EXPECT_EQ(i["start"].toString(), "2024-01-10T06:00:00Z");
    // 660 minutes is 4 h 30 + 4 h 30 + 2 h; the limit is 600 minutes (10 h).
    EXPECT_EQ(i["measuredMinutes"].toInt(), 660);
    EXPECT_EQ(i["limitMinutes"].toInt(), 600);
    EXPECT_EQ(i["severity"].toString(), "SI");

    // The text says the same, one line per infringement.
    const auto run = Run({card});
    EXPECT_EQ(run.exitCode, status::kOk);
    EXPECT_TRUE(run.out.contains("Driver card D000000000000100 (D)  MUSTERMANN, ERIKA")) << run.out.toStdString();
    // The span runs from the first driving start, 06:00, to the end of the last driving stretch,
    // 18:30, and the minutes are printed as hh:mm.
    EXPECT_TRUE(run.out.contains("2024-01-10 06:00 - 2024-01-10 18:30  daily-driving  561/2006 Art. 6(1)  measured 11:00, limit 10:00  SI"))
        << run.out.toStdString();
}

TEST_F(ComplianceCli, FromAndToChooseThePeriod)
{
    const QString card = Write("long.ddd", Card(Weeks(3, 9), kMonday + 21 * kDay));
    // Each case gives the options, the period begin and end the document should report, and how
    // many infringements fall inside that period.
    struct TCase {
        QStringList options;
        const char* begin;
        const char* end;
        int infringements;
    } cases[] = {
        {{"--from", "2024-01-15"}, "2024-01-15T00:00:00Z", "2024-01-22T00:00:00Z", 0},
        {{"--to", "2024-01-07"}, "2024-01-01T00:00:00Z", "2024-01-08T00:00:00Z", 0},
        {{"--from", "2024-01-08", "--to", "2024-01-14"}, "2024-01-08T00:00:00Z", "2024-01-15T00:00:00Z", 1},
        {{"--from", "2024-01-10", "--to", "2024-01-10"}, "2024-01-10T00:00:00Z", "2024-01-11T00:00:00Z", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QJsonObject d = Json(QStringList{card} + c.options)["drivers"].toArray()[0].toObject();
        EXPECT_EQ(d["period"].toObject()["begin"].toString(), c.begin);
        EXPECT_EQ(d["period"].toObject()["end"].toString(), c.end);
        EXPECT_EQ(d["infringements"].toArray().size(), c.infringements);
    }
    // A date without zero padding, a date with a time, and a --to before --from are each rejected
    // as a usage error.
    for (const QStringList& wrong : {QStringList{"--from", "2024-1-8"}, QStringList{"--to", "2024-01-08T00:00"},
                                     QStringList{"--from", "2024-01-10", "--to", "2024-01-09"}}) {
        const auto run = Run(QStringList{card} + wrong);
        EXPECT_EQ(run.exitCode, status::kUsage) << wrong.join(' ').toStdString();
    }
}

TEST_F(ComplianceCli, FilesThatCannotBeReadAreNamedAndTheRestIsAnalysed)
{
    const QString folder = Path("archives");
    Write("archives/a.ddd", Card(Weeks(1), kMonday + 7 * kDay));
    Write("archives/readme.txt", Bytes{'h', 'i'});
    // 300 identical bytes that are neither a card image nor a VU download.
    const QString garbage = Write("garbage.ddd", Bytes(300, 0x42));

    // In a folder, a file that is no tachograph data is only listed.
    QJsonObject doc = Json({folder});
    EXPECT_EQ(doc["drivers"].toArray().size(), 1);
    // Both files of the folder are listed, the card and the text file, and the text file carries
    // the error.
    ASSERT_EQ(doc["files"].toArray().size(), 2);
    EXPECT_EQ(doc["files"].toArray()[1].toObject()["error"].toString(), "neither a driver card image nor a VU download");

    // Named, it is the run's failure, and the rest is still analysed.
    doc = Json({folder, garbage, Path("missing.ddd")}, status::kData);
    EXPECT_EQ(doc["exitStatus"].toInt(), status::kData);
    EXPECT_EQ(doc["drivers"].toArray().size(), 1);
    EXPECT_EQ(doc["files"].toArray().size(), 4);

    const auto run = Run({garbage});
    EXPECT_EQ(run.exitCode, status::kData);
    EXPECT_TRUE(run.err.contains("garbage.ddd: neither a driver card image nor a VU download")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("No driver card data")) << run.out.toStdString();

    // A folder that does not exist fails the run the same way a named file that cannot be read
    // does.
    EXPECT_EQ(Run({Path("no-such-folder/")}).exitCode, status::kData);
}

TEST_F(ComplianceCli, AnArchiveInAFolderThatCannotBeUsedIsNamedWithoutFailingTheRun)
{
    const QString folder = Path("archives");
    Write("archives/a.ddd", Card(Weeks(1), kMonday + 7 * kDay));
    // A card without identification inside the folder is named on stderr, but the exit status
    // stays kOk.
    Write("archives/anonymous.ddd",
          pellkit::test::CardWithDays(TCardFields{}.NoIdentification(), kMonday, {kCleanDay}));
    Write("archives/readme.txt", Bytes{'h', 'i'});

    const auto run = Run({folder});
    EXPECT_EQ(run.exitCode, status::kOk) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("anonymous.ddd: the card image has no identification")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("readme.txt")) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Driver card D000000000000100")) << run.out.toStdString();
}

TEST_F(ComplianceCli, ThePdfIsWrittenWholeAndNeverOverAFileWithoutForce)
{
    const QString card = Write("long.ddd", Card(Weeks(3, 9), kMonday + 21 * kDay));
    const QString pdf = Path("report.pdf");
    // The report is written in language 11, and nothing may go to stderr.
    auto run = Run({card, "--pdf", pdf, "--lang", "11"});
    ASSERT_EQ(run.exitCode, status::kOk) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The header and the trailing marker together show that the file was written to its end.
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));

    // Refused before anything is read, and the file stays as it was.
    run = Run({card, "--pdf", pdf});
    EXPECT_EQ(run.exitCode, status::kStorage);
    EXPECT_TRUE(run.err.contains("exists; give --force")) << run.err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();

    // With --force the same path is overwritten.
    EXPECT_EQ(Run({card, "--pdf", pdf, "--force"}).exitCode, status::kOk);
    // Nothing left beside it.
    EXPECT_EQ(QDir(home_.Path()).entryList({".pellkit-*"}, QDir::Hidden | QDir::Files).size(), 0);

    // When the PDF cannot be written, the status is kStorage, yet the JSON still carries the
    // drivers, and its pdf field is null.
    const QJsonObject doc = Json({card, "--pdf", Path("missing-folder/r.pdf")}, status::kStorage);
    EXPECT_TRUE(doc["pdf"].isNull());
    EXPECT_EQ(doc["drivers"].toArray().size(), 1);
}

TEST_F(ComplianceCli, TheSamplesAreAnalysedWhole)
{
    if (!pellkit::test::HaveSample("card-es-2023.ddd"))
        GTEST_SKIP() << "the sample files are not at " << pellkit::test::SamplesDir();
    const QString samples = QString::fromStdString(pellkit::test::SamplesDir().string());
    // The whole samples folder is passed at once, together with a PDF, so every sample goes
    // through analysis and the report.
    const QJsonObject doc = Json({samples, "--pdf", Path("samples.pdf")});
    EXPECT_GE(doc["drivers"].toArray().size(), 3);
    for (const QJsonValue& f : doc["files"].toArray()) {
        const QJsonObject file = f.toObject();
        if (file["kind"].toString() == "none")
            continue; // the folder's read-me
        SCOPED_TRACE(file["path"].toString().toStdString());
        // A card without identification belongs to no one, a VU overview alone holds no
        // days; every other card gives days.
        if (file["error"].isNull() && file["kind"].toString() == "driver-card") {
            // A readable driver card with no error must contribute at least one day.
            EXPECT_GT(file["daysUsed"].toInt(), 0);
        }
    }
    for (const QJsonValue& v : doc["drivers"].toArray()) {
        const QJsonObject d = v.toObject();
        // Every driver found gets a period begin and at least one week.
        EXPECT_FALSE(d["period"].toObject()["begin"].isNull());
        EXPECT_FALSE(d["weeks"].toArray().isEmpty());
    }
    EXPECT_TRUE(QFile::exists(Path("samples.pdf")));
}

} // namespace
