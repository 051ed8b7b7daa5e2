/*
 * Reads the archive folders into a table of driver cards and vehicle units and keeps it current.
 * TRegisterModel holds the rows BuildRegister produced and gives each cell its text, colour and
 * sort key. TRegisterFilter sits between the model and the table, letting rows through by search
 * words, due state and kind, and sorting by kSortRole. TFormRegister runs the reading on a QThread
 * and sends progress back to the GUI thread as queued calls; when the thread ends it swaps in the
 * new rows, restores the current row, hides columns no row fills and lists the folders and files
 * that gave no row. Row numbers from the table are the proxy's, so each action maps them through
 * sorted before it indexes Rows().
 */
#include "uFormRegister.h"

#include "uBoxes.h"
#include "uFormSupport.h"
#include "uFormViewer.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uRegisterCompliance.h"
#include "uRegisterTexts.h"
#include "uTranslation.h"
#include "uWindowPlacement.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using reg::TDeadline;
using reg::TDueState;
using reg::TRegisterRow;

namespace {

// The length comes from size() rather than from a terminator, so the whole std::string is
// converted.
QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// For people: a name that is not UTF-8 shows U+FFFD where its bytes are.
QString ShownNativePath(const std::filesystem::path& path) { return QDir::toNativeSeparators(ShownPath(path)); }

// How many files between two progress reports: a large folder must not
// flood the event loop.
constexpr std::size_t kProgressStep = 16;

} // namespace

// ---- the table

