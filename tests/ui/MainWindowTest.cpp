// The main window without a Vexa: start-up, language, port choice,
// destination, the settings it keeps, and the boxes it refuses a start with.

#include "UiTestSupport.h"

#include "LinkFixture.h"
#include "uFicConfigVexaDateTime.h"
#include "uFlags.h"
#include "uFormExtension.h"
#include "uMessageCodes.h"
#include "uRadioGroup.h"
#include "uSpool.h"
#include "uTranslation.h"
#include "uUpDown.h"
#include "uWindowPlacement.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QAbstractItemDelegate>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace pellkit::test;

namespace {

// Fixture for every test below: each test starts from cleared settings, and the box recorder is
// shared by the window under test and the checks that read what it showed.
class MainWindow : public pellkit::test::LinkTest {
protected:
    // SetUp runs once per test, not once per loop iteration, so tests that loop over cases also
    // call ClearSettings at the top of each case.
    void SetUp() override { ClearSettings(); }
    // Gathers the boxes the window raises; the tests read back each box's kind, owner and text,
    // and set answer to choose the reply a question box gets.
    TBoxRecorder boxes;
};

// Compares the window title and nine fixed captions with the catalogue text of one language, so a
// flag change that misses a widget shows up as a mismatch on that widget's message code.
void ExpectCaptionsIn(const TFicheDownloadVexa& w, int language)
{
    // The version pellkit-cli --version and the package give.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pellkit " PELLKIT_VERSION));
    // Each pair holds the caption read from the widget now and the message code it must equal;
    // Item(4) is the port group's fifth entry, the one captioned msg::PortOther.
    const std::pair<QString, int> captions[] = {
        {w.Label1->text(), msg::LabelSelectPort},     {w.rgPortCom->title(), msg::GroupComPort},
        {w.rgPortCom->Item(4)->text(), msg::PortOther}, {w.cbNePasEffacer->text(), msg::KeepDataFile},
        {w.btnConfiguration->text(), msg::Configuration}, {w.btnDownloading->text(), msg::Downloading},
        {w.btnExtensions->text(), msg::FileExtensions}, {w.btnDestination->text(), msg::Destination},
        {w.btnCancel->text(), msg::Cancel},
    };
    for (const auto& [text, code] : captions) {
        // Checked on its own so that a missing catalogue entry still fails, even when
        // MessageTextIn gives an empty text too; the streamed code names the failing caption.
        EXPECT_FALSE(text.isEmpty()) << code;
        EXPECT_EQ(text, MessageTextIn(language, code)) << code;
    }
}

} // namespace

// The locale variables of the environment, set for a scope and put back after.
class TLocaleEnvironment {
public:
    // A null argument unsets the variable rather than setting it empty, so a case can model a
    // variable that is absent; the old values are read before anything is changed.
    TLocaleEnvironment(const char* all, const char* messages, const char* lang)
    {
        // qgetenv gives a null QByteArray for an unset variable, which is how the destructor later
        // tells "was unset" from "was set to empty".
        for (const char* name : kNames)
            saved_.push_back(qgetenv(name));
        // values, kNames and saved_ share one index order: 0 is LC_ALL, 1 is LC_MESSAGES, 2 is
        // LANG.
        const char* values[] = {all, messages, lang};
        for (int i = 0; i < 3; ++i)
            if (values[i])
                qputenv(kNames[i], values[i]);
            else
                qunsetenv(kNames[i]);
    }
    // Puts every variable back as it was, so later cases and tests see the real environment again.
    ~TLocaleEnvironment()
    {
        // A variable absent before the scope is unset again instead of being left as an empty
        // string.
        for (int i = 0; i < 3; ++i)
            if (saved_[i].isNull())
                qunsetenv(kNames[i]);
            else
                qputenv(kNames[i], saved_[i]);
    }

private:
    // The names in the order of the constructor's arguments; all three arrays rely on this order.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // Holds exactly one entry per name, pushed in the constructor before the first variable is
    // overwritten.
    std::vector<QByteArray> saved_;
};

// Each case sets the locale variables, starts a fresh window and checks the chosen language code,
// the selected flag and every caption.
TEST_F(MainWindow, FirstStartSpeaksTheSystemsLanguageUntilAChoiceIsSaved)
{
    // A null pointer leaves that variable unset; an invalid saved value means no language is
    // stored; expected is the language code the window must end up with.
    const struct {
        const char *all, *messages, *lang;
        QVariant saved;
        int expected;
    } cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", {}, 5},
        {"el_GR.UTF-8", nullptr, "de_DE.UTF-8", {}, 11},   // LC_ALL before LANG
        {nullptr, "pl_PL", "de_DE.UTF-8", {}, 9},           // LC_MESSAGES before LANG
        {nullptr, nullptr, "C", {}, lang::English},         // no language with texts
        {nullptr, nullptr, nullptr, {}, lang::English},
        {nullptr, nullptr, "de_DE.UTF-8", 7, 7},            // a saved choice stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Clears again per case so the stored language of the last case cannot carry over into
        // another.
        ClearSettings();
        // Only the last case stores a choice: with the same de_DE LANG that gives 5 in the first
        // case, the stored 7 must win.
        if (c.saved.isValid())
            SetSetting(QStringLiteral("Vexa/Language"), c.saved);
        // Declared before the window, so it is destroyed after it: the variables stay set for the
        // window's whole life and are restored at the end of each case.
        const TLocaleEnvironment environment(c.all, c.messages, c.lang);
        TStartedWindow started;
        EXPECT_EQ(c.expected, started.window.InterfaceLanguage);
        // The flag index is the language code minus lang::First; for the saved choice that is 7 -
        // lang::First.
        EXPECT_EQ(c.expected - lang::First, started.window.cbLanguage->currentIndex());
        ExpectCaptionsIn(started.window, c.expected);
    }
}

