/*
 * Shows a tachograph file in its own window. OpenFile reads the file with a size cap, and
 * OpenBytes then drops everything the previous file left. It tells a driver card image from a VU
 * download by the first bytes, parses and verifies the data, and collects what went wrong in
 * problem_. Fill then builds the whole content widget anew from the stored views (cardView_ or
 * vuView_, and verification_), and ApplyLanguage calls it again, so no state may live only in the
 * old widgets. Most tabs are flat lists made by AddList from rows of texts, where TListItem sorts
 * dates as times; the records tab grows its tree one level at a time through ExpandRecord.
 */
#include "uFormViewer.h"

#include "uBoxes.h"
#include "uDriverCardImage.h"
#include "uCertificates.h"
#include "uCardCompleteness.h"
#include "uComplianceReport.h"
#include "uCommitTexts.h"
#include "uDayChart.h"
#include "uFileRead.h"
#include "uFormSupport.h"
#include "uLocaleTime.h"
#include "uLocalization.h"
#include "uMemoryStream.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uTachy1BDownload.h"
#include "uTranslation.h"
#include "uViewText.h"
#include "uViewerText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

using namespace views;
using namespace viewer;

namespace {

// Downloads are some hundred kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFileSize = 64 * 1024 * 1024;
// The address of a record's TvtInfoProvide node is kept as a quintptr under this role, so
// ExpandRecord can find the node of an opened item.
constexpr int kNodeRole = Qt::UserRole + 1;
// The sort key of a cell that reads as a date or time; a cell without one keeps no data under this
// role.
constexpr int kTimeKeyRole = Qt::UserRole + 2;

// A row whose dates and times sort as time: the interface language may
// write the day first, and "02.01.2026" is no earlier than "13.12.2025".
class TListItem : public QTreeWidgetItem {
public:
    // Each cell is tried against the date format of the language current when the row is made, so
    // keys follow that language; Fill rebuilds every list after a language change.
    explicit TListItem(const QStringList& texts) : QTreeWidgetItem(texts)
    {
        const int language = CurrentLanguage();
        for (int c = 0; c < texts.size(); ++c)
            if (const std::optional<std::int64_t> key = LocaleTimeSortKey(language, texts[c]))
                setData(c, kTimeKeyRole, static_cast<qlonglong>(*key));
    }
    // Compares in the column the tree sorts by, or column 0 for an item not yet in a tree.
    // Example: "13.12.2025" and "02.01.2026" both get keys, so the comparison is on the keys and
    // December 2025 comes first, though its text sorts later.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kTimeKeyRole);
        const QVariant b = other.data(column, kTimeKeyRole);
        // A cell without a time (empty) before those with one.
        if (a.isValid() != b.isValid())
            return b.isValid();
        // Validity matched above, so here either both cells have keys or neither has.
        if (a.isValid())
            return a.toLongLong() < b.toLongLong();
        // Neither cell is a time: Qt's own comparison of the cell texts decides.
        return QTreeWidgetItem::operator<(other);
    }
};

// Names each kind of control whose flag is set, joined with commas; for example, a card download
// with a printout gives two names.
QString ControlText(const TControlTypeView& t)
{
    QStringList what;
    if (t.cardDownloaded)
        what << Caption(msg::ControlCardDownload);
    if (t.vuDownloaded)
        what << Caption(msg::ControlVuDownload);
    if (t.printed)
        what << Caption(msg::ControlPrintout);
    if (t.displayed)
        what << Caption(msg::ControlDisplay);
    // With no flag set, the raw code is shown in hex so that an unknown type stays visible instead
    // of leaving an empty cell.
    return what.isEmpty() ? HexCode(t.code) : what.join(QStringLiteral(", "));
}

// NotCheckable leaves the switch and reaches the shared return below, which also covers any value
// outside the enumeration.
QString VerdictText(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Valid: return Caption(msg::VerdictValid);
    case TVerdict::Invalid: return Caption(msg::VerdictInvalid);
    case TVerdict::NotCheckable: break;
    }
    return Caption(msg::VerdictNotCheckable);
}

// A VU block by the words the configuration dialog names its data with; a
// card file by its FID.
QString PartName(const TSignedPartCheck& p)
{
    // Indexed by block minus one, so the low digits 1 to 5 pick these five captions in this order.
    static constexpr int kBlocks[] = {msg::Overview, msg::Activities, msg::EventsFaults, msg::DetailedSpeed,
                                      msg::TechnicalData};
    bool isHex = false;
    // Only a kind of exactly five characters starting with "76 " is parsed; its last two
    // characters are read as hex. Example: "76 24" gives 0x24, so block 4 shows the DetailedSpeed
    // caption; "76 06" gives block 6, which is outside 1 to 5, so the part's own name is shown.
    const int trep = p.kind.size() == 5 && p.kind.starts_with("76 ")
        ? QString::fromLatin1(p.kind.data() + 3, 2).toInt(&isHex, 16)
        : 0;
    // Any other kind leaves trep at 0 and isHex false, so the check below fails and the name is
    // used.
    const int block = trep & 0x0F;
    if (isHex && block >= 1 && block <= 5)
        return Caption(kBlocks[block - 1]);
    return Utf8(p.name);
}

// Fixed colours for the three verdicts, used both for the overall label and for the verdict column
// of the signatures list.
QColor VerdictColour(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Valid: return QColor(0x2E, 0x7D, 0x32);
    case TVerdict::Invalid: return QColor(0xC6, 0x28, 0x28);
    case TVerdict::NotCheckable: break;
    }
    return QColor(0x75, 0x75, 0x75);
}