TRegisterModel::TRegisterModel(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces all rows in one model reset. The proxy and the table lose their selection with it,
// which is why ShowRegister looks for the current row again afterwards.
void TRegisterModel::SetRows(std::vector<TRegisterRow> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TRegisterModel::Retranslate()
{
    // Captions and cell texts are fetched from MessageText on each call, so signalling that every
    // header and every cell changed is enough for the view to ask for them again in the new
    // language.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    // An empty model has no index(0, 0) to start a range with.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, ColumnCount - 1));
}

int TRegisterModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no item has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TRegisterModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TRegisterModel::StateText(TDueState due) { return reg::DueText(due); }

QString TRegisterModel::InfringementText(const std::optional<reg::TInfringementCount>& count)
{
    if (!count)
        return {};
    // The three arguments fill the message's placeholders in order: all, then VSI, then MSI.
    return MessageText(msg::InfringementCount).arg(count->all).arg(count->vsi).arg(count->msi);
}

QVariant TRegisterModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const TRegisterRow& r = rows_[static_cast<std::size_t>(index.row())];
    // A lastDownload of 0 leaves the next due date and the days left blank, and gives DaysLeft the
    // lowest sort key.
    const bool downloaded = r.lastDownload != 0;
    // A deadline's cell is coloured by its own state, as its words say.
    const TDeadline* deadline = index.column() == Validity      ? &r.expiry
                                : index.column() == Calibration ? &r.nextCalibration
                                                                : nullptr;
    // A deadline cell whose state is other than Ok takes its own colour ahead of the row's. A
    // deadline that is Ok, or has no state, falls through to the row's colour, so an Ok
    // calibration on an overdue row is still shaded as overdue.
    if (deadline && deadline->state && *deadline->state != TDueState::Ok
        && (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
        // Text on a coloured cell is set to black, so it does not take a palette colour meant for
        // the default background.
        if (role == Qt::ForegroundRole)
            return QColor(Qt::black);
        return *deadline->state == TDueState::Overdue ? QColor(0xF8, 0xD7, 0xDA) : QColor(0xFF, 0xF3, 0xCD);
    }
    // Rows in state Ok return no background and keep the view's own.
    if (role == Qt::BackgroundRole) {
        // The colour repeats what the state column says in words.
        if (r.due == TDueState::Overdue)
            return QColor(0xF8, 0xD7, 0xDA);
        if (r.due == TDueState::DueSoon)
            return QColor(0xFF, 0xF3, 0xCD);
        return {};
    }
    if (role == Qt::ForegroundRole && r.due != TDueState::Ok)
        return QColor(Qt::black);
    // The three numeric columns align right.
    if (role == Qt::TextAlignmentRole && (index.column() == DaysLeft || index.column() == Archives || index.column() == Infringements))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // Every cell of a row shows, as its tooltip, the path of the row's latest archive.
    if (role == Qt::ToolTipRole)
        return ShownNativePath(r.latest);
    // Keys used by the proxy, whose sort role is kSortRole. Numbers and raw times compare as
    // numbers, not as their display texts.
    if (role == kSortRole) {
        switch (index.column()) {
        // Negating the enum value reverses its order, so an ascending sort puts the higher
        // TDueState values first.
        case State: return static_cast<int>(r.due) * -1;
        // The stored card expiry text is used here, not the locale-formatted date, so the order
        // does not change with the interface's date format.
        case CardExpiry: return Utf8(r.cardExpiry);
        case LastDownload: return static_cast<qlonglong>(r.lastDownload);
        case NextDue: return static_cast<qlonglong>(r.nextDue);
        case Validity: return static_cast<qlonglong>(r.expiry.time);
        case Calibration: return static_cast<qlonglong>(r.nextCalibration.time);
        // A row that was never downloaded sorts below every real count. The window's initial
        // ascending DaysLeft sort therefore lists those rows first, then the rows with the fewest
        // days left.
        case DaysLeft: return downloaded ? r.daysLeft : INT_MIN;
        case Archives: return r.archives;
        // The most serious first when sorted down: MSI, then VSI, then all.
        case Infringements:
            // Packs the three counts in decimal bands. msi 1, vsi 0, all 3 gives
            // 1,000,000,000,003, which ranks above msi 0, vsi 5, all 9 at 5,000,009. The bands
            // keep their order while vsi and all stay below one million. Rows that were not
            // counted get -1 and sort below every counted row.
            return r.recentInfringements ? static_cast<qlonglong>(r.recentInfringements->msi) * 1'000'000'000'000LL +
                                               static_cast<qlonglong>(r.recentInfringements->vsi) * 1'000'000LL +
                                               r.recentInfringements->all
                                         : -1LL;
        // Columns without a key of their own sort by their display text.
        default: return data(index, Qt::DisplayRole);
        }
    }
    // Any other role has no value.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case State: return StateText(r.due);
    case Kind: return reg::KindText(r.kind);
    case CardNumber: return Utf8(r.cardNumber);
    case Holder: return Utf8(r.holder);
    case Registration: return Utf8(r.registration);
    case Vin: return Utf8(r.vin);
    case Nation: return Utf8(r.nation);
    case CardExpiry: return reg::LocaleDateText(r.cardExpiry);
    case Validity: return reg::ExpiryText(r.expiry);
    case LastDownload: return reg::LastDownloadText(r, true);
    case NextDue: return downloaded ? reg::LocaleDownloadDateText(r.nextDue) : QString();
    case DaysLeft: return downloaded ? reg::DaysLeftText(r.daysLeft) : QString();
    case Calibration: return reg::CalibrationText(r.nextCalibration, true);
    case Signature: return reg::VerdictText(r.verdict);
    // Returned as a number, which the view shows as digits.
    case Archives: return r.archives;
    case Infringements: return InfringementText(r.recentInfringements);
    default: break;
    }
    return {};
}

QVariant TRegisterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, and roles other than display, keep the base class's answer.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Ordered as the Column enum, so kCaptions[section] is the caption of that column. A column
    // added to the enum needs its caption at the same place here.
    static constexpr int kCaptions[ColumnCount] = {
        msg::RegisterColumnState,       msg::RegisterColumnKind,         msg::RegisterColumnCardNumber,
        msg::RegisterColumnHolder,      msg::RegisterColumnRegistration, msg::RegisterColumnVin,
        msg::RegisterColumnNation,      msg::RegisterColumnCardExpiry,   msg::RegisterColumnValidity,
        msg::RegisterColumnLastDownload, msg::RegisterColumnNextDue,     msg::RegisterColumnDaysLeft,
        msg::RegisterColumnCalibration, msg::RegisterColumnSignature,    msg::RegisterColumnArchives,
        msg::RegisterColumnInfringements,
    };
    // A section out of range yields an empty variant instead of reading past the array.
    return section >= 0 && section < ColumnCount ? MessageText(kCaptions[section]) : QVariant();
}

// ---- the filter

TRegisterFilter::TRegisterFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void TRegisterFilter::SetSearch(const QString& text)
{
    // simplified() turns runs of whitespace, including tabs and line breaks, into single blanks
    // before the split. An empty or blank search gives no words, and every row then passes the
    // word test.
    words_ = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Runs filterAcceptsRow again for every source row.
    invalidateRowsFilter();
}

