// pellkit-cli download --port PORT [--dest DIR] [--delete] [--card-format N]
// [--vu-format N] [--json]: the whole download as the window runs it: the destination
// test, the worker, then the storage pass. The Vexa keeps its data file
// unless --delete is given, and even then only once the data is spooled.

#include "CliCommands.h"
#include "CliCommon.h"
#include "CliSession.h"
#include "CliStore.h"

#include "uArchiveStore.h"
#include "uArchiveWriter.h"
#include "uArdoVexa.h"
#include "uCommitTexts.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uSpool.h"
#include "uTranslation.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QTextStream>

namespace {

// Gives null for an end command of 0 and otherwise the value in upper-case hexadecimal with a
// trailing 'h', unpadded: 0x83 gives "83h" and 0x0A gives "Ah".
QJsonValue EndCommandJson(std::uint8_t endCommand)
{
    if (endCommand == 0)
        return QJsonValue();
    return QString::number(endCommand, 16).toUpper() + QLatin1Char('h');
}

} // namespace

// Writes one "warning:" line on stderr for each file SpoolLeftovers reports, and returns at once
// when there are none.
void ReportSpoolLeftovers()
{
    const QStringList files = SpoolLeftovers();
    if (files.isEmpty())
        return;
    // MessageText needs a language. When none is set yet, the default one is chosen first.
    if (CurrentLanguage() == 0)
        SetCurrentLanguage(DefaultLanguage());
    const QString text = MessageText(msg::SpoolLeftover); // before a line is begun: it may throw
    for (const QString& f : files)
        QTextStream(stderr) << "warning: " << TextWithPath(text, f) << '\n';
}