TEST_F(MainWindow, FirstStartWithoutSettings)
{
    // Only LANG is set, with LC_ALL and LC_MESSAGES unset, so French must come from LANG alone.
    const TLocaleEnvironment environment(nullptr, nullptr, "fr_FR.UTF-8");
    TStartedWindow started;
    TFicheDownloadVexa& w = started.window;

    // French is expected at flag index 0, the first entry in the list.
    EXPECT_EQ(0, w.cbLanguage->currentIndex());
    EXPECT_EQ(lang::French, CurrentLanguage());
    EXPECT_EQ(lang::French, w.InterfaceLanguage);
    ExpectCaptionsIn(w, lang::French);
    // A folder of the user's documents, not the program's own.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The default is Documents plus "Tachograph/" with native separators and a trailing separator;
    // for example, a documents path of /home/u/Documents gives /home/u/Documents/Tachograph/.
    EXPECT_EQ(QDir::toNativeSeparators(documents + QStringLiteral("/Tachograph/")), w.DestinationDir);
    // DefaultDestination() must give the same text, since later tests compare against it rather
    // than rebuilding the path.
    EXPECT_EQ(TFicheDownloadVexa::DefaultDestination(), w.DestinationDir);
    EXPECT_EQ(w.DestinationDir, w.Edit1->text());
    // The path field is display-only, read-only and disabled; the destination changes through the
    // chooser button.
    EXPECT_TRUE(w.Edit1->isReadOnly());
    EXPECT_FALSE(w.Edit1->isEnabled());

    // Shown and activated before the port and archive-format defaults are read: the later comment
    // notes that the first activation is what creates the settings.
    w.show();
    w.FormActivate();
    EXPECT_EQ(0, w.rgPortCom->ItemIndex());
    // Entry 0 of the port group stands for port number 1, as PortChoice also traces.
    EXPECT_EQ(std::optional<int>(1), w.PortNumber());
    EXPECT_TRUE(w.cbNePasEffacer->isChecked());
    EXPECT_FALSE(w.edAutrePortCOM->isEnabled());
    EXPECT_EQ(0, w.CardArchiveFormat);
    EXPECT_EQ(0, w.VehicleArchiveFormat);
    EXPECT_EQ(0, w.ProgressBar1->minimum());
    // The progress bar runs from 0 to 255 rather than Qt's default 0 to 100.
    EXPECT_EQ(255, w.ProgressBar1->maximum());
    // Fixed size: minimum equals maximum, and neither minimise nor maximise is offered.
    EXPECT_EQ(QSize(541, 389), w.size());
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(QStringLiteral("Quit application"), w.QuitButton->toolTip());
    // Twenty flags and twenty images, one image per combo entry, each of kFlagSize.
    EXPECT_EQ(20, w.cbLanguage->count());
    EXPECT_EQ(20, w.ImageList1.size());
    EXPECT_EQ(kFlagSize, w.ImageList1.front().size());
    EXPECT_EQ(4, w.cbLanguage->maxVisibleItems());
    // The drop-down shows four flags at a time, each row 35 pixels high, the height given by the
    // delegate for the first entry.
    EXPECT_EQ(35, w.cbLanguage->itemDelegate()->sizeHint({}, w.cbLanguage->model()->index(0, 0)).height());
    EXPECT_TRUE(boxes.boxes.empty());

    // Nothing was stored before the settings existed; the first activation
    // made them, so the language is kept from now on.
    EXPECT_FALSE(Setting(QStringLiteral("Vexa/Language")).isValid());
    // The default card archive format is stored as 0 once the settings exist.
    EXPECT_EQ(0, Setting(QStringLiteral("Vexa/defaultCardFileformat")).toInt());
    w.cbLanguage->setCurrentIndex(1);
    // The handler is called directly after setting the index, so the test does not depend on a
    // signal connection, and the choice is written at once.
    w.cbLanguageChange();
    EXPECT_EQ(lang::English, Setting(QStringLiteral("Vexa/Language")).toInt());
}