void TRegisterFilter::SetState(TState state)
{
    state_ = state;
    invalidateRowsFilter();
}

void TRegisterFilter::SetKind(TKind kind)
{
    kind_ = kind;
    invalidateRowsFilter();
}

// Three tests in turn: state, kind, then every search word. All in either list passes every row at
// that test.
bool TRegisterFilter::Accepts(const TRegisterRow& row) const
{
    if ((state_ == TState::Overdue && row.due != TDueState::Overdue) ||
        (state_ == TState::DueSoon && row.due != TDueState::DueSoon))
        return false;
    if ((kind_ == TKind::DriverCards && row.kind != reg::TEntityKind::DriverCard) ||
        (kind_ == TKind::VehicleUnits && row.kind != reg::TEntityKind::VehicleUnit))
        return false;
    // Every word somewhere: "müller 1234" finds that driver's card. A
    // registration is matched without its blanks too ("AB123" finds "AB 123").
    const QString haystack = QStringList{Utf8(row.holder), Utf8(row.cardNumber), Utf8(row.registration),
                                         Utf8(row.vin)}.join(QLatin1Char('\n'));
    // "AB 123" becomes "AB123", so a search word typed without blanks matches a registration
    // stored with them.
    QString compact = Utf8(row.registration);
    compact.remove(QLatin1Char(' '));
    // A word passes if either text holds it, ignoring case; one word missing from both drops the
    // row. The newline between the fields keeps a word from matching across the end of one field
    // and the start of the next, since search words hold no line breaks.
    for (const QString& word : words_)
        if (!haystack.contains(word, Qt::CaseInsensitive) && !compact.contains(word, Qt::CaseInsensitive))
            return false;
    return true;
}

bool TRegisterFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // Rows are read from the source model directly. A different source model, a child index or a
    // row out of range is let through unchecked.
    const auto* rows = qobject_cast<const TRegisterModel*>(sourceModel());
    if (sourceParent.isValid() || !rows || sourceRow < 0 || sourceRow >= static_cast<int>(rows->Rows().size()))
        return true;
    // sourceRow is a model row, so it indexes Rows() directly.
    return Accepts(rows->Rows()[static_cast<std::size_t>(sourceRow)]);
}

// ---- the window

