/*
 * Turns the storage pass's callbacks into command-line output and picks the storage options.
 * TCliReporter writes warnings and notes to stderr in every mode. Without --json it also prints
 * one English line per archive on stdout; with --json it collects archives, left-out entries, kept
 * files and errors into arrays that AddJson later writes into the document, together with the
 * commit summary. entriesLeftOut_ counts EntryNotArchived calls, and DataFileKept passes KeptText
 * whether that count is still zero, so only entries reported before it count. CommitExitStatus
 * maps the summary to an exit code, and StoreOptionsArgument reads --dest and the two format
 * options, falling back to saved settings.
 */
#include "CliStore.h"

#include "CliCommon.h"

#include "uArdoVexa.h"
#include "uCommitTexts.h"
#include "uContainer.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uTranslation.h"

#include <QTextStream>

namespace {

// --NAME N, else the saved value, else 0; false (reported) when N is no number.
bool FormatArgument(const QCommandLineParser& parser, const QSettings& settings, const QString& option,
                    const QString& key, const QString& command, int& format)
{
    // Without the option the saved value is used; QVariant::toInt gives 0 both when the key is
    // absent and when the saved value is no number, so only a value typed on the command line is
    // checked.
    if (!parser.isSet(option)) {
        format = settings.value(key, 0).toInt();
        return true;
    }
    bool ok = false;
    // "--card-format 2" gives 2 with ok true; "two" leaves ok false and ends in a usage error
    // naming the option.
    format = parser.value(option).toInt(&ok);
    if (!ok) {
        UsageError(command, QStringLiteral("--%1 wants a number (0 DDD, 1 C1B/V1B, 2 TGD, 3 ESM)").arg(option));
        return false;
    }
    return true;
}

// Failed breaks out to the shared return, so it and any value not listed in the switch both give
// "failed".
const char* ArchiveOutcomeName(TArchiveOutcome outcome)
{
    switch (outcome) {
    case TArchiveOutcome::Written: return "written";
    case TArchiveOutcome::SkippedIdentical: return "already-archived";
    case TArchiveOutcome::WrittenUnderOtherName: return "written-under-other-name";
    case TArchiveOutcome::Failed: break;
    }
    return "failed";
}

const char* NotArchivedName(TNotArchived why)
{
    switch (why) {
    case TNotArchived::OverviewOnly: return "overview-only";
    case TNotArchived::NothingToStore: return "nothing-to-store";
    case TNotArchived::UnderMinimum: return "under-minimum";
    case TNotArchived::PartsNotArchived: return "parts-not-archived";
    case TNotArchived::Unreadable: break;
    }
    return "unreadable";
}

const char* KeptInName(TKeptIn where)
{
    switch (where) {
    case TKeptIn::Vexa: return "vexa";
    case TKeptIn::Downloads: return "downloads";
    case TKeptIn::Spool: return "spool";
    case TKeptIn::SpoolStored: return "spool-stored";
    case TKeptIn::SourceFile: break;
    }
    return "source-file";
}

// None and Unreadable both fall through to "unreadable".
const char* NoIdentificationName(TNoIdentification why)
{
    switch (why) {
    case TNoIdentification::Missing: return "missing";
    case TNoIdentification::SignatureOnly: return "signature-only";
    case TNoIdentification::CutShort: return "cut-short";
    case TNoIdentification::NotReached: return "not-reached";
    case TNoIdentification::None:
    case TNoIdentification::Unreadable: break;
    }
    return "unreadable";
}

// The same document in every language: English kinds and details.
QJsonArray ArchiveNotesJson(const TArchiveReport& report)
{
    // A no-identification note carries its reason code and English text; every other note is
    // written as an incomplete card, with "card" null when the note names none.
    QJsonArray notes;
    for (const TArchiveNote& note : report.notes) {
        if (note.kind == TArchiveNote::TKind::NoIdentification)
            notes.append(QJsonObject{{"kind", "no-identification"},
                                     {"reason", NoIdentificationName(note.why)},
                                     {"detail", QString::fromStdString(NoIdentificationText(note.why))}});
        else
            notes.append(QJsonObject{{"kind", "incomplete-card"},
                                     {"card", note.card.isEmpty() ? QJsonValue() : QJsonValue(note.card)},
                                     {"detail", note.detail}});
    }
    return notes;
}

const char* FitName(TDeclaredFit fit)
{
    switch (fit) {
    case TDeclaredFit::Whole: return "whole";
    case TDeclaredFit::Short: return "short";
    case TDeclaredFit::Long: return "long";
    case TDeclaredFit::Undeclared: break;
    }
    return "undeclared";
}

} // namespace