// The subject strings of the verification are matched exactly and shown translated; any other
// subject is shown as it came.
QString CertificateName(const std::string& subject)
{
    if (subject == "member state certificate")
        return Caption(msg::CertificateMemberState);
    if (subject == "VU certificate")
        return Caption(msg::CertificateVu);
    if (subject == "card certificate")
        return Caption(msg::CertificateCard);
    if (subject == "link certificate")
        return Caption(msg::CertificateLink);
    if (subject == "root certificate")
        return Caption(msg::CertificateRoot);
    return Utf8(subject);
}

// Generation-2 certificates get a suffix, so that two certificates of the same role from both
// generations can be told apart in the list.
QString CertificateSubject(const TCertificateCheck& c)
{
    const QString name = CertificateName(c.subject);
    return c.generation == 2 ? name + QStringLiteral(" (") + MessageText(msg::Generation2) + QLatin1Char(')') : name;
}

// The verdict is about the signature; the dates (expired or not) stand beside it.
QString Generation2CertificateVerdict(const TCertificateCheck& c)
{
    // Called only when cvState holds a value, which CertificateVerdict checks before dereferencing
    // it.
    QString text;
    // Forms "verdict (reason)" from a verdict and a message code.
    const auto with = [](TVerdict verdict, int reason) {
        return VerdictText(verdict) + QStringLiteral(" (") + MessageText(reason) + QLatin1Char(')');
    };
    switch (*c.cvState) {
    case TCvState::Valid: text = VerdictText(TVerdict::Valid); break;
    case TCvState::InvalidSignature: text = with(TVerdict::Invalid, msg::ReasonBadSignature); break;
    case TCvState::WrongHolder: text = with(TVerdict::Invalid, msg::ReasonWrongHolder); break;
    case TCvState::AuthorityNotValid: text = with(TVerdict::NotCheckable, msg::ReasonAuthorityNotValid); break;
    // The authority's reference is added, so the user can see which key would be needed.
    case TCvState::AuthorityNotKnown:
        text = VerdictText(TVerdict::NotCheckable) + QStringLiteral(" (") + MessageText(msg::CertificateUnknownAuthority) +
               QStringLiteral(": ") + Utf8(c.authorityReference) + QLatin1Char(')');
        break;
    case TCvState::Malformed: text = MessageText(msg::CertificateMalformed); break;
    case TCvState::Missing: text = MessageText(msg::CertificateMissing); break;
    case TCvState::NotCheckable:
        text = VerdictText(TVerdict::NotCheckable) + QStringLiteral(" (") + Utf8(c.reason) + QLatin1Char(')');
        break;
    }
    // With an expiration of 0 the dates are left off; otherwise the expired text or the plain
    // dates text is filled with the effective and expiration dates.
    if (c.expiration != 0)
        text += QStringLiteral("; ") + MessageText(c.expired ? msg::CertificateExpired : msg::CertificateDates)
                                           .arg(Date(c.effective), Date(c.expiration));
    return text;
}

// A certificate with a cvState takes the generation-2 wording; otherwise its generation-1 state
// picks the text.
QString CertificateVerdict(const TCertificateCheck& c)
{
    if (c.cvState)
        return Generation2CertificateVerdict(c);
    switch (c.state) {
    case TCertificateCheck::TState::Valid: return Caption(msg::VerdictValid);
    case TCertificateCheck::TState::Invalid: return Caption(msg::VerdictInvalid);
    case TCertificateCheck::TState::NotOpened:
        return Caption(msg::VerdictNotCheckable) + QStringLiteral(" (") +
               Caption(msg::CertificateUnknownAuthority) + QStringLiteral(": ") + Utf8(c.authorityReference) +
               QLatin1Char(')');
    case TCertificateCheck::TState::Missing: return Caption(msg::CertificateMissing);
    case TCertificateCheck::TState::Malformed: return Caption(msg::CertificateMalformed);
    }
    // Reached only for a state outside the enumeration: the cell stays empty.
    return {};
}

// None leaves the reason empty, so the verdict alone is shown; any other reason gives "verdict
// (reason)". Unreadable and NotVerified also carry the detail text after a colon.
QString PartVerdict(const TSignedPartCheck& p)
{
    QString reason;
    switch (p.reason) {
    case TSignedPartCheck::TReason::None: break;
    case TSignedPartCheck::TReason::NoValidCertificate: reason = Caption(msg::ReasonNoCertificate); break;
    case TSignedPartCheck::TReason::SignatureMissing: reason = Caption(msg::ReasonNoSignature); break;
    case TSignedPartCheck::TReason::NoDataBlock: reason = Caption(msg::ReasonNoData); break;
    case TSignedPartCheck::TReason::CutShort: reason = Caption(msg::ReasonCutShort); break;
    case TSignedPartCheck::TReason::Unreadable:
        reason = Caption(msg::ReasonUnreadable) + QStringLiteral(": ") + Utf8(p.detail);
        break;
    case TSignedPartCheck::TReason::Generation2: reason = Caption(msg::ReasonGeneration2); break;
    case TSignedPartCheck::TReason::NotVerified:
        reason = Caption(msg::ReasonCheckFailed) + QStringLiteral(": ") + Utf8(p.detail);
        break;
    }
    const QString verdict = VerdictText(p.verdict);
    return reason.isEmpty() ? verdict : verdict + QStringLiteral(" (") + reason + QLatin1Char(')');
}