TFormRegister::TFormRegister(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormRegister"));
    setFont(TahomaFont());
    resize(1260, 560);
    // Seconds since the epoch, narrowed to 32 bits. Today is called on each Refresh, so a test may
    // replace it before the first reading.
    Today = [] { return static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch()); };
    // Like Today, CacheFile is read only when Refresh builds its options.
    CacheFile = reg::DefaultRegisterCache();

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setTextFormat(Qt::PlainText);
    pbReading = new QProgressBar(this);
    pbReading->setObjectName(QStringLiteral("pbReading"));
    // Hidden until a reading starts; Refresh shows it.
    pbReading->setVisible(false);
    pbReading->setMaximumWidth(240);
    btnRefresh = new QPushButton(this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    connect(btnRefresh, &QPushButton::clicked, this, &TFormRegister::Refresh);

    edSearch = new QLineEdit(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setClearButtonEnabled(true);
    cbState = new QComboBox(this);
    cbState->setObjectName(QStringLiteral("cbState"));
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    // Three empty items per list, in the order of TRegisterFilter's TState and TKind values.
    // ApplyLanguage gives them their texts, and ApplyFilters casts the current index straight to
    // the enum.
    for (int i = 0; i < 3; ++i) {
        cbState->addItem(QString());
        cbKind->addItem(QString());
    }

    model = new TRegisterModel(this);
    sorted = new TRegisterFilter(this);
    sorted->setSourceModel(model);
    // Clicks on a header sort by the keys data() returns under kSortRole.
    sorted->setSortRole(TRegisterModel::kSortRole);
    tvRegister = new QTableView(this);
    tvRegister->setObjectName(QStringLiteral("tvRegister"));
    tvRegister->setModel(sorted);
    tvRegister->setSortingEnabled(true);
    // Days left, ascending: rows never downloaded come first (their key is INT_MIN), then the
    // least time left.
    tvRegister->sortByColumn(TRegisterModel::DaysLeft, Qt::AscendingOrder);
    tvRegister->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvRegister->setSelectionMode(QAbstractItemView::SingleSelection);
    tvRegister->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvRegister->verticalHeader()->setVisible(false);
    tvRegister->horizontalHeader()->setStretchLastSection(true);
    // Enter and a double click (a single one where the desktop says so).
    connect(tvRegister, &QTableView::activated, this, [this](const QModelIndex& index) { OpenRow(index.row()); });
    tvRegister->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvRegister, &QWidget::customContextMenuRequested, this, &TFormRegister::ShowContextMenu);
    // Any change in the search field or either list filters the rows again at once.
    connect(edSearch, &QLineEdit::textChanged, this, &TFormRegister::ApplyFilters);
    connect(cbState, &QComboBox::currentIndexChanged, this, &TFormRegister::ApplyFilters);
    connect(cbKind, &QComboBox::currentIndexChanged, this, &TFormRegister::ApplyFilters);

    lbOthers = new QLabel(this);
    lbOthers->setObjectName(QStringLiteral("lbOthers"));
    lvOthers = new QTreeWidget(this);
    lvOthers->setObjectName(QStringLiteral("lvOthers"));
    lvOthers->setRootIsDecorated(false);
    // Two columns, file and reason, captioned by ApplyLanguage.
    lvOthers->setColumnCount(2);

    auto* top = new QHBoxLayout;
    top->addWidget(lbStatus, 1);
    top->addWidget(pbReading);
    top->addWidget(btnRefresh);
    auto* filters = new QHBoxLayout;
    // Each list named by the column it narrows: both start with "All".
    lbState = new QLabel(this);
    // The buddy lets a mnemonic in the label's text move focus to its list.
    lbState->setBuddy(cbState);
    lbKind = new QLabel(this);
    lbKind->setBuddy(cbKind);
    filters->addWidget(edSearch, 1);
    filters->addSpacing(8);
    filters->addWidget(lbState);
    filters->addWidget(cbState);
    filters->addSpacing(8);
    filters->addWidget(lbKind);
    filters->addWidget(cbKind);
    auto* others = new QWidget(this);
    auto* othersLayout = new QVBoxLayout(others);
    othersLayout->setContentsMargins(0, 0, 0, 0);
    othersLayout->addWidget(lbOthers);
    othersLayout->addWidget(lvOthers);
    // When space is shared, the table takes three parts of the height to the list's one.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(tvRegister);
    split->addWidget(others);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    // Tab moves from the search field to the state list, the kind list, the table, then Refresh.
    setTabOrder(edSearch, cbState);
    setTabOrder(cbState, cbKind);
    setTabOrder(cbKind, tvRegister);
    setTabOrder(tvRegister, btnRefresh);
}

// Waits for a reading under way, so the worker thread is not destroyed while it runs.
TFormRegister::~TFormRegister() { Stop(); }

void TFormRegister::Stop()
{
    // Drops any restart that Refresh asked for.
    again_ = false;
    if (!worker_)
        return;
    // Asks BuildRegister to stop, through the flag that options.cancel points to.
    cancel_->store(true);
    // Disconnected before the wait. Otherwise the finished handler, which calls deleteLater on
    // worker_ and starts a pending restart, could run after this method has deleted the thread
    // itself.
    disconnect(worker_, nullptr, this, nullptr);
    // Blocks the GUI thread until the thread's function has returned.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

void TFormRegister::closeEvent(QCloseEvent* e)
{
    // Closing the window stops a reading under way and drops any pending restart.
    Stop();
    QWidget::closeEvent(e);
}

void TFormRegister::SetFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }

