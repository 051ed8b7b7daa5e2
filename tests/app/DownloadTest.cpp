// pellkit-cli download, configure and set-clock over a real pty against the
// simulated Vexa: what reaches the Vexa, what lands on disk, and that the
// Vexa is told to delete nothing that is not safe on disk.

#include "CardImageBuilder.h"
#include "CliStatus.h"
#include "ContainerBuilder.h"
#include "Samples.h"
#include "VexaSim.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace pellkit::test;

namespace {

// Matches the "--lang 3" that Cli appends, so message texts looked up with this number are the
// ones the program prints.
constexpr int kEnglish = 3;

Bytes ReadBytes(const fs::path& path)
{
    // A file that cannot be opened leaves the stream failed, and the result is then empty.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Name -> content of every file in a folder (none when it is missing).
std::map<std::string, Bytes> Files(const fs::path& dir)
{
    std::map<std::string, Bytes> files;
    // The error_code overload makes a missing folder give an empty map instead of throwing. Only
    // regular files are read, keyed by file name, so the map is ordered by name.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file())
            files[e.path().filename().string()] = ReadBytes(e.path());
    return files;
}

// The printed text of a result code, used to build the expected "error N: text" lines.
std::string Text(int resultCode) { return ResultText(resultCode).toStdString(); }

// pellkit-cli running in the background, for the cases that interrupt it or
// change the world under it.
class TBackgroundCli {
public:
    TBackgroundCli(const std::vector<std::string>& args, const fs::path& home)
    {
        // XDG_CONFIG_HOME and XDG_DATA_HOME point under home, where the fixture looks for the
        // config file, the spool and the downloads folder. Finish reaps the child and collects its
        // output.
        child_ = detail::Spawn(BinDir() / "pellkit-cli", args,
                               {{"XDG_CONFIG_HOME", (home / "config").string()},
                                {"XDG_DATA_HOME", (home / "data").string()}});
    }
    ~TBackgroundCli()
    {
        // A child that was started and not finished is killed and reaped, so a failed assertion
        // leaves no process behind.
        if (child_.pid > 0 && !done_) {
            ::kill(child_.pid, SIGKILL);
            Finish();
        }
    }
    TBackgroundCli(const TBackgroundCli&) = delete;
    TBackgroundCli& operator=(const TBackgroundCli&) = delete;

    // Sends the signal and returns at once; Finish collects what the child printed afterwards.
    void Signal(int sig) { ::kill(child_.pid, sig); }

    // Both pipes are read until both close or the timeout passes. poll waits at most 100 ms per
    // round, so the deadline is checked often, and a descriptor of -1 is ignored once its pipe has
    // closed. A pipe still open at the deadline sets timedOut and kills the child. The exit code
    // is then awaited for up to 10 s more and becomes -1 if none comes. done_ stops the destructor
    // from killing it again.
    RunResult Finish(std::chrono::milliseconds timeout = 60s)
    {
        RunResult r;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        bool outOpen = true, errOpen = true;
        while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{outOpen ? child_.out : -1, POLLIN, 0}, {errOpen ? child_.err : -1, POLLIN, 0}};
            if (::poll(fds, 2, 100) <= 0)
                continue;
            if (outOpen && fds[0].revents)
                outOpen = detail::Drain(child_.out, r.out);
            if (errOpen && fds[1].revents)
                errOpen = detail::Drain(child_.err, r.err);
        }
        if (outOpen || errOpen) {
            r.timedOut = true;
            ::kill(child_.pid, SIGKILL);
        }
        ::close(child_.out);
        ::close(child_.err);
        r.exitCode = detail::WaitUntil(child_.pid, std::chrono::steady_clock::now() + 10s).value_or(-1);
        done_ = true;
        return r;
    }

private:
    detail::Child child_;
    bool done_ = false;
};

class DownloadCli : public testing::Test {
protected:
    void SetUp() override
    {
        // The config folder is where a test writes the ports file and where configure saves its
        // values; dest is the default archive destination.
        fs::create_directories(home_ / "config" / "Morvane");
        fs::create_directories(home_ / "data");
        fs::create_directories(Dest());
    }

    fs::path Dest() const { return home_ / "dest"; }
    // Where a download waits before the device is told to delete, as the test that kills the
    // program right after that request shows.
    fs::path SpoolDir() const { return home_ / "data" / "Morvane" / "Pellkit" / "spool"; }
    std::map<std::string, Bytes> Spool() const { return Files(SpoolDir()); }
    // Where whole data files are kept when some of their entries gave no archive, or when the
    // device deleted.
    std::map<std::string, Bytes> Kept() const { return Files(home_ / "data" / "Morvane" / "Pellkit" / "downloads"); }

    fs::path WriteData(const Bytes& bytes, const std::string& name = "data.vexa")
    {
        WriteFileBytes(home_ / name, bytes);
        return home_ / name;
    }

    // The appended "--lang 3" makes every message English, matching kEnglish. The run gets 90 s
    // and runs in home_.
    RunResult Cli(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--lang", "3"});
        return RunCli(args, 90s, home_.Path());
    }

    RunResult Download(const std::string& port, std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"download", "--port", port, "--dest", Dest().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return Cli(args);
    }

    // When the Vexa was told to delete, every entry's bytes are on disk: in
    // the destination, or the whole file in the spool or the downloads folder.
    void ExpectSafe(const VexaSim& sim, const Bytes& data, const std::vector<Bytes>& entries)
    {
        const auto r = sim.Requests();
        if (std::find(r.begin(), r.end(), "83") == r.end())
            return;
        bool spooled = false;
        for (const auto& [name, bytes] : Spool())
            spooled = spooled || bytes == data;
        for (const auto& [name, bytes] : Kept())
            spooled = spooled || bytes == data;
        if (spooled)
            return;
        const auto archives = Files(Dest());
        for (const Bytes& e : entries) {
            const bool stored = std::any_of(archives.begin(), archives.end(),
                                            [&](const auto& a) { return a.second == e; });
            EXPECT_TRUE(stored) << "an entry is neither archived nor spooled after 83h";
        }
    }