// A row the data holds twice (two days' blocks of a download both hold a
// record that spans them) listed once.
QList<QStringList> Once(const QList<QStringList>& rows)
{
    // The first copy of each row is kept, and the order of the rows stays as given.
    QList<QStringList> out;
    QSet<QString> seen;
    for (const QStringList& row : rows) {
        // The key joins the cells with U+001F, so {"ab","c"} and {"a","bc"} get different keys as
        // long as no cell holds that character.
        const QString key = row.join(QChar(0x1F));
        if (!seen.contains(key)) {
            seen.insert(key);
            out << row;
        }
    }
    return out;
}

// Told by the content, not by the name detection gives it: a VU download
// opens with its transfer response; a card image with its file headers,
// alone or behind 76h 06h when it was read through a VU.
bool IsVuDownload(std::span<const std::uint8_t> bytes)
{
    // Fewer than two bytes, or a first byte other than 0x76, means a card. Example: bytes 76 06
    // give false, so a card read through a VU; bytes 76 01 give true, so a VU download.
    return bytes.size() >= 2 && bytes[0] == 0x76 && bytes[1] != 0x06;
}

} // namespace

// Qt::Window makes the viewer a top-level window even when it has a parent.
TFormViewer::TFormViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormViewer"));
    setFont(TahomaFont());
    // Wide enough for the tab bar of a smart card in the longer languages.
    resize(1120, 680);
    // layout_ holds only the content_ widget, which Fill swaps on each rebuild.
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(6, 6, 6, 6);

    // WindowShortcut lets a key work while focus is in any child of this window, including the
    // lists that Fill recreates.
    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_Escape), [this] { close(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { close(); });
    shortcut(QKeySequence(Qt::Key_PageUp), [this] { ScrollBy(-1); });
    shortcut(QKeySequence(Qt::Key_PageDown), [this] { ScrollBy(1); });
    // Zero pages means the top of the current view, as ScrollBy treats it.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { ScrollBy(0); });
}

// Null before the first Fill, when no tabs exist yet.
QAbstractScrollArea* TFormViewer::CurrentScrollArea() const
{
    if (!pcTabs)
        return nullptr;
    QWidget* page = pcTabs->currentWidget();
    // The activities of a VU hold one panel per slot.
    if (auto* perSlot = qobject_cast<QTabWidget*>(page))
        page = perSlot->currentWidget();
    // An activity panel scrolls through its scroll member, not through itself.
    if (auto* panel = qobject_cast<TActivityPanel*>(page))
        return panel->scroll;
    // A list page is itself a scroll area; a page that is neither, such as the calibrations page,
    // gives null and the keys do nothing.
    return qobject_cast<QAbstractScrollArea*>(page);
}

// Moves by whole page steps, or to the top for 0. Example: value 300, page step 120 and pages -1
// give 180; QScrollBar keeps the value within its range.
void TFormViewer::ScrollBy(int pages)
{
    QAbstractScrollArea* area = CurrentScrollArea();
    if (!area)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(pages == 0 ? bar->minimum() : bar->value() + pages * bar->pageStep());
}

TFormViewer::~TFormViewer() = default;

// Fails with problem_ set: too large has its own text, and any other failure carries the reader's
// reason. Problem() is meant to be read after a false return.
bool TFormViewer::OpenFile(const QString& path)
{
    // A regular file only: a FIFO dropped on the window would block it for good.
    TFileContent content = ReadWholeFile(PathOfQString(path), kMaxFileSize, TOpenRule::RegularOnly);
    const QString shown = QDir::toNativeSeparators(ShownPath(path));
    if (content.failure == TReadFailure::TooLarge) {
        problem_ = Caption(msg::ViewerTooLarge).arg(shown);
        return false;
    }
    if (!content.Ok()) {
        problem_ = Caption(msg::ViewerCannotRead).arg(shown, QString::fromStdString(content.Reason()));
        return false;
    }
    return OpenBytes(std::move(content.bytes), path);
}

// Everything from the previous file is reset before detection, so no view or verdict of an earlier
// file is mixed with this one.
bool TFormViewer::OpenBytes(std::vector<std::uint8_t> bytes, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(ShownPath(path));
    problem_.clear();
    card_.reset();
    download_.reset();
    cardView_.reset();
    vuView_.reset();
    compliance_.reset();
    bytes_ = std::move(bytes);
    path_ = path;
    // Gives the kind of image and the offset where it starts; an unknown kind ends the open with
    // problem_ set and no rebuild.
    image_ = DetectImage(bytes_);
    if (image_.kind == TImageKind::Unknown) {
        problem_ = Caption(msg::ViewerNotTachograph).arg(shown);
        return false;
    }

    TCertificateStore store;
    // Trusted keys are looked up in the program's own folder.
    store.SetTrustedKeyDirectory(std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String()));
    const auto all = std::span<const std::uint8_t>(bytes_);
    TMemoryStream stream = TMemoryStream::Borrow(all);
    // The content decides the path, not the detected kind.
    if (!IsVuDownload(all)) {
        card_ = std::make_unique<TDriverCardImage>();
        // A card may sit behind a header, so reading starts at the detected offset.
        stream.SetPosition(image_.start);
        card_->Load(stream);
        // What was read before the fault is still shown.
        if (const auto& stop = card_->Generation1Stop())
            problem_ = Caption(msg::ViewerPartlyRead).arg(Utf8(DescribeNote(*stop)));
        // Filed under an unknown name: the user is told why before reading on.
        if (const TNoIdentification why = WhyNoIdentification(*card_); why != TNoIdentification::None) {
            if (!problem_.isEmpty())
                problem_ += QLatin1Char('\n');
            problem_ += Caption(msg::ViewerNoIdentification).arg(NoIdentificationReasonText(why));
        }
        // Views are built after loading, and compliance is analysed only on this card path.
        cardView_ = ViewCard(*card_);
        // Only the bytes from the image's start are verified; the start itself is passed along
        // with them.
        verification_ = VerifyCardImage(all.subspan(image_.start), store, image_.start);
        AnalyseCompliance();
    } else {
        download_ = std::make_unique<TVuDownload>();
        download_->LoadFromStream(stream);
        if (const auto& stop = download_->Stop())
            problem_ = Caption(msg::ViewerPartlyRead).arg(Utf8(stop->reason));
        vuView_ = ViewVu(*download_);
        // A VU download is verified from the first byte of the file.
        verification_ = VerifyVuDownload(all, store);
    }
    // Reached even when part of the file could not be read: problem_ then holds a note that Fill
    // shows above the tabs.
    Fill();
    return true;
}

