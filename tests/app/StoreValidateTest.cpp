// pellkit-cli store and validate, run as a user runs them, with settings and
// a spool of their own (XDG_CONFIG_HOME, XDG_DATA_HOME) and data files built here.

#include "CliHome.h"
#include "CardImageBuilder.h"
#include "CliStatus.h"
#include "ContainerBuilder.h"
#include "uArchUtil.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace pellkit::test;
namespace cli = pellkit::test::cli;

namespace {

// Language numbers as MessageTextIn takes them. Tests that pass "--lang" "3" on the command line
// then expect kEnglish texts, so the command-line number and these constants are the same scale.
constexpr int kEnglish = 3;
constexpr int kFrench = 2;
constexpr int kGerman = 5;

using TRun = TCliRun;

// gtest makes a new fixture for each test, so each test has its own home_ and the settings it
// writes. SetUp creates "dest" as a destination that exists, while tests that want one that is
// gone use "gone", which nothing creates.
class StoreValidate : public testing::Test {
protected:
    // ASSERT here stops the test before any run if the folder cannot be made.
    void SetUp() override { ASSERT_TRUE(QDir(home_.Path()).mkpath("dest")); }

    QString Dest() const { return home_.FilePath("dest"); }

    void Settings(const QString& lines) { ASSERT_TRUE(home_.Settings(lines)); }

    // Writes the bytes under name inside the home and returns the full path. Reusing a name
    // rewrites that file, so tests that need two inputs side by side pass distinct names. A failed
    // open is only an EXPECT, so the path is still returned.
    QString Write(const Bytes& bytes, const QString& name = QStringLiteral("data.bin"))
    {
        const QString path = home_.FilePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // The program defaults to the built CLI. The catalogue test passes a copy placed elsewhere to
    // see how the CLI behaves away from its own files.
    TRun Cli(const QStringList& args, const QString& program = QStringLiteral(PELLKIT_CLI_PATH))
    {
        return home_.Run(args, program);
    }

    TCliHome home_;
};

// One entry in a container, shared by most tests. They rely on validate printing "F0 : 66" for it
// and on store accepting it with exit 0.
const Bytes kVuData = MakeContainer({{{0xA2, MakeResponse(0x02, 60)}}});

} // namespace

TEST_F(StoreValidate, ValidatePrintsTheWalk)
{
    // "--lang" "3" selects kEnglish, so the expected walk embeds the English LogEntry text.
    const TRun ok = Cli({"validate", Write(kVuData), "--lang", "3"});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out.toStdString(),
              ("F0 : 66\n" + MessageTextIn(kEnglish, msg::LogEntry) + "64\nPRT 2 : 62\n").toStdString());

    // Two bytes only. The walk still prints what it read before stopping ("F0 : 0" and the NoF1Tag
    // text) on stdout, while the error code goes to stderr and the exit status is kData.
    const TRun bad = Cli({"validate", Write({0xF0, 0x00}), "--lang", "3"});
    EXPECT_EQ(bad.exitCode, cli::kData);
    EXPECT_EQ(bad.out.toStdString(), ("F0 : 0\n" + MessageTextIn(kEnglish, msg::NoF1Tag) + "\n").toStdString());
    EXPECT_TRUE(bad.err.contains("error -8")) << bad.err.toStdString();
}

