// What pellkit-cli reads, handed over as a shell hands it: standard input
// that arrives in pieces or does not end, and file and folder names that are
// not UTF-8 (the shell passes their bytes as they are).

#include "CliHome.h"
#include "CliStatus.h"
#include "ContainerBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace pellkit::test;
namespace cli = pellkit::test::cli;
namespace fs = std::filesystem;

namespace {

// Whole, and long enough to arrive in two pieces through a pipe.
const Bytes kCard = MakeDriverCardImage({.activityStructureLength = 13000, .noOfCardVehicleRecords = 2, .noOfCardPlaceRecords = 2});
constexpr std::uint32_t kTime = 1706715720;

class CliInput : public testing::Test {
protected:
    fs::path Root() const { return fs::path(home_.Path().toStdString()); }

    fs::path Write(const fs::path& name, const Bytes& bytes) const
    {
        const fs::path path = Root() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // script runs in sh with $0 the program and $1... the arguments.
    TCliRun Shell(const QString& script, const QStringList& args = {}) const
    {
        return home_.Run(QStringList{"-c", script, QStringLiteral(PELLKIT_CLI_PATH)} + args, QStringLiteral("/bin/sh"));
    }
    TCliRun Cli(const QStringList& args) const { return home_.Run(args); }

    static QString Text(const fs::path& path) { return QString::fromStdString(path.string()); }

    // The regular files of a folder, by their bytes.
    static std::vector<std::string> Names(const fs::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    TCliHome home_;
};

} // namespace

TEST_F(CliInput, StandardInputIsReadToItsEndHoweverItArrives)
{
    const fs::path card = Write("card.ddd", kCard);
    // The first 10,000 bytes, a pause, then the rest: one read of the pipe
    // returns only the first part.
    const QString inPieces = "(head -c 10000 \"$1\"; sleep 0.3; tail -c +10001 \"$1\") | exec \"$0\" ";
    for (const QString command : {"inspect --identity", "verify", "activities"}) {
        SCOPED_TRACE(command.toStdString());
        const TCliRun fromFile = Cli(command.split(' ') << Text(card));
        const TCliRun fromPipe = Shell(inPieces + command + " -", {Text(card)});
        EXPECT_EQ(fromPipe.exitCode, fromFile.exitCode) << fromPipe.err.toStdString();
        EXPECT_EQ(fromPipe.out, fromFile.out);
    }

    const TCliRun json = Shell(inPieces + "inspect --json -", {Text(card)});
    EXPECT_EQ(json.exitCode, cli::kOk) << json.err.toStdString();
    const QJsonObject file = QJsonDocument::fromJson(json.out.toUtf8())["files"][0].toObject();
    EXPECT_EQ(file["kind"].toString(), "driver-card");
    EXPECT_FALSE(file.contains("error"));

    // A healthy data file from a pipe: every archive stored, nothing called damaged.
    fs::create_directory(Root() / "dest");
    const Bytes vu = Concat({MakeOverviewResponse(0x0D, "AB 123 CD", "XYZ12345678901234", kTime), MakeResponse(0x02, 60)});
    const fs::path data = Write("data.vexa", MakeContainer({CardEntry(kCard), VuEntry(vu)}));
    const TCliRun store = Shell(inPieces + "store - --dest \"$2\" --lang 3", {Text(data), Text(Root() / "dest")});
    EXPECT_EQ(store.exitCode, cli::kOk) << store.err.toStdString();
    EXPECT_EQ(store.Lines().filter(QStringLiteral("wrote ")).size(), 2) << store.out.toStdString();
    EXPECT_EQ(Names(Root() / "dest").size(), 2u);
}

TEST_F(CliInput, StandardInputPastTheBoundIsTooLarge)
{
    // 64 MiB and 1 KiB of zeros: too large, not "no tachograph data".
    for (const char* command : {"inspect", "verify", "activities"}) {
        SCOPED_TRACE(command);
        const TCliRun run = Shell(QStringLiteral("head -c 67109888 /dev/zero | exec \"$0\" %1 -").arg(command));
        EXPECT_EQ(run.exitCode, cli::kData);
        EXPECT_TRUE(run.err.contains("standard input is too large to be a tachograph download")) << run.err.toStdString();
    }
}

TEST_F(CliInput, FileNamesThatAreNotUtf8AreReadAndShown)
{
    const fs::path card = Write("card.ddd", kCard);
    Write("M\xDCLLER.ddd", kCard);
    for (const QString command : {"inspect --identity", "verify", "activities"}) {
        SCOPED_TRACE(command.toStdString());
        const TCliRun byName = Cli(command.split(' ') << Text(card));
        const TCliRun latin = Shell("exec \"$0\" " + command + " \"$1\"/M*LLER.ddd", {home_.Path()});
        EXPECT_EQ(latin.exitCode, byName.exitCode) << latin.err.toStdString();
        EXPECT_EQ(latin.out, byName.out);
    }
    const TCliRun json = Shell("exec \"$0\" inspect --json \"$1\"/M*LLER.ddd \"$1\"/card.ddd", {home_.Path()});
    EXPECT_EQ(json.exitCode, cli::kOk) << json.err.toStdString();
    const QJsonArray files = QJsonDocument::fromJson(json.out.toUtf8())["files"].toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0]["path"].toString().endsWith(QString::fromUtf8("/M\uFFFDLLER.ddd")));
    EXPECT_EQ(files[0]["card"], files[1]["card"]);

    // A name that cannot be used is said with its reason; the rest goes on.
    const TCliRun missing =
        Shell("exec \"$0\" verify \"$1\"/M*LLER.ddd \"$1\"/gone$(printf '\\377').ddd", {home_.Path()});
    EXPECT_TRUE(missing.err.contains(QString::fromUtf8("gone\uFFFD.ddd: No such file or directory"))) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.contains("verdict:"));
}

TEST_F(CliInput, StoreIntoALatin1FolderAndFindTheArchivesStoredUnderLatin1Names)
{
    const fs::path dest = Root() / "arch\xEEves";
    fs::create_directory(dest);
    const fs::path data = Write("data.vexa", MakeContainer({CardEntry(kCard)}));
    const QString store = "exec \"$0\" store \"$1\" --dest \"$2\"/arch*ves --lang 3";

    const TCliRun first = Shell(store, {Text(data), home_.Path()});
    ASSERT_EQ(first.exitCode, cli::kOk) << first.err.toStdString();
    ASSERT_EQ(Names(dest).size(), 1u);

    // The archive under a Latin-1 name, as an older program stored it: the
    // same download is found there, not written again.
    fs::rename(dest / Names(dest)[0], dest / "C_M\xDCLLER.DDD");
    const TCliRun again = Shell(store, {Text(data), home_.Path()});
    EXPECT_EQ(again.exitCode, cli::kOk) << again.err.toStdString();
    EXPECT_EQ(again.out, QString::fromUtf8("already archived as C_M\uFFFDLLER.DDD\n"));
    EXPECT_EQ(Names(dest), std::vector<std::string>{"C_M\xDCLLER.DDD"});
}