// Before any file is loaded only the code and font are set; the next OpenBytes builds the content
// in this language. problem_ keeps the wording it was made with.
void TFormViewer::ApplyLanguage(int code)
{
    language_ = code;
    ApplyCharset(*this, TahomaFont(), LanguageCharset(code));
    if (card_ || download_)
        Fill();
}

// Each call drops the old content widget and builds a new one; the open tab is carried across by
// its index.
void TFormViewer::Fill()
{
    const int tab = pcTabs ? pcTabs->currentIndex() : 0;
    if (content_) {
        // Gone from the window at once; deleted once the events that may
        // still name its widgets have passed.
        content_->hide();
        layout_->removeWidget(content_);
        content_->deleteLater();
    }
    // These members point into the content being dropped, so they are cleared before the rebuild
    // sets some of them again.
    activityPanels.clear();
    lvSignatures = nullptr;
    tvRecords = nullptr;
    lvNotes = nullptr;
    lvInfringements = nullptr;
    lvWeeks = nullptr;
    lbCompliance = nullptr;
    btnSavePdf = nullptr;
    btnPrint = nullptr;
    lbCalibration = nullptr;
    setWindowTitle(Caption(msg::ViewerTitle).arg(ShownPath(QFileInfo(path_).fileName())));

    content_ = new QWidget(this);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(IdentityBox());
    lbProblem = new QLabel(problem_, content_);
    lbProblem->setObjectName(QStringLiteral("lbProblem"));
    lbProblem->setWordWrap(true);
    lbProblem->setVisible(!problem_.isEmpty());
    lbProblem->setStyleSheet(QStringLiteral("color: #c62828;"));
    layout->addWidget(lbProblem);

    pcTabs = new QTabWidget(content_);
    pcTabs->setObjectName(QStringLiteral("pcTabs"));
    layout->addWidget(pcTabs, 1);
    // Only one of the two views is set after OpenBytes, so only one set of tabs is added.
    if (cardView_)
        AddCardTabs();
    else if (vuView_)
        AddVuTabs();
    AddSignatures();
    AddRecords();
    // AddSignatures and AddRecords add a tab on every call, so the count is at least 2 and the
    // clamp's range is never empty.
    pcTabs->setCurrentIndex(std::clamp(tab, 0, pcTabs->count() - 1));
    layout_->addWidget(content_);
}

// Falls back to the first generation when neither view is set.
QString TFormViewer::GenerationText() const
{
    const TGeneration generation = cardView_ ? cardView_->generation : vuView_ ? vuView_->generation : TGeneration::First;
    QString text;
    switch (generation) {
    case TGeneration::First: text = Caption(msg::GenerationFirst); break;
    case TGeneration::Second: text = Caption(msg::GenerationSecond); break;
    case TGeneration::SecondV2: text = Caption(msg::GenerationSecondV2); break;
    }
    // The other application is not lost: the records still list it.
    if (card_ && generation != TGeneration::First && card_->HasGeneration1())
        text += QStringLiteral("; ") + Caption(msg::AlsoGeneration1);
    return text;
}

