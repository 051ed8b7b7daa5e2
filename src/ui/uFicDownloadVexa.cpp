/*
 * The program's main window, built in code at fixed positions: it lets the user pick a serial
 * port, a destination folder, whether data stays in the Vexa, and the interface language, and it
 * opens archives, the register and the viewers. The port choice is made in three ways: one of four
 * COM entries, "Other" with a number from the spin box, or "Device" with a path from the device
 * field. PortNumber, PortName and DevicePath turn that choice into one name, and SavePortChoice
 * stores it for the command line tool. Choices are read from the user settings on start-up and on
 * the first show, written back as they change or on close, and a close is refused while a download
 * or the settings flow runs.
 */
#include "uFicDownloadVexa.h"

#include "uArdoVexa.h"
#include "uBoxes.h"
#include "uCommitTexts.h"
#include "uFicConfigVexa.h"
#include "uFlags.h"
#include "uFormExtension.h"
#include "uFormSupport.h"
#include "uFormRegister.h"
#include "uFormViewer.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uQtLanguage.h"
#include "uQtSerialPort.h"
#include "uRadioGroup.h"
#include "uSpool.h"
#include "uThreadDownload.h"
#include "uTranslation.h"
#include "uUpDown.h"
#include "uWindowPlacement.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string_view>

namespace {

// The window's own remembered state (port entry, number, device text, keep box, placement); the
// Vexa options live in kVexaGroup instead.
const QString kFormGroup = QStringLiteral("FicheDownloadVexa");
// Entry indices in rgPortCom: 0 to 3 are COM1 to COM4, 4 takes its number from UpDown1, and 5
// takes a device path.
constexpr int kPortOther = 4;
constexpr int kPortDevice = 5;
// Highest number the "Other" spin box allows; its lowest is 1.
constexpr int kMaxPortNumber = 300;
// The window's size when the status line needs no more than its two lines; PlaceStatusLine adds
// height below.
constexpr QSize kWindowSize(541, 389);
constexpr int kStatusHeight = 31; // two lines of the window's face
// Top of the logo, language and quit row; PlaceStatusLine moves the whole row down by whatever the
// status line grows.
constexpr int kBottomRowTop = 320;
// How long a block may take before the status line says that the exchange
// is waiting for the Vexa.
constexpr int kWaitingAfterMs = 1000;

// Returns the widget it was given, so a widget can be created, named and stored in one expression.
template <class W> W* Named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A push button that has been named and placed; it is not connected to anything yet.
QPushButton* Button(const QString& text, QWidget* parent, const char* name, QRect geometry)
{
    auto* b = Named(new QPushButton(text, parent), name);
    b->setGeometry(geometry);
    return b;
}

} // namespace

// A null port means the machine's own serial port. The controls are made before anything writes
// into them, and the archive formats stay 0 until FormActivate reads them.
TFicheDownloadVexa::TFicheDownloadVexa(std::unique_ptr<ISerialPort> port, QWidget* parent)
    : QWidget(parent), ComPort1(port ? std::move(port) : std::make_unique<TQtSerialPort>()),
      SpoolDirectory(DefaultSpoolDirectory())
{
    InitUiResources();
    setObjectName(QStringLiteral("FicheDownloadVexa"));
    setFont(TahomaFont());
    setFixedSize(kWindowSize);
    CreateControls();

    // ComPort1RxChar: received bytes go straight into the link's assembler.
    ComPort1->SetName("COM1");
    AttachLink(*ComPort1);

    CardArchiveFormat = 0;
    VehicleArchiveFormat = 0;
    // A placeholder until LoadDestination reads the stored folder.
    DestinationDir = DefaultDestination();
    Edit1->setText(DestinationDir);
    DropMinMaxBoxes();
}

// Stops the window's slots from running while it is being destroyed, asks the worker to stop, then
// blocks until its thread has ended.
TFicheDownloadVexa::~TFicheDownloadVexa()
{
    // The worker borrows ComPort1: it must be done with it first.
    if (Worker) {
        disconnect(Worker, nullptr, this, nullptr);
        Worker->Cancel();
        Worker->wait();
    }
}