TEST_F(StoreValidate, StoreUsesTheSavedChoicesAndNeverOverwrites)
{
    // Saves a destination, Language 5 (kGerman) and a vehicle file format of 2. The first store
    // passes no options, so all three must come from here.
    Settings("DestDir=" + Dest() + "\nLanguage=5\ndefaultVehicleFileformat=2\n");
    // The same time feeds both the overview response and, through ArchiveTimeFromTimeReal, the
    // expected name. The CLI must therefore name the archive from the time inside the data.
    const std::uint32_t time = 1706715720;
    const Bytes data = MakeContainer(
        {{{0xA1, MakeOverviewResponse(0x0D, "AB 123 CD", "XYZ12345678901234", time)}, {0xA2, MakeResponse(0x02, 60)}}});
    const QString file = Write(data);
    const QString name = QString::fromLatin1(
        VehicleArchiveName(0x0D, "AB 123 CD", "XYZ12345678901234", ArchiveTimeFromTimeReal(time), 2));
    // Expected size of the written archive. Both the first run's output and the archive written
    // beside the planted file are compared against it.
    const qint64 size = 2 + 621 + 62;

    const TRun first = Cli({"store", file});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Exactly one file, under the expected name, after the first store.
    EXPECT_EQ(QDir(Dest()).entryList(QDir::Files), QStringList{name});
    // The line for scripts stays English under the saved German.
    EXPECT_EQ(first.out, QStringLiteral("wrote %1 (%2 bytes)\n").arg(name).arg(size));

    // Storing the same input again exits 0 and reports the existing name instead of writing.
    const TRun again = Cli({"store", file, "--lang", "3"});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, QStringLiteral("already archived as %1\n").arg(name));

    // Other content under that name: kept, and the archive goes beside it.
    QFile planted(QDir(Dest()).filePath(name));
    // Truncate replaces the archive with different bytes under the same name, so the name no
    // longer matches the content.
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly | QIODevice::Truncate));
    planted.write("other");
    planted.close();
    // The format is now given with "--vu-format" rather than read from settings.
    const TRun taken = Cli({"store", file, "--lang", "3", "--vu-format", "2"});
    EXPECT_EQ(taken.exitCode, 0);
    const QString second = "V_AB 123 CD_D__20240131_1542_2.TGD";
    EXPECT_EQ(taken.out, QStringLiteral("wrote %1 (name taken)\n").arg(second));
    // The archive beside the planted file has the first archive's size, so the same content was
    // written under the new name.
    EXPECT_EQ(QFileInfo(QDir(Dest()).filePath(second)).size(), size);
}

TEST_F(StoreValidate, StoreFailsClearly)
{
    const QString file = Write(kVuData);
    // No destination saved and none given.
    const TRun usage = Cli({"store", file});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains("--dest")) << usage.err.toStdString();

    // A destination that is gone is found before anything is read, as a
    // download finds it.
    const TRun missing = Cli({"store", file, "--dest", home_.FilePath("gone"), "--lang", "3"});
    // kStorage with the English DestinationUnusable text, and nothing on stdout, since no archive
    // was attempted.
    EXPECT_EQ(missing.exitCode, cli::kStorage);
    EXPECT_TRUE(missing.err.contains(MessageTextIn(kEnglish, msg::DestinationUnusable))) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty());

    // A damaged data file.
    const TRun damaged = Cli({"store", Write({0x00}), "--dest", Dest(), "--lang", "3"});
    EXPECT_EQ(damaged.exitCode, cli::kData);
    EXPECT_EQ(damaged.err, MessageTextIn(kEnglish, msg::NoF0Tag) + "\n");
}