// Fields are laid out two to a row: captions in columns 0 and 2, values in columns 1 and 3. A card
// or a VU gives five fields, so the fifth sits alone in row 2 and the signature verdict row goes
// to (5+1)/2 = 3.
QWidget* TFormViewer::IdentityBox()
{
    auto* box = new QWidget(content_);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(12);
    QList<std::pair<int, QString>> fields;
    if (cardView_) {
        const TCardIdentityView& id = cardView_->identity;
        QString holder = Utf8(id.surname);
        if (!id.firstNames.empty())
            holder += QStringLiteral(", ") + Utf8(id.firstNames);
        fields = {{msg::Holder, holder},
                  {msg::CardNumber, Utf8(id.cardNumber)},
                  {msg::Nation, NationText(id.issuingNation, id.issuingNationAlpha)},
                  {msg::CardExpiry, Date(id.expiryDate)}};
    } else if (vuView_) {
        fields = {{msg::Registration, Utf8(vuView_->registration.number)},
                  {msg::Nation, NationText(vuView_->registration.nation, vuView_->registration.nationAlpha)},
                  {msg::Vin, Utf8(vuView_->vin)},
                  {msg::DownloadablePeriod, Period(vuView_->downloadableBegin, vuView_->downloadableEnd)}};
    }
    // The generation is added in every case, so the grid always holds at least one field.
    fields.append({msg::Generation, GenerationText()});
    QStringList lines;
    for (int i = 0; i < fields.size(); ++i) {
        auto* caption = new QLabel(Caption(fields[i].first) + QLatin1Char(':'), box);
        auto* value = new QLabel(fields[i].second, box);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont bold = value->font();
        bold.setBold(true);
        value->setFont(bold);
        grid->addWidget(caption, i / 2, (i % 2) * 2);
        // A last field alone in its row takes the width of both.
        const bool alone = i % 2 == 0 && i + 1 == fields.size();
        grid->addWidget(value, i / 2, (i % 2) * 2 + 1, 1, alone ? 3 : 1);
        lines << caption->text() + QLatin1Char(' ') + fields[i].second;
    }
    // Not hidden in the grid's labels: tests and screen readers read one text.
    lbIdentity = new QLabel(lines.join(QLatin1Char('\n')), box);
    lbIdentity->setObjectName(QStringLiteral("lbIdentity"));
    lbIdentity->hide();

    // The overall verdict over all certificates and parts colours this label.
    const TVerdict overall = verification_.Overall();
    auto* caption = new QLabel(Caption(msg::Signature) + QLatin1Char(':'), box);
    lbVerdict = new QLabel(VerdictText(overall), box);
    lbVerdict->setObjectName(QStringLiteral("lbVerdict"));
    lbVerdict->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(VerdictColour(overall).name()));
    // Rounded up, so the verdict row comes after a half-filled last row; with one field only it is
    // row 1.
    const int row = static_cast<int>((fields.size() + 1) / 2);
    grid->addWidget(caption, row, 0);
    grid->addWidget(lbVerdict, row, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return box;
}

// The list has no parent yet; it gets one when added to a tab or a layout. Rows are flat, so no
// root decoration is shown.
QTreeWidget* TFormViewer::NewList(const char* name, const QList<int>& columns)
{
    auto* list = new QTreeWidget;
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    list->setAlternatingRowColors(true);
    list->setUniformRowHeights(true);
    QStringList headers;
    for (const int c : columns)
        headers << Caption(c);
    list->setHeaderLabels(headers);
    return list;
}

// links is passed to MakeLinks with the items before they are added. The cards and VUs pass the
// position column and one URL per row, empty where a row has no position.
QTreeWidget* TFormViewer::AddList(const char* name, int caption, const QList<int>& columns,
                                  const QList<QStringList>& rows, const TListLinks& links)
{
    QTreeWidget* list = NewList(name, columns);
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const QStringList& row : rows)
        items << new TListItem(row);
    MakeLinks(list, items, links);
    list->addTopLevelItems(items);
    // Rows of a column are alike: some hundred of them tell its width, where
    // measuring a smart card's thousands would hold up the opening.
    list->header()->setResizeContentsPrecision(100);
    // Every column but the last is fitted to its contents; the last one takes the rest of the
    // width.
    for (int c = 0; c + 1 < columns.size(); ++c)
        list->resizeColumnToContents(c);
    list->setSortingEnabled(true);
    // Column -1 keeps the rows in the order given until the user clicks a header; callers that
    // want a sorted start sort afterwards.
    list->sortByColumn(-1, Qt::AscendingOrder);
    pcTabs->addTab(list, Caption(caption));
    return list;
}