// Rebuilds every caption through MessageText. It keeps code for the viewers OpenRow opens, and
// applies the charset LanguageCharset gives for it.
void TFormRegister::ApplyLanguage(int code)
{
    language_ = code;
    ApplyCharset(*this, TahomaFont(), LanguageCharset(code));
    QStringList folders;
    for (const auto& f : folders_)
        folders << ShownNativePath(f);
    // The title names every folder that is read, separated by commas.
    setWindowTitle(MessageText(msg::RegisterTitle) + QStringLiteral(" — ") + folders.join(QStringLiteral(", ")));
    btnRefresh->setText(MessageText(msg::RegisterRefresh));
    edSearch->setPlaceholderText(MessageText(msg::RegisterSearchPlaceholder));
    lbState->setText(MessageText(msg::RegisterColumnState));
    lbKind->setText(MessageText(msg::RegisterColumnKind));
    // Item order matches TState: all, overdue, due soon.
    cbState->setItemText(0, MessageText(msg::RegisterFilterAll));
    cbState->setItemText(1, MessageText(msg::RegisterOverdue));
    cbState->setItemText(2, MessageText(msg::RegisterDueSoon));
    // Item order matches TKind: all, driver cards, vehicle units.
    cbKind->setItemText(0, MessageText(msg::RegisterFilterAll));
    cbKind->setItemText(1, MessageText(msg::RegisterFilterDrivers));
    cbKind->setItemText(2, MessageText(msg::RegisterFilterVehicles));
    lbOthers->setText(MessageText(msg::RegisterOthersTitle));
    lvOthers->setHeaderLabels({MessageText(msg::RegisterColumnFile), MessageText(msg::RegisterColumnReason)});
    model->Retranslate();
    // With a register loaded it is shown again, so the reasons in the list of others and the
    // column widths follow the new language.
    if (loaded_)
        ShowRegister();
    ShowStatus();
}