namespace {

// The device field: an editable list that fills itself from the system's
// ports each time it drops down.
class TPortComboBox : public QComboBox {
public:
    // NoInsert keeps typed text out of the list, so the list only ever holds detected ports; the
    // refresh runs before every drop-down.
    TPortComboBox(std::function<void()> refresh, QWidget* parent) : QComboBox(parent), refresh_(std::move(refresh))
    {
        setEditable(true);
        setInsertPolicy(QComboBox::NoInsert);
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    void showPopup() override
    {
        refresh_();
        // The descriptions are longer than the field.
        view()->setMinimumWidth(std::max(width(), view()->sizeHintForColumn(0) + 24));
        QComboBox::showPopup();
    }

private:
    std::function<void()> refresh_;
};

} // namespace

// Every text set here is English; ApplyLanguage replaces them, except for the four COM entry
// names, which it leaves as they are.
void TFicheDownloadVexa::CreateControls()
{
    Label1 = Named(new QLabel(QStringLiteral("Select COM port to use"), this), "Label1");
    Label1->setGeometry(16, 8, 330, 20);

    rgPortCom = Named(new TRadioGroup(QStringLiteral("COM Port"),
                                      {QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                       QStringLiteral("COM4"), QStringLiteral("Other"), QStringLiteral("Device")},
                                      2, this),
                      "rgPortCom");
    rgPortCom->SetOwnRow(kPortDevice);
    rgPortCom->setGeometry(16, 30, 330, 132);
    rgPortCom->SetItemIndex(0);
    // Both slots run on each click in the order they are connected: the number fields are switched
    // on or off first, then the choice is saved.
    connect(rgPortCom, &TRadioGroup::Click, this, &TFicheDownloadVexa::rgPortComClick);
    connect(rgPortCom, &TRadioGroup::Click, this, &TFicheDownloadVexa::SavePortChoice);

    // In the group's lower right corner, under "Other": inside the group, so
    // that they wait with it while a download runs.
    edAutrePortCOM = Named(new QLineEdit(QStringLiteral("1"), rgPortCom), "edAutrePortCOM");
    edAutrePortCOM->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The spin box steps the number in edAutrePortCOM between 1 and kMaxPortNumber; each change of
    // position is saved as the port choice.
    UpDown1 = Named(new TUpDown(*edAutrePortCOM, 1, kMaxPortNumber, rgPortCom), "UpDown1");
    // Disabled until "Other" is chosen; rgPortComClick switches both of them.
    edAutrePortCOM->setEnabled(false);
    UpDown1->setEnabled(false);
    connect(UpDown1, &TUpDown::PositionChanged, this, &TFicheDownloadVexa::SavePortChoice);

    // A device by its path, or one of the ports the system lists; using it
    // chooses its entry.
    cbPortDevice = Named(new TPortComboBox([this] { RefreshPorts(); }, rgPortCom), "cbPortDevice");
    // An entry's text is "path — description" and its data is the path alone. Picking
    // "/dev/ttyUSB0 — USB serial" leaves "/dev/ttyUSB0" in the field, selects Device and saves the
    // choice.
    connect(cbPortDevice, &QComboBox::activated, this, [this](int index) {
        cbPortDevice->setEditText(cbPortDevice->itemData(index).toString());
        rgPortCom->SetItemIndex(kPortDevice);
        rgPortComClick();
        SavePortChoice();
    });
    // Typing selects the Device entry, but nothing is saved per keystroke: the save waits for
    // editingFinished.
    connect(cbPortDevice->lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (rgPortCom->ItemIndex() != kPortDevice) {
            rgPortCom->SetItemIndex(kPortDevice);
            rgPortComClick();
        }
    });
    connect(cbPortDevice->lineEdit(), &QLineEdit::editingFinished, this, &TFicheDownloadVexa::SavePortChoice);
    // Whenever the group reports Arranged, the number box and the device field are placed again
    // inside it.
    connect(rgPortCom, &TRadioGroup::Arranged, this, &TFicheDownloadVexa::PlacePortFields);
    PlacePortFields();

    cbNePasEffacer = Named(new QCheckBox(QStringLiteral("keep data file in the Vexa"), this), "cbNePasEffacer");
    cbNePasEffacer->setGeometry(16, 166, 330, 22);
    // Checked by default; RestoreFormState replaces this only when a stored value exists.
    cbNePasEffacer->setChecked(true);

    Edit1 = Named(new QLineEdit(QStringLiteral("C:\\"), this), "Edit1");
    Edit1->setGeometry(16, 194, 330, 26);
    // Read-only and disabled: the destination changes only through btnDestination.
    Edit1->setReadOnly(true);
    Edit1->setEnabled(false);