// Tabs come in this order: activities, compliance, vehicles, places, the GNSS tabs of a smart
// card, events and faults, controls, technical and notes. Fill then adds signatures and records.
void TFormViewer::AddCardTabs()
{
    const TCardView& v = *cardView_;
    auto* panel = new TActivityPanel(ChartDays(v.activities));
    activityPanels << panel;
    pcTabs->addTab(panel, Caption(msg::TabActivities));
    AddComplianceTab();

    // A smart tachograph card adds the VIN and the positions.
    const bool smart = v.generation != TGeneration::First;
    // For a smart card each row gets a sixth cell with the VIN, matching the extra column added
    // below.
    QList<QStringList> vehicles;
    for (const auto& r : v.vehicles) {
        vehicles << QStringList{Time(r.firstUse), Time(r.lastUse), Registration(r.registration), Km(r.odometerBeginKm),
                                Km(r.odometerEndKm)};
        if (smart)
            vehicles.back() << Utf8(r.vin);
    }
    QList<int> vehicleColumns{msg::ColumnBegin, msg::ColumnEnd, msg::ColumnVehicle, msg::ColumnOdometerBegin,
                              msg::ColumnOdometerEnd};
    if (smart)
        vehicleColumns << msg::Vin;
    AddList("lvVehicles", msg::TabVehicles, vehicleColumns, vehicles);

    QList<QStringList> places;
    QList<QUrl> positions;
    for (const auto& p : v.places) {
        places << QStringList{Time(p.time), PlaceEntryText(p.entryType), NationText(p.country, p.countryAlpha),
                              HexCode(p.region), Km(p.odometerKm)};
        if (smart) {
            places.back() << (p.gnss ? PositionText(*p.gnss) : QString());
            positions << (p.gnss ? PositionUrl(*p.gnss) : QUrl());
        }
    }
    QList<int> placeColumns{msg::ColumnTime, msg::ColumnType, msg::ColumnCountry, msg::ColumnRegion,
                            msg::ColumnOdometer};
    if (smart)
        placeColumns << msg::ColumnPosition;
    // On a card the position is column 5, after the five shared ones; -1 means no column takes
    // links.
    AddList("lvPlaces", msg::TabPlaces, placeColumns, places, {smart ? 5 : -1, positions});
    if (smart)
        AddCardGnssTabs();

    QList<QStringList> incidents;
    // Events and faults share one list, told apart by the kind column.
    for (const auto& [list, kind] : {std::pair{&v.events, msg::KindEvent}, std::pair{&v.faults, msg::KindFault}})
        for (const auto& e : *list)
            incidents << QStringList{Caption(kind), EventFaultText(e.type), Time(e.begin),
                                     Time(e.end), Registration(e.vehicle)};
    // Duplicates are dropped and the list starts sorted by its begin column.
    AddList("lvIncidents", msg::TabEventsFaults,
            {msg::ColumnKind, msg::ColumnType, msg::ColumnBegin, msg::ColumnEnd, msg::ColumnVehicle},
            Once(incidents))
        ->sortByColumn(2, Qt::AscendingOrder);

    QList<QStringList> controls;
    // A card holds at most one control row here: its last control.
    if (const auto& c = v.lastControl)
        controls << QStringList{Time(c->time), ControlText(c->type), CardText(c->controlCard),
                                Registration(c->vehicle), Period(c->downloadPeriodBegin, c->downloadPeriodEnd)};
    AddList("lvControls", msg::TabControls,
            {msg::ColumnTime, msg::ColumnControl, msg::ColumnCard, msg::ColumnVehicle, msg::ColumnDownloadPeriod},
            controls);

    const TCardIdentityView& id = v.identity;
    QList<QStringList> details{{Caption(msg::IssuingAuthority), Utf8(id.issuingAuthority)},
                               {Caption(msg::ValidFrom), Date(id.validityBegin)},
                               {Caption(msg::CardExpiry), Date(id.expiryDate)},
                               {Caption(msg::BirthDate), id.birthDate ? Utf8(*id.birthDate) : QString()}};
    if (v.licence)
        details << QStringList{Caption(msg::DrivingLicence),
                               Utf8(v.licence->number) + QStringLiteral(" (") +
                                   NationText(v.licence->issuingNation, v.licence->issuingNationAlpha) +
                                   QStringLiteral(", ") + Utf8(v.licence->issuingAuthority) + QLatin1Char(')')};
    details << QStringList{Caption(msg::LastCardDownload), v.lastDownload ? Time(*v.lastDownload) : QString()};
    // Sorting is turned off so the fields keep the order they were added in.
    AddList("lvTechnical", msg::TabTechnical, {msg::ColumnField, msg::ColumnValue}, details)->setSortingEnabled(false);

    QList<QStringList> notes;
    // Notes are taken from the generation-2 part of the card.
    for (const TCardNote& n : card_->Generation2().Notes())
        notes << QStringList{QString::number(n.offset), Utf8(n.text)};
    AddNotes(notes);
}