TEST_F(StoreValidate, WithoutItsCatalogueTheCliNamesTheFileItLacks)
{
    // A leftover in the spool makes every command look up a catalogue text.
    ASSERT_TRUE(QDir(home_.Path()).mkpath("data/Morvane/Pellkit/spool"));
    // An empty file is enough as the leftover. Only its presence in the spool matters.
    QFile leftover(home_.FilePath("data/Morvane/Pellkit/spool/download-20240131-154200-000.vexa"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    ASSERT_TRUE(QDir(home_.Path()).mkpath("alone"));
    // The copy sits in a folder with nothing beside it. The run must exit 1, and stderr must name
    // alone/languages.db, so the catalogue is looked for next to the executable that runs.
    const QString program = home_.FilePath("alone/pellkit-cli");
    ASSERT_TRUE(QFile::copy(QStringLiteral(PELLKIT_CLI_PATH), program));

    const TRun run = Cli({"validate", Write(kVuData)}, program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(home_.FilePath("alone/languages.db"))) << run.err.toStdString();
}

TEST_F(StoreValidate, HelpFitsEightyColumnsAndListsTheCodes)
{
    // Text for language code 22. Of all the commands, only configure's help is expected to list
    // it.
    const QString lastVexaLanguage = QStringLiteral("22 ") + MessageTextIn(kEnglish, msg::kVexaLanguageCodes[22]);
    // Every command's help must exit kOk, keep each line within 80 columns, never mention
    // help-all, list the language codes and the exit-code line for 6.
    for (const char* command : {"probe", "fetch", "inspect", "verify", "activities", "register", "store", "validate",
                                "download", "configure", "set-clock"}) {
        SCOPED_TRACE(command);
        const TRun run = Cli({command, "--help"});
        EXPECT_EQ(run.exitCode, cli::kOk);
        for (const QString& line : run.out.split('\n'))
            EXPECT_LE(line.size(), 80) << line.toStdString();
        EXPECT_FALSE(run.out.contains("help-all"));
        const QString words = run.out.simplified(); // a list may break anywhere
        EXPECT_TRUE(words.contains("2 French, 3 English") && words.contains("21 Slovene"));
        EXPECT_TRUE(run.out.contains("  6  cancelled by the user"));
        // Comparing two booleans: the code-22 text must appear when the command is configure and
        // must be absent otherwise.
        EXPECT_EQ(words.contains(lastVexaLanguage), QString::fromLatin1(command) == "configure");
    }
    for (const QString& line : Cli({"--help"}).out.split('\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
    // "--help-all" is not an accepted option and ends as a usage error.
    EXPECT_EQ(Cli({"store", "--help-all"}).exitCode, cli::kUsage);
}

// A card image without the files every download holds is named, but it does
// not fail the check: the Vexa's data is kept whole either way. The document
// is the same in every language.
TEST_F(StoreValidate, ValidateNamesAnIncompleteCardInOneDocumentForEveryLanguage)
{
    // A card image with only LastDownload set and every other field left at TCardFields defaults.
    // It is expected to be valid yet reported as incomplete.
    const QString file = Write(MakeContainer({{{0xA7, MakeCardImage(TCardFields{}.LastDownload(0x5F000000))}}}));
    const TRun english = Cli({"validate", "--json", file, "--lang", "3"});
    EXPECT_EQ(english.exitCode, cli::kOk) << english.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(english.out.toUtf8()).object();
    EXPECT_TRUE(document["files"][0]["valid"].toBool());
    const QJsonArray lines = document["files"][0]["lines"].toArray();
    // lines[1] still begins with the English LogEntry text, so the JSON keeps English under
    // "--lang" "3".
    EXPECT_TRUE(lines[1].toString().startsWith(MessageTextIn(kEnglish, msg::LogEntry))) << lines[1].toString().toStdString();
    EXPECT_TRUE(lines.last().toString().startsWith("driver card ES00000000000001 is incomplete: no EF_Card_Certificate, "
                                                   "EF_CA_Certificate, EF_Application_Identification, EF_Events_Data"))
        << lines.last().toString().toStdString();
    // For languages 2, 5 and 19 the JSON must match the English run byte for byte.
    for (const char* language : {"2", "5", "19"}) {
        SCOPED_TRACE(language);
        const TRun other = Cli({"validate", "--json", file, "--lang", language});
        EXPECT_EQ(other.out, english.out);
    }
    // Plain text does follow the language: with "--lang" "5" it carries the German LogEntry text.
    const TRun text = Cli({"validate", file, "--lang", "5"});
    EXPECT_TRUE(text.out.contains(MessageTextIn(kGerman, msg::LogEntry))) << text.out.toStdString();
}

// Messages for people: --lang, else the environment, else the saved choice.
// Lines for scripts: the same English whatever the language.
TEST_F(StoreValidate, MessagesFollowTheLanguageTheLinesForScriptsDoNot)
{
    // A saved destination and Language=5 (kGerman). Each case below changes only the locale and
    // whether "--lang" is given.
    Settings("DestDir=" + Dest() + "\nLanguage=5\n");
    const QString file = Write(kVuData);
    const struct {
        const char* what;
        QStringList extra;
        const char* locale;
        int language;
    } cases[] = {
        {"the saved choice when the environment names none", {}, "C.UTF-8", kGerman},
        {"the environment before the saved choice", {}, "fr_FR.UTF-8", kFrench},
        {"--lang before both", {"--lang", "3"}, "fr_FR.UTF-8", kEnglish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the locale for the runs that follow in this case.
        home_.locale = QString::fromLatin1(c.locale);
        // Storing to "gone" is refused. The language of its DestinationUnusable text shows which
        // source chose the language.
        const TRun refused = Cli(QStringList{"store", file, "--dest", home_.FilePath("gone")} + c.extra);
        EXPECT_EQ(refused.exitCode, cli::kStorage);
        EXPECT_TRUE(refused.err.contains(MessageTextIn(c.language, msg::DestinationUnusable))) << refused.err.toStdString();

        // Uses the saved destination. The first case writes the archive and later cases find it
        // already there, so both output forms are accepted.
        const TRun stored = Cli(QStringList{"store", file} + c.extra);
        EXPECT_EQ(stored.exitCode, cli::kOk) << stored.err.toStdString();
        EXPECT_TRUE(stored.out.startsWith("wrote ") || stored.out.startsWith("already archived as "))
            << stored.out.toStdString();
    }
}

TEST_F(StoreValidate, SeveralFilesAsOneJsonDocumentWithTheWorstStatus)
{
    const QString good = Write(kVuData, "good.bin");
    const QString damaged = Write({0xF0, 0x00}, "damaged.bin");

    // One run over both files. The overall exit status is the worst one: kOk for good, kData for
    // damaged, so kData.
    const TRun store = Cli({"store", "--json", good, damaged, "--dest", Dest(), "--lang", "5"});
    EXPECT_EQ(store.exitCode, cli::kData);
    const QJsonObject s = QJsonDocument::fromJson(store.out.toUtf8()).object();
    EXPECT_EQ(s["format"].toString(), "pellkit-store");
    EXPECT_EQ(s["exitStatus"].toInt(), cli::kData);
    const QJsonArray files = s["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0]["path"].toString(), good);
    EXPECT_TRUE(files[0]["complete"].toBool());
    ASSERT_EQ(files[0]["archives"].toArray().size(), 1);
    EXPECT_EQ(files[0]["archives"][0]["outcome"].toString(), "written");
    // The reported byte count equals the size of the file named by fileName in the destination.
    EXPECT_EQ(files[0]["archives"][0]["bytes"].toInt(), QFileInfo(QDir(Dest()).filePath(files[0]["archives"][0]["fileName"].toString())).size());
    // The damaged file is reported as not complete, with kData as its own status.
    EXPECT_FALSE(files[1]["complete"].toBool());
    EXPECT_EQ(files[1]["exitStatus"].toInt(), cli::kData);

    // No "--lang" here. The JSON outcome is the fixed word "already-archived" and the exit status
    // is kOk.
    const TRun again = Cli({"store", "--json", good, "--dest", Dest()});
    EXPECT_EQ(again.exitCode, cli::kOk);
    EXPECT_EQ(QJsonDocument::fromJson(again.out.toUtf8())["files"][0]["archives"][0]["outcome"].toString(),
              "already-archived");

    const TRun validate = Cli({"validate", "--json", good, damaged});
    EXPECT_EQ(validate.exitCode, cli::kData);
    const QJsonArray checked = QJsonDocument::fromJson(validate.out.toUtf8())["files"].toArray();
    ASSERT_EQ(checked.size(), 2);
    EXPECT_TRUE(checked[0]["valid"].toBool());
    // The first walk line in JSON is the same "F0 : 66" that the plain text prints.
    EXPECT_EQ(checked[0]["lines"][0].toString(), "F0 : 66");
    EXPECT_FALSE(checked[1]["valid"].toBool());
    // The error code is the same -8 that the text form writes to stderr as "error -8".
    EXPECT_EQ(checked[1]["error"]["code"].toInt(), -8);

    // Standard input, once.
    home_.input = QByteArray(reinterpret_cast<const char*>(kVuData.data()), static_cast<qsizetype>(kVuData.size()));
    const TRun piped = Cli({"validate", "-"});
    EXPECT_EQ(piped.exitCode, cli::kOk) << piped.err.toStdString();
    EXPECT_TRUE(piped.out.startsWith("F0 : 66\n"));
    // Naming "-" twice is refused as a usage error.
    EXPECT_EQ(Cli({"validate", "-", "-"}).exitCode, cli::kUsage);
}

// A data file cut where an entry ends, or going on past its declared end:
// validate refuses both and says which; store keeps what a cut file holds
// but never calls it complete, and names the longer file.
TEST_F(StoreValidate, ADataFileNotAsLongAsItDeclaresIsNamed)
{
    // The two entries differ only in the first argument to MakeResponse.
    const TEntryParts entry{{0xA2, MakeResponse(0x02, 60)}};
    const TEntryParts other{{0xA2, MakeResponse(0x03, 60)}};
    const Bytes two = MakeContainer({entry, other});
    // Two entries less the bytes of the second. The file ends exactly where the first entry ends,
    // while its declared length still counts the second.
    const Bytes cut(two.begin(), two.end() - static_cast<std::ptrdiff_t>(MakeEntry(other).size()));
    // kVuData with a second entry appended after the end its container declares.
    Bytes longer = kVuData;
    Append(longer, MakeEntry(other));
    const struct {
        const char* what;
        Bytes data;
        const char* line;
        int storeStatus;
        QString said;
    } cases[] = {
        {"cut between two entries", cut, "the data file is cut short", cli::kData,
         MessageTextIn(kEnglish, msg::DataFileCutShort).arg(cut.size() - 3).arg(two.size() - 3)},
        {"longer than declared", longer, "the data file is longer than declared", cli::kOk,
         MessageTextIn(kEnglish, msg::DataFileLonger).arg(MakeEntry(other).size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // &c - cases is the case index, giving 0.vexa and 1.vexa.
        const QString file = Write(c.data, QStringLiteral("%1.vexa").arg(&c - cases));
        const TRun validate = Cli({"validate", file, "--lang", "3"});
        // Validate refuses both with kData and "error -8", and its stdout says which fault it
        // found.
        EXPECT_EQ(validate.exitCode, cli::kData);
        EXPECT_TRUE(validate.out.contains(QLatin1String(c.line))) << validate.out.toStdString();
        EXPECT_TRUE(validate.err.contains("error -8")) << validate.err.toStdString();

        const TRun store = Cli({"store", "--json", file, "--dest", Dest(), "--lang", "3"});
        // Store keeps a cut file but ends with kData. A longer file ends with kOk. Stderr carries
        // the matching message either way.
        EXPECT_EQ(store.exitCode, c.storeStatus) << store.err.toStdString();
        EXPECT_TRUE(store.err.contains(c.said)) << store.err.toStdString();
        const QJsonObject stored = QJsonDocument::fromJson(store.out.toUtf8())["files"][0].toObject();
        // Only the longer file is complete, with error code 0 and fit "long". The cut one has -8
        // and fit "short".
        EXPECT_EQ(stored["complete"].toBool(), c.storeStatus == cli::kOk);
        EXPECT_EQ(stored["error"]["code"].toInt(), c.storeStatus == cli::kOk ? 0 : -8);
        EXPECT_EQ(stored["dataFileLength"]["fit"].toString(), c.storeStatus == cli::kOk ? "long" : "short");
    }
}