    btnConfiguration = Button(QStringLiteral("VEXA configuration"), this, "btnConfiguration", {356, 30, 169, 32});
    btnDownloading = Button(QStringLiteral("VEXA downloading"), this, "btnDownloading", {356, 70, 169, 32});
    btnExtensions = Button(QStringLiteral("File extensions"), this, "btnExtensions", {356, 110, 169, 32});
    btnDestination = Button(QStringLiteral("Destination directory"), this, "btnDestination", {356, 192, 169, 30});
    btnCancel = Button(QStringLiteral("Cancel"), this, "btnCancel", {210, 228, 121, 30});
    // Nothing to cancel until a download runs.
    btnCancel->setEnabled(false);
    btnOpenArchive = Button(QStringLiteral("Open archive"), this, "btnOpenArchive", {16, 228, 170, 30});
    btnRegister = Button(QStringLiteral("Register"), this, "btnRegister", {355, 228, 170, 30});
    connect(btnOpenArchive, &QPushButton::clicked, this, &TFicheDownloadVexa::btnOpenArchiveClick);
    // The standard Open keys do nothing while the Open archive button is disabled.
    auto* openShortcut = new QShortcut(QKeySequence::Open, this);
    connect(openShortcut, &QShortcut::activated, this, [this] {
        if (btnOpenArchive->isEnabled())
            btnOpenArchiveClick();
    });
    connect(btnRegister, &QPushButton::clicked, this, &TFicheDownloadVexa::btnRegisterClick);
    // A file dropped on the window opens in the viewer.
    setAcceptDrops(true);

    ProgressBar1 = Named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setGeometry(16, 264, 509, 20);
    // Progress is shown on a scale of 0 to 255.
    ProgressBar1->setRange(0, 255);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    // What the download is doing, then what became of it; the button lists
    // its archives.
    lbStatus = Named(new QLabel(this), "lbStatus");
    lbStatus->setGeometry(16, 287, 402, kStatusHeight);
    // Plain text, so a file name is never read as markup. Word wrap is what makes heightForWidth
    // in PlaceStatusLine report more than one line.
    lbStatus->setTextFormat(Qt::PlainText);
    lbStatus->setWordWrap(true);
    lbStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btnArchives = Button(QStringLiteral("Archives"), this, "btnArchives", {424, 288, 101, 26});
    btnArchives->setEnabled(false);
    connect(btnArchives, &QPushButton::clicked, this, &TFicheDownloadVexa::btnArchivesClick);

    ImageSmallLogo = Named(new QLabel(this), "ImageSmallLogo");
    ImageSmallLogo->setGeometry(16, kBottomRowTop, 120, 64);
    ImageSmallLogo->setPixmap(RenderSvg(QStringLiteral(":/pellkit/logo.svg"), ImageSmallLogo->size()));

    // The flags are looked up by the same index as the list entries.
    ImageList1 = LoadFlagImages();
    cbLanguage = Named(new TOwnerDrawComboBox(35, this), "cbLanguage");
    // One entry per language, in the order of lang::kLanguages; entry i stands for code
    // lang::First + i in LoadLanguage and cbLanguageChange.
    for (const lang::TLanguage& l : lang::kLanguages) {
        // No text to draw: the language's own name for the eye and the ear.
        const QString name = NativeLanguageName(l.code);
        cbLanguage->addItem(QString());
        cbLanguage->setItemData(cbLanguage->count() - 1, name, Qt::ToolTipRole);
        cbLanguage->setItemData(cbLanguage->count() - 1, name, Qt::AccessibleTextRole);
    }
    cbLanguage->setMaxVisibleItems(4);
    cbLanguage->SetDrawItem(
        [this](QPainter& p, int index, const QRect& r, bool selected) { cbLanguageDrawItem(p, index, r, selected); });
    const QSize languageSize = cbLanguage->sizeHint();
    // Centred across the window: a list 61 pixels wide sits at x = (541 − 61) / 2 = 240.
    cbLanguage->setGeometry((width() - languageSize.width()) / 2, kBottomRowTop + 12, languageSize.width(),
                            languageSize.height());
    connect(cbLanguage, &QComboBox::activated, this, &TFicheDownloadVexa::cbLanguageChange);

    QuitButton = Named(new QToolButton(this), "QuitButton");
    QuitButton->setGeometry(477, kBottomRowTop + 8, 48, 48);
    QuitButton->setAutoRaise(true);
    QuitButton->setIconSize(QSize(40, 40));
    QuitButton->setIcon(QIcon(RenderSvg(QStringLiteral(":/pellkit/quit.svg"), QSize(40, 40))));
    QuitButton->setToolTip(QStringLiteral("Quit application"));
    connect(QuitButton, &QToolButton::clicked, this, &TFicheDownloadVexa::QuitButtonClick);