// Activities get one panel per slot in a nested tab widget, which CurrentScrollArea descends into.
void TFormViewer::AddVuTabs()
{
    const TVuView& v = *vuView_;
    auto* perSlot = new QTabWidget;
    perSlot->setObjectName(QStringLiteral("pcSlots"));
    for (const TSlot slot : {TSlot::Driver, TSlot::CoDriver}) {
        auto* panel = new TActivityPanel(ChartDays(v.activities, slot));
        activityPanels << panel;
        perSlot->addTab(panel, SlotText(slot));
    }
    pcTabs->addTab(perSlot, Caption(msg::TabActivities));

    QList<QStringList> insertions;
    for (const auto& c : v.cardInsertions) {
        QString holder = Utf8(c.surname);
        if (!c.firstNames.empty())
            holder += QStringLiteral(", ") + Utf8(c.firstNames);
        insertions << QStringList{CardText(c.card),           holder,
                                  SlotText(c.slot),           Time(c.insertion),
                                  Time(c.withdrawal),         Km(c.odometerAtInsertionKm),
                                  Km(c.odometerAtWithdrawalKm)};
    }
    AddList("lvInsertions", msg::TabCardInsertions,
            {msg::ColumnCard, msg::Holder, msg::ColumnSlot, msg::ColumnInserted, msg::ColumnWithdrawn,
             msg::ColumnOdometerBegin, msg::ColumnOdometerEnd},
            insertions);

    const bool smart = v.generation != TGeneration::First;
    QList<QStringList> places;
    QList<QUrl> positions;
    for (const auto& p : v.places) {
        places << QStringList{Time(p.place.time), PlaceEntryText(p.place.entryType),
                              NationText(p.place.country, p.place.countryAlpha), HexCode(p.place.region),
                              Km(p.place.odometerKm), CardText(p.card)};
        if (smart) {
            places.back() << (p.place.gnss ? PositionText(*p.place.gnss) : QString());
            positions << (p.place.gnss ? PositionUrl(*p.place.gnss) : QUrl());
        }
    }
    // A VU row also names the card, so the position moves to column 6.
    QList<int> placeColumns{msg::ColumnTime,     msg::ColumnType, msg::ColumnCountry,
                            msg::ColumnRegion,   msg::ColumnOdometer, msg::ColumnCard};
    if (smart)
        placeColumns << msg::ColumnPosition;
    AddList("lvPlaces", msg::TabPlaces, placeColumns, places, {smart ? 6 : -1, positions});
    if (smart)
        AddVuGnssTabs();

    QList<QStringList> incidents;
    // Events and faults of a VU show only the first of their cards.
    for (const auto& [list, kind] : {std::pair{&v.events, msg::KindEvent}, std::pair{&v.faults, msg::KindFault}})
        for (const auto& e : *list)
            incidents << QStringList{Caption(kind), EventFaultText(e.type), Time(e.begin),
                                     Time(e.end), CardText(e.cards[0])};
    for (const auto& e : v.overSpeedingEvents)
        incidents << QStringList{Caption(msg::KindEvent), EventFaultText(e.type),
                                 Time(e.begin), Time(e.end), CardText(e.card)};
    for (const auto& e : v.powerSupplyInterruptions)
        incidents << QStringList{Caption(msg::KindEvent), EventFaultText(e.type),
                                 Time(e.begin), Time(e.end), CardText(e.cards[0])};
    AddList("lvIncidents", msg::TabEventsFaults,
            {msg::ColumnKind, msg::ColumnType, msg::ColumnBegin, msg::ColumnEnd, msg::ColumnCard},
            Once(incidents))
        ->sortByColumn(2, Qt::AscendingOrder);

    QList<QStringList> controls;
    for (const auto& c : v.controls)
        controls << QStringList{Time(c.time), ControlText(c.type), CardText(c.controlCard),
                                Period(c.downloadPeriodBegin, c.downloadPeriodEnd)};
    AddList("lvControls", msg::TabControls,
            {msg::ColumnTime, msg::ColumnControl, msg::ColumnCard, msg::ColumnDownloadPeriod}, controls);

    QList<QStringList> technical;
    if (const auto& t = v.technical) {
        // A serial number of 0 is shown as an empty cell.
        const auto serial = [](const TSerialNumberView& s) {
            return s.serialNumber == 0 ? QString() : QString::number(s.serialNumber);
        };
        technical << QStringList{Caption(msg::Manufacturer), Utf8(t->manufacturerName)}
                  << QStringList{Caption(msg::PartNumber), Utf8(t->partNumber)}
                  << QStringList{Caption(msg::SerialNumber), serial(t->serialNumber)}
                  << QStringList{Caption(msg::SoftwareVersion),
                                 Utf8(t->softwareVersion) + QStringLiteral(" (") + Date(t->softwareInstallation) +
                                     QLatin1Char(')')}
                  << QStringList{Caption(msg::ApprovalNumber), Utf8(t->approvalNumber)}
                  << QStringList{Caption(msg::SensorSerialNumber), serial(t->sensorSerialNumber)};
        // Each calibration adds two rows: what was done, then the date of the next one.
        for (const auto& c : t->calibrations)
            technical << QStringList{Caption(msg::Calibration),
                                     Time(c.newTime) + QStringLiteral(" — ") +
                                         CalibrationPurposeText(c.purpose) +
                                         QStringLiteral(" — ") + Utf8(c.workshopName)}
                      << QStringList{Caption(msg::NextCalibration), Date(c.nextCalibration)};
        // The smart VU's extra fields are appended after the calibrations.
        AddSmartTechnical(*t, technical);
    }
    AddList("lvTechnical", msg::TabTechnical, {msg::ColumnField, msg::ColumnValue}, technical)
        ->setSortingEnabled(false);
    // A calibrations tab is added only when the download holds technical data.
    if (v.technical)
        AddCalibrations(*v.technical);

    QList<QStringList> notes;
    for (const auto& n : v.notes)
        notes << QStringList{QString::number(n.offset), Utf8(n.text)};
    AddNotes(notes);
}

// Records are sorted stably by time, so back() is the latest and records with the same time keep
// their read order. The next due date comes from LatestCalibration, not from this order.
void TFormViewer::AddCalibrations(const TVuTechnicalView& technical)
{
    std::vector<const TCalibrationView*> records;
    for (const auto& c : technical.calibrations)
        records.push_back(&c);
    std::stable_sort(records.begin(), records.end(),
                     [](const TCalibrationView* a, const TCalibrationView* b) { return a->newTime < b->newTime; });
    QList<QStringList> rows;
    for (const TCalibrationView* c : records)
        rows << QStringList{Time(c->newTime), CalibrationPurposeText(c->purpose), Utf8(c->workshopName),
                            Km(c->newOdometerKm), Date(c->nextCalibration)};
    QTreeWidget* list = AddList("lvCalibrations", msg::TabCalibrations,
                                {msg::ColumnTime, msg::ColumnPurpose, msg::ColumnWorkshop, msg::ColumnOdometer,
                                 msg::NextCalibration},
                                rows);
    // Starts sorted by time, unlike most lists here, which keep their read order.
    list->sortByColumn(0, Qt::AscendingOrder);

    // What a workshop visit is planned by comes first: the last one and the next due.
    QStringList summary;
    if (records.empty())
        summary << Caption(msg::NoCalibration);
    else
        summary << Caption(msg::LastCalibration)
                       .arg(Time(records.back()->newTime), CalibrationPurposeText(records.back()->purpose));
    if (const TCalibrationView* due = LatestCalibration(technical))
        summary << Caption(msg::NextCalibrationDue).arg(Date(due->nextCalibration));
    // The list is moved from its own tab onto a page with the summary above it; the page goes back
    // at the same index with the same caption, so the tab order stays the same.
    const int index = pcTabs->indexOf(list);
    const QString caption = pcTabs->tabText(index);
    pcTabs->removeTab(index);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgCalibrations"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 4, 0, 0);
    lbCalibration = new QLabel(summary.join(QLatin1Char('\n')), page);
    lbCalibration->setObjectName(QStringLiteral("lbCalibration"));
    lbCalibration->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = lbCalibration->font();
    bold.setBold(true);
    lbCalibration->setFont(bold);
    layout->addWidget(lbCalibration);
    layout->addWidget(list, 1);
    pcTabs->insertTab(index, page, caption);
}