TEST_F(MainWindow, StoredLanguagesOutsideTheFlagsSpeakEnglish)
{
    // 50 and 1 are stored codes with no flag; each is tried from cleared settings.
    for (int stored : {50, 1}) {
        SCOPED_TRACE(stored);
        ClearSettings();
        SetSetting(QStringLiteral("Vexa/Language"), stored);
        TStartedWindow started;
        // No flag matches the stored code, so no entry is selected (-1) while the code itself is
        // kept as the current language.
        EXPECT_EQ(-1, started.window.cbLanguage->currentIndex());
        EXPECT_EQ(stored, CurrentLanguage());
        EXPECT_EQ(stored, started.window.InterfaceLanguage);
        // Captions fall back to the English texts, yet the stored code is not replaced by English.
        ExpectCaptionsIn(started.window, lang::English);
        EXPECT_EQ(stored, Setting(QStringLiteral("Vexa/Language")).toInt());
    }
}

TEST_F(MainWindow, AFlagChangeRewritesTheMainWindowAndTheExtensionDialogAtOnce)
{
    // A stored English start makes the first language independent of the environment's locale
    // variables.
    SetSetting(QStringLiteral("Vexa/Language"), lang::English);
    TStartedWindow started;
    TFicheDownloadVexa& w = started.window;
    // The extension dialog speaks the stored language from the start.
    EXPECT_EQ(MessageTextIn(lang::English, msg::Tachograph), w.FormExtension->Label1->text());

    constexpr int kGreek = 11;
    // Index follows the code-minus-lang::First rule, so Greek 11 selects entry 11 - lang::First.
    w.cbLanguage->setCurrentIndex(kGreek - lang::First);
    w.cbLanguageChange();
    EXPECT_EQ(kGreek, CurrentLanguage());
    ExpectCaptionsIn(w, kGreek);
    // The extension dialog is retitled in the same call, without being reopened.
    EXPECT_EQ(MessageTextIn(kGreek, msg::FileExtensions), w.FormExtension->windowTitle());
    EXPECT_EQ(MessageTextIn(kGreek, msg::FileExtensions), w.FormExtension->GroupBox1->title());
    EXPECT_EQ(MessageTextIn(kGreek, msg::Tachograph), w.FormExtension->Label1->text());
    EXPECT_EQ(MessageTextIn(kGreek, msg::SmartCard), w.FormExtension->Label2->text());
    // The OK button keeps the same text in Greek: it is not taken from the catalogue.
    EXPECT_EQ(QStringLiteral("Ok"), w.FormExtension->Button1->text());
    // Both windows carry the same charset value after the change; the numbers are compared as
    // given.
    EXPECT_EQ(161, WidgetCharset(w));
    EXPECT_EQ(161, WidgetCharset(*w.FormExtension));
    EXPECT_EQ(kGreek, Setting(QStringLiteral("Vexa/Language")).toInt());

    // Switching to Russian and then back to entry 0 changes the charset value each time, so it is
    // recomputed on every flag change rather than set once.
    w.cbLanguage->setCurrentIndex(17); // Russian
    w.cbLanguageChange();
    EXPECT_EQ(204, WidgetCharset(w));
    w.cbLanguage->setCurrentIndex(0);
    w.cbLanguageChange();
    EXPECT_EQ(1, WidgetCharset(w));
}

