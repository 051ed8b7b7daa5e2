/*
 * Turns what the storage pass and the commit of a download report into sentences from the message
 * catalogue, filling each placeholder with counts, reasons or native paths. The small helpers
 * (TextWithPath, NoIdentificationReasonText, SpoolKeptText) are built into the larger ones.
 * KeptText picks one message per place a data file stays, and CommitSummaryText joins several
 * sentences into a single line. The port texts name the device path, the user and the group.
 */
#include "uCommitTexts.h"

#include "uContainerSplit.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include <QDir>
#include <QStringList>

QString TextWithPath(const QString& text, const QString& path)
{
    // On Windows "C:/dl/x" is shown as "C:\dl\x". If the text has no %1, the path follows after a
    // space, or stands alone when the text is empty.
    const QString shown = QDir::toNativeSeparators(path);
    if (text.contains(QStringLiteral("%1")))
        return text.arg(shown);
    return text.isEmpty() ? shown : text + QLatin1Char(' ') + shown;
}

QString EntryNoteText(const TEntryNote& note)
{
    // Every note message takes the entry number as %1 and the offset as %2. The Unreadable case
    // fills the next two placeholders afterwards with a further arg call.
    const auto fill = [&](int code) { return MessageText(code).arg(note.number).arg(note.offset); };
    switch (note.why) {
    case TNotArchived::OverviewOnly: return fill(msg::NotArchivedOverviewOnly);
    case TNotArchived::NothingToStore: return fill(msg::NotArchivedNothingToStore);
    case TNotArchived::UnderMinimum: return fill(msg::NotArchivedUnderMinimum);
    case TNotArchived::PartsNotArchived: return fill(msg::NotArchivedSeparateParts);
    case TNotArchived::Unreadable: {
        // A card part gives the card-image kind and a card-via-VU part the via-VU kind. Any other
        // tag falls through to the VU download kind.
        const int kind = note.imageTag == container::kCardPart        ? msg::KindCardImage
                         : note.imageTag == container::kCardViaVuPart ? msg::KindCardImageViaVu
                                                                      : msg::KindVuDownload;
        return fill(msg::NotArchivedUnreadable).arg(MessageText(kind), note.detail);
    }
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

QString NoIdentificationReasonText(TNoIdentification why)
{
    switch (why) {
    case TNoIdentification::None: return {};
    case TNoIdentification::Missing: return MessageText(msg::NoIdentificationMissing);
    case TNoIdentification::SignatureOnly: return MessageText(msg::NoIdentificationSignatureOnly);
    case TNoIdentification::CutShort: return MessageText(msg::NoIdentificationCutShort);
    case TNoIdentification::NotReached: return MessageText(msg::NoIdentificationNotReached);
    // Unreadable breaks out of the switch, so it and any value outside the enumeration get the
    // unreadable text below.
    case TNoIdentification::Unreadable: break;
    }
    return MessageText(msg::NoIdentificationUnreadable);
}

QString ArchiveNoteText(const TArchiveReport& report, const TArchiveNote& note)
{
    // The archive is named by its file name, or by its name when the file name is empty.
    const QString archive = report.fileName.isEmpty() ? report.name : report.fileName;
    // Every kind other than NoIdentification is worded as an incomplete card image.
    if (note.kind == TArchiveNote::TKind::NoIdentification)
        return MessageText(msg::ArchiveNoIdentification).arg(archive, NoIdentificationReasonText(note.why));
    return MessageText(msg::ArchiveCardIncomplete).arg(archive, note.detail);
}

QString KeptText(TKeptIn where, const QString& path, bool allArchived)
{
    switch (where) {
    case TKeptIn::Vexa: return MessageText(msg::KeptInVexa);
    case TKeptIn::Downloads:
        // Only allArchived changes the message. Downloads and SpoolStored share the downloads text
        // when some entry was left without an archive.
        return TextWithPath(MessageText(allArchived ? msg::DataFileKeptHere : msg::KeptInDownloads), path);
    case TKeptIn::SpoolStored:
        return TextWithPath(MessageText(allArchived ? msg::StoredKeptInSpool : msg::KeptInDownloads), path);
    case TKeptIn::SourceFile: return TextWithPath(MessageText(msg::KeptInSourceFile), path);
    case TKeptIn::Spool: return SpoolKeptText(path);
    }
    return {};
}

QString SpoolKeptText(const QString& path) { return TextWithPath(MessageText(msg::SpoolLeftover), path); }

QString EndNotConfirmedText(std::uint8_t endCommand)
{
    // 83h selects the delete text; every other value, 0 included, selects the keep text.
    return MessageText(endCommand == 0x83 ? msg::DeleteNotConfirmed : msg::KeepNotConfirmed);
}

QString UnreadableKeptText(int entries, const QString& path)
{
    // An empty path means no copy was kept, so only the entry count is filled in.
    if (path.isEmpty())
        return MessageText(msg::UnreadableNotKept).arg(entries);
    return MessageText(msg::UnreadableKept).arg(entries).arg(QDir::toNativeSeparators(path));
}

QString CommitSummaryText(const TCommitSummary& summary)
{
    // A download that failed and stored nothing is only its result text. A stored one is
    // summarised even when its result is not 0.
    if (!summary.stored && summary.result != 0)
        return ResultText(summary.result);
    const TStoreSummary& store = summary.store;
    QStringList sentences;
    // Archives written under another name count as written: 3 plus 1 written, 2 identical and 0
    // failed fill in 4, 2 and 0.
    sentences << MessageText(msg::SummaryArchives)
                     .arg(store.written + store.writtenUnderOtherName)
                     .arg(store.skippedIdentical)
                     .arg(store.failed);
    if (store.notArchived > 0) {
        // The order of precedence is a spool copy, then a downloads copy not set beside the spool,
        // then the device's own data when no copy exists. Otherwise the entries are left in the
        // file.
        int where = msg::SummaryLeftInFile;
        if (!summary.spoolCopy.isEmpty())
            where = msg::SummaryLeftInSpool;
        else if (!summary.keptCopy.isEmpty() && !summary.keptBesideSpool)
            where = msg::SummaryLeftInDownloads;
        else if (summary.fromVexa && summary.keptCopy.isEmpty())
            where = msg::SummaryLeftInVexa;
        sentences << MessageText(where).arg(store.notArchived);
    }
    if (summary.fromVexa) {
        // 83h reads as deleted or not confirmed. An unconfirmed 84h reads as keep not confirmed.
        // Everything else, a confirmed 84h included, reads as the device keeping its data.
        if (summary.endCommand == 0x83)
            sentences << MessageText(summary.endConfirmed ? msg::SummaryVexaDeleted : msg::SummaryDeleteNotConfirmed);
        else if (summary.endCommand == 0x84 && !summary.endConfirmed)
            sentences << MessageText(msg::SummaryKeepNotConfirmed);
        else
            sentences << MessageText(msg::SummaryVexaKeeps);
    } else if (summary.spoolCopy.isEmpty() && !summary.keptCopy.isEmpty() && !summary.keptBesideSpool) {
        sentences << MessageText(msg::SummaryMovedToDownloads);
    }
    if (!summary.spoolCopy.isEmpty())
        sentences << MessageText(msg::SummarySpoolKept);
    return sentences.join(QLatin1Char(' '));
}

QString PortAccessDeniedText(const QString& device, const QString& group)
{
    QString user = qEnvironmentVariable("USER");
    // With USER unset, the literal "$USER" is shown, so the sentence still names the variable.
    if (user.isEmpty())
        user = QStringLiteral("$USER");
    return MessageText(msg::PortAccessDenied).arg(QDir::toNativeSeparators(device), user, group);
}

QString PortInUseText(const QString& device)
{
    return MessageText(msg::PortInUse).arg(QDir::toNativeSeparators(device));
}