    connect(btnDownloading, &QPushButton::clicked, this, &TFicheDownloadVexa::btnDownloadingClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFicheDownloadVexa::btnCancelClick);
    connect(btnConfiguration, &QPushButton::clicked, this, &TFicheDownloadVexa::btnConfigurationClick);
    connect(btnExtensions, &QPushButton::clicked, this, &TFicheDownloadVexa::btnExtensionsClick);
    connect(btnDestination, &QPushButton::clicked, this, &TFicheDownloadVexa::btnDestinationClick);

    // No block for a while: the exchange is waiting for the Vexa.
    waitTimer_ = new QTimer(this);
    waitTimer_->setSingleShot(true);
    waitTimer_->setInterval(kWaitingAfterMs);
    connect(waitTimer_, &QTimer::timeout, this, &TFicheDownloadVexa::ShowWaiting);

    // Tab follows the layout: the port group, the keep box, the right-hand
    // buttons top down, the row under them left to right, then the bottom.
    QList<QWidget*> chain;
    // The port entries come first, one by one; each setTabOrder call links a widget to the one
    // after it in the chain.
    for (int i = 0; i < rgPortCom->Count(); ++i)
        chain << rgPortCom->Item(i);
    chain << edAutrePortCOM << cbPortDevice << cbNePasEffacer << btnConfiguration << btnDownloading << btnExtensions
          << btnDestination << btnOpenArchive << btnCancel << btnRegister << btnArchives << cbLanguage << QuitButton;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// The number box sits 15 pixels into the cell, centred on it and 24 pixels high. The device field
// runs from 6 pixels right of the Device entry to 4 pixels before the row's end: with an entry
// ending at 90 and a row ending at 320, it starts at 96 and is 220 wide.
void TFicheDownloadVexa::PlacePortFields()
{
    const QRect cell = rgPortCom->CellRect(1, 2);
    edAutrePortCOM->setGeometry(cell.left() + 15, cell.center().y() - 12, 48, 24);
    UpDown1->AttachToBuddy();
    const QRect row = rgPortCom->RowRect(kPortDevice);
    const int left = rgPortCom->Item(kPortDevice)->geometry().right() + 6;
    cbPortDevice->setGeometry(left, row.center().y() - 12, row.right() - 4 - left, 24);
}

// The folder is not created here. A user's documents folder "/home/u/Documents" gives
// "/home/u/Documents/Tachograph/"; if there is no documents location, the home folder is used
// instead.
QString TFicheDownloadVexa::DefaultDestination()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir::toNativeSeparators(QDir(documents).filePath(QStringLiteral("Tachograph")) + QLatin1Char('/'));
}

// A trailing '/' is added before the separators are made native, so the result ends with the
// platform's separator.
QString TFicheDownloadVexa::ExecutableDirectory()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return QDir::toNativeSeparators(dir);
}

void TFicheDownloadVexa::DropMinMaxBoxes() { ::DropMinMaxBoxes(*this); }

// ---- start-up

void TFicheDownloadVexa::LoadLanguage()
{
    // A choice once made stands; until then the system's language, else English.
    int code = 0;
    // A stored value that is not a number counts as 0, the same as no value.
    if (SettingsGroupExists(kVexaGroup)) {
        const auto s = UserSettings();
        bool ok = false;
        const int stored = s->value(kVexaGroup + QStringLiteral("/Language")).toInt(&ok);
        code = ok ? stored : 0;
    }
    if (code == 0)
        code = SystemLanguage();
    if (code == 0)
        code = lang::English;
    // Code lang::First selects entry 0. A code outside the list leaves nothing selected, but it is
    // still applied.
    const int entry = code - lang::First;
    cbLanguage->setCurrentIndex(entry >= 0 && entry < cbLanguage->count() ? entry : -1);
    SetCurrentLanguage(code);
    ApplyLanguage(code);
}

void TFicheDownloadVexa::LoadDestination()
{
    // A missing key reads as an empty string, and that falls through to the default below.
    if (SettingsGroupExists(kVexaGroup)) {
        const auto s = UserSettings();
        DestinationDir = s->value(kVexaGroup + QStringLiteral("/DestDir")).toString();
        Edit1->setText(DestinationDir);
    }
    if (DestinationDir.isEmpty()) {
        DestinationDir = DefaultDestination();
        Edit1->setText(DestinationDir);
    }
}

