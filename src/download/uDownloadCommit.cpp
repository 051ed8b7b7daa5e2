#include "uDownloadCommit.h"

#include "uContainer.h"

#include <exception>

namespace {

// A file that failed the check is stored only when its fault is confined to
// images that cannot be read: a broken container, or one that is not the
// length it declares, is refused whole, as the check refused it, and the
// Vexa keeps it.
bool OnlyImagesUnreadable(std::span<const std::uint8_t> data, const std::map<std::size_t, QString>& unreadable)
{
    if (unreadable.empty())
        return false;
    const TContainerSplit split = SplitContainer(data);
    if (split.stop != TSplitStop::None)
        return false;
    const TDeclaredFit fit = split.Length().Fit();
    if (fit != TDeclaredFit::Whole && fit != TDeclaredFit::Undeclared)
        return false;
    for (const TContainerEntry& entry : split.entries)
        if (entry.stop != TSplitStop::None || entry.length == 0)
            return false;
    return true;
}

} // namespace

TCommitSummary CommitDownload(TDownloadOutcome& outcome, const TCommitOptions& options, IDownloadReporter& reporter)
{
    TCommitSummary summary;
    summary.result = outcome.result;
    summary.store.allSafe = false;

    const bool fromVexa = outcome.sourceFile.isEmpty();
    summary.fromVexa = fromVexa;
    summary.endCommand = outcome.endCommand;
    summary.endConfirmed = outcome.endConfirmed;
    QString failureDetail = outcome.portError;
    if (outcome.data) {
        summary.length = DataFileLength(outcome.data->Bytes());
        if (failureDetail.isEmpty())
            failureDetail = DeclaredFitText(*summary.length);
    }
    TStoreOptions store = options.store;
    if (outcome.data && !outcome.checked) {
        store.unreadable = FindUnreadableEntries(outcome.data->Bytes());
        if (fromVexa && !OnlyImagesUnreadable(outcome.data->Bytes(), store.unreadable))
            outcome.data.reset();
    }
    const bool partlyUnreadable = outcome.data && fromVexa && !outcome.checked;

    // Whatever arrived whole is stored: also a file whose end command the
    // Vexa did not confirm, or the readable entries of one that failed the
    // check.
    if (outcome.data) {
        summary.unreadable = static_cast<int>(store.unreadable.size());
        try {
            summary.store = StoreContainer(*outcome.data, store, reporter);
            summary.stored = true;
        } catch (const std::exception& e) {
            // Not expected after the check the data passed; the copy keeps it.
            reporter.MessageBox(QString::fromLocal8Bit(e.what()));
            summary.store.allSafe = false;
        }
    }
    // Archives that failed count too: their bytes are only where the data file is.
    const bool leftOut = outcome.data && (summary.store.notArchived > 0 || summary.unreadable > 0 ||
                                          summary.store.failed > 0 || !summary.stored);

    if (!outcome.spoolFile.isEmpty()) {
        // A copy the Vexa may have deleted: kept for good once every entry is
        // safe, kept in the spool for another try while not.
        if (summary.stored && summary.store.allSafe) {
            const TSpoolWrite moved = MoveToDownloads(outcome.spoolFile, options.downloadsDirectory);
            if (moved.ok) {
                summary.keptCopy = moved.path;
                reporter.DataFileKept(TKeptIn::Downloads, moved.path);
            } else {
                // Stored all the same: it must not wait in the spool as if not.
                summary.keepError = moved.error;
                reporter.KeepFailed(moved.error);
                const TSpoolWrite aside = SetAsideStored(outcome.spoolFile);
                if (aside.ok) {
                    summary.keptCopy = aside.path;
                    summary.keptBesideSpool = true;
                    reporter.DataFileKept(TKeptIn::SpoolStored, aside.path);
                } else {
                    summary.spoolCopy = outcome.spoolFile;
                    reporter.DataFileKept(TKeptIn::Spool, outcome.spoolFile);
                }
            }
        } else {
            summary.spoolCopy = outcome.spoolFile;
            reporter.DataFileKept(TKeptIn::Spool, outcome.spoolFile);
        }
    } else if (partlyUnreadable) {
        // The Vexa keeps its data, and so do we: the readable entries are
        // stored, and the whole file is the only readable copy of the rest.
        const TSpoolWrite kept = KeepInDownloads(outcome.data->Bytes(), options.downloadsDirectory);
        if (kept.ok) {
            summary.keptCopy = kept.path;
            reporter.DataFileKept(TKeptIn::Downloads, kept.path);
        } else {
            summary.keepError = kept.error;
            reporter.KeepFailed(kept.error);
        }
    } else if (leftOut) {
        reporter.DataFileKept(fromVexa ? TKeptIn::Vexa : TKeptIn::SourceFile, outcome.sourceFile);
    }

    if (!outcome.spoolError.isEmpty())
        reporter.SpoolFailed(outcome.spoolError);
    if (partlyUnreadable)
        reporter.UnreadableKept(summary.unreadable, summary.keptCopy);
    else if (outcome.data && outcome.endCommand != 0 && !outcome.endConfirmed)
        reporter.EndNotConfirmed(outcome.endCommand, outcome.result);
    else if (outcome.result != 0 && fromVexa)
        reporter.DownloadFailed(outcome.result, failureDetail, outcome.portInUse);
    return summary;
}