    TempDir home_;
};

// A card whose activity ring cannot be read: shorter than the structure
// length its application file declares.
Bytes DamagedCard()
{
    // The application file declares an activity structure of 100 bytes, but only 60 follow, so the
    // ring cannot be read.
    ApplicationCounts counts;
    counts.activityStructureLength = 100;
    return pellkit::test::MakeCardImage()
        .AddApplicationIdentification(counts)
        .AddIdentification(0x0F, "ES00000000000909", "DAMAGED", "RING")
        .AddDriverActivity(0, 0, Bytes(60, 0))
        .Image();
}

// Two driver cards read directly; their names come from their own data.
struct TCards {
    // Two cards that differ in number, holder and last download, padded to 400 bytes. data packs
    // each into its own entry of one part.
    Bytes first = MakeCardImage(TCardFields{}.Number("ES00000000000101").LastDownload(0x4B000000).PadTo(400));
    Bytes second = MakeCardImage(
        TCardFields{}.Number("ES00000000000202").Holder("OTHER", "NAME").LastDownload(0x4C000000).PadTo(400));
    Bytes data = MakeContainer({{{0xA7, first}}, {{0xA7, second}}});
    // The bytes each written archive must equal.
    std::vector<Bytes> Entries() const { return {first, second}; }
};

TEST_F(DownloadCli, SamplesBecomeIdenticalArchivesInEveryFormat)
{
    PELLKIT_REQUIRE_SAMPLE(card, "card-es-2023.ddd");
    PELLKIT_REQUIRE_SAMPLE(vu, "vu-de-locks.ddd");
    const fs::path folder = SamplesDir();
    const fs::path data = home_ / "samples.vexa";
    // The simulator packs both samples into one data file that it then serves.
    const RunResult pack = RunProgram("vexa-sim", {"pack", "--card", (folder / "card-es-2023.ddd").string(), "--vu",
                                                   (folder / "vu-de-locks.ddd").string(), "-o", data.string()});
    ASSERT_EQ(0, pack.exitCode) << pack.err;

    // Expected archive endings for format indexes 0 to 3; card and VU names differ only at index
    // 1.
    const char* cardExt[] = {".DDD", ".C1B", ".TGD", ".ESM"};
    const char* vuExt[] = {".DDD", ".V1B", ".TGD", ".ESM"};
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(format);
        // Delete on formats 0 and 2 and keep on 1 and 3, so each end command is met with two
        // formats.
        const bool del = format % 2 == 0;
        // The destination is emptied before each format so the two archives counted are this
        // round's.
        fs::remove_all(Dest());
        fs::create_directories(Dest());
        VexaSim sim({"--data", data.string(), "--block", "4096"});
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        std::vector<std::string> extra{"--card-format", std::to_string(format), "--vu-format", std::to_string(format)};
        if (del)
            extra.push_back("--delete");
        const RunResult r = Download(sim.Port(), extra);
        ASSERT_EQ(0, r.exitCode) << r.err;
        sim.Stop();

        // What the Vexa was told: delete only when asked to.
        const auto requests = sim.Requests();
        ASSERT_FALSE(requests.empty());
        // The end command is the last request: "83" with --delete, "84" without. The data is
        // opened with "80" exactly once.
        EXPECT_EQ(del ? "83" : "84", requests.back());
        EXPECT_EQ(1, std::count(requests.begin(), requests.end(), "80"));
        const auto events = sim.Events();
        // The simulator's own event log must show that it deleted or kept its data.
        EXPECT_NE(events.end(), std::find(events.begin(), events.end(), del ? "deleted" : "kept"));

        // Two archives, byte for byte the files that went in; names in the
        // family asked for (no personal field is printed on failure).
        const auto archives = Files(Dest());
        ASSERT_EQ(2u, archives.size());
        int cards = 0, vus = 0;
        for (const auto& [name, bytes] : archives) {
            if (bytes == card) {
                ++cards;
                EXPECT_TRUE(name.ends_with(cardExt[format])) << "card archive extension";
            } else if (bytes == vu) {
                ++vus;
                EXPECT_TRUE(name.ends_with(vuExt[format])) << "VU archive extension";
            }
        }
        EXPECT_EQ(1, cards);
        EXPECT_EQ(1, vus);
        // A download stored completely leaves nothing in the spool.
        EXPECT_TRUE(Spool().empty());

        // The same names as the storage pass gives a saved copy of the data.
        const fs::path again = home_ / "again";
        fs::remove_all(again);
        fs::create_directories(again);
        // Storing a saved copy of the same data with the same formats must give the same
        // name-to-bytes map as the download.
        const RunResult store = Cli({"store", data.string(), "--dest", again.string(), "--card-format",
                                     std::to_string(format), "--vu-format", std::to_string(format)});
        ASSERT_EQ(0, store.exitCode);
        EXPECT_TRUE(Files(again) == archives) << "download and store named the archives differently";
    }
}