void TFormRegister::Refresh()
{
    // A second Refresh during a reading cancels that reading. The finished handler then throws
    // away its result and, seeing again_, starts a fresh one.
    if (worker_) {
        // The reading under way may miss what just changed: read again after it.
        again_ = true;
        cancel_->store(true);
        return;
    }
    // Each reading gets a new flag. The previous worker keeps its own flag alive through its
    // capture, so replacing cancel_ here does not free the flag it still reads.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<reg::TRegister>();
    auto error = std::make_shared<std::string>();
    reg::TRegisterOptions options;
    options.cacheFile = CacheFile;
    options.today = Today();
    // A raw pointer: the lambda below holds the shared_ptr that keeps it valid for the thread's
    // whole life.
    options.cancel = cancel_.get();
    // Trusted keys are looked up in the program's own folder. The UTF-16 conversion keeps
    // non-ASCII folder names intact in the path.
    options.trustedKeys = std::filesystem::path(QCoreApplication::applicationDirPath().toStdU16String());
    // Runs on the worker thread, so it touches no widget. Every 16th file (kProgressStep) and the
    // last one are posted to the GUI thread as a queued call; with 40 files, that is 16, 32 and
    // 40.
    options.progress = [this](std::size_t done, std::size_t total) {
        if (done % kProgressStep == 0 || done == total)
            QMetaObject::invokeMethod(this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
    };
    // Infringements are counted after the files are read, with their own progress text.
    options.countInfringements = true;
    options.countProgress = [this](std::size_t done, std::size_t total) {
        if (done % kProgressStep == 0 || done == total)
            QMetaObject::invokeMethod(this, [this, done, total] { ShowProgress(done, total, true); },
                                      Qt::QueuedConnection);
    };
    // The lambda holds copies of folders_ and options, so changes made to the window during the
    // reading do not reach it.
    worker_ = QThread::create([folders = folders_, options, result, error, cancel = cancel_] {
        // The capture keeps alive the flag options.cancel points to.
        static_cast<void>(cancel);
        // An exception becomes an error text instead of leaving the thread; the result then stays
        // default-constructed.
        try {
            *result = reg::BuildRegister(folders, options);
        } catch (const std::exception& e) {
            *error = e.what();
        }
    });
    // The thread emits finished itself, so this handler runs on the GUI thread as a queued call
    // through this object.
    connect(worker_, &QThread::finished, this, [this, result, error] {
        // deleteLater, not delete: the thread object is still emitting finished.
        worker_->deleteLater();
        worker_ = nullptr;
        // A reading cancelled by Refresh, or reported as cancelled by BuildRegister, leaves the
        // previous register and error on screen.
        const bool stopped = cancel_->load() || result->cancelled;
        if (!stopped) {
            register_ = std::move(*result);
            // An empty text clears an earlier error.
            error_ = Utf8(*error);
            loaded_ = true;
            ShowRegister();
        }
        pbReading->setVisible(false);
        ShowStatus();
        // The restart comes before Loaded, so a listener to Loaded may already find Loading()
        // true.
        if (again_) {
            again_ = false;
            Refresh();
        }
        emit Loaded();
    });
    // A range of 0 to 0 shows a busy bar until the first progress report sets a real range.
    pbReading->setRange(0, 0);
    pbReading->setVisible(true);
    ShowStatus();
    // Low priority keeps a long reading from competing with the interface for the processor.
    worker_->start(QThread::LowPriority);
}

void TFormRegister::ShowProgress(std::size_t done, std::size_t total, bool counting)
{
    // A report queued before the thread ended may arrive after the finished handler; with no
    // worker it is ignored.
    if (!worker_)
        return;
    // total is clamped to INT_MAX because QProgressBar takes an int, and done is clamped to total.
    pbReading->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
    pbReading->setValue(static_cast<int>(std::min(done, total)));
    lbStatus->setText(MessageText(counting ? msg::RegisterCounting : msg::RegisterReading).arg(done).arg(total));
}

void TFormRegister::ShowStatus()
{
    // Precedence: a reading under way, then an error, then nothing loaded yet, then the counts.
    if (worker_) {
        // While no total is known, "…" stands in its place.
        lbStatus->setText(MessageText(msg::RegisterReading).arg(0).arg(QStringLiteral("…")));
        return;
    }
    if (!error_.isEmpty()) {
        lbStatus->setText(error_);
        return;
    }
    if (!loaded_) {
        lbStatus->clear();
        return;
    }
    // Every row that is not a driver card is counted as a vehicle unit.
    int cards = 0;
    for (const auto& r : register_.rows)
        cards += r.kind == reg::TEntityKind::DriverCard ? 1 : 0;
    const int vus = static_cast<int>(register_.rows.size()) - cards;
    // An empty register names the folders searched instead of showing two zero counts.
    if (register_.rows.empty()) {
        QStringList folders;
        for (const auto& f : folders_)
            folders << ShownNativePath(f);
        lbStatus->setText(MessageText(msg::RegisterEmpty).arg(folders.join(QStringLiteral(", "))));
        return;
    }
    QString text = MessageText(msg::RegisterCounts).arg(cards).arg(vus);
    // A narrowed table says so: a row left out is not a row that is missing.
    if (sorted->rowCount() != model->rowCount())
        text += QStringLiteral(" — ") + MessageText(msg::RegisterShown).arg(sorted->rowCount()).arg(model->rowCount());
    lbStatus->setText(text);
}

void TFormRegister::ApplyFilters()
{
    sorted->SetSearch(edSearch->text());
    // max(0, …) turns the -1 of a list with no current item into All.
    sorted->SetState(static_cast<TRegisterFilter::TState>(std::max(0, cbState->currentIndex())));
    sorted->SetKind(static_cast<TRegisterFilter::TKind>(std::max(0, cbKind->currentIndex())));
    // During a reading the status line shows progress, which ShowStatus would overwrite with its
    // plain reading text.
    if (!worker_)
        ShowStatus();
}

void TFormRegister::ShowContextMenu(const QPoint& at)
{
    // at is in viewport coordinates, which both indexAt and the mapToGlobal call below expect.
    const QModelIndex index = tvRegister->indexAt(at);
    if (!index.isValid())
        return;
    // The other two actions read the current index, so the row under the cursor becomes current
    // first.
    tvRegister->setCurrentIndex(index);
    QMenu menu(this);
    // row is the proxy's row, which is what OpenRow expects.
    connect(menu.addAction(MessageText(msg::RegisterOpen)), &QAction::triggered, this,
            [this, row = index.row()] { OpenRow(row); });
    connect(menu.addAction(MessageText(msg::OpenFolder)), &QAction::triggered, this, &TFormRegister::OpenCurrentFolder);
    connect(menu.addAction(MessageText(msg::RegisterCopy)), &QAction::triggered, this, &TFormRegister::CopyCurrent);
    // Modal: the chosen action runs before exec returns and the menu is destroyed.
    menu.exec(tvRegister->viewport()->mapToGlobal(at));
}

void TFormRegister::OpenCurrentFolder()
{
    // The current index belongs to the proxy, so it is mapped to the model before it indexes
    // Rows().
    const QModelIndex at = sorted->mapToSource(tvRegister->currentIndex());
    if (!at.isValid())
        return;
    const TRegisterRow& r = model->Rows()[static_cast<std::size_t>(at.row())];
    // Opens the folder that holds the row's latest archive.
    ShowFolder(QStringOfPath(r.latest.parent_path()));
}

void TFormRegister::CopyCurrent()
{
    // The row as the table shows it, its visible columns tab-separated: it
    // pastes into a spreadsheet as one row.
    const int row = tvRegister->currentIndex().row();
    // With no current row, nothing is copied.
    if (row < 0)
        return;
    QStringList cells;
    const QHeaderView* header = tvRegister->horizontalHeader();
    // Walks the columns in visual order, so columns the user has moved paste in the order they are
    // shown.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (!tvRegister->isColumnHidden(column))
            cells << sorted->index(row, column).data().toString();
    }
    QGuiApplication::clipboard()->setText(cells.join(QLatin1Char('\t')));
}

