// Downloads started from the window against the simulated Vexa on a pty:
// the progress bar, the controls, the status line and the list of archives,
// the safety copy, the port choice, and the box each failure ends with.

#include "UiTestSupport.h"

#include "CardImageBuilder.h"
#include "ContainerBuilder.h"
#include "LinkFixture.h"
#include "VexaSim.h"
#include "uArdoVexa.h"
#include "uCommitTexts.h"
#include "uContainerSplit.h"
#include "uFormArchives.h"
#include "uFormRegister.h"
#include "uMessageCodes.h"
#include "uRadioGroup.h"
#include "uThreadDownload.h"
#include "uTranslation.h"
#include "uUpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <span>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace pellkit::test;

namespace {

// Drives the Vexa download window end to end. Each test starts a VexaSim that serves a container
// file over a pty, points the window's port at it through settings or the device field, clicks
// Download and waits until the window's Worker is gone. Results are read from the destination and
// spool folders, the simulator's request log, the status label, the progress bar and the boxes
// captured by the recorder. Store failures come from swapping StoreOptions.contentWriter, and box
// answers are scripted through the recorder. TCards builds two distinct made-up cards and their
// two-entry container, which most tests serve.
struct TCards {
    Bytes first = MakeCardImage(TCardFields{}.Number("ES00000000000101").LastDownload(0x4B000000).PadTo(400));
    Bytes second = MakeCardImage(
        TCardFields{}.Number("ES00000000000202").Holder("OTHER", "NAME").LastDownload(0x4C000000).PadTo(400));
    Bytes data = MakeContainer({{{0xA7, first}}, {{0xA7, second}}});
};

// Only regular files are listed, without . and .., so counts are of archives and copies and never
// of subfolders.
QStringList Files(const QString& dir) { return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot); }

// Stands in for the file manager: the folders the window asks to open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    // While this object lives, Qt calls Open for every file URL passed to
    // QDesktopServices::openUrl, so no file manager starts and the test sees the folder asked for.
    TUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    // Removing the handler returns file URLs to the system for the tests that follow.
    ~TUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

class DownloadWindow : public pellkit::test::LinkTest {
protected:
    void SetUp() override
    {
        // Settings are cleared before each test so a port or choice saved by an earlier test does
        // not carry over; the three temporary folders must also exist.
        ClearSettings();
        ASSERT_TRUE(dest.isValid() && spool.isValid() && home.isValid());
    }

    fs::path WriteData(const Bytes& bytes)
    {
        // Every call writes the same home/data.vexa, so in a loop each case replaces the data of
        // the case before.
        const fs::path path = fs::path(home.path().toStdString()) / "data.vexa";
        WriteFileBytes(path, bytes);
        return path;
    }

    // COM1 is the simulator's pty.
    void MapCom1(const std::string& device) { SetSetting(QStringLiteral("Ports/COM1"), QString::fromStdString(device)); }

    // A run counts as ended once Worker is null again; WaitFor's result says whether that happened
    // in time.
    bool WaitForDone(TFicheDownloadVexa& w) { return WaitFor([&] { return w.Worker == nullptr; }); }

    bool WaitForRequests(const VexaSim& sim, const std::string& cmd, std::size_t count)
    {
        // Counts the requests equal to cmd in the simulator's log; true once at least count have
        // come, such as a second 81 for WaitForRequests(sim, "81", 2).
        return WaitFor([&] {
            const auto r = sim.Requests();
            return static_cast<std::size_t>(std::count(r.begin(), r.end(), cmd)) >= count;
        });
    }

    QTemporaryDir dest, spool, home;
    TBoxRecorder boxes;
};

} // namespace