void TFicheDownloadVexa::CreateDialogs()
{
    // InterfaceLanguage was set by ApplyLanguage in LoadLanguage, which is why this must come
    // after it.
    FormExtension = std::make_unique<TFormExtension>();
    // The stored language from the start, not only after a change of flag.
    FormExtension->ApplyLanguage(InterfaceLanguage);
    FicheConfigVexa = std::make_unique<TFicheConfigVexa>();
}

// ---- language

void TFicheDownloadVexa::ApplyLanguage(int code)
{
    InterfaceLanguage = code;
    ApplyCharset(*this, TahomaFont(), LanguageCharset(code));
    setWindowTitle(ProgramTitle());
    Label1->setText(MessageText(msg::LabelSelectPort));
    rgPortCom->setTitle(MessageText(msg::GroupComPort));
    rgPortCom->SetItemText(kPortOther, MessageText(msg::PortOther));
    cbNePasEffacer->setText(MessageText(msg::KeepDataFile));
    btnConfiguration->setText(MessageText(msg::Configuration));
    btnDownloading->setText(MessageText(msg::Downloading));
    btnExtensions->setText(MessageText(msg::FileExtensions));
    btnDestination->setText(MessageText(msg::Destination));
    btnCancel->setText(MessageText(msg::Cancel));
    rgPortCom->SetItemText(kPortDevice, MessageText(msg::PortDevice));
    cbPortDevice->lineEdit()->setPlaceholderText(MessageText(msg::PortDevicePlaceholder));
    btnArchives->setText(MessageText(msg::ArchivesButton));
    btnOpenArchive->setText(MessageText(msg::OpenArchiveButton));
    btnRegister->setText(MessageText(msg::RegisterButton));
    // Viewers that have closed are null pointers here and are skipped.
    for (const QPointer<TFormViewer>& viewer : Viewers)
        if (viewer)
            viewer->ApplyLanguage(code);
    if (Register)
        Register->ApplyLanguage(code);
    const QString languageName = NativeLanguageName(code);
    cbLanguage->setToolTip(languageName);
    cbLanguage->setAccessibleName(languageName);
    // The folder chooser, the calendar and the standard buttons follow.
    ApplyQtLanguage(code);
    // The last download's account, said anew (its notes stay as they were said).
    if (!Account.summary.isEmpty()) {
        Account.summary = CommitSummaryText(Account.commit);
        StatusLine(Account.summary);
    }
    // Only written into an existing group: before FormActivate has created it, a language choice
    // is not kept.
    if (SettingsGroupExists(kVexaGroup)) {
        const auto s = UserSettings();
        s->setValue(kVexaGroup + QStringLiteral("/Language"), code);
    }
}

void TFicheDownloadVexa::cbLanguageChange()
{
    // The list's index is turned back into a code. The extension dialog exists only once
    // CreateDialogs has run.
    const int code = cbLanguage->currentIndex() + lang::First;
    SetCurrentLanguage(code);
    ApplyLanguage(code);
    if (FormExtension)
        FormExtension->ApplyLanguage(code);
}

