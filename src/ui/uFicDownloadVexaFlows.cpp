// The main window's flows: the download with its storage pass and safety
// copy, the device settings, and the file extensions.
#include "uFicDownloadVexa.h"

#include "uArchiveWriter.h"
#include "uArdoVexa.h"
#include "uBoxes.h"
#include "uCommitTexts.h"
#include "uDeviceFlows.h"
#include "uFicConfigVexa.h"
#include "uFlags.h"
#include "uFormArchives.h"
#include "uFormExtension.h"
#include "uFormRegister.h"
#include "uFormSupport.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uRadioGroup.h"
#include "uSpool.h"
#include "uThreadDownload.h"
#include "uTranslation.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// True once the user agreed to the default destination.
const QString kDestinationConfirmed = QStringLiteral("DestinationConfirmed");

// What the commit of a download has to say goes to the boxes, into the
// download's account and to the log; the download's failure is kept for the
// box shown once the controls are back, and so are the two offers: to let
// the Vexa delete what could not be read, and to store a safety copy that
// is still in the spool.
class TWindowReporter : public IDownloadReporter {
public:
    // Keeps references to the window and to the account it fills, so it must not outlive either;
    // both callers build it on the stack right after the account.
    TWindowReporter(TFicheDownloadVexa& window, TDownloadAccount& account) : window_(window), account_(account) {}
    void InformationBox(const QString& text) override { Boxes().InformationBox(text); }
    void MessageBox(const QString& text) override { Boxes().MessageBox(text); }
    // The pass's own lines ("F0 : ...") go by too fast to be read: logged only.
    void StatusLine(const QString& text) override { qCInfo(lcStatus).noquote() << text; }
    // Every report, failed ones included, goes into the account for the archives list. Then one
    // status line is shown per outcome: a written archive shows its file name and byte count,
    // while a failed one shows report.name instead of fileName.
    void ArchiveStored(const TArchiveReport& report) override
    {
        account_.archives.push_back(report);
        switch (report.outcome) {
        case TArchiveOutcome::Written:
            Show(MessageText(msg::StoreWrote).arg(report.fileName).arg(report.bytes));
            break;
        case TArchiveOutcome::SkippedIdentical:
            Show(MessageText(msg::StoreSkippedIdentical).arg(report.fileName));
            break;
        case TArchiveOutcome::WrittenUnderOtherName:
            Show(MessageText(msg::StoreWroteOtherName).arg(report.fileName));
            break;
        case TArchiveOutcome::Failed:
            Show(MessageText(msg::ArchiveWriteFailed) + QLatin1Char(' ') + report.name);
            break;
        }
    }
    // The count lets a later DataFileKept tell whether every entry was archived. The note is
    // stored as a function, so its text is built again each time TDownloadAccount::NoteTexts runs.
    void EntryNotArchived(const TEntryNote& note) override
    {
        ++entriesLeftOut_;
        Note([note] { return EntryNoteText(note); });
    }
    // allArchived is captured when this call is made, so entries reported as left out after it do
    // not change this note. A copy kept in the spool is remembered in spoolLeft so that
    // DownloadDone can offer to store it afterwards.
    void DataFileKept(TKeptIn where, const QString& path) override
    {
        const bool allArchived = entriesLeftOut_ == 0;
        Note([where, path, allArchived] { return KeptText(where, path, allArchived); });
        if (where == TKeptIn::Spool)
            spoolLeft = path;
        // Not where the user looks for it: said at once, with why.
        if (where == TKeptIn::SpoolStored)
            Boxes().InformationBox(MessageText(msg::KeepFailed).arg(keepError_) + QStringLiteral("\n\n") +
                                   KeptText(where, path, allArchived));
    }
    void SpoolFailed(const QString& reason) override
    {
        Boxes().InformationBox(MessageText(msg::SpoolFailed).arg(reason));
    }
    // Only recorded and logged here. The reason is reused by DataFileKept and UnreadableKept, so
    // it appears in their texts only if it was reported before them.
    void KeepFailed(const QString& reason) override
    {
        keepError_ = reason;
        Note([reason] { return MessageText(msg::KeepFailed).arg(reason); });
    }
    void EndNotConfirmed(std::uint8_t endCommand, int) override
    {
        Boxes().InformationBox(EndNotConfirmedText(endCommand));
    }
    // An empty path means no kept copy exists, so the keep error is appended when there is one. An
    // empty keptCopy later stops DownloadDone from offering the second run and makes it show only
    // this text.
    void UnreadableKept(int entries, const QString& path) override
    {
        unreadable = UnreadableKeptText(entries, path);
        if (path.isEmpty() && !keepError_.isEmpty())
            unreadable += QStringLiteral("\n\n") + MessageText(msg::KeepFailed).arg(keepError_);
        keptCopy = path;
    }
    // Only stored here: DownloadDone shows the box through FailureText after EndDownload has given
    // the controls back.
    void DownloadFailed(int result, const QString& reason, bool inUse) override
    {
        failure = result;
        portError = reason;
        portInUse = inUse;
    }