// Smart tachograph downloads through the Vexa: each archive is the download
// byte for byte, the VU's named from its overview.
TEST_F(DownloadCli, SmartTachographSamplesBecomeTheirOwnArchives)
{
    PELLKIT_REQUIRE_SAMPLE(card, "card-pl-gen2-a.ddd");
    PELLKIT_REQUIRE_SAMPLE(vu, "vu-pl-gen2v2.ddd");
    const fs::path folder = SamplesDir();
    const fs::path data = home_ / "smart.vexa";
    const RunResult pack = RunProgram("vexa-sim", {"pack", "--card", (folder / "card-pl-gen2-a.ddd").string(), "--vu",
                                                   (folder / "vu-pl-gen2v2.ddd").string(), "-o", data.string()});
    ASSERT_EQ(0, pack.exitCode) << pack.err;
    VexaSim sim({"--data", data.string(), "--block", "4096"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    const RunResult r = Download(sim.Port(), {"--delete", "--json"});
    ASSERT_EQ(0, r.exitCode) << r.err;
    sim.Stop();
    EXPECT_EQ("83", sim.Requests().back());

    // The name's parts as inspect reads them from the download itself.
    const RunResult identity = Cli({"inspect", "--identity", (folder / "vu-pl-gen2v2.ddd").string()});
    ASSERT_EQ(0, identity.exitCode) << identity.err;
    std::string vin, time;
    std::istringstream lines(identity.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("VIN: "))
            vin = line.substr(5);
        if (line.starts_with("current date-time: "))
            time = line.substr(19);
    }
    // The VIN is 17 characters, and the time is "YYYY-MM-DD HH:MM:SS", 19 characters long.
    ASSERT_EQ(vin.size(), 17u);
    ASSERT_EQ(time.size(), 19u);
    // Date and minute are joined from fixed offsets: "2023-05-06 07:08:09" gives "20230506_0708",
    // and the seconds are dropped.
    const std::string stamp = time.substr(0, 4) + time.substr(5, 2) + time.substr(8, 2) + "_" + time.substr(11, 2) +
                              time.substr(14, 2);

    const auto archives = Files(Dest());
    ASSERT_EQ(2u, archives.size());
    int cards = 0, vus = 0;
    for (const auto& [name, bytes] : archives) {
        if (bytes == card) {
            ++cards;
            EXPECT_TRUE(name.starts_with("C_"));
        } else if (bytes == vu) {
            ++vus;
            EXPECT_TRUE(name.starts_with("M_" + stamp + "_")) << "VU archive named from its overview's time";
            EXPECT_TRUE(name.ends_with("_" + vin + ".DDD")) << "VU archive named from its overview's VIN";
        }
    }
    EXPECT_EQ(1, cards);
    EXPECT_EQ(1, vus);
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // Neither archive carries a note.
    for (const QJsonValue archive : doc["archives"].toArray())
        EXPECT_TRUE(archive["notes"].toArray().isEmpty());
}

// A card cut at a file boundary, and one without identification: both stored
// and named in the report, the Vexa deleting as it would for any checked file.
TEST_F(DownloadCli, DoubtfulCardsAreStoredAndNamedInTheReport)
{
    const Bytes whole = MakeCardImage(TCardFields{}.Number("ES00000000000303").LastDownload(0x4B000000).PadTo(400));
    // Each record has a 5-byte header, and bytes 3 and 4 are its big-endian length. For example, a
    // header at 0 with length bytes 0x01 0x2C gives next = 0 + 5 + 300 = 305. end follows the last
    // record that starts with 0x05 0x20. With no such record, end stays 0 and the cut is empty.
    // The walk stops once fewer than 5 bytes remain.
    const Bytes cut = [&] {
        // Up to the end of the identification's signature: what is there reads whole.
        std::size_t at = 0, end = 0;
        while (at + 5 <= whole.size()) {
            const std::size_t next = at + 5 + (std::size_t(whole[at + 3]) << 8 | whole[at + 4]);
            if (whole[at] == 0x05 && whole[at + 1] == 0x20)
                end = next;
            at = next;
        }
        return Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(end));
    }();
    const Bytes nameless = MakeCardImage(TCardFields{}.NoIdentification().PadTo(400));
    const Bytes data = MakeContainer({{{0xA7, cut}}, {{0xA7, nameless}}});
    VexaSim sim({"--data", WriteData(data).string()});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    const RunResult r = Download(sim.Port(), {"--delete", "--json"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    // Both doubtful cards are stored, so the delete still goes out.
    EXPECT_EQ("83", sim.Requests().back());
    EXPECT_EQ(2u, Files(Dest()).size());
    const QJsonArray archives = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()["archives"].toArray();
    ASSERT_EQ(2, archives.size()) << r.out;
    // The cut card is the first archive, and its first note names the missing part.
    const QJsonObject incomplete = archives[0]["notes"][0].toObject();
    EXPECT_EQ(incomplete["kind"].toString(), "incomplete-card") << r.out;
    EXPECT_EQ(incomplete["card"].toString(), "ES00000000000303");
    EXPECT_TRUE(incomplete["detail"].toString().startsWith("no ")) << r.out;
    // The nameless card's note may sit anywhere in its notes, so all of them are searched.
    bool filedWithout = false;
    for (const QJsonValue note : archives[1]["notes"].toArray())
        filedWithout = filedWithout ||
                       (note["kind"].toString() == "no-identification" && note["reason"].toString() == "missing");
    EXPECT_TRUE(filedWithout) << r.out;
    // Both doubts are also written in plain text on stderr.
    EXPECT_NE(r.err.find("the driver card image is incomplete"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("was filed without identification: the card image holds no identification file"),
              std::string::npos)
        << r.err;
}

TEST_F(DownloadCli, DeleteGoesOutOnlyOnceTheDataIsSpooled)
{
    const TCards cards;
    const fs::path data = WriteData(cards.data);
    // The Vexa never answers 83h: the program is caught right after sending
    // it, and killed there, as by a crash or a pulled plug.
    VexaSim sim({"--data", data.string(), "--block", "128", "--silent", "83"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    {
        TBackgroundCli cli({"download", "--port", sim.Port(), "--dest", Dest().string(), "--delete", "--lang", "3"},
                           home_.Path());
        // By the time "83" arrives, the spool must hold exactly one file: the whole data, byte for
        // byte.
        ASSERT_TRUE(sim.WaitForRequests("83", 1));
        const auto spool = Spool();
        ASSERT_EQ(1u, spool.size());
        EXPECT_EQ(cards.data, spool.begin()->second);
        // Killed before any archive is written, so the destination stays empty and only the spool
        // holds the data.
        cli.Signal(SIGKILL);
        cli.Finish();
    }
    EXPECT_TRUE(Files(Dest()).empty());

    // The next command of any kind says where the download is kept; store
    // takes it from there.
    const fs::path kept = SpoolDir() / Spool().begin()->first;
    const RunResult next = Cli({"store", kept.string(), "--dest", Dest().string()});
    EXPECT_EQ(0, next.exitCode) << next.err;
    // The next command names the spooled file on stderr.
    EXPECT_NE(std::string::npos, next.err.find(kept.string())) << next.err;
    const auto archives = Files(Dest());
    ASSERT_EQ(2u, archives.size());
    ExpectSafe(sim, cards.data, cards.Entries());

    // Stored completely, the spooled copy is done with: no more warnings.
    EXPECT_TRUE(Spool().empty());
    // Once the spool is empty, the path is no longer mentioned, and storing the original file
    // leaves it in place.
    const RunResult quiet = Cli({"store", data.string(), "--dest", Dest().string()});
    EXPECT_EQ(0, quiet.exitCode);
    EXPECT_EQ(std::string::npos, quiet.err.find(kept.string())) << quiet.err;
    EXPECT_TRUE(fs::exists(data)) << "a data file outside the spool is never removed";
}

TEST_F(DownloadCli, TheVexaKeepsItsDataUnlessAskedAndTheSpoolGoesWhenAllIsStored)
{
    const TCards cards;
    const fs::path data = WriteData(cards.data);
    for (const bool del : {false, true}) {
        SCOPED_TRACE(del);
        fs::remove_all(Dest());
        fs::create_directories(Dest());
        VexaSim sim({"--data", data.string(), "--block", "200"});
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        // Both rounds serve the same data file, which the simulator reads again each time.
        const RunResult r = Download(sim.Port(), del ? std::vector<std::string>{"--delete"} : std::vector<std::string>{});
        EXPECT_EQ(0, r.exitCode) << r.err;
        sim.Stop();
        const auto requests = sim.Requests();
        EXPECT_EQ(del ? "83" : "84", requests.back());
        // A run sends only one of the two end commands, never both.
        EXPECT_EQ(0, std::count(requests.begin(), requests.end(), del ? "84" : "83"));
        EXPECT_EQ(2u, Files(Dest()).size());
        EXPECT_TRUE(Spool().empty());
        // One line per archive written.
        EXPECT_EQ(2, std::count(r.out.begin(), r.out.end(), '\n')) << r.out;
        // Everything is archived: the kept data file is only named, as nothing is left in it alone.
        const std::string leftOut = MessageTextIn(kEnglish, msg::KeptInDownloads).section('%', 0, 0).toStdString();
        const std::string keptHere = MessageTextIn(kEnglish, msg::DataFileKeptHere).section('%', 0, 0).toStdString();
        EXPECT_EQ(std::string::npos, r.err.find(leftOut)) << r.err;
        // The data file is named as kept only when the device deleted.
        EXPECT_EQ(del, r.err.find(keptHere) != std::string::npos) << r.err;
    }
}

// The failures and interruptions of a download, each with what it told the
// Vexa, what it left on disk, and what it said.
TEST_F(DownloadCli, FailuresLeaveTheVexaItsDataAndSayWhy)
{
    const TCards cards;
    const Bytes malformed = [&] {
        Bytes b = cards.data;
        // A changed first byte, so the container itself does not parse.
        b[0] = 0xF1;
        return b;
    }();
    // The Vexa ends its file where the second card begins: one whole entry
    // in one block, then the end status, short of the declared length.
    const std::string firstEntry =
        std::to_string(cards.data.size() - MakeEntry({{0xA7, cards.second}}).size());
    enum class Act { None, InterruptDuringBlocks, InterruptAtOpen, RemoveDestination };
    // One failure per case: the data served, extra simulator options, whether --delete is given,
    // what the test does during the run, the expected result code, the last request, the archive
    // count, whether the spool still holds the data, and the exit status.
    struct Case {
        const char* name;
        Bytes data;
        std::vector<std::string> sim;
        bool del;
        Act act;
        int result;             // 0: success
        const char* end;        // the last request: "83", "84", or "81" (nothing after the blocks)
        std::size_t archives;
        bool spooled;
        int status;             // the exit status
    };
    // Every case asks for --delete, yet only the removed destination reaches "83", because there
    // the data is already spooled. The spool then keeps it, and no archive is written.
    const std::vector<Case> cases = {
        {"empty data file", {}, {}, true, Act::None, -109, "84", 0, false, cli::kDevice},
        {"malformed container", malformed, {}, true, Act::None, -8, "81", 0, false, cli::kData},
        {"cut between two entries", cards.data, {"--block", firstEntry, "--status", "81=83:2"}, true, Act::None, -8,
         "84", 0, false, cli::kData},
        {"refused block", cards.data, {"--status", "81=80:3"}, true, Act::None, -108, "84", 0, false, cli::kDevice},
        {"damaged block", cards.data, {"--corrupt", "81:2"}, true, Act::None, -3, "84", 0, false, cli::kDevice},
        {"hang-up mid-file", cards.data, {"--hangup", "81:3"}, true, Act::None, -1, "81", 0, false, cli::kDevice},
        {"silent block mid-file", cards.data, {"--silent", "81:2"}, true, Act::None, -101, "84", 0, false,
         cli::kDevice},
        {"cancel during a block", cards.data, {"--bps", "800"}, true, Act::InterruptDuringBlocks, -110, "81", 0,
         false, cli::kCancelled},
        {"cancel while 80h waits", cards.data, {"--bps", "20"}, true, Act::InterruptAtOpen, -110, "80", 0, false,
         cli::kCancelled},
        {"destination removed during the download", cards.data, {"--bps", "3000"}, true, Act::RemoveDestination, 1,
         "83", 0, true, cli::kStorage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spool and destination are cleared per case so an earlier case's files do not count.
        fs::remove_all(SpoolDir());
        fs::remove_all(Dest());
        fs::create_directories(Dest());
        const fs::path data = WriteData(c.data);
        std::vector<std::string> serve{"--data", data.string(), "--block", "128"};
        serve.insert(serve.end(), c.sim.begin(), c.sim.end());
        VexaSim sim(serve);
        ASSERT_TRUE(sim.Ok()) << sim.Error();

        std::vector<std::string> args{"download", "--port", sim.Port(), "--dest", Dest().string(), "--lang", "3"};
        if (c.del)
            args.push_back("--delete");
        TBackgroundCli cli(args, home_.Path());
        // Interrupting during blocks waits for the second "81", so the block requests are under
        // way; interrupting at open waits for "80". Low bit rates keep the program in that step
        // when the signal lands. Removing the destination happens once blocks have started.
        switch (c.act) {
        case Act::None: break;
        case Act::InterruptDuringBlocks:
            ASSERT_TRUE(sim.WaitForRequests("81", 2));
            cli.Signal(SIGINT);
            break;
        case Act::InterruptAtOpen:
            ASSERT_TRUE(sim.WaitForRequests("80", 1));
            cli.Signal(SIGINT);
            break;
        case Act::RemoveDestination:
            ASSERT_TRUE(sim.WaitForRequests("81", 2));
            fs::remove_all(Dest());
            break;
        }
        const RunResult r = cli.Finish(90s);
        sim.Stop();
        // A hung program fails the case instead of letting stale checks pass.
        ASSERT_FALSE(r.timedOut);

        EXPECT_EQ(c.status, r.exitCode) << r.err;
        // Only negative results print an "error N: text" line.
        if (c.result < 0) {
            const std::string line = "error " + std::to_string(c.result) + ": " + Text(c.result);
            EXPECT_NE(std::string::npos, r.err.find(line)) << r.err;
        }
        const auto requests = sim.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(c.end, requests.back());
        // When the run ended before its end command, delete was never requested.
        if (std::string(c.end) != "83") {
            EXPECT_EQ(0, std::count(requests.begin(), requests.end(), "83"));
        }
        EXPECT_EQ(c.archives, Files(Dest()).size());
        EXPECT_EQ(c.spooled, !Spool().empty());
        // A spooled download is named on stderr by its file name.
        if (c.spooled && !Spool().empty()) {
            EXPECT_NE(std::string::npos, r.err.find(Spool().begin()->first)) << r.err;
        }
        ExpectSafe(sim, c.data, cards.Entries());
    }
}

// Entries that give no archive are not lost when the Vexa deletes: the data
// file that holds them is kept in the downloads folder, and each is named.
TEST_F(DownloadCli, EntriesWithoutAnArchiveAreKeptWhenTheVexaDeletes)
{
    const Bytes card = MakeCardImage(TCardFields{}.LastDownload(0x4B000000).PadTo(400));
    // An overview given nation, registration, VIN and time. Only the card can become an archive
    // here.
    const Bytes overview = MakeOverviewResponse(0x0D, "AB 123 CD", "XYZ12345678901234", 1706715720);
    // Four entries: the card, an overview alone, a part of three bytes, and a one-byte part with
    // an overview. Entries 2 to 4 give no archive.
    const Bytes data = MakeContainer({{{0xA7, card}}, {{0xA1, overview}}, {{0xA0, {1, 2, 3}}}, {{0xA0, {4}}, {0xA1, overview}}});
    VexaSim sim({"--data", WriteData(data).string()});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    const RunResult r = Download(sim.Port(), {"--delete"});
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ("83", sim.Requests().back());
    EXPECT_EQ(1u, Files(Dest()).size());
    const auto kept = Kept();
    ASSERT_EQ(1u, kept.size());
    // The whole data file is kept, not just the entries without an archive.
    EXPECT_EQ(data, kept.begin()->second);
    EXPECT_TRUE(Spool().empty());
    // The trailing space keeps "Entry 2" from matching a longer number.
    for (const std::string entry : {"Entry 2 ", "Entry 3 ", "Entry 4 "})
        EXPECT_NE(r.err.find(entry), std::string::npos) << entry << " is not named: " << r.err;
    EXPECT_NE(r.err.find(kept.begin()->first), std::string::npos) << "where the bytes are is said: " << r.err;
}

// However the end command fails, the checked data is stored and the user is
// told the Vexa did not confirm it.
TEST_F(DownloadCli, AnEndCommandTheVexaDoesNotConfirmStillStoresTheData)
{
    const TCards cards;
    const fs::path data = WriteData(cards.data);
    // Each fault is applied to the end command: the option's value is the end command followed by
    // fault[1], such as "83=01" for --status.
    const char* faults[][2] = {{"--silent", ""}, {"--corrupt", ""}, {"--status", "=01"}, {"--hangup", ""}};
    for (const bool del : {false, true}) {
        for (const auto& fault : faults) {
            const std::string end = del ? "83" : "84";
            SCOPED_TRACE(std::string(fault[0]) + (del ? " after 83h" : " after 84h"));
            fs::remove_all(Dest());
            fs::create_directories(Dest());
            // The data folder is removed per case so Kept() counts only this case's file.
            fs::remove_all(home_ / "data");
            VexaSim sim({"--data", data.string(), fault[0], end + fault[1]});
            ASSERT_TRUE(sim.Ok()) << sim.Error();
            const RunResult r = Download(sim.Port(), del ? std::vector<std::string>{"--delete"} : std::vector<std::string>{});
            EXPECT_EQ(0, r.exitCode) << r.err;
            EXPECT_EQ(end, sim.Requests().back());
            EXPECT_EQ(2u, Files(Dest()).size());
            // The message says the delete, or the keep, was not confirmed.
            const QString said = MessageTextIn(kEnglish, del ? msg::DeleteNotConfirmed : msg::KeepNotConfirmed);
            EXPECT_NE(r.err.find(said.toStdString()), std::string::npos) << r.err;
            // The data file is kept only when a delete went out unconfirmed.
            EXPECT_EQ(del ? 1u : 0u, Kept().size());
            ExpectSafe(sim, cards.data, cards.Entries());
        }
    }
}

// A card whose activity ring cannot be read: the rest is stored, the card
// is named, and the Vexa deletes only when asked to, after a second read.
TEST_F(DownloadCli, AnUnreadableEntryHoldsBackNothingElse)
{
    const Bytes damaged = DamagedCard();
    const TCards cards;
    const Bytes data = MakeContainer({{{0xA7, cards.first}}, {{0xA7, damaged}}, {{0xA7, cards.second}}});
    const fs::path file = WriteData(data);
    {
        VexaSim sim({"--data", file.string()});
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        // The unreadable entry makes the run fail with kData and holds back the delete, yet both
        // readable cards are archived.
        const RunResult r = Download(sim.Port(), {"--delete"});
        EXPECT_EQ(cli::kData, r.exitCode);
        const auto requests = sim.Requests();
        EXPECT_EQ(0, std::count(requests.begin(), requests.end(), "83"));
        EXPECT_EQ(2u, Files(Dest()).size());
        EXPECT_NE(r.err.find("Entry 2 "), std::string::npos) << r.err;
        // The message offers --force-delete as the way to delete anyway.
        EXPECT_NE(r.err.find("--force-delete"), std::string::npos) << r.err;
        ASSERT_EQ(1u, Kept().size());
        EXPECT_EQ(data, Kept().begin()->second);
    }
    {
        VexaSim sim({"--data", file.string()});
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        // The second run uses --force-delete against the same data, with its copy already kept.
        const RunResult r = Download(sim.Port(), {"--force-delete"});
        EXPECT_EQ(cli::kData, r.exitCode) << "the unreadable entry is still not archived";
        // Read twice: the second time to match it against the kept copy.
        const auto requests = sim.Requests();
        // One reading to store, and a second to compare with the kept copy before deleting.
        EXPECT_EQ(2, std::count(requests.begin(), requests.end(), "80"));
        EXPECT_EQ("83", requests.back());
        EXPECT_EQ(2u, Files(Dest()).size()) << "nothing new is written the second time";
        // The same data file is not kept a second time.
        EXPECT_EQ(1u, Kept().size()) << "the same data file is not kept twice";
        // The message's text up to its first placeholder shows that the delete went out despite
        // the unreadable entry.
        EXPECT_NE(r.err.find(MessageTextIn(kEnglish, msg::DeletedAnyway).section('%', 0, 0).toStdString()),
                  std::string::npos)
            << r.err;
    }
}

// --force-delete whose delete command the Vexa does not confirm: it may
// have deleted, and is reported as --delete reports it; a confirmed one
// names its end command too.
TEST_F(DownloadCli, AForcedDeleteIsReportedAsTheDeleteItWas)
{
    const Bytes damaged = DamagedCard();
    const TCards cards;
    const fs::path file = WriteData(MakeContainer({{{0xA7, cards.first}}, {{0xA7, damaged}}}));
    // Only the text before the first placeholder, so any argument matches.
    const std::string unconfirmed =
        MessageTextIn(kEnglish, msg::DeletedAnywayNotConfirmed).section('%', 0, 0).toStdString();
    const struct {
        const char* name;
        std::vector<std::string> fault;
        bool confirmed;
    } cases[] = {{"confirmed", {}, true}, {"damaged answer", {"--corrupt", "83"}, false},
                 {"line lost", {"--hangup", "83"}, false}};
    // Kept() is not cleared between cases, so one file after each case also shows that the same
    // data is never kept twice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> serve{"--data", file.string()};
        serve.insert(serve.end(), c.fault.begin(), c.fault.end());
        VexaSim sim(serve);
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        const RunResult r = Download(sim.Port(), {"--force-delete", "--json"});
        EXPECT_EQ(cli::kData, r.exitCode) << "the unreadable entry is not archived";
        EXPECT_EQ("83", sim.Requests().back());
        const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
        // The end command is "83h" whether or not it was confirmed; the three flags follow the
        // confirmation.
        EXPECT_EQ("83h", doc["endCommand"].toString()) << r.out;
        EXPECT_EQ(c.confirmed, doc["endConfirmed"].toBool());
        EXPECT_EQ(c.confirmed, doc["vexaDeleted"].toBool());
        EXPECT_EQ(c.confirmed, doc["deletedAnyway"].toBool());
        EXPECT_EQ(!c.confirmed, r.err.find(unconfirmed) != std::string::npos) << r.err;
        // An unconfirmed delete is a report, not a failure line that asks for another try.
        EXPECT_EQ(std::string::npos, r.err.find("error -")) << "no failure to try again: " << r.err;
        ASSERT_EQ(1u, Kept().size()) << "the whole data file is kept here";
    }
}

// A downloads folder that cannot be written (a file in its place): the
// reason is said, no copy is claimed, the Vexa deletes nothing that only
// that copy would hold, and a download stored completely is not reported
// as not stored afterwards.
TEST_F(DownloadCli, ADownloadsFolderThatCannotBeWrittenIsNamed)
{
    const fs::path downloads = home_ / "data" / "Morvane" / "Pellkit" / "downloads";
    fs::create_directories(downloads.parent_path());
    // A one-byte file where the downloads folder should be makes that folder impossible to create.
    WriteFileBytes(downloads, Bytes{'x'});
    const std::string keepFailed = MessageTextIn(kEnglish, msg::KeepFailed).section('%', 0, 0).toStdString();
    // The leftover message up to its first full stop, enough to recognise it.
    const std::string leftover = MessageTextIn(kEnglish, msg::SpoolLeftover).section('.', 0, 0).toStdString();

    const TCards cards;
    {
        VexaSim sim({"--data", WriteData(cards.data).string()});
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        const RunResult r = Download(sim.Port(), {"--delete"});
        EXPECT_EQ(cli::kOk, r.exitCode) << r.err;
        EXPECT_EQ("83", sim.Requests().back());
        EXPECT_NE(std::string::npos, r.err.find(keepFailed)) << r.err;
        // A download stored completely is not reported as a leftover.
        EXPECT_EQ(std::string::npos, r.err.find(leftover)) << r.err;
        // Set aside beside the spool, under a name that is no leftover's.
        const auto spool = Spool();
        ASSERT_EQ(1u, spool.size());
        // The copy set aside is named "stored-", which the leftover warning does not take as a
        // leftover.
        EXPECT_TRUE(spool.begin()->first.starts_with("stored-")) << spool.begin()->first;
        EXPECT_NE(std::string::npos, r.err.find(spool.begin()->first)) << r.err;
        ExpectSafe(sim, cards.data, cards.Entries());
        // A later command on another copy must not report the set-aside file as a leftover either.
        const RunResult next = Cli({"validate", WriteData(cards.data, "again.vexa").string()});
        EXPECT_EQ(std::string::npos, next.err.find(leftover)) << "a stored download is no leftover: " << next.err;
    }

    const Bytes damaged = DamagedCard();
    VexaSim sim({"--data", WriteData(MakeContainer({{{0xA7, cards.first}}, {{0xA7, damaged}}})).string()});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    const RunResult r = Download(sim.Port(), {"--force-delete", "--json"});
    EXPECT_EQ(cli::kData, r.exitCode);
    const auto requests = sim.Requests();
    // With no kept copy to compare against, the forced delete never goes out, and the data is read
    // only once.
    EXPECT_EQ(0, std::count(requests.begin(), requests.end(), "83"));
    EXPECT_EQ(1, std::count(requests.begin(), requests.end(), "80")) << "no second reading to delete";
    EXPECT_NE(std::string::npos, r.err.find(keepFailed)) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("the Vexa was not told to delete its data")) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("kept here as well")) << r.err;
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // No copy is claimed in the JSON, and the reason it could not be kept is given.
    EXPECT_TRUE(doc["kept"].toArray().isEmpty());
    EXPECT_FALSE(doc["keepError"].toString().isEmpty()) << r.out;
}

// Another program holds the port: said as such, not as a port that cannot
// be opened or a Vexa that does not answer.
TEST_F(DownloadCli, APortInUseSaysSo)
{
    const TCards cards;
    // At 20 bits per second the first program stays busy with its "80" request while the others
    // try the port.
    VexaSim sim({"--data", WriteData(cards.data).string(), "--bps", "20"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    TBackgroundCli holder({"download", "--port", sim.Port(), "--dest", Dest().string()}, home_.Path());
    ASSERT_TRUE(sim.WaitForRequests("80", 1));
    // The expected line is the port-in-use message with the simulator's port filled in.
    const std::string inUse =
        "error -1: " + MessageTextIn(kEnglish, msg::PortInUse).arg(QString::fromStdString(sim.Port())).toStdString();
    const RunResult download = Download(sim.Port());
    EXPECT_EQ(cli::kDevice, download.exitCode);
    EXPECT_NE(std::string::npos, download.err.find(inUse)) << download.err;
    for (const char* command : {"configure", "set-clock"}) {
        const RunResult r = Cli({command, "--port", sim.Port()});
        EXPECT_EQ(cli::kDevice, r.exitCode) << command;
        EXPECT_NE(std::string::npos, r.err.find(inUse)) << command << ": " << r.err;
    }
    // Only the first program's request reached the simulator.
    EXPECT_EQ(1, sim.Requests().size()) << "the others asked the Vexa nothing";
}

TEST_F(DownloadCli, OtherPortSevenIsTheOnlyOneTried)
{
    const TCards cards;
    const fs::path data = WriteData(cards.data);
    VexaSim sim({"--data", data.string(), "--block", "256"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    // A ports file maps COM7 to the simulator's port, so the name given to --port is looked up
    // there.
    std::ofstream(home_ / "config" / "Morvane" / "Pellkit.conf") << "[Ports]\nCOM7=" << sim.Port() << "\n";
    const RunResult r = Download("COM7");
    EXPECT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(2u, Files(Dest()).size());
    sim.Stop();
    const auto requests = sim.Requests();
    // One port opened, one reading, and "84" because --delete is not given.
    EXPECT_EQ(1, std::count(requests.begin(), requests.end(), "80"));
    EXPECT_EQ("84", requests.back());
}

TEST_F(DownloadCli, DestinationThatCannotBeWrittenStopsBeforeTheVexa)
{
    const TCards cards;
    VexaSim sim({"--data", WriteData(cards.data).string()});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    // The destination does not exist, so the command stops with kStorage before it opens the port.
    const RunResult r = Cli({"download", "--port", sim.Port(), "--dest", (home_ / "missing").string()});
    EXPECT_EQ(cli::kStorage, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find(MessageTextIn(kEnglish, 747).toStdString())) << r.err;
    sim.Stop();
    // No request at all reached the simulator.
    EXPECT_TRUE(sim.Requests().empty());
}

// Settings and clock payloads as the Vexa's journal records them.
TEST_F(DownloadCli, SettingsAndClockPayloads)
{
    VexaSim sim({"--data", WriteData({}).string()});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    // The first configure gives mode 255, no device language and speed on; set-clock then gives a
    // fixed time and turns on the device clock.
    const RunResult configure =
        Cli({"configure", "--port", sim.Port(), "--mode", "255", "--vexa-language", "none", "--speed", "on"});
    EXPECT_EQ(0, configure.exitCode) << configure.err;
    EXPECT_NE(std::string::npos, configure.err.find(MessageTextIn(kEnglish, 165).toStdString()));
    const RunResult clock =
        Cli({"set-clock", "--port", sim.Port(), "--at", "2008-03-15 14:30:59", "--device-clock", "on"});
    EXPECT_EQ(0, clock.exitCode) << clock.err;
    // Values not given come from what configure saved, and each is shown
    // with where it came from before it goes out.
    const RunResult again = Cli({"configure", "--port", sim.Port(), "--activities", "off"});
    EXPECT_EQ(0, again.exitCode) << again.err;
    // Each line shows a setting, its value and where the value came from: saved, given or default.
    for (const char* line : {"mode              last 255 days                 saved",
                             "activities        off                           given"})
        EXPECT_NE(std::string::npos, again.err.find(line)) << line << " in:\n" << again.err;
    EXPECT_NE(std::string::npos, configure.err.find("technical data    off                           default"))
        << configure.err;
    sim.Stop();

    // What the simulator received, as "command:payload", in order.
    std::vector<std::string> rx;
    for (const QJsonObject& o : sim.Journal())
        if (o.value("dir").toString() == "rx" && o.contains("cmd"))
            rx.push_back(o.value("cmd").toString().toStdString() + ":" + o.value("data").toString().toStdString());
    // Each configure sends 70, 71 with its settings, and 72; set-clock sends 67, 71 with the
    // clock, and 72. The two settings payloads differ in a single byte.
    EXPECT_EQ((std::vector<std::string>{"70:", "71:FFFF01010201030104010500", "72:", "67:", "71:0F03080E1E01", "72:",
                                        "70:", "71:FFFF01010200030104010500", "72:"}),
              rx);

    std::ifstream conf(home_ / "config" / "Morvane" / "Pellkit.conf");
    const std::string saved((std::istreambuf_iterator<char>(conf)), std::istreambuf_iterator<char>());
    // The saved file holds the values given; a device language of none is stored as -1.
    for (const char* line : {"Mode=255", "VexaLanguage=-1", "Speed=1", "Activity=0", "useRealtimeClock=1"})
        EXPECT_NE(std::string::npos, saved.find(line)) << line;
}

// --json: one document on stdout, the same in every language.
TEST_F(DownloadCli, JsonDocumentsOfTheVexaCommands)
{
    // The output must parse as one JSON document, and the object is returned for the field checks.
    const auto json = [](const RunResult& r) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
        EXPECT_EQ(QJsonParseError::NoError, error.error) << r.out;
        return o;
    };
    const TCards cards;
    VexaSim sim({"--data", WriteData(cards.data).string()});
    ASSERT_TRUE(sim.Ok()) << sim.Error();

    const QJsonObject probe = json(Cli({"probe", "--port", sim.Port(), "--json"}));
    EXPECT_EQ("pellkit-probe", probe["format"].toString());
    EXPECT_TRUE(probe["answered"].toBool());
    // Two values are reported when probing this simulator.
    EXPECT_EQ(2, probe["values"].toArray().size());

    const RunResult configureRun = Cli({"configure", "--port", sim.Port(), "--mode", "total", "--json"});
    EXPECT_EQ(cli::kOk, configureRun.exitCode) << configureRun.err;
    const QJsonObject configure = json(configureRun);
    EXPECT_EQ("total", configure["settings"]["mode"].toString());
    EXPECT_TRUE(configure["sent"].toBool());

    const QJsonObject clock = json(Cli({"set-clock", "--port", sim.Port(), "--at", "2024-02-29 23:59", "--json"}));
    // A time given without seconds is sent with seconds of 00.
    EXPECT_EQ("2024-02-29T23:59:00", clock["dateTime"].toString());
    EXPECT_TRUE(clock["set"].toBool());

    // --lang 5 is given alongside the --lang 3 that Cli appends; the fields checked hold no
    // language text.
    const RunResult run = Download(sim.Port(), {"--delete", "--json", "--lang", "5"});
    EXPECT_EQ(cli::kOk, run.exitCode) << run.err;
    const QJsonObject download = json(run);
    EXPECT_EQ("pellkit-download", download["format"].toString());
    EXPECT_TRUE(download["complete"].toBool());
    EXPECT_EQ("83h", download["endCommand"].toString());
    EXPECT_TRUE(download["vexaDeleted"].toBool());
    const QJsonArray archives = download["archives"].toArray();
    ASSERT_EQ(2, archives.size());
    for (const auto& value : archives) {
        const QJsonObject archive = value.toObject();
        EXPECT_EQ("written", archive["outcome"].toString());
        EXPECT_TRUE(fs::exists(Dest() / archive["fileName"].toString().toStdString()));
    }
    // Having deleted, the device no longer holds the data, so the whole file is kept in the
    // downloads folder.
    ASSERT_EQ(1, download["kept"].toArray().size());
    EXPECT_EQ("downloads", download["kept"][0]["in"].toString());
    sim.Stop();

    VexaSim empty({"--data", WriteData({}).string()});
    ASSERT_TRUE(empty.Ok()) << empty.Error();
    // An empty data file fails the download, yet a JSON document still comes out with the error
    // code and the exit status.
    const RunResult failed = Download(empty.Port(), {"--json"});
    EXPECT_EQ(cli::kDevice, failed.exitCode);
    const QJsonObject nothing = json(failed);
    EXPECT_EQ(-109, nothing["error"]["code"].toInt());
    EXPECT_EQ(cli::kDevice, nothing["exitStatus"].toInt());
    EXPECT_TRUE(nothing["archives"].toArray().isEmpty());
}

TEST_F(DownloadCli, DeviceFlowFailuresAreReported)
{
    // The simulator is given a non-default status for request 71.
    VexaSim sim({"--data", WriteData({}).string(), "--status", "71=71"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    const RunResult r = Cli({"configure", "--port", sim.Port()});
    EXPECT_EQ(cli::kDevice, r.exitCode);
    EXPECT_NE(std::string::npos, r.err.find(MessageTextIn(kEnglish, 166).toStdString())) << r.err;
    // The failure is reported with message 166 and with result -103 and its text.
    EXPECT_NE(std::string::npos, r.err.find("error -103: " + Text(-103))) << r.err;
    // A failed clock write is still followed by the end of settings.
    const RunResult clock = Cli({"set-clock", "--port", sim.Port(), "--device-clock", "off"});
    EXPECT_EQ(cli::kDevice, clock.exitCode);
    sim.Stop();
    const auto requests = sim.Requests();
    // The failed configure sends 70 and 71 and never ends its settings with 72. The set-clock run
    // that follows sends 67, 71 and then 72.
    EXPECT_EQ((std::vector<std::string>{"70", "71", "67", "71", "72"}), requests);
}

} // namespace