void TFicheDownloadVexa::cbLanguageDrawItem(QPainter& painter, int index, const QRect& rect, bool selected)
{
    // The flag is drawn unscaled at the top left; an index with no flag gets the background only.
    painter.fillRect(rect, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
    if (index >= 0 && index < ImageList1.size())
        painter.drawPixmap(rect.topLeft(), ImageList1[index]);
}

// ---- window events

bool TFicheDownloadVexa::event(QEvent* e)
{
    // Runs on every activation, not only the first, so the archive formats are read afresh each
    // time.
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(e);
}

void TFicheDownloadVexa::FormActivate()
{
    const auto s = UserSettings();
    s->beginGroup(kVexaGroup);
    const QString vehicle = QStringLiteral("defaultVehicleFileformat");
    const QString card = QStringLiteral("defaultCardFileformat");
    // A missing key gives format 0.
    VehicleArchiveFormat = s->contains(vehicle) ? s->value(vehicle).toInt() : 0;
    CardArchiveFormat = s->contains(card) ? s->value(card).toInt() : 0;
    // The group exists from the first activation on (a group without values
    // does not), so that later choices of language are kept.
    if (s->childKeys().isEmpty()) {
        s->setValue(vehicle, VehicleArchiveFormat);
        s->setValue(card, CardArchiveFormat);
    }
}

void TFicheDownloadVexa::showEvent(QShowEvent* e)
{
    // Only the first show that the program asks for restores the state and fills the port list;
    // shows coming from the window system do not.
    if (!shown_ && !e->spontaneous()) {
        shown_ = true;
        RestoreFormState();
        RefreshPorts();
        // The keyboard starts where the window does: on the chosen port.
        if (QRadioButton* port = rgPortCom->Item(rgPortCom->ItemIndex()))
            port->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::showEvent(e);
}

void TFicheDownloadVexa::closeEvent(QCloseEvent* e)
{
    // The settings flow lets repaints through while it waits; a close that
    // slips in with them waits for its end.
    if (settingsFlowRunning_) {
        e->ignore();
        return;
    }
    if (Worker) {
        // Closing stops the download; the window closes once the worker has
        // ended and whatever it already holds is stored.
        closeWhenDone_ = true;
        Worker->Cancel();
        e->ignore();
        return;
    }
    // The state is saved only when the close goes through.
    SaveFormState();
    QWidget::closeEvent(e);
}

void TFicheDownloadVexa::keyPressEvent(QKeyEvent* e)
{
    // Esc is the cancel button's key, as in a dialog.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Esc is always consumed, even when there is nothing to cancel, so the base class never
        // sees it.
        if (Worker && btnCancel->isEnabled())
            btnCancel->click();
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TFicheDownloadVexa::QuitButtonClick() { close(); }

// Accepted when at least one URL is a local file; dropEvent then takes only those.
void TFicheDownloadVexa::dragEnterEvent(QDragEnterEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        e->acceptProposedAction();
}

void TFicheDownloadVexa::dropEvent(QDropEvent* e)
{
    QStringList paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    e->acceptProposedAction();
    OpenFiles(paths);
}

// Closed viewers, which are null once their window has deleted itself, are pruned first. A viewer
// that cannot read its file is deleted without being shown. One failure shows its own text; two or
// more show a heading followed by one line per file.
void TFicheDownloadVexa::OpenFiles(const QStringList& paths)
{
    Viewers.removeAll(nullptr);
    // Several files that cannot be opened make one box, not one each.
    QStringList problems;
    for (const QString& path : paths) {
        auto* viewer = new TFormViewer(this);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->ApplyLanguage(InterfaceLanguage);
        if (!viewer->OpenFile(path)) {
            problems << viewer->Problem();
            delete viewer;
            continue;
        }
        viewer->show();
        FitOnScreen(*viewer);
        Viewers << viewer;
    }
    if (problems.size() == 1)
        Boxes().ErrorBox(problems.front());
    else if (!problems.isEmpty())
        Boxes().ErrorBox(MessageText(msg::FilesNotOpened) + QLatin1Char('\n') + problems.join(QLatin1Char('\n')));
}

void TFicheDownloadVexa::BringToFront()
{
    // showNormal is needed first, because show alone leaves a minimized window minimized.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TFicheDownloadVexa::btnRegisterClick()
{
    // The destination with '/' separators, converted to a filesystem path.
    const std::filesystem::path folder = PathOfQString(QDir::fromNativeSeparators(DestinationDir));
    // One register window is reused while it is open; once it has been closed its pointer is null,
    // and the next click makes a new one. Viewers it opens join Viewers so they follow the
    // language.
    if (!Register) {
        Register = new TFormRegister(this);
        Register->setAttribute(Qt::WA_DeleteOnClose);
        connect(Register, &TFormRegister::ViewerOpened, this, [this](TFormViewer* viewer) { Viewers << viewer; });
    }
    // Given the current destination and refreshed on every click, even when it was already open.
    Register->SetFolders({folder});
    Register->ApplyLanguage(InterfaceLanguage);
    Register->show();
    Register->raise();
    Register->activateWindow();
    Register->Refresh();
}

void TFicheDownloadVexa::btnOpenArchiveClick()
{
    QFileDialog chooser(this, MessageText(msg::ViewerOpenTitle));
    chooser.setFileMode(QFileDialog::ExistingFiles);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    // The patterns are long with both cases spelt out: the list shows the names only.
    chooser.setOption(QFileDialog::HideNameFilterDetails, true);
    chooser.setNameFilters(ArchiveNameFilters());
    // Starts in the destination only when that folder exists.
    if (QFileInfo(DestinationDir).isDir())
        chooser.setDirectory(DestinationDir);
    if (chooser.exec() == QDialog::Accepted)
        OpenFiles(chooser.selectedFiles());
}

// Each letter becomes a pair of lower and upper case: "ddd" gives "*.[dD][dD][dD]".
QStringList TFicheDownloadVexa::ArchiveNameFilters()
{
    // Any case: archives come from systems that name them in capitals or not.
    QStringList patterns;
    for (const char* extension : {"ddd", "c1b", "v1b", "tgd", "esm"}) {
        QString pattern = QStringLiteral("*.");
        for (const char c : std::string_view(extension))
            pattern += QStringLiteral("[%1%2]").arg(QLatin1Char(c)).arg(QLatin1Char(char(c - 'a' + 'A')));
        patterns << pattern;
    }
    return {MessageText(msg::ArchiveFilterTachograph) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                QLatin1Char(')'),
            MessageText(msg::ArchiveFilterAll) + QStringLiteral(" (*)")};
}

// restoringForm_ keeps SavePortChoice from writing while restored values trigger its signals. Only
// stored keys replace what is shown, except the device text, which becomes empty when none is
// stored. rgPortComClick then matches the number fields to the restored entry.
void TFicheDownloadVexa::RestoreFormState()
{
    restoringForm_ = true;
    const auto s = UserSettings();
    s->beginGroup(kFormGroup);
    if (s->contains(QStringLiteral("edAutrePortCOM_Text")))
        edAutrePortCOM->setText(s->value(QStringLiteral("edAutrePortCOM_Text")).toString());
    if (s->contains(QStringLiteral("rgPortCom_ItemIndex")))
        rgPortCom->SetItemIndex(s->value(QStringLiteral("rgPortCom_ItemIndex")).toInt());
    if (s->contains(QStringLiteral("cbNePasEffacer_Checked")))
        cbNePasEffacer->setChecked(s->value(QStringLiteral("cbNePasEffacer_Checked")).toInt() != 0);
    cbPortDevice->setEditText(s->value(QStringLiteral("cbPortDevice_Text")).toString());
    RestorePlacement(*this, *s);
    rgPortComClick();
    restoringForm_ = false;
}

// The device is stored as its path, not as the description shown.
void TFicheDownloadVexa::SaveFormState()
{
    const auto s = UserSettings();
    s->beginGroup(kFormGroup);
    s->setValue(QStringLiteral("edAutrePortCOM_Text"), edAutrePortCOM->text());
    s->setValue(QStringLiteral("rgPortCom_ItemIndex"), rgPortCom->ItemIndex());
    s->setValue(QStringLiteral("cbNePasEffacer_Checked"), cbNePasEffacer->isChecked() ? 1 : 0);
    s->setValue(QStringLiteral("cbPortDevice_Text"), DevicePath());
    SavePlacement(*this, *s);
}

// ---- port and destination

void TFicheDownloadVexa::rgPortComClick()
{
    // Only "Other" enables the number fields; the device field is never disabled here.
    const bool other = rgPortCom->ItemIndex() == kPortOther;
    UpDown1->setEnabled(other);
    edAutrePortCOM->setEnabled(other);
}

// Entry 2 gives 3 (COM3), and "Other" with the spin box at 17 gives 17. Device, or no entry
// selected, gives none.
std::optional<int> TFicheDownloadVexa::PortNumber() const
{
    const int entry = rgPortCom->ItemIndex();
    if (entry >= 0 && entry < kPortOther)
        return entry + 1;
    if (entry == kPortOther)
        return UpDown1->Position();
    return std::nullopt;
}

// "Other" at 17 gives "COM17"; Device with an empty field gives none.
std::optional<QString> TFicheDownloadVexa::PortName() const
{
    if (const std::optional<int> n = PortNumber())
        return QStringLiteral("COM%1").arg(*n);
    if (rgPortCom->ItemIndex() == kPortDevice && !DevicePath().isEmpty())
        return DevicePath();
    return std::nullopt;
}

// "/dev/ttyUSB0 — USB serial" matches an entry and gives "/dev/ttyUSB0". Text that matches no
// entry is returned as typed, trimmed.
QString TFicheDownloadVexa::DevicePath() const
{
    // A port picked from the list shows its path; a description typed or
    // pasted over an entry's whole text still means that entry's port.
    const QString text = cbPortDevice->currentText().trimmed();
    const int entry = cbPortDevice->findText(text);
    return entry >= 0 ? cbPortDevice->itemData(entry).toString() : text;
}

// clear() would also empty the edit text, so that text is kept and put back, with no entry
// selected. An unset ListPorts gives an empty list.
void TFicheDownloadVexa::RefreshPorts()
{
    const QString shown = cbPortDevice->currentText();
    cbPortDevice->clear();
    for (const TDetectedPort& port : ListPorts ? ListPorts() : QList<TDetectedPort>{}) {
        // A port with no description shows its path alone.
        const QString text = port.description.isEmpty() ? port.device
                                                        : port.device + QStringLiteral(" — ") + port.description;
        cbPortDevice->addItem(text, port.device);
    }
    cbPortDevice->setCurrentIndex(-1);
    cbPortDevice->setEditText(shown);
}

void TFicheDownloadVexa::SavePortChoice()
{
    // What pellkit-cli takes when it is given no --port; the user's choices
    // only, not what the window shows of them at start.
    if (restoringForm_)
        return;
    // Stored in the Vexa settings, not the window's group. With no usable name the key is removed,
    // so no stale port is left behind.
    const auto s = VexaSettings();
    if (const std::optional<QString> name = PortName())
        s->setValue(QStringLiteral("Port"), *name);
    else
        s->remove(QStringLiteral("Port"));
}

// A directory that does not exist is cleared, so the chooser starts at root instead. When nothing
// is chosen the directory stays as it was, or empty if it was cleared. A chosen "/home/u/Archives"
// comes back as "/home/u/Archives/". Without newFolders the chooser cannot make folders.
bool TFicheDownloadVexa::BrowseForFolder(const QString& title, const QString& root, bool newFolders, bool editBox,
                                         bool files, QString& directory)
{
    (void)editBox; // the chooser always has its name field
    if (!QFileInfo(directory).isDir())
        directory.clear();
    QFileDialog chooser(this, title);
    chooser.setWindowModality(Qt::ApplicationModal);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setOption(QFileDialog::ShowDirsOnly, !files);
    chooser.setOption(QFileDialog::ReadOnly, !newFolders);
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!directory.isEmpty())
        chooser.setDirectory(directory);
    else if (!root.isEmpty())
        chooser.setDirectory(root);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return false;
    QString chosen = QDir::toNativeSeparators(chooser.selectedFiles().front());
    if (!chosen.endsWith(QDir::separator()))
        chosen += QDir::separator();
    directory = chosen;
    return true;
}

void TFicheDownloadVexa::btnDestinationClick()
{
    // For example, the default folder not yet made is cleared by BrowseForFolder; a cancel then
    // puts it back. The destination is saved even when nothing was chosen.
    const QString before = DestinationDir;
    // The default folder not made yet is no folder that is gone: a cancel keeps it.
    const bool defaultToMake = DestinationDir == DefaultDestination() && !QFileInfo(DestinationDir).isDir();
    const bool chosen = BrowseForFolder(QString(), QString(), true, false, false, DestinationDir);
    if (!chosen && defaultToMake)
        DestinationDir = before;
    Edit1->setText(DestinationDir);
    SaveDestination(DestinationDir);
    // A safety copy that could not be stored may well fit the new destination.
    if (chosen && DestinationDir != before)
        OfferLeftovers(SpoolLeftovers(SpoolDirectory));
}

void TFicheDownloadVexa::SaveDestination(const QString& directory)
{
    const auto s = UserSettings();
    s->setValue(kVexaGroup + QStringLiteral("/DestDir"), directory);
}

// The full text also goes to the tooltip and the log, alongside the label.
void TFicheDownloadVexa::StatusLine(const QString& text)
{
    qCInfo(lcStatus).noquote() << text;
    lbStatus->setText(text);
    lbStatus->setToolTip(text);
    PlaceStatusLine();
}

// For a text needing 62 pixels, extra is 31: the label becomes 62 high, the bottom row moves to
// 351, and the window becomes 541 × 420. An empty text gives 0 extra and the base size of 541 ×
// 389.
void TFicheDownloadVexa::PlaceStatusLine()
{
    // The window grows by what the status line needs beyond its two lines,
    // so that a long account is read whole; and shrinks back after.
    const int needed = lbStatus->text().isEmpty() ? 0 : lbStatus->heightForWidth(lbStatus->width());
    const int extra = std::max(0, needed - kStatusHeight);
    lbStatus->resize(lbStatus->width(), kStatusHeight + extra);
    ImageSmallLogo->move(ImageSmallLogo->x(), kBottomRowTop + extra);
    cbLanguage->move(cbLanguage->x(), kBottomRowTop + 12 + extra);
    QuitButton->move(QuitButton->x(), kBottomRowTop + 8 + extra);
    setFixedSize(kWindowSize.width(), kWindowSize.height() + extra);
}