void TCliReporter::InformationBox(const QString& text) { QTextStream(stderr) << text << '\n'; }

void TCliReporter::MessageBox(const QString& text) { QTextStream(stderr) << text << '\n'; }

void TCliReporter::StatusLine(const QString&) {}

// The notes' warnings go to stderr in both modes. In JSON mode the archive is recorded instead of
// printed, with "bytes" null for a failed archive and "fileName" null when there is no name.
void TCliReporter::ArchiveStored(const TArchiveReport& report)
{
    // An archive found under a name that is not UTF-8 is named for people.
    const QString fileName = ShownPath(report.fileName);
    if (json_) {
        QJsonObject archive{{"name", report.name}, {"outcome", ArchiveOutcomeName(report.outcome)}};
        archive.insert("fileName", fileName.isEmpty() ? QJsonValue() : QJsonValue(fileName));
        archive.insert("bytes", report.outcome == TArchiveOutcome::Failed ? QJsonValue() : QJsonValue(report.bytes));
        archive.insert("notes", ArchiveNotesJson(report));
        archives_.append(archive);
    }
    // Printed before the JSON check, so --json output still shows the warnings on stderr.
    for (const TArchiveNote& note : report.notes)
        QTextStream(stderr) << "warning: " << ArchiveNoteText(report, note) << '\n';
    // In JSON mode nothing is written to stdout here.
    if (json_)
        return;
    // Scripts read these lines: the same English in every language.
    QTextStream out(stdout);
    switch (report.outcome) {
    case TArchiveOutcome::Written:
        out << QStringLiteral("wrote %1 (%2 bytes)").arg(fileName).arg(report.bytes) << '\n';
        break;
    case TArchiveOutcome::SkippedIdentical:
        out << QStringLiteral("already archived as %1").arg(fileName) << '\n';
        break;
    case TArchiveOutcome::WrittenUnderOtherName:
        out << QStringLiteral("wrote %1 (name taken)").arg(fileName) << '\n';
        break;
    case TArchiveOutcome::Failed: // the message box has said it
        break;
    }
}

void TCliReporter::EntryNotArchived(const TEntryNote& note)
{
    // Counted before anything else, so a later DataFileKept sees this entry even in JSON mode.
    ++entriesLeftOut_;
    if (json_) {
        // The offset is cast to qint64 so QJsonValue stores it as a 64-bit integer.
        QJsonObject entry{{"entry", note.number},
                          {"offset", static_cast<qint64>(note.offset)},
                          {"reason", NotArchivedName(note.why)}};
        if (!note.detail.isEmpty())
            entry.insert("detail", note.detail);
        notArchived_.append(entry);
    }
    QTextStream(stderr) << "note: " << EntryNoteText(note) << '\n';
}

void TCliReporter::DataFileKept(TKeptIn where, const QString& path)
{
    // A file kept in the spool is a warning and every other place a note; KeptText is told whether
    // no entry has been left out so far.
    if (json_)
        kept_.append(QJsonObject{{"in", KeptInName(where)}, {"path", path.isEmpty() ? QJsonValue() : QJsonValue(path)}});
    QTextStream(stderr) << (where == TKeptIn::Spool ? "warning: " : "note: ")
                        << KeptText(where, path, entriesLeftOut_ == 0) << '\n';
}

void TCliReporter::SpoolFailed(const QString& reason)
{
    // Only the last reason is kept for "spoolError"; each call still prints its own warning.
    spoolError_ = reason;
    QTextStream(stderr) << "warning: " << MessageText(msg::SpoolFailed).arg(reason) << '\n';
}

void TCliReporter::KeepFailed(const QString& reason)
{
    // As with the spool, a later failure replaces the reason that AddJson reports as "keepError".
    keepError_ = reason;
    QTextStream(stderr) << "warning: " << MessageText(msg::KeepFailed).arg(reason) << '\n';
}

void TCliReporter::EndNotConfirmed(std::uint8_t endCommand, int result)
{
    QTextStream(stderr) << "warning: " << EndNotConfirmedText(endCommand) << " (" << CliResultText(result) << ")\n";
}

void TCliReporter::UnreadableKept(int entries, const QString& path)
{
    QTextStream(stderr) << "error: " << UnreadableKeptText(entries, path) << '\n';
}