TEST_F(MainWindow, PortChoice)
{
    TStartedWindow started;
    TFicheDownloadVexa& w = started.window;
    // entry is the radio index clicked; other is the text of the other-port field; device is the
    // device combo's text; port is the expected number, or none for a device path; name is the
    // expected port name, or null for no port.
    struct Case {
        int entry;
        const char* other;
        const char* device;
        std::optional<int> port;
        const char* name;  // as the port is opened, and as pellkit-cli finds it
    };
    // Entries 0 to 3 give COM1 to COM4 and ignore the field, for example entry 3 with "9" still
    // gives COM4; entry 4 reads the field, clamping "999" to 300 and raising "0" to 1; entry 5
    // uses the trimmed device path, and an empty path gives no port at all.
    const Case cases[] = {
        {0, "1", "", 1, "COM1"},           {1, "1", "", 2, "COM2"},          {3, "9", "", 4, "COM4"},
        {4, "7", "", 7, "COM7"},           {4, "300", "", 300, "COM300"},    {4, "999", "", 300, "COM300"},
        {4, "0", "", 1, "COM1"},           {2, "5", "/dev/ttyUSB0", 3, "COM3"},
        {5, "5", " /dev/ttyUSB0 ", std::nullopt, "/dev/ttyUSB0"},
        {5, "5", "", std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SCOPED_TRACE(c.other);
        // Both fields are filled before the click, so the click handler computes the port from
        // this case's values.
        w.edAutrePortCOM->setText(QString::fromLatin1(c.other));
        w.cbPortDevice->setEditText(QString::fromLatin1(c.device));
        w.rgPortCom->Item(c.entry)->click();
        EXPECT_EQ(c.port, w.PortNumber());
        const std::optional<QString> name = c.name ? std::optional(QString::fromLatin1(c.name)) : std::nullopt;
        EXPECT_EQ(name, w.PortName());
        // The stored port is the name, or an empty string when there is none.
        EXPECT_EQ(name.value_or(QString()), Setting(QStringLiteral("Vexa/Port")).toString());
        // Only entry 4 enables the number field and its up-down control.
        EXPECT_EQ(c.entry == 4, w.edAutrePortCOM->isEnabled());
        EXPECT_EQ(c.entry == 4, w.UpDown1->isEnabled());
    }

    // Clearing the selection leaves neither a number nor a name.
    w.rgPortCom->SetItemIndex(-1);
    EXPECT_EQ(std::nullopt, w.PortNumber());
    EXPECT_EQ(std::nullopt, w.PortName());
    // Both actions are refused with msg::NoPortSelected: download raises a Message box with no
    // owner, and configuration raises an Error box.
    w.btnDownloadingClick();
    w.btnConfigurationClick();
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(TBox::Message, boxes.boxes[0].kind);
    EXPECT_EQ(nullptr, boxes.boxes[0].owner);
    EXPECT_EQ(MessageText(msg::NoPortSelected), boxes.boxes[0].text);
    EXPECT_EQ(TBox::Error, boxes.boxes[1].kind);
    EXPECT_EQ(MessageText(msg::NoPortSelected), boxes.boxes[1].text);
    // No worker is created, and the download button stays enabled for another try.
    EXPECT_EQ(nullptr, w.Worker);
    EXPECT_TRUE(w.btnDownloading->isEnabled());
}

// The device field offers the ports the system lists, with what the adapter
// says of itself; picking one shows its path and chooses the entry.
TEST_F(MainWindow, TheDeviceFieldOffersTheDetectedPorts)
{
    TStartedWindow started;
    TFicheDownloadVexa& w = started.window;
    // Replaces the system's port listing before show, so the combo is filled from these two known
    // ports.
    w.ListPorts = [] {
        return QList<TDetectedPort>{{QStringLiteral("/dev/ttyS0"), {}},
                                    {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART")}};
    };
    w.show();
    ASSERT_EQ(2, w.cbPortDevice->count());
    EXPECT_EQ(QStringLiteral("/dev/ttyS0"), w.cbPortDevice->itemText(0));
    // A port with a description shows its path, an em dash and the description; a port without one
    // shows only its path.
    EXPECT_EQ(QStringLiteral("/dev/ttyUSB0 \u2014 FT232R USB UART"), w.cbPortDevice->itemText(1));
    // Nothing is preselected, so the detected ports alone never choose a port.
    EXPECT_TRUE(w.cbPortDevice->currentText().isEmpty());

    w.cbPortDevice->setCurrentIndex(1);
    // activated is emitted by hand, because setCurrentIndex does not emit it; the handler then
    // reduces the text to the bare path, selects entry 5 and saves the port.
    emit w.cbPortDevice->activated(1);
    EXPECT_EQ(QStringLiteral("/dev/ttyUSB0"), w.cbPortDevice->currentText());
    EXPECT_EQ(5, w.rgPortCom->ItemIndex());
    EXPECT_EQ(std::optional(QStringLiteral("/dev/ttyUSB0")), w.PortName());
    EXPECT_EQ(QStringLiteral("/dev/ttyUSB0"), Setting(QStringLiteral("Vexa/Port")).toString());

    // Typing a path chooses the entry as well, and is kept from close to next show.
    w.rgPortCom->Item(0)->click();
    // The field is cleared first so the typed keys build the whole path rather than adding to old
    // text.
    w.cbPortDevice->lineEdit()->clear();
    QTest::keyClicks(w.cbPortDevice->lineEdit(), QStringLiteral("/dev/ttyACM1"));
    // Typing alone moves the group from entry 0 to entry 5.
    EXPECT_EQ(5, w.rgPortCom->ItemIndex());
    EXPECT_EQ(std::optional(QStringLiteral("/dev/ttyACM1")), w.PortName());
    // Closing stores the typed path; a fresh window must show it again.
    w.close();
    TStartedWindow next;
    next.window.show();
    EXPECT_EQ(std::optional(QStringLiteral("/dev/ttyACM1")), next.window.PortName());
}

TEST_F(MainWindow, AnUnusableDestinationRefusesTheDownload)
{
    // The constructor's argument sets the destination; this one does not exist.
    TStartedWindow started(QStringLiteral("/nonexistent/pellkit-dest"));
    // Refused with a DestinationUnusable Message box, with no owner and no worker, and the button
    // is left enabled.
    started.window.btnDownloadingClick();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(TBox::Message, boxes.boxes[0].kind);
    EXPECT_EQ(nullptr, boxes.boxes[0].owner);
    EXPECT_EQ(MessageText(msg::DestinationUnusable), boxes.boxes[0].text);
    EXPECT_EQ(nullptr, started.window.Worker);
    EXPECT_TRUE(started.window.btnDownloading->isEnabled());
}

TEST_F(MainWindow, DestinationChooser)
{
    QTemporaryDir first, second;
    // The stored form has native separators and a trailing separator.
    const QString firstDir = QDir::toNativeSeparators(first.path() + QLatin1Char('/'));
    TStartedWindow started(first.path());
    TFicheDownloadVexa& w = started.window;

    // Cancel on an existing destination keeps it and writes it again.
    WhenModal<QFileDialog>([&](QFileDialog& d) {
        // The chooser opens at the current destination.
        EXPECT_EQ(QDir(first.path()), d.directory());
        d.reject();
    });
    w.btnDestinationClick();
    // Cancelling on a destination that exists keeps it and still writes it to the settings.
    EXPECT_EQ(firstDir, w.DestinationDir);
    EXPECT_EQ(firstDir, Setting(QStringLiteral("Vexa/DestDir")).toString());

    WhenModal<QFileDialog>([&](QFileDialog& d) {
        d.setDirectory(second.path());
        static_cast<QDialog&>(d).accept();
    });
    w.btnDestinationClick();
    // Accepting stores the new folder in the same form: native separators and a trailing
    // separator.
    const QString secondDir = QDir::toNativeSeparators(second.path() + QLatin1Char('/'));
    EXPECT_EQ(secondDir, w.DestinationDir);
    EXPECT_EQ(secondDir, w.Edit1->text());
    EXPECT_EQ(secondDir, Setting(QStringLiteral("Vexa/DestDir")).toString());

    // A destination that is gone is emptied, saved empty, and the next start
    // takes the default one.
    w.DestinationDir = QStringLiteral("/nonexistent/pellkit-dest/");
    // Cancel on a destination that no longer exists empties it rather than keeping it.
    WhenModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
    w.btnDestinationClick();
    EXPECT_TRUE(w.DestinationDir.isEmpty());
    EXPECT_EQ(QString(), Setting(QStringLiteral("Vexa/DestDir")).toString());
    // An empty stored destination makes the next start fall back to the default.
    TStartedWindow next;
    EXPECT_EQ(TFicheDownloadVexa::DefaultDestination(), next.window.DestinationDir);
}

// The first download into the folder chosen for the user asks once where it
// writes; "no" leads to the folder chooser and starts nothing. The folder is
// made when needed, and a folder that cannot be made is said so.
TEST_F(MainWindow, TheFirstDownloadConfirmsTheDefaultFolderOnceAndMakesIt)
{
    // Slash form for QDir and QFile; the folder is removed first so the test starts without it.
    const QString folder = QDir::fromNativeSeparators(TFicheDownloadVexa::DefaultDestination());
    QDir(folder).removeRecursively();
    TStartedWindow started;
    TFicheDownloadVexa& w = started.window;
    w.show();
    ASSERT_EQ(TFicheDownloadVexa::DefaultDestination(), w.DestinationDir);

    // The question is answered no here, as the test expects: the chooser opens and is cancelled.
    WhenModal<QFileDialog>([](QFileDialog& d) { d.reject(); });
    w.btnDownloadingClick();
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(TBox::Question, boxes.boxes[0].kind);
    // The question names the folder in native form.
    EXPECT_TRUE(boxes.boxes[0].text.contains(QDir::toNativeSeparators(folder))) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(nullptr, w.Worker);
    // Answering no creates nothing.
    EXPECT_FALSE(QFileInfo(folder).exists());
    // Not a folder that is gone: the cancelled chooser keeps it.
    EXPECT_EQ(TFicheDownloadVexa::DefaultDestination(), w.DestinationDir);

    // A file where the folder should be: it cannot be made.
    QFile blocker(QDir::cleanPath(folder));
    // The parent is made so a plain file can take the folder's own name; cleanPath drops the
    // trailing slash so the file is named exactly as the folder.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).path()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    boxes.boxes.clear();
    // From here the question is answered yes, so creation is attempted and fails on the file.
    boxes.answer = true;
    w.btnDownloadingClick();
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(TBox::Question, boxes.boxes[0].kind);
    EXPECT_EQ(TBox::Message, boxes.boxes[1].kind);
    // Only the text before the first '%' is compared, because the rest is filled with the folder
    // path, which is checked on the next line.
    EXPECT_TRUE(boxes.boxes[1].text.startsWith(MessageText(msg::DestinationCreateFailed).section(QLatin1Char('%'), 0, 0)));
    EXPECT_TRUE(boxes.boxes[1].text.contains(QDir::toNativeSeparators(folder)));
    EXPECT_EQ(nullptr, w.Worker);
    // The blocking file is removed so that the next attempt can create the folder.
    ASSERT_TRUE(blocker.remove());

    // Agreed once: never asked again; the folder is made and the run starts.
    EXPECT_TRUE(Setting(QStringLiteral("Vexa/DestinationConfirmed")).toBool());
    boxes.boxes.clear();
    // A device path that does not exist lets the run start and end without hardware attached.
    w.rgPortCom->Item(5)->click();
    w.cbPortDevice->setEditText(QStringLiteral("/nonexistent/pellkit-port"));
    w.btnDownloadingClick();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Worker returning to null marks the end of the run, waited for at most 30 seconds.
    ASSERT_TRUE(WaitFor([&] { return w.Worker == nullptr; }, std::chrono::seconds(30)));
    // Whatever the run reported, no box may be a question: the confirmation is stored and not
    // asked again.
    for (const TBox& b : boxes.boxes)
        EXPECT_NE(TBox::Question, b.kind) << b.text.toStdString();
    QDir(folder).removeRecursively();
}

// Keys and small things of the window: Ctrl+O opens an archive with the
// tachograph extensions as its filter; Tab follows the layout from the
// chosen port; Cancel waits for a download to cancel.
TEST_F(MainWindow, KeyboardFilterAndCancel)
{
    TStartedWindow started;
    TFicheDownloadVexa& w = started.window;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_FALSE(w.btnCancel->isEnabled());
    // Focus starts on the first port entry, and Cancel is disabled while nothing is downloading.
    EXPECT_EQ(w.rgPortCom->Item(0), w.focusWidget());

    QStringList filters;
    WhenModal<QFileDialog>([&](QFileDialog& d) {
        filters = d.nameFilters();
        d.reject();
    });
    // Ctrl+O opens the archive file dialog; the modal hook copies its filters and cancels it.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(2, filters.size());
    EXPECT_TRUE(filters[0].startsWith(MessageText(msg::ArchiveFilterTachograph)));
    // The dialog matches patterns case-sensitively on Linux: every spelling must pass.
    const QString patterns = filters[0].section(QLatin1Char('('), 1).chopped(1);
    // wildcardToRegularExpression anchors the pattern to the whole name, which is why "a.ddd.part"
    // must fail.
    const auto matches = [&](const QString& name) {
        for (const QString& p : patterns.split(QLatin1Char(' ')))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
        return false;
    };
    for (const char* name : {"a.ddd", "B.DDD", "c.Ddd", "d.C1B", "e.c1b", "f.V1B", "g.tgd", "h.TGD", "i.esm", "j.ESM"})
        EXPECT_TRUE(matches(QString::fromLatin1(name))) << name;
    for (const char* name : {"notes.txt", "a.ddd.part", "ddd", "x.dd"})
        EXPECT_FALSE(matches(QString::fromLatin1(name))) << name;

    // Tab, from the chosen port: the layout top down, left to right.
    w.rgPortCom->Item(2)->click();
    QStringList order;
    QWidget* at = w.rgPortCom->Item(2);
    at->setFocus(Qt::TabFocusReason);
    // At most twelve steps, and the loop stops early if focus leaves the window, so a focus cycle
    // cannot run forever.
    for (int i = 0; i < 12 && w.focusWidget(); ++i) {
        order << w.focusWidget()->objectName();
        QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
    }
    // The empty first entry is the chosen radio button, which has no object name; only the prefix
    // of the recorded order is compared.
    const QStringList expected = {QString(), QStringLiteral("cbPortDevice"), QStringLiteral("cbNePasEffacer"),
                                  QStringLiteral("btnConfiguration"), QStringLiteral("btnDownloading"),
                                  QStringLiteral("btnExtensions"), QStringLiteral("btnDestination"),
                                  QStringLiteral("btnOpenArchive"), QStringLiteral("btnRegister"),
                                  QStringLiteral("cbLanguage"), QStringLiteral("QuitButton")};
    // The radio button has no name; the disabled ones (Cancel, Archives, the
    // port number) are passed over.
    EXPECT_EQ(expected, order.mid(0, expected.size()));
}

// The status line says its whole text: the window grows for a long one and
// takes its size back after.
TEST_F(MainWindow, TheStatusLineShowsItsWholeText)
{
    TStartedWindow started;
    TFicheDownloadVexa& w = started.window;
    w.show();
    const QSize normal = w.size();
    // Repeated six times so the text cannot fit on one line at the window's width.
    const QString longText = QStringLiteral("A rather long account of a download that names many things. ").repeated(6);
    w.StatusLine(longText);
    // The label is at least as tall as its text needs at its current width.
    EXPECT_GE(w.lbStatus->height(), w.lbStatus->heightForWidth(w.lbStatus->width()));
    EXPECT_GT(w.height(), normal.height());
    // The logo is moved below the grown label, and the quit button stays inside the window.
    EXPECT_GE(w.ImageSmallLogo->y(), w.lbStatus->geometry().bottom());
    EXPECT_LE(w.QuitButton->geometry().bottom(), w.height());
    w.StatusLine(QStringLiteral("Short."));
    // A short text brings back the exact earlier size.
    EXPECT_EQ(normal, w.size());
}

// A window larger than the screen, or partly off it, is brought whole onto
// the screen's free area.
TEST_F(MainWindow, AWindowIsFittedOnScreen)
{
    // The free area of the primary screen, without taskbars and docks.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        QSize size;
        QPoint at;
    } cases[] = {
        {{400, 300}, available.bottomRight() - QPoint(100, 100)},
        {{400, 300}, available.topLeft() - QPoint(250, 250)},
        {available.size() + QSize(300, 200), available.topLeft()},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.size);
        window.move(c.at);
        window.show();
        // Called after show so that the frame geometry includes the window decorations.
        FitOnScreen(window);
        // The whole frame, not only the client area, must lie within the free area.
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
            << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    }
}

// Files that cannot be opened make one box, whatever their number; the
// system's file manager missing is said, with where the folder is.
TEST_F(MainWindow, UnopenableFilesMakeOneBoxAndAMissingFileManagerIsSaid)
{
    QTemporaryDir dir;
    QStringList paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Plain text, so none of the three files opens as tachograph data.
        f.write("not a tachograph file");
        paths << f.fileName();
    }
    TStartedWindow started;
    // One Error box names all three files, and no viewer is opened.
    started.window.OpenFiles(paths);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(TBox::Error, boxes.boxes[0].kind);
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_TRUE(boxes.boxes[0].text.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(started.window.Viewers.isEmpty());

    boxes.boxes.clear();
    // The hook is saved and restored so a failing opener affects only this call.
    const auto before = OpenUrlHook;
    OpenUrlHook = [](const QUrl&) { return false; };
    ShowFolder(dir.path());
    OpenUrlHook = before;
    ASSERT_EQ(1u, boxes.boxes.size());
    // The box text is the OpenFolderFailed message filled with the folder in native form.
    EXPECT_EQ(MessageText(msg::OpenFolderFailed).arg(QDir::toNativeSeparators(dir.path())), boxes.boxes[0].text);
}

TEST_F(MainWindow, ChoicesAndPlacementAreKeptFromCloseToNextShow)
{
    {
        // Scoped so that the first window is destroyed before the stored settings are read.
        TStartedWindow started;
        TFicheDownloadVexa& w = started.window;
        w.show();
        w.move(140, 120);
        w.rgPortCom->Item(4)->click();
        w.edAutrePortCOM->setText(QStringLiteral("12"));
        w.cbNePasEffacer->setChecked(false);
        // Quit hides the window and writes the choices and placement.
        w.QuitButton->click();
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(QStringLiteral("12"), Setting(QStringLiteral("FicheDownloadVexa/edAutrePortCOM_Text")).toString());
    EXPECT_EQ(4, Setting(QStringLiteral("FicheDownloadVexa/rgPortCom_ItemIndex")).toInt());
    EXPECT_EQ(0, Setting(QStringLiteral("FicheDownloadVexa/cbNePasEffacer_Checked")).toInt());
    // These values are compared as stored.
    EXPECT_EQ(1, Setting(QStringLiteral("FicheDownloadVexa/ShowCmd")).toInt());
    EXPECT_EQ(0, Setting(QStringLiteral("FicheDownloadVexa/FormVersion")).toInt());
    EXPECT_TRUE(Setting(QStringLiteral("FicheDownloadVexa/PixelsPerInch")).toInt() > 0);
    EXPECT_EQ(QStringLiteral("-1,-1,-1,-1"), Setting(QStringLiteral("FicheDownloadVexa/MinMaxPos")).toString());
    // The normal position is parsed back into a rectangle, at least as wide as the fixed width of
    // 541.
    const auto norm = ParseRectText(Setting(QStringLiteral("FicheDownloadVexa/NormPos")).toString());
    ASSERT_TRUE(norm.has_value());
    EXPECT_GE(norm->width(), 541);

    TStartedWindow next;
    TFicheDownloadVexa& w = next.window;
    w.show();
    EXPECT_EQ(4, w.rgPortCom->ItemIndex());
    EXPECT_EQ(std::optional<int>(12), w.PortNumber());
    EXPECT_TRUE(w.edAutrePortCOM->isEnabled());
    EXPECT_FALSE(w.cbNePasEffacer->isChecked());
    // The new window's frame starts where the stored normal position says.
    EXPECT_EQ(norm->topLeft(), w.frameGeometry().topLeft());
}

TEST_F(MainWindow, ALeftoverSafetyCopyIsOfferedForStoringAtStartUp)
{
    QTemporaryDir spool;
    // The second argument is the spool folder; while it is empty there is nothing to report and no
    // box.
    TStartedWindow started({}, spool.path());
    started.window.ReportSpoolLeftovers();
    EXPECT_TRUE(boxes.boxes.empty());

    // A file named like a spool download; SpoolLeftovers must list it.
    const QString path = QDir(spool.path()).filePath(QStringLiteral("download-20240102-030405-006.vexa"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xF0\x00", 2);
    f.close();
    ASSERT_EQ(QStringList{path}, SpoolLeftovers(spool.path()));
    started.window.ReportSpoolLeftovers();
    ASSERT_EQ(1u, boxes.boxes.size());
    // A question that names the file and the destination and does not mention the command-line
    // tool.
    EXPECT_EQ(TBox::Question, boxes.boxes[0].kind);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QDir::toNativeSeparators(path)));
    EXPECT_TRUE(boxes.boxes[0].text.contains(started.window.DestinationDir));
    EXPECT_FALSE(boxes.boxes[0].text.contains(QStringLiteral("pellkit-cli")));
    // Later: it stays for the next time.
    EXPECT_EQ(QStringList{path}, SpoolLeftovers(spool.path()));
}

// Qt's own texts follow the flag: from Qt's translation where Debian has one,
// from the catalogue where it has none; English is Qt's own.
TEST_F(MainWindow, TheFolderChooserSpeaksTheInterfaceLanguage)
{
    // The German case needs Qt's own German file; without it the test is skipped.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt's translations are not installed (Debian: qt6-translations-l10n)";
    QTemporaryDir dest;
    TStartedWindow started(dest.path());
    TFicheDownloadVexa& w = started.window;
    // lookIn is the file dialog's label text, cancel the expected translation of Qt's Cancel, and
    // locale the expected language of the default QLocale.
    struct Case {
        int language;
        QString lookIn;
        QString cancel;  // the standard button
        QLocale::Language locale;
    };
    constexpr int kGerman = 5, kGreek = 11;
    // German comes from Qt's translation file, Greek from the catalogue, and English is Qt's
    // untranslated text.
    const Case cases[] = {
        {kGerman, QStringLiteral("Suchen in:"), QStringLiteral("Abbrechen"), QLocale::German},
        {kGreek, MessageTextIn(kGreek, msg::QtLookIn), MessageTextIn(kGreek, msg::Cancel), QLocale::Greek},
        {lang::English, QStringLiteral("Look in:"), QStringLiteral("Cancel"), QLocale::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        w.cbLanguage->setCurrentIndex(c.language - lang::First);
        w.cbLanguageChange();
        // The default locale follows the flag, so locale-aware widgets created afterwards follow
        // it too.
        EXPECT_EQ(c.locale, QLocale().language());
        EXPECT_EQ(c.cancel, QCoreApplication::translate("QPlatformTheme", "Cancel"));
        // The clock dialog is made anew at each opening: its calendar names
        // the months in the language.
        TFicheConfigVexaDateTime clock;
        // The clock dialog, built after the change, has a calendar in the new locale.
        EXPECT_EQ(c.locale, clock.DateTimePicker1->calendarWidget()->locale().language());
        QString shown;
        WhenModal<QFileDialog>([&](QFileDialog& d) {
            // The label is found by object name; if it is not there, shown stays empty and the
            // comparison fails.
            if (auto* label = d.findChild<QLabel*>(QStringLiteral("lookInLabel")))
                shown = label->text();
            d.reject();
        });
        w.btnDestinationClick();
        EXPECT_EQ(c.lookIn, shown);
    }
}

// Each flag is named, to the eye and to accessibility tools, as its speakers
// name their language; the window keeps its sans-serif face for Greek,
// Cyrillic and the Baltic languages wherever that face writes them.
TEST_F(MainWindow, FlagsAreNamedAndEveryScriptKeepsTheWindowsFace)
{
    TStartedWindow started;
    TFicheDownloadVexa& w = started.window;
    for (int i = 0; i < w.cbLanguage->count(); ++i) {
        // Each entry's tooltip must be non-empty and equal to its accessible text.
        const QString name = w.cbLanguage->itemData(i, Qt::ToolTipRole).toString();
        EXPECT_FALSE(name.isEmpty()) << i;
        EXPECT_EQ(name, w.cbLanguage->itemData(i, Qt::AccessibleTextRole).toString()) << i;
    }
    EXPECT_EQ(QStringLiteral("Deutsch"), w.cbLanguage->itemData(3, Qt::ToolTipRole).toString());
    EXPECT_EQ(QStringLiteral("Ελληνικά"), w.cbLanguage->itemData(9, Qt::ToolTipRole).toString());

    // The family that TahomaFont() actually resolves to on this system.
    const QString face = QFontInfo(TahomaFont()).family();
    // Pairs of language code and the script the face must cover.
    const std::pair<int, QFontDatabase::WritingSystem> scripts[] = {
        {11, QFontDatabase::Greek}, {19, QFontDatabase::Cyrillic}, {17, QFontDatabase::Latin}, {20, QFontDatabase::Latin}};
    for (const auto& [language, script] : scripts) {
        SCOPED_TRACE(language);
        w.cbLanguage->setCurrentIndex(language - lang::First);
        w.cbLanguageChange();
        // The combo's tooltip and accessible name follow the chosen flag.
        EXPECT_EQ(w.cbLanguage->itemData(language - lang::First, Qt::ToolTipRole).toString(), w.cbLanguage->toolTip());
        EXPECT_EQ(w.cbLanguage->toolTip(), w.cbLanguage->accessibleName());
        // Checked only where the resolved face covers the script, so systems without it are not
        // failed.
        if (QFontDatabase::writingSystems(face).contains(script)) {
            EXPECT_EQ(face, QFontInfo(w.font()).family());
            EXPECT_EQ(face, QFontInfo(w.FormExtension->font()).family());
        }
    }
}