    // Results read by DownloadDone once the commit is over; failure stays empty when no download
    // failure was reported.
    std::optional<int> failure;
    QString portError;
    bool portInUse = false;
    QString unreadable;
    QString keptCopy;
    QString spoolLeft;

private:
    // The storage pass holds the window: each archive is shown as it is done.
    void Show(const QString& text)
    {
        window_.StatusLine(text);
        RepaintPending();
    }
    // The text is logged once now, and the function itself is kept so that the account can rebuild
    // it later.
    void Note(std::function<QString()> text)
    {
        qCInfo(lcStatus).noquote() << text();
        account_.notes.push_back(std::move(text));
    }

    TFicheDownloadVexa& window_;
    TDownloadAccount& account_;
    // The number of EntryNotArchived calls so far; only whether it is zero is used.
    int entriesLeftOut_ = 0;
    QString keepError_;
};

// Several data files stored one after the other, as one account.
void AddUp(TCommitSummary& total, const TCommitSummary& one, bool first)
{
    // The first summary is taken whole, so any field not merged below, such as the end command,
    // keeps the first file's value.
    if (first) {
        total = one;
        return;
    }
    // The first non-zero result wins: with results 0, 5 and 7 the total is 5. stored and allSafe
    // hold only if they hold for every file, and the counts are summed.
    total.result = total.result != 0 ? total.result : one.result;
    total.stored = total.stored && one.stored;
    total.unreadable += one.unreadable;
    total.store.allSafe = total.store.allSafe && one.store.allSafe;
    total.store.entries += one.store.entries;
    total.store.written += one.store.written;
    total.store.skippedIdentical += one.store.skippedIdentical;
    total.store.writtenUnderOtherName += one.store.writtenUnderOtherName;
    total.store.failed += one.store.failed;
    total.store.notArchived += one.store.notArchived;
    // A later non-empty path replaces an earlier one, so for several files only the last spool
    // copy and kept copy are named.
    if (!one.spoolCopy.isEmpty())
        total.spoolCopy = one.spoolCopy;
    if (!one.keptCopy.isEmpty())
        total.keptCopy = one.keptCopy;
}

} // namespace

// Looks in the spool folder for data files left there by earlier runs and hands them to
// OfferLeftovers, which may ask to store them now.
void TFicheDownloadVexa::ReportSpoolLeftovers() { OfferLeftovers(SpoolLeftovers(SpoolDirectory)); }

void TFicheDownloadVexa::OfferLeftovers(const QStringList& files)
{
    // Nothing to ask when the list is empty or while a worker exists.
    if (files.isEmpty() || Worker)
        return;
    QStringList texts;
    for (const QString& file : files)
        texts << SpoolKeptText(file);
    // Each leftover is listed on its own line, followed by the question with the destination
    // folder's path.
    const QString question = texts.join(QLatin1Char('\n')) + QStringLiteral("\n\n") +
                             TextWithPath(MessageText(msg::StoreLeftoverQuestion), DestinationDir);
    // Choosing the later button leaves the files untouched.
    if (Boxes().QuestionBox(question, MessageText(msg::StoreNowButton), MessageText(msg::LaterButton)))
        StoreLeftovers(files);
}