void TFormRegister::ShowRegister()
{
    // The row the user was on stays current through a refresh.
    std::filesystem::path current;
    // The current row is remembered by the path of its latest archive, since row numbers change
    // with the reset.
    if (const QModelIndex at = sorted->mapToSource(tvRegister->currentIndex()); at.isValid())
        current = model->Rows()[static_cast<std::size_t>(at.row())].latest;
    model->SetRows(register_.rows);
    // Picks the first row with the same path. If none matches, no row is current.
    for (int r = 0; !current.empty() && r < model->rowCount(); ++r)
        if (model->Rows()[static_cast<std::size_t>(r)].latest == current) {
            tvRegister->setCurrentIndex(sorted->mapFromSource(model->index(r, 0)));
            break;
        }
    // A folder of cards only has no use for the vehicles' columns, and the reverse.
    for (const int c : {TRegisterModel::CardNumber, TRegisterModel::Holder, TRegisterModel::CardExpiry,
                        TRegisterModel::Validity, TRegisterModel::Registration, TRegisterModel::Vin,
                        TRegisterModel::Infringements}) {
        // any becomes true at the first row whose display text in column c is not empty.
        bool any = false;
        for (int r = 0; r < model->rowCount() && !any; ++r)
            any = !model->index(r, c).data().toString().isEmpty();
        // A column is hidden only when rows exist and none of them fills it; an empty table keeps
        // every column.
        tvRegister->setColumnHidden(c, !any && model->rowCount() > 0);
    }
    // A VU without technical data still shows that its next calibration is not known.
    const bool anyVu = std::any_of(register_.rows.begin(), register_.rows.end(),
                                   [](const TRegisterRow& r) { return r.kind == reg::TEntityKind::VehicleUnit; });
    // Calibration is hidden by kind, not by text: only when rows exist and none of them is a
    // vehicle unit.
    tvRegister->setColumnHidden(TRegisterModel::Calibration, !anyVu && model->rowCount() > 0);
    tvRegister->resizeColumnsToContents();
    // The list is rebuilt from scratch: unreadable folders first, then the other files.
    lvOthers->clear();
    for (const auto& f : register_.unreadableFolders)
        new QTreeWidgetItem(lvOthers, {ShownNativePath(f.folder),
                                       MessageText(msg::RegisterFolderUnreadable).arg(ShownNativePath(f.folder), Utf8(f.reason))});
    for (const auto& o : register_.others) {
        const QString reason = reg::OtherText(o, true);
        auto* item = new QTreeWidgetItem(lvOthers, {ShownNativePath(o.path), reason});
        // The tooltip repeats the reason, so a long reason can be read in full.
        item->setToolTip(1, reason);
    }
    lvOthers->resizeColumnToContents(0);
    // The list apart takes room only when it holds something.
    lvOthers->parentWidget()->setVisible(lvOthers->topLevelItemCount() > 0);
}

TFormViewer* TFormRegister::OpenRow(int row)
{
    // row is a row of the table as shown, mapped through the proxy to the model's row. A row out
    // of range gives an invalid index and no viewer.
    const QModelIndex at = sorted->mapToSource(sorted->index(row, 0));
    if (!at.isValid() || at.row() >= static_cast<int>(model->Rows().size()))
        return nullptr;
    const TRegisterRow& r = model->Rows()[static_cast<std::size_t>(at.row())];
    // Opened under the register's own parent, in the language last applied.
    TFormViewer* viewer = OpenViewer(QStringOfPath(r.latest), language_, parentWidget());
    // When OpenViewer gives no viewer, nullptr is returned and nothing is emitted.
    if (viewer) {
        FitOnScreen(*viewer);
        emit ViewerOpened(viewer);
    }
    return viewer;
}