// Rows come in three groups: certificates, then signed parts, then problems. verdicts runs
// alongside rows, one entry for each row, and colours the verdict column.
void TFormViewer::AddSignatures()
{
    QList<QStringList> rows;
    QList<TVerdict> verdicts;
    for (const auto& c : verification_.certificates) {
        rows << QStringList{CertificateSubject(c), QString(), CertificateVerdict(c)};
        verdicts << c.Verdict();
    }
    for (const auto& p : verification_.parts) {
        QString part = Utf8(p.kind);
        if (!p.name.empty())
            part += QStringLiteral(" (") + PartName(p) + QLatin1Char(')');
        // A smart card's files carry the names of the generation-1 ones.
        if (p.generation == 2 && verification_.cardImage)
            part += QStringLiteral(" (") + MessageText(msg::Generation2) + QLatin1Char(')');
        if (p.day)
            part += QLatin1Char(' ') + Date(*p.day);
        // The offset is where the part lies in the file; certificate and problem rows leave this
        // cell empty.
        rows << QStringList{part, QString::number(p.offset), PartVerdict(p)};
        verdicts << p.verdict;
    }
    for (const auto& p : verification_.problems) {
        QString what;
        switch (p.kind) {
        case TVerificationProblem::TKind::ForeignLayout: what = Caption(msg::ProblemForeignLayout); break;
        case TVerificationProblem::TKind::Unreadable: what = Caption(msg::ReasonUnreadable); break;
        case TVerificationProblem::TKind::NoSignedPart: what = Caption(msg::ProblemNothingSigned); break;
        case TVerificationProblem::TKind::Incomplete: what = Caption(msg::ProblemIncomplete); break;
        case TVerificationProblem::TKind::ExtraData: what = Caption(msg::ProblemExtraData); break;
        }
        if (!p.detail.empty())
            what += QStringLiteral(": ") + Utf8(p.detail);
        rows << QStringList{QString(), QString(), what};
        verdicts << TVerdict::NotCheckable;
    }
    lvSignatures = AddList("lvSignatures", msg::TabSignatures, {msg::ColumnPart, msg::ColumnOffset, msg::ColumnVerdict},
                           rows);
    // AddList left the rows in the order given, so row i still matches verdicts[i]; with sorting
    // off a click on a header cannot break that pairing.
    lvSignatures->setSortingEnabled(false);
    for (int i = 0; i < lvSignatures->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lvSignatures->topLevelItem(i);
        item->setForeground(2, VerdictColour(verdicts[i]));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// The root is the card or the download, seen through TvtInfoProvide; the cast gives both arms of
// the choice one type.
void TFormViewer::AddRecords()
{
    tvRecords = new QTreeWidget;
    tvRecords->setObjectName(QStringLiteral("tvRecords"));
    tvRecords->setHeaderLabels({Caption(msg::ColumnRecord)});
    tvRecords->setUniformRowHeights(true);
    const TvtInfoProvide* root = card_ ? static_cast<const TvtInfoProvide*>(card_.get()) : download_.get();
    auto* top = new QTreeWidgetItem(tvRecords, {ShownPath(QFileInfo(path_).fileName())});
    top->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(root)));
    // The indicator lets the top item open although it has no children yet.
    top->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // Connected before the top item is expanded, so its first level is filled at once.
    connect(tvRecords, &QTreeWidget::itemExpanded, this, &TFormViewer::ExpandRecord);
    tvRecords->expandItem(top);
    pcTabs->addTab(tvRecords, Caption(msg::TabRecords));
}

// An item with children was filled before, so opening it again adds nothing.
void TFormViewer::ExpandRecord(QTreeWidgetItem* item)
{
    // Large trees (a year of activities) are made a level at a time, when opened.
    if (!item || item->childCount() > 0)
        return;
    // A zero address means the item has no node: it loses its indicator and stays a leaf.
    const auto* node = reinterpret_cast<const TvtInfoProvide*>(item->data(0, kNodeRole).value<quintptr>());
    if (!node) {
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
        return;
    }
    QList<QTreeWidgetItem*> children;
    const int count = node->ItemCount();
    children.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::wstring caption;
        TvtInfoProvide* child = nullptr;
        // The caption and the child node come back through the out parameters; a null child gives
        // a leaf.
        node->GetItem(i, caption, child);
        auto* c = new QTreeWidgetItem({QString::fromStdWString(caption)});
        // A node never holds itself: a faulty tree would open forever.
        if (child && child != node) {
            c->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(child)));
            c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        children << c;
    }
    item->addChildren(children);
    // A node with no items loses its expand indicator once it has been opened.
    if (children.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

// The window is owned here until it is shown. If the file cannot be opened, a box shows the
// problem and the window is destroyed unshown; after a successful open it deletes itself when
// closed.
TFormViewer* OpenViewer(const QString& path, int languageCode, QWidget* parent)
{
    auto viewer = std::make_unique<TFormViewer>(parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The language is set before the file is opened, so the first Fill already uses it.
    viewer->ApplyLanguage(languageCode);
    if (!viewer->OpenFile(path)) {
        Boxes().ErrorBox(viewer->Problem());
        return nullptr;
    }
    viewer->show();
    return viewer.release();
}