void TFicheDownloadVexa::StoreLeftovers(const QStringList& files)
{
    // Runs before TestDestination because the default folder may not exist yet; a non-zero test
    // result means the folder cannot be used.
    if (!MakeDestination())
        return;
    if (TestDestination(DestinationDir)) {
        Boxes().MessageBox(MessageText(msg::DestinationUnusable));
        return;
    }
    // One account and one reporter serve all the files, so AddUp merges them into a single
    // summary.
    TDownloadAccount account;
    account.destination = DestinationDir;
    TWindowReporter reporter(*this, account);
    bool first = true;
    {
        TWaitCursor wait;
        StatusLine(MessageText(msg::StatusStoring));
        RepaintPending();
        for (const QString& file : files) {
            // Stored as pellkit-cli store stores it: the archives, then the
            // copy on to the downloads folder once all of it is safe.
            QFile source(file);
            // An unreadable file is reported and skipped without clearing first. If no file opens,
            // the account is never replaced.
            if (!source.open(QIODevice::ReadOnly)) {
                Boxes().MessageBox(TextWithPath(MessageText(msg::FileUnreadable), file) + QLatin1Char('\n') +
                                   source.errorString());
                continue;
            }
            // The whole file is read into memory and given to CommitDownload as a successful
            // download's data. Its own path is used as both the source file and the spool file.
            const QByteArray bytes = source.readAll();
            TDownloadOutcome outcome;
            outcome.result = kResultOk;
            outcome.data = std::make_unique<TMemoryStream>(
                std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            outcome.sourceFile = file;
            outcome.spoolFile = file;
            // first is passed so that the first file that opens sets the total.
            AddUp(account.commit, CommitDownload(outcome, CommitOptions(), reporter), first);
            first = false;
        }
    }
    // first still being true means no file was committed: the status is cleared and the previous
    // account stays shown.
    if (first) {
        StatusLine(QString());
        return;
    }
    ShowAccount(std::move(account));
}

// Replaces the window's account, so the status line, the archives button and the list always
// reflect the latest download or store.
void TFicheDownloadVexa::ShowAccount(TDownloadAccount account)
{
    Account = std::move(account);
    Account.summary = CommitSummaryText(Account.commit);
    // A card stored incomplete or without identification is named in the summary itself.
    for (const TArchiveReport& report : Account.archives)
        if (report.outcome != TArchiveOutcome::Failed)
            for (const TArchiveNote& note : report.notes)
                Account.summary += QLatin1Char('\n') + ArchiveNoteText(report, note);
    StatusLine(Account.summary);
    // The list can be opened only when the account holds something.
    btnArchives->setEnabled(!Account.IsEmpty());
    // The register shows what the download brought.
    if (Register)
        Register->Refresh();
}

// The list is modal over Account. A path chosen in it is opened only after exec returns.
void TFicheDownloadVexa::btnArchivesClick()
{
    TFormArchives list(Account, InterfaceLanguage, this);
    list.exec();
    // Opened once the list is closed: a modal list would hold the viewer too.
    if (!list.Chosen().isEmpty())
        OpenFiles({list.Chosen()});
}

// Built anew for each commit from the window's current settings, so formats changed in the
// extensions dialog apply to the next store. downloadsDirectory keeps its default when the setting
// is empty.
TCommitOptions TFicheDownloadVexa::CommitOptions() const
{
    TCommitOptions options;
    options.store = StoreOptions;
    options.store.destination = DestinationDir;
    options.store.cardFormat = CardArchiveFormat;
    options.store.vehicleFormat = VehicleArchiveFormat;
    options.spoolDirectory = SpoolDirectory;
    if (!DownloadsDirectory.isEmpty())
        options.downloadsDirectory = DownloadsDirectory;
    return options;
}

// A port in use takes precedence over the result. For kResultBadFrame only, a non-empty access
// hint for the running port replaces the result text.
QString TFicheDownloadVexa::FailureText(int result, bool portInUse) const
{
    if (portInUse)
        return PortInUseText(ResolvePortName(runningPort_));
    const QString text = ResultText(result);
    if (result != kResultBadFrame)
        return text;
    const QString access = PortAccessHint(runningPort_);
    return access.isEmpty() ? text : access;
}

// ---- download

void TFicheDownloadVexa::SetDownloadControlsEnabled(bool enabled)
{
    // The group holds the number box, its spin buttons and the device field.
    for (QWidget* w : std::initializer_list<QWidget*>{btnDownloading, btnConfiguration, btnExtensions,
                                                      btnDestination, rgPortCom, cbLanguage, cbNePasEffacer})
        w->setEnabled(enabled);
    // Cancel is enabled exactly while the other controls are disabled.
    btnCancel->setEnabled(!enabled);
}

// The checks run in order: an existing worker, a selected port, the destination being confirmed,
// then made, then tested. The port choice is saved only when all of them pass.
void TFicheDownloadVexa::btnDownloadingClick()
{
    if (Worker)
        return;
    const std::optional<QString> port = PortName();
    if (!port) {
        Boxes().MessageBox(MessageText(msg::NoPortSelected));
        return;
    }
    if (!ConfirmDestination() || !MakeDestination())
        return;
    if (TestDestination(Edit1->text())) {
        Boxes().MessageBox(MessageText(msg::DestinationUnusable));
        return;
    }
    SavePortChoice();
    // An empty confirmed copy makes this a normal download; keepData comes from the checkbox.
    StartWorker(*port, cbNePasEffacer->isChecked(), {});
}

bool TFicheDownloadVexa::ConfirmDestination()
{
    // Asked once, and only of the folder chosen for the user: one the user
    // chose is already known to them.
    const auto s = VexaSettings();
    // Any folder other than the default, or an earlier yes stored in the Vexa settings, needs no
    // question.
    if (DestinationDir != DefaultDestination() || s->value(kDestinationConfirmed).toBool())
        return true;
    const QString question = MessageText(msg::FirstDestinationQuestion).arg(QDir::toNativeSeparators(DestinationDir));
    if (Boxes().QuestionBox(question, MessageText(msg::FirstDestinationYes), MessageText(msg::FirstDestinationOther))) {
        s->setValue(kDestinationConfirmed, true);
        return true;
    }
    // Opening the chooser ends this click with false; the download must be started again
    // afterwards.
    btnDestinationClick();
    return false;
}

bool TFicheDownloadVexa::MakeDestination()
{
    // Only the default folder is made: a chosen folder that is gone is told
    // as unusable, not silently made again somewhere the user no longer looks.
    if (DestinationDir != DefaultDestination() || QFileInfo(DestinationDir).isDir())
        return true;
    std::error_code error;
    // The path is cleaned and given forward slashes before it is converted for std::filesystem.
    const std::filesystem::path folder = PathOfQString(QDir::cleanPath(QDir::fromNativeSeparators(DestinationDir)));
    std::filesystem::create_directories(folder, error);
    // is_directory confirms the folder is really there, because create_directories can return
    // without an error and without having made it.
    if (!error && std::filesystem::is_directory(folder, error))
        return true;
    if (!error) // a file of that name
        error = std::make_error_code(std::errc::file_exists);
    // The box shows the folder in native form and the system's error message.
    Boxes().MessageBox(MessageText(msg::DestinationCreateFailed)
                           .arg(QDir::toNativeSeparators(DestinationDir), QString::fromLocal8Bit(error.message())));
    return false;
}

// A non-empty confirmedCopy marks the second run. That run keeps the current Account and the
// archives button state, so FinishConfirmedDeletion can amend them.
void TFicheDownloadVexa::StartWorker(const QString& port, bool keepData, const QString& confirmedCopy)
{
    SetDownloadControlsEnabled(false);
    confirmingCopy_ = confirmedCopy;
    runningPort_ = port;
    if (confirmedCopy.isEmpty()) {
        Account = {};
        btnArchives->setEnabled(false);
    }
    // Block counters used by DownloadProgress, reset for each run.
    blocks_ = 0;
    firstBlock_ = 0;
    // The open exchange waits for the Vexa from the start.
    setCursor(Qt::BusyCursor);
    ShowWaiting();
    // Worker stays set until EndDownload clears it; the click handlers and DownloadProgress test
    // it, and DownloadDone compares against it.
    Worker = new TThreadDownload(port, *ComPort1, keepData);
    Worker->SetSpoolDirectory(SpoolDirectory);
    if (!confirmedCopy.isEmpty())
        Worker->SetConfirmedCopy(confirmedCopy);
    connect(Worker, &TThreadDownload::DownloadProgress, this, &TFicheDownloadVexa::DownloadProgress);
    connect(Worker, &TThreadDownload::Completed, this, &TFicheDownloadVexa::DownloadDone);
    Worker->start();
}

void TFicheDownloadVexa::ShowWaiting() { StatusLine(MessageText(msg::StatusWaiting)); }

void TFicheDownloadVexa::btnCancelClick()
{
    if (Worker)
        Worker->Cancel();
}

void TFicheDownloadVexa::DownloadProgress(int, qint64 received, qint64 total)
{
    // A notification that arrives after the end changes nothing.
    if (!Worker)
        return;
    // The first block's size is remembered for the block count below.
    ProgressBar1->setValue(Worker->Progress());
    if (++blocks_ == 1)
        firstBlock_ = received;
    // Once received reaches total, the status line says checking and no block count is shown.
    if (total > 0 && received >= total) {
        // The check, then the end command; its wait is short.
        waitTimer_->stop();
        StatusLine(MessageText(msg::StatusChecking));
        return;
    }
    // The Vexa sends full blocks but the last: the first one's size counts them.
    const qint64 blocks = total > 0 && firstBlock_ > 0 ? std::max<qint64>(blocks_, (total + firstBlock_ - 1) / firstBlock_)
                                                       : 0;
    StatusLine(blocks > 0 ? MessageText(msg::StatusBlock).arg(blocks_).arg(blocks)
                          : MessageText(msg::StatusBlockOfUnknown).arg(blocks_));
    // Restarted on every block, so the timer runs only between blocks.
    waitTimer_->start();
}

void TFicheDownloadVexa::DownloadDone(TThreadDownload* worker)
{
    // A Completed signal from a worker that is no longer the current one is ignored.
    if (!worker || worker != Worker)
        return;
    waitTimer_->stop();
    unsetCursor();
    TDownloadOutcome outcome = worker->TakeOutcome();
    // std::exchange clears confirmingCopy_ before the branch, so whichever path follows starts the
    // next run clean.
    const QString confirmed = std::exchange(confirmingCopy_, QString());
    if (!confirmed.isEmpty()) {
        FinishConfirmedDeletion(outcome, confirmed);
        return;
    }
    TDownloadAccount account;
    account.destination = DestinationDir;
    TWindowReporter reporter(*this, account);
    // The commit runs synchronously under a wait cursor. Worker is still set while it runs, so
    // OfferLeftovers and btnDownloadingClick return early until EndDownload.
    btnCancel->setEnabled(false);
    {
        TWaitCursor wait;
        if (outcome.data) {
            StatusLine(MessageText(msg::StatusStoring));
            RepaintPending();
        }
        // Runs even without data so that the reporter still receives the failure; only the storing
        // status depends on there being data.
        account.commit = CommitDownload(outcome, CommitOptions(), reporter);
    }
    EndDownload();
    ShowAccount(std::move(account));
    // A cancellation while closing the window shows no box.
    if (reporter.failure && !(closeWhenDone_ && *reporter.failure == kResultCancelled)) {
        Boxes().MessageBox(FailureText(*reporter.failure, reporter.portInUse), this);
    }
    // Offered once the controls are back: deleting starts a second run.
    if (!reporter.unreadable.isEmpty() && !closeWhenDone_) {
        const QString question = reporter.unreadable + QStringLiteral("\n\n") +
                                 TextWithPath(MessageText(msg::DeleteAnywayQuestion), reporter.keptCopy);
        const std::optional<QString> port = PortName();
        if (port && !reporter.keptCopy.isEmpty() &&
            Boxes().QuestionBox(question, MessageText(msg::DeleteAnywayButton), MessageText(msg::KeepInVexaButton)))
            StartWorker(*port, false, reporter.keptCopy);
        else if (reporter.keptCopy.isEmpty() || !port)
            Boxes().MessageBox(reporter.unreadable, this);
    }
    // If the second run has just started, Worker is set again and OfferLeftovers returns without
    // asking.
    if (!reporter.spoolLeft.isEmpty() && !closeWhenDone_)
        OfferLeftovers({reporter.spoolLeft});
    // When closing was requested, the unreadable offer is skipped, so no second run holds the
    // close back.
    if (closeWhenDone_ && !Worker)
        close();
}

void TFicheDownloadVexa::FinishConfirmedDeletion(const TDownloadOutcome& outcome, const QString& keptCopy)
{
    // Runs first, so the controls are back and Worker is cleared before any box appears.
    EndDownload();
    if (outcome.result == kResultOk) {
        // The account of the first run stands, but for what the Vexa did.
        Account.commit.endCommand = 0x83;
        Account.commit.endConfirmed = true;
        // Account is moved out and assigned back by ShowAccount, which rebuilds the summary with
        // the changed end fields.
        ShowAccount(std::move(Account));
        Boxes().InformationBox(TextWithPath(MessageText(msg::DeletedAnyway), keptCopy));
    } else if (outcome.endCommand == 0x83) {
        // It went out: the Vexa may well have deleted, whatever it answered.
        Account.commit.endCommand = 0x83;
        Account.commit.endConfirmed = false;
        ShowAccount(std::move(Account));
        Boxes().InformationBox(TextWithPath(MessageText(msg::DeletedAnywayNotConfirmed), keptCopy));
    } else if (outcome.result == kResultBadDataFile) {
        // A bad data file on the second run gets its own message naming the kept copy, and the
        // account is left unchanged.
        Boxes().MessageBox(TextWithPath(MessageText(msg::DeleteAnywayMismatch), keptCopy), this);
    } else if (!(closeWhenDone_ && outcome.result == kResultCancelled)) {
        Boxes().MessageBox(FailureText(outcome.result, outcome.portInUse), this);
    }
    if (closeWhenDone_)
        close();
}

// Clearing Worker is what allows a new download and makes late progress and completion signals
// drop.
void TFicheDownloadVexa::EndDownload()
{
    SetDownloadControlsEnabled(true);
    ProgressBar1->setValue(0);
    waitTimer_->stop();
    unsetCursor();
    Worker = nullptr;
}

// ---- settings and extensions

void TFicheDownloadVexa::SetSettingsControlsEnabled(bool enabled)
{
    // Fewer widgets than for a download: Cancel, the language box and the checkbox are left as
    // they are.
    for (QWidget* w : std::initializer_list<QWidget*>{btnDownloading, btnConfiguration, btnExtensions,
                                                      btnDestination, rgPortCom})
        w->setEnabled(enabled);
}

void TFicheDownloadVexa::btnConfigurationClick()
{
    const std::optional<QString> port = PortName();
    if (!port) {
        Boxes().ErrorBox(MessageText(msg::NoPortSelected));
        return;
    }
    // The dialogs are created on first use.
    if (!FicheConfigVexa)
        CreateDialogs();
    SavePortChoice();
    ComPort1->SetName(port->toStdString());
    FicheConfigVexa->ApplyLanguage(InterfaceLanguage);
    // The port name is set on ComPort1 before the dialog runs with it; cancelling sends nothing.
    if (FicheConfigVexa->RunModal(*ComPort1) != QDialog::Accepted)
        return;

    // Sending runs synchronously on the UI thread under a wait cursor. An exception is shown on
    // the status line and counted as -1.
    int r = -1;
    bool inUse = false;
    SetSettingsControlsEnabled(false);
    settingsFlowRunning_ = true;
    {
        TWaitCursor wait;
        try {
            r = SendSettings(*port, &inUse);
        } catch (const std::exception& e) {
            StatusLine(QString::fromLocal8Bit(e.what()));
            r = -1;
        }
    }
    settingsFlowRunning_ = false;
    StatusLine(MessageText(r != 0 ? msg::SettingsFailed : msg::SettingsSent));
    // r = -1 with the port in use adds the in-use text, r = -1 otherwise adds the port access
    // hint, and any other non-zero r, say 2, shows only the failure message.
    if (r != 0) {
        const QString access = r != -1 ? QString()
                               : inUse ? PortInUseText(ResolvePortName(*port))
                                       : PortAccessHint(*port);
        Boxes().MessageBox(MessageText(msg::SettingsFailed) + (access.isEmpty() ? QString() : QStringLiteral("\n\n") + access));
    } else {
        Boxes().InformationBox(MessageText(msg::SettingsSent));
    }
    SetSettingsControlsEnabled(true);
}

// n = 3 gives the port name COM3.
int TFicheDownloadVexa::SendSettings(int n) { return SendSettings(QStringLiteral("COM%1").arg(n)); }

int TFicheDownloadVexa::SendSettings(const QString& portName, bool* inUse)
{
    ShowWaiting();
    RepaintPending();
    // Each status line is repainted at once, because the UI thread stays busy until the send
    // returns.
    const auto status = [this](const QString& line) {
        StatusLine(line);
        RepaintPending();
    };
    return ::SendSettings(*ComPort1, portName, FicheConfigVexa->Settings(), status, inUse);
}

void TFicheDownloadVexa::btnExtensionsClick()
{
    if (!FormExtension)
        CreateDialogs();
    // The dialog starts with the current formats selected.
    FormExtension->SelectFormats(VehicleArchiveFormat, CardArchiveFormat);
    if (FormExtension->exec() == QDialog::Accepted) {
        VehicleArchiveFormat = FormExtension->VehicleFormat();
        CardArchiveFormat = FormExtension->CardFormat();
    }
    // Both formats are written to the user settings under kVexaGroup after the dialog closes,
    // whether or not it was accepted.
    const auto s = UserSettings();
    s->beginGroup(kVexaGroup);
    s->setValue(QStringLiteral("defaultVehicleFileformat"), VehicleArchiveFormat);
    s->setValue(QStringLiteral("defaultCardFileformat"), CardArchiveFormat);
}