TEST_F(DownloadWindow, ArchivesArriveWhileTheBarMovesAndTheControlsWait)
{
    const TCards cards;
    // Small blocks at a low rate make the transfer long enough for the bar to take several values.
    VexaSim sim({"--data", WriteData(cards.data).string(), "--block", "64", "--bps", "20000"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    MapCom1(sim.Port());

    TStartedWindow started(dest.path(), spool.path());
    TFicheDownloadVexa& w = started.window;
    w.show();
    w.cbNePasEffacer->setChecked(false); // let the Vexa delete: the safety copy must go first

    std::vector<int> positions;
    bool controlsWaited = true;
    // Every position is recorded, and at each one above 0 Download and the language box must both
    // be disabled; a single step that saw either enabled turns controlsWaited false for good.
    QObject::connect(w.ProgressBar1, &QProgressBar::valueChanged, [&](int v) {
        positions.push_back(v);
        if (v > 0)
            controlsWaited = controlsWaited && !w.btnDownloading->isEnabled() && !w.cbLanguage->isEnabled();
    });
    w.btnDownloading->click();
    // Worker exists right after the click, so the controls checked next are seen while the run is
    // under way.
    ASSERT_NE(nullptr, w.Worker);
    // Every control that could start or change a download is disabled; only Cancel and Quit stay
    // usable.
    for (QWidget* c : std::initializer_list<QWidget*>{w.btnDownloading, w.btnConfiguration, w.btnExtensions,
                                                      w.btnDestination, w.rgPortCom, w.cbLanguage, w.cbNePasEffacer})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(w.btnCancel->isEnabled());
    EXPECT_TRUE(w.QuitButton->isEnabled());

    ASSERT_TRUE(WaitForDone(w));
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    // Two cards give two archives; the spool is empty because the safety copy is gone once both
    // are stored.
    EXPECT_EQ(2, Files(dest.path()).size()) << Files(dest.path()).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(Files(spool.path()).isEmpty());
    // With cbNePasEffacer cleared, the run ends with an 83 request.
    EXPECT_EQ("83", sim.Requests().back());

    // Several positions on the way up, then back to 0.
    const auto moving = std::count_if(positions.begin(), positions.end(), [](int v) { return v > 0; });
    EXPECT_GE(moving, 3);
    // Positions rise without going back; the final reset to 0 is left out of the order check and
    // checked on its own.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end() - 1));
    EXPECT_EQ(0, positions.back());
    EXPECT_EQ(0, w.ProgressBar1->value());
    EXPECT_TRUE(controlsWaited);
    for (QWidget* c : std::initializer_list<QWidget*>{w.btnDownloading, w.btnConfiguration, w.btnExtensions,
                                                      w.btnDestination, w.rgPortCom, w.cbLanguage, w.cbNePasEffacer})
        EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
    // Nothing runs: nothing to cancel.
    EXPECT_FALSE(w.btnCancel->isEnabled());
}

// The register window, open on the destination, reads it again once a
// download has stored its archives.
TEST_F(DownloadWindow, TheOpenRegisterShowsWhatADownloadBrought)
{
    const TCards cards;
    VexaSim sim({"--data", WriteData(cards.data).string(), "--block", "256"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    MapCom1(sim.Port());
    TStartedWindow started(dest.path(), spool.path());
    TFicheDownloadVexa& w = started.window;
    w.show();
    w.btnRegister->click();
    ASSERT_TRUE(w.Register);
    // The register loads the destination while the test waits; before any download it shows no
    // rows.
    ASSERT_TRUE(WaitFor([&] { return !w.Register->Loading(); }));
    EXPECT_EQ(0, w.Register->model->rowCount());

    w.btnDownloading->click();
    ASSERT_TRUE(WaitForDone(w));
    // After the download the register must reload by itself; up to 30 seconds are allowed for the
    // new rows.
    ASSERT_TRUE(WaitFor([&] { return !w.Register->Loading() && w.Register->model->rowCount() > 0; },
                        std::chrono::seconds(30)));
    EXPECT_EQ(2, w.Register->model->rowCount());
}

// A download the disk did not take stays in the spool; the box offers to
// store it, and storing it once the disk takes it empties the spool.
TEST_F(DownloadWindow, ASafetyCopyLeftByAFailedStoreIsStoredFromTheBox)
{
    const TCards cards;
    VexaSim sim({"--data", WriteData(cards.data).string(), "--block", "256"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    MapCom1(sim.Port());
    TStartedWindow started(dest.path(), spool.path());
    TFicheDownloadVexa& w = started.window;
    // A downloads folder under home, so the copy moved there after storing lands in a known place.
    w.DownloadsDirectory = home.filePath(QStringLiteral("downloads"));
    w.cbNePasEffacer->setChecked(false);
    // A disk that takes nothing, until the user answers the offer.
    w.StoreOptions.contentWriter = [](QFileDevice&, std::span<const std::uint8_t>) { return false; };
    QStringList spoolWhenAsked;
    // Called when a box asks a question: it records the spool at that moment, puts back the
    // default writer, then answers yes, so the store started from the box succeeds.
    boxes.answerWith = [&] {
        spoolWhenAsked = Files(spool.path());
        w.StoreOptions.contentWriter = {};
        return true;
    };

    w.btnDownloading->click();
    ASSERT_TRUE(WaitForDone(w));
    EXPECT_EQ("83", sim.Requests().back());
    // Exactly one safety copy sat in the spool when the question came.
    ASSERT_EQ(1, spoolWhenAsked.size());
    const QString copy = QDir(spool.path()).filePath(spoolWhenAsked.front());

    // The failed archives are reported, then the offer, which names the copy
    // and the destination and sends nobody to a terminal.
    ASSERT_GE(boxes.boxes.size(), 2u);
    EXPECT_TRUE(boxes.boxes.front().text.startsWith(MessageText(msg::ArchiveWriteFailed)));
    const TBox& offer = boxes.boxes.back();
    EXPECT_EQ(TBox::Question, offer.kind);
    EXPECT_TRUE(offer.text.contains(QDir::toNativeSeparators(copy)));
    EXPECT_TRUE(offer.text.contains(w.DestinationDir));
    EXPECT_FALSE(offer.text.contains(QStringLiteral("pellkit-cli")));

    // Stored: the archives, the copy on to the downloads folder, and the account.
    EXPECT_EQ(2, Files(dest.path()).size());
    // After the yes, both archives are in the destination, the spool is empty and the copy is in
    // the downloads folder.
    EXPECT_TRUE(Files(spool.path()).isEmpty());
    EXPECT_EQ(1, Files(w.DownloadsDirectory).size());
    // The status line's first line: 2 written, 0 already there, 0 failed, then the
    // moved-to-downloads sentence after a space.
    EXPECT_EQ(MessageText(msg::SummaryArchives).arg(2).arg(0).arg(0) + QLatin1Char(' ') +
                  MessageText(msg::SummaryMovedToDownloads),
              w.lbStatus->text().section(QLatin1Char('\n'), 0, 0));
    EXPECT_EQ(2, w.Account.archives.size());
    EXPECT_TRUE(w.btnArchives->isEnabled());
}

TEST_F(DownloadWindow, CancelStopsAfterTheBlockAndTellsTheVexaNothing)
{
    const TCards cards;
    // 64-byte blocks at 800 bps make the transfer last long enough to cancel between blocks.
    VexaSim sim({"--data", WriteData(cards.data).string(), "--block", "64", "--bps", "800"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    MapCom1(sim.Port());
    TStartedWindow started(dest.path(), spool.path());
    TFicheDownloadVexa& w = started.window;
    w.cbNePasEffacer->setChecked(false);

    w.btnDownloading->click();
    // A second 81 request means the run is in the middle of its blocks when Cancel is clicked.
    ASSERT_TRUE(WaitForRequests(sim, "81", 2));
    w.btnCancel->click();
    ASSERT_TRUE(WaitForDone(w));

    // Cancelling ends with one plain Message box owned by the window; no 83 or 84 is sent and no
    // archive is written.
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(TBox::Message, boxes.boxes[0].kind);
    EXPECT_EQ(&w, boxes.boxes[0].owner);
    EXPECT_EQ(MessageText(msg::DownloadCancelled), boxes.boxes[0].text);
    const auto requests = sim.Requests();
    EXPECT_EQ(0, std::count(requests.begin(), requests.end(), "83"));
    EXPECT_EQ(0, std::count(requests.begin(), requests.end(), "84"));
    EXPECT_TRUE(Files(dest.path()).isEmpty());
    EXPECT_TRUE(w.btnDownloading->isEnabled());
}

TEST_F(DownloadWindow, EveryFailureEndsWithItsOwnText)
{
    const TCards cards;
    Bytes malformed = cards.data;
    // 0xF1 in place of the opening F0 makes the container malformed at its first byte.
    malformed[0] = 0xF1;
    struct Case {
        const char* name;
        Bytes data;
        std::vector<std::string> sim;
        bool noDevice;
        int result;
        int message; // 0: the result's own catalogue text
    };
    // message 0 marks cases where only ResultText(result) is checked: the refused and damaged
    // blocks, whose faults come from simulator options.
    const std::vector<Case> cases = {
        {"cannot open the port", cards.data, {}, true, -1, msg::PortOrNoAnswer},
        {"empty data file", {}, {}, false, -109, msg::DataFileEmpty},
        {"malformed container", malformed, {}, false, -8, msg::DataFileInvalid},
        {"refused block", cards.data, {"--status", "81=80:3"}, false, -108, 0},
        {"damaged block", cards.data, {"--corrupt", "81:2"}, false, -3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        std::vector<std::string> serve{"--data", WriteData(c.data).string(), "--block", "128"};
        serve.insert(serve.end(), c.sim.begin(), c.sim.end());
        VexaSim sim(serve);
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        // noDevice maps COM1 to a path that does not exist, so the port cannot be opened although
        // the simulator runs.
        MapCom1(c.noDevice ? std::string("/nonexistent/pellkit-tty") : sim.Port());

        TStartedWindow started(dest.path(), spool.path());
        TFicheDownloadVexa& w = started.window;
        w.btnDownloading->click();
        ASSERT_TRUE(WaitForDone(w));

        ASSERT_EQ(1u, boxes.boxes.size());
        const TBox& box = boxes.boxes[0];
        EXPECT_EQ(TBox::Message, box.kind);
        EXPECT_EQ(&w, box.owner);
        EXPECT_FALSE(box.text.isEmpty());
        // The box text must equal ResultText of the expected result and, where a message is given,
        // that catalogue text as well.
        EXPECT_EQ(ResultText(c.result), box.text);
        if (c.message) {
            EXPECT_EQ(MessageText(c.message), box.text);
        }
        // A failed run writes no archive, enables Download again and leaves the bar at 0.
        EXPECT_TRUE(Files(dest.path()).isEmpty());
        EXPECT_TRUE(w.btnDownloading->isEnabled());
        EXPECT_EQ(0, w.ProgressBar1->value());
    }
}

// A card that cannot be read in full holds back nothing else; the window
// offers to let the Vexa delete all the same, and does so only when the
// user agrees, after reading the data once more. A delete the Vexa does not
// confirm is said as such; with no copy kept, nothing is offered.
TEST_F(DownloadWindow, AnUnreadableEntryIsOfferedForDeletion)
{
    ApplicationCounts counts;
    // The identification declares an activity structure of 100 bytes while the activity data added
    // holds 60, making the second card the unreadable one.
    counts.activityStructureLength = 100;
    const Bytes damaged = pellkit::test::MakeCardImage()
                              .AddApplicationIdentification(counts)
                              .AddIdentification(0x0F, "ES00000000000909", "DAMAGED", "RING")
                              .AddDriverActivity(0, 0, Bytes(60, 0))
                              .Image();
    const TCards cards;
    // The first card reads and is stored in every case, hence exactly one file in the destination
    // below.
    const Bytes data = MakeContainer({{{0xA7, cards.first}}, {{0xA7, damaged}}});
    const struct {
        const char* name;
        bool agree;
        std::vector<std::string> fault;
        bool downloadsBlocked;
    } cases[] = {
        {"kept in the Vexa", false, {}, false},
        {"deleted anyway", true, {}, false},
        {"delete not confirmed", true, {"--corrupt", "83"}, false},
        {"no copy could be kept", true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        // The answer the recorder gives to any question box in this case.
        boxes.answer = c.agree;
        // Each case starts from an empty destination so the one-file check counts this case only.
        QDir(dest.path()).removeRecursively();
        QDir().mkpath(dest.path());
        std::vector<std::string> serve{"--data", WriteData(data).string()};
        serve.insert(serve.end(), c.fault.begin(), c.fault.end());
        VexaSim sim(serve);
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        MapCom1(sim.Port());
        TStartedWindow started(dest.path(), spool.path());
        TFicheDownloadVexa& w = started.window;
        w.DownloadsDirectory = home.filePath(QStringLiteral("downloads"));
        // The downloads folder is removed so the copy count starts at zero; for the blocked case a
        // file is then written at its path, so no folder can hold a copy.
        QDir(w.DownloadsDirectory).removeRecursively();
        if (c.downloadsBlocked)
            WriteFileBytes(w.DownloadsDirectory.toStdString(), Bytes{'x'});
        w.cbNePasEffacer->setChecked(false);
        w.btnDownloading->click();
        ASSERT_TRUE(WaitForDone(w));
        // The offer may start a second run.
        ASSERT_TRUE(WaitForDone(w));

        EXPECT_EQ(1, Files(dest.path()).size());
        const auto question = std::find_if(boxes.boxes.begin(), boxes.boxes.end(),
                                           [](const TBox& b) { return b.kind == TBox::Question; });
        const auto requests = sim.Requests();
        EXPECT_TRUE(w.btnDownloading->isEnabled());
        // Without a copy nothing is offered: no question box, the last box starts with the
        // unreadable-kept text and names the keep failure, and no 83 is sent.
        if (c.downloadsBlocked) {
            EXPECT_EQ(question, boxes.boxes.end()) << "nothing to offer without a copy";
            ASSERT_FALSE(boxes.boxes.empty());
            const QString& said = boxes.boxes.back().text;
            EXPECT_TRUE(said.startsWith(UnreadableKeptText(1, {}))) << said.toStdString();
            // Only the KeepFailed text before %1 is matched, since what follows it depends on the
            // failure.
            EXPECT_TRUE(said.contains(MessageText(msg::KeepFailed).section(QStringLiteral("%1"), 0, 0)))
                << "the reason is named: " << said.toStdString();
            EXPECT_EQ(0, std::count(requests.begin(), requests.end(), "83"));
            continue;
        }
        ASSERT_EQ(1, Files(w.DownloadsDirectory).size());
        ASSERT_NE(question, boxes.boxes.end());
        EXPECT_TRUE(question->text.contains(QDir::toNativeSeparators(w.DownloadsDirectory)));
        // Agreeing sends one 83 and reads the data again, so 80 appears twice; declining sends no
        // 83 and one 80.
        EXPECT_EQ(c.agree ? 1 : 0, std::count(requests.begin(), requests.end(), "83"));
        EXPECT_EQ(c.agree ? 2 : 1, std::count(requests.begin(), requests.end(), "80"));
        // With the 83 answer corrupted the delete is not confirmed: the last box is Information
        // naming the kept copy, and the status line says so too.
        if (!c.fault.empty()) {
            const QString kept = QDir(w.DownloadsDirectory).filePath(Files(w.DownloadsDirectory).first());
            EXPECT_EQ(TBox::Information, boxes.boxes.back().kind);
            EXPECT_EQ(TextWithPath(MessageText(msg::DeletedAnywayNotConfirmed), kept), boxes.boxes.back().text);
            EXPECT_TRUE(w.lbStatus->text().contains(MessageText(msg::SummaryDeleteNotConfirmed)))
                << w.lbStatus->text().toStdString();
        }
    }
}

// Under the bar, one line sums up the download: the archives written,
// already there and failed, and what the Vexa did with its data; its button
// lists the archives, and the list opens the destination. Failures keep their
// boxes.
TEST_F(DownloadWindow, TheStatusLineSumsUpEachDownload)
{
    const TCards cards;
    struct Case {
        const char* name;
        bool keep;
        std::vector<std::string> sim;
        bool secondArchiveFails;
        int written;
        int failed;
        std::vector<int> sentences;  // after the archives' one
        std::vector<TBox::Kind> boxes;
    };
    // Four endings: kept, deleted, one archive failing with the spool copy kept, and an 83 the
    // simulator never answers.
    const std::vector<Case> cases = {
        {"kept", true, {}, false, 2, 0, {msg::SummaryVexaKeeps}, {}},
        {"deleted", false, {}, false, 2, 0, {msg::SummaryVexaDeleted}, {}},
        {"partly stored", false, {}, true, 1, 1, {msg::SummaryVexaDeleted, msg::SummarySpoolKept},
         {TBox::Message, TBox::Question}},
        {"end not confirmed", false, {"--silent", "83"}, false, 2, 0, {msg::SummaryDeleteNotConfirmed},
         {TBox::Information}},
    };
    // One recorder serves all cases; each case takes its URL off the end of the list.
    TUrlRecorder opened;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.boxes.clear();
        QDir(dest.path()).removeRecursively();
        QDir().mkpath(dest.path());
        std::vector<std::string> serve{"--data", WriteData(cards.data).string(), "--block", "256"};
        serve.insert(serve.end(), c.sim.begin(), c.sim.end());
        VexaSim sim(serve);
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        MapCom1(sim.Port());
        TStartedWindow started(dest.path(), spool.path());
        TFicheDownloadVexa& w = started.window;
        w.DownloadsDirectory = home.filePath(QStringLiteral("downloads"));
        w.cbNePasEffacer->setChecked(c.keep);
        if (c.secondArchiveFails) {
            // n counts calls: the second returns false without writing, every other call writes
            // all its bytes, so exactly one of the two archives fails.
            w.StoreOptions.contentWriter = [n = 0](QFileDevice& file, std::span<const std::uint8_t> bytes) mutable {
                const auto size = static_cast<qint64>(bytes.size());
                return ++n != 2 && file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
            };
        }
        w.btnDownloading->click();
        ASSERT_TRUE(WaitForDone(w));

        // For partly stored: SummaryArchives with 1, 0, 1, then the deleted and spool-kept
        // sentences, each after a space.
        QString summary = MessageText(msg::SummaryArchives).arg(c.written).arg(0).arg(c.failed);
        for (int sentence : c.sentences)
            summary += QLatin1Char(' ') + MessageText(sentence);
        // The made-up cards lack the files of a real download: each one stored is named under the sentence.
        const QStringList lines = w.lbStatus->text().split(QLatin1Char('\n'));
        EXPECT_EQ(summary, lines.first());
        // One line per written archive follows the summary, so the line count less one must equal
        // written.
        EXPECT_EQ(c.written, lines.size() - 1) << w.lbStatus->text().toStdString();
        // Only the catalogue text before %2, less its first two characters, is matched, as the
        // rest is filled in per archive.
        for (const QString& line : lines.mid(1))
            EXPECT_TRUE(line.contains(MessageText(msg::ArchiveCardIncomplete).section(QStringLiteral("%2"), 0, 0).mid(2)))
                << line.toStdString();
        std::vector<TBox::Kind> kinds;
        for (const TBox& b : boxes.boxes)
            kinds.push_back(b.kind);
        // The kinds and order of the boxes must match exactly; cases without a failure expect
        // none.
        EXPECT_EQ(c.boxes, kinds);

        // The list: one row per archive, named as in the destination.
        ASSERT_TRUE(w.btnArchives->isEnabled());
        int rows = -1, failedRows = 0;
        QStringList names;
        // WhenModal must be armed before the click below, since the list opens modally; this code
        // then runs on it while it is open.
        WhenModal<TFormArchives>([&](TFormArchives& list) {
            rows = list.lvArchives->topLevelItemCount();
            for (int i = 0; i < rows; ++i) {
                const QTreeWidgetItem* row = list.lvArchives->topLevelItem(i);
                // Column 4 holds the outcome; failed rows have no file, so names are taken from
                // column 0 of the others only.
                if (row->text(4) == MessageText(msg::OutcomeFailed))
                    ++failedRows;
                else
                    names << row->text(0);
            }
            EXPECT_EQ(w.lbStatus->text(), list.Label1->text());
            // Opening the folder goes through QDesktopServices, so the recorder receives the
            // destination's URL.
            list.btnOpenFolder->click();
            list.accept();
        });
        w.btnArchives->click();
        EXPECT_EQ(c.written + c.failed, rows);
        EXPECT_EQ(c.failed, failedRows);
        names.sort();
        // The names are sorted before they are compared with the destination's files.
        EXPECT_EQ(Files(dest.path()), names);
        ASSERT_FALSE(opened.urls.isEmpty());
        EXPECT_EQ(QDir(dest.path()), QDir(opened.urls.takeLast().toLocalFile()));
    }
}

// While the Vexa takes its time the window says so, with a busy cursor; the
// port choice waits with the other controls, and Esc cancels as Cancel does.
TEST_F(DownloadWindow, ASlowVexaShowsSignsOfLifeAndEscCancels)
{
    const TCards cards;
    // 64-byte blocks at 45 bps make each block slow enough for the waiting text to return between
    // blocks.
    VexaSim sim({"--data", WriteData(cards.data).string(), "--block", "64", "--bps", "45"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    // COM7 is mapped rather than COM1 and chosen through the port-number field, so the port choice
    // controls take part.
    SetSetting(QStringLiteral("Ports/COM7"), QString::fromStdString(sim.Port()));
    TStartedWindow started(dest.path(), spool.path());
    TFicheDownloadVexa& w = started.window;
    w.show();
    // The fifth choice enables edAutrePortCOM, as the assert below requires.
    w.rgPortCom->Item(4)->click();
    w.edAutrePortCOM->setText(QStringLiteral("7"));
    ASSERT_TRUE(w.edAutrePortCOM->isEnabled());

    w.btnDownloading->click();
    const QString waiting = MessageText(msg::StatusWaiting);
    // Right after the click, before any block, the status shows the waiting text with a busy
    // cursor.
    EXPECT_EQ(waiting, w.lbStatus->text());
    EXPECT_EQ(Qt::BusyCursor, w.cursor().shape());
    for (QWidget* c : std::initializer_list<QWidget*>{w.edAutrePortCOM, w.UpDown1, w.cbPortDevice})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();

    // The first block, then a second that takes longer than a second.
    const qint64 total = DeclaredDataFileLength(cards.data);
    // Blocks are counted by rounding up: a 200-byte container gives (200 + 63) / 64 = 4, so the
    // status reads block 1 of 4.
    const QString first = MessageText(msg::StatusBlock).arg(1).arg((total + 63) / 64);
    ASSERT_TRUE(WaitFor([&] { return w.lbStatus->text() == first; }, std::chrono::seconds(10)));
    // The status falls back to waiting while the second block is slow to come.
    ASSERT_TRUE(WaitFor([&] { return w.lbStatus->text() == waiting; }, std::chrono::seconds(5)));

    // Escape sent to Quit must cancel the run as Cancel does; the window stays and shows the
    // cancelled result.
    QTest::keyClick(w.QuitButton, Qt::Key_Escape);
    ASSERT_TRUE(WaitForDone(w));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(MessageText(msg::DownloadCancelled), boxes.boxes[0].text);
    const auto requests = sim.Requests();
    EXPECT_EQ(0, std::count(requests.begin(), requests.end(), "83"));
    EXPECT_EQ(ResultText(kResultCancelled), w.lbStatus->text());
    // The busy cursor is gone and the port controls are enabled again once the run has ended.
    EXPECT_NE(Qt::BusyCursor, w.cursor().shape());
    EXPECT_TRUE(w.edAutrePortCOM->isEnabled());
    EXPECT_TRUE(w.UpDown1->isEnabled());
}

// The device field: a port the system lists, or a path typed in.
TEST_F(DownloadWindow, ADeviceIsChosenFromTheDetectedPortsOrByItsPath)
{
    const TCards cards;
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed);
        ClearSettings();
        QDir(dest.path()).removeRecursively();
        QDir().mkpath(dest.path());
        VexaSim sim({"--data", WriteData(cards.data).string()});
        ASSERT_TRUE(sim.Ok()) << sim.Error();
        const QString pty = QString::fromStdString(sim.Port());
        TStartedWindow started(dest.path(), spool.path());
        TFicheDownloadVexa& w = started.window;
        // The detected list holds a plain serial device and the pty labelled vexa-sim; the pty's
        // path is the entry's data, which findData looks up.
        w.ListPorts = [pty] { return QList<TDetectedPort>{{QStringLiteral("/dev/ttyS0"), {}}, {pty, QStringLiteral("vexa-sim")}}; };
        w.show();
        if (typed) {
            // Typing the path and pressing Return must have the same effect as picking the entry:
            // the port name and the saved Vexa/Port setting.
            QTest::keyClicks(w.cbPortDevice->lineEdit(), pty);
            QTest::keyClick(w.cbPortDevice->lineEdit(), Qt::Key_Return);
        } else {
            const int entry = w.cbPortDevice->findData(pty);
            ASSERT_GE(entry, 0);
            w.cbPortDevice->setCurrentIndex(entry);
            // Setting the index from code does not emit activated, so it is emitted here as a
            // user's pick would.
            emit w.cbPortDevice->activated(entry);
        }
        EXPECT_EQ(std::optional(pty), w.PortName());
        EXPECT_EQ(pty, Setting(QStringLiteral("Vexa/Port")).toString());

        w.btnDownloading->click();
        ASSERT_TRUE(WaitForDone(w));
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
        EXPECT_EQ(2, Files(dest.path()).size());
    }
}

// A device this user may not open, whose group may not open it either:
// joining a group would not help, so no group is named.
TEST_F(DownloadWindow, ADeviceNoGroupMayOpenNamesNoGroupToJoin)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open any device";
    const QString device = home.filePath(QStringLiteral("ttyLocked"));
    QFile locked(device);
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.close();
    // No permission bits at all, for owner, group or others, so no group membership would open it.
    ASSERT_TRUE(locked.setPermissions({}));
    TStartedWindow started(dest.path(), spool.path());
    TFicheDownloadVexa& w = started.window;
    w.cbPortDevice->setEditText(device);
    // The sixth choice takes the port from the device field's text.
    w.rgPortCom->Item(5)->click();
    w.btnDownloading->click();
    ASSERT_TRUE(WaitForDone(w));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_FALSE(boxes.boxes[0].text.contains(QStringLiteral("sudo adduser")));
    // The box must be exactly ResultText(kResultBadFrame), with no advice to add the user to a
    // group.
    EXPECT_EQ(ResultText(kResultBadFrame), boxes.boxes[0].text);
}

// A port another program holds: the box says so, not that the port cannot
// be opened or the Vexa does not answer.
TEST_F(DownloadWindow, APortInUseSaysSo)
{
    const TCards cards;
    VexaSim sim({"--data", WriteData(cards.data).string()});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    // Another serial port object opens the pty first and holds it until after the check.
    TQtSerialPort holder;
    holder.SetName(sim.Port());
    ASSERT_NO_THROW(holder.Open());
    TStartedWindow started(dest.path(), spool.path());
    TFicheDownloadVexa& w = started.window;
    const QString device = QString::fromStdString(sim.Port());
    w.cbPortDevice->setEditText(device);
    w.rgPortCom->Item(5)->click();
    w.btnDownloading->click();
    ASSERT_TRUE(WaitForDone(w));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(MessageText(msg::PortInUse).arg(device), boxes.boxes[0].text);
    holder.Close();
    // The window never reached the simulator: not one request was logged.
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(DownloadWindow, ClosingDuringADownloadWaitsForTheWorker)
{
    const TCards cards;
    VexaSim sim({"--data", WriteData(cards.data).string(), "--block", "64", "--bps", "800"});
    ASSERT_TRUE(sim.Ok()) << sim.Error();
    MapCom1(sim.Port());
    TStartedWindow started(dest.path(), spool.path());
    TFicheDownloadVexa& w = started.window;
    w.show();

    w.btnDownloading->click();
    ASSERT_TRUE(WaitForRequests(sim, "81", 2));
    // Quit during a run does not close at once; the window stays visible until Worker is gone,
    // then hides without a box and without an 83.
    w.QuitButton->click();
    // Still open: the worker holds the port until it has stopped.
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(WaitForDone(w));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(boxes.boxes.empty());
    const auto requests = sim.Requests();
    EXPECT_EQ(0, std::count(requests.begin(), requests.end(), "83"));
}

#include "DownloadWindowTest.moc"