int RunDownload(const QStringList& args)
{
    QCommandLineParser parser;
    SetUpParser(parser, QStringLiteral(
                            "Downloads the Vexa's data file, checks it and splits it into named archives in the "
                            "destination directory.\nThe Vexa keeps its data file unless --delete is given; even "
                            "then it is told to delete it only once the data is safe on disk.\n"
                            "Ctrl-C cancels after the current block."));
    AddPortOption(parser);
    AddStoreOptions(parser);
    parser.addOption({QStringLiteral("delete"),
                      QStringLiteral("Let the Vexa delete its data file once the data is safe.")});
    parser.addOption({QStringLiteral("force-delete"),
                      QStringLiteral("As --delete, and when entries of the data file cannot be read, let the Vexa "
                                     "delete it all the same once the whole file is kept in the downloads folder "
                                     "(the Vexa's data is read once more and must match it). The unreadable "
                                     "entries then exist only there.")});
    parser.addOption({QStringLiteral("verbose"), QStringLiteral("Show the check pass's diagnostic lines.")});
    AddJsonOption(parser);
    QString portName;
    // ParsePortCommand yields an exit status when the command is done, for example on a usage
    // error or help, and the run ends with it.
    if (const auto done = ParsePortCommand(parser, args, portName))
        return *done;
    const QString command = args.first();
    const auto options = StoreOptionsArgument(parser, command);
    if (!options)
        return kExitUsage;
    // Without --verbose, the debug lines of the download category are filtered out for the rest of
    // the process.
    if (!parser.isSet(QStringLiteral("verbose")))
        QLoggingCategory::setFilterRules(QStringLiteral("pellkit.download.debug=false"));

    const bool json = JsonRequested(parser);
    QJsonObject document{{"format", "pellkit-download"}, {"version", 1}, {"port", portName},
                         {"destination", ShownPath(options->destination)}};
    // Every return below goes through finish, so the JSON document is printed exactly once and
    // always carries the exit status that is returned.
    const auto finish = [&](int status) {
        if (json) {
            document.insert("exitStatus", status);
            PrintJson(document);
        }
        return status;
    };

    // The destination is tested before the interrupt handler is installed and before any session
    // runs. An unusable folder therefore ends the command before the Vexa is touched.
    if (TestDestination(options->destination)) {
        QTextStream(stderr) << "pellkit-cli " << command << ": " << MessageText(msg::DestinationUnusable) << '\n';
        document.insert("error", QJsonObject{{"text", QStringLiteral("the destination cannot be written")}});
        return finish(kExitStorage);
    }

    InstallInterruptHandler();
    const bool forceDelete = parser.isSet(QStringLiteral("force-delete"));
    TCliSession session;
    // Either --delete or --force-delete lets the first session delete. With neither, the Vexa is
    // told to keep its data.
    session.keepData = !parser.isSet(QStringLiteral("delete")) && !forceDelete;
    TDownloadOutcome outcome = RunCliSession(portName, session);
    TCliReporter reporter(json);
    // The commit pass stores what the session brought. Its summary decides both the exit status
    // and whether a second session is needed.
    const TCommitSummary summary = CommitDownload(outcome, CommitOptions(*options), reporter);
    const int status = CommitExitStatus(summary);
    reporter.AddJson(document, summary, status);
    document.insert("endCommand", EndCommandJson(summary.endCommand));
    document.insert("endConfirmed", summary.endCommand != 0 && summary.endConfirmed);
    // vexaDeleted is true only when the end command was 0x83 and the Vexa confirmed it.
    document.insert("vexaDeleted", summary.endCommand == 0x83 && summary.endConfirmed);
    // No second session is run when the commit succeeded or when no entry was unreadable.
    if (status == kExitOk || summary.unreadable == 0)
        return finish(status);
    if (summary.keptCopy.isEmpty()) {
        // Deleting now would leave the unreadable entries nowhere.
        if (forceDelete)
            QTextStream(stderr) << "pellkit-cli " << command
                                << ": the Vexa was not told to delete its data: no copy of the data file could be "
                                   "kept in the downloads folder ("
                                << summary.keepError << ")\n";
        return finish(status);
    }
    // A copy was kept, but deletion was not forced: the user is told how to force it, and the
    // status stays as it is.
    if (!forceDelete) {
        QTextStream(stderr) << "pellkit-cli " << command
                            << ": to let the Vexa delete its data all the same, run the download again with "
                               "--force-delete\n";
        return finish(status);
    }
    // The user lets the unreadable entries go from the Vexa: its data is
    // read once more and deleted only if it is the file kept on disk.
    TCliSession confirm;
    // The second session may delete, but only against the kept copy: confirmedCopy holds its path.
    confirm.keepData = false;
    confirm.confirmedCopy = summary.keptCopy;
    const TDownloadOutcome again = RunCliSession(portName, confirm);
    // deletedAnyway reflects only the second session's result, while the exit status stays that of
    // the first commit.
    document.insert("deletedAnyway", again.result == kResultOk);
    if (again.endCommand == 0x83) {
        // What the Vexa was told is the second run's end command now.
        document["endCommand"] = EndCommandJson(again.endCommand);
        document["endConfirmed"] = again.endConfirmed;
        document["vexaDeleted"] = again.endConfirmed;
    }
    // The branches run from the best outcome to the worst: deleted, deletion sent but not
    // confirmed, data no longer matching the kept copy, and any other failure.
    if (again.result == kResultOk) {
        QTextStream(stderr) << "note: " << TextWithPath(MessageText(msg::DeletedAnyway), summary.keptCopy) << '\n';
    } else if (again.endCommand == 0x83) {
        const QString text = TextWithPath(MessageText(msg::DeletedAnywayNotConfirmed), summary.keptCopy);
        QTextStream(stderr) << "warning: " << text << " (" << CliResultText(again.result) << ")\n";
    } else if (again.result == kResultBadDataFile) {
        QTextStream(stderr) << "error: " << TextWithPath(MessageText(msg::DeleteAnywayMismatch), summary.keptCopy)
                            << '\n';
    } else {
        PrintResultError(again.result, again.portError);
    }
    return finish(status);
}