void TCliReporter::DownloadFailed(int result, const QString& detail, bool portInUse)
{
    // The JSON error is built whether or not the port was in use; the printed message comes from a
    // different function in each case.
    if (json_)
        error_ = ResultJson(result, detail, false, portInUse);
    if (portInUse)
        PrintPortInUse(result);
    else
        PrintResultError(result, detail);
}

// Empty strings and objects become JSON null, so a script can tell "none" from a value.
void TCliReporter::AddJson(QJsonObject& document, const TCommitSummary& summary, int exitStatus) const
{
    document.insert("complete", summary.Complete());
    document.insert("exitStatus", exitStatus);
    document.insert("archives", archives_);
    document.insert("notArchived", notArchived_);
    document.insert("unreadableEntries", summary.unreadable);
    document.insert("kept", kept_);
    // A copy, so the method can stay const while adding the derived error below. An error from
    // DownloadFailed takes precedence over the short-file error.
    QJsonObject error = error_;
    // A stored file that is cut short is damaged, although no step failed.
    if (error.isEmpty() && summary.stored && summary.length && summary.length->Fit() == TDeclaredFit::Short)
        error = ResultJson(kResultBadDataFile, DeclaredFitText(*summary.length));
    document.insert("error", error.isEmpty() ? QJsonValue() : QJsonValue(error));
    document.insert("spoolError", spoolError_.isEmpty() ? QJsonValue() : QJsonValue(spoolError_));
    document.insert("keepError", keepError_.isEmpty() ? QJsonValue() : QJsonValue(keepError_));
    // With no length in the summary, "dataFileLength" is null.
    QJsonValue length;
    if (summary.length)
        length = QJsonObject{{"declared", static_cast<qint64>(summary.length->declared)},
                             {"bytes", static_cast<qint64>(summary.length->content)},
                             {"fit", FitName(summary.length->Fit())}};
    document.insert("dataFileLength", length);
}

// The order decides which cause wins. Unreadable entries give kExitData even when storage also
// failed. Next, a pass that stored nothing with a failing result uses that result's own status.
// Then nothing stored, or any failed archive, gives kExitStorage. For example, stored with no
// failed archive and no unreadable entries, yet not complete, falls through to kExitData.
int CommitExitStatus(const TCommitSummary& summary)
{
    if (summary.Complete())
        return kExitOk;
    if (summary.unreadable > 0)
        return kExitData;
    if (!summary.stored && summary.result != kResultOk)
        return ExitStatusOfResult(summary.result);
    if (!summary.stored || summary.store.failed > 0)
        return kExitStorage;
    // Every archive that was to be written is, but the walk stopped at damaged data.
    return kExitData;
}

// Only the store part is set here; every other field keeps TCommitOptions's default.
TCommitOptions CommitOptions(const TStoreOptions& store)
{
    TCommitOptions options;
    options.store = store;
    return options;
}

void AddStoreOptions(QCommandLineParser& parser)
{
    // Each of the three options takes a value.
    parser.addOption({QStringLiteral("dest"),
                      QStringLiteral("The destination directory (default: the program's saved choice)."),
                      QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("card-format"),
                      QStringLiteral("Names of card archives: 0 .DDD, 1 .C1B, 2 .TGD, 3 .ESM (default: saved)."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("vu-format"),
                      QStringLiteral("Names of VU archives: 0 .DDD, 1 .V1B, 2 .TGD, 3 .ESM (default: saved)."),
                      QStringLiteral("N")});
}

// --dest wins over the saved "DestDir". An empty result either way is a usage error.
std::optional<TStoreOptions> StoreOptionsArgument(const QCommandLineParser& parser, const QString& command)
{
    const auto settings = VexaSettings();
    TStoreOptions options;
    options.destination = parser.isSet(QStringLiteral("dest")) ? parser.value(QStringLiteral("dest"))
                                                               : settings->value(QStringLiteral("DestDir")).toString();
    if (options.destination.isEmpty()) {
        UsageError(command, QStringLiteral("no destination directory: give --dest DIR, or choose one in the program"));
        return std::nullopt;
    }
    // The card format is read first; because of the short-circuit, a bad --card-format is the only
    // error reported and --vu-format is not looked at.
    if (!FormatArgument(parser, *settings, QStringLiteral("card-format"), QStringLiteral("defaultCardFileformat"),
                        command, options.cardFormat)
        || !FormatArgument(parser, *settings, QStringLiteral("vu-format"), QStringLiteral("defaultVehicleFileformat"),
                           command, options.vehicleFormat))
        return std::nullopt;
    return options;
}
