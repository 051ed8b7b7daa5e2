#pragma once
// The sentences, in the interface language, for what the storage pass and
// the commit of a download report; the window and the CLI show the same ones.

#include "uDownloadCommit.h"

#include <QString>

// %1 of text filled with path; when a translation lost its %1, the path is
// put after the text, so that it is never missing.
QString TextWithPath(const QString& text, const QString& path);

// "Entry 3 (offset 1234) was not archived: ..."
QString EntryNoteText(const TEntryNote& note);
// Why a card image has no identification, in the interface language; empty for None.
QString NoIdentificationReasonText(TNoIdentification why);
// "FILE: the driver card image is incomplete: ...", "FILE was filed without
// identification: ..." for a note of a stored archive.
QString ArchiveNoteText(const TArchiveReport& report, const TArchiveNote& note);
// Where the data file stays; allArchived: no entry of it was left without
// an archive, so the copy holds nothing that is not archived.
QString KeptText(TKeptIn where, const QString& path, bool allArchived);
// The safety copy of a download not completely stored.
QString SpoolKeptText(const QString& path);
QString EndNotConfirmedText(std::uint8_t endCommand);
// path empty: no copy could be kept.
QString UnreadableKeptText(int entries, const QString& path);

// One line on what became of a download or a stored data file: the archives
// written, already there and failed; the entries without an archive and
// where they are; what the Vexa did with its data, or where the data file
// is kept. A download that stored nothing is its result's text.
QString CommitSummaryText(const TCommitSummary& summary);

// The way into the device's group, for a user refused the device (its path).
QString PortAccessDeniedText(const QString& device, const QString& group);
// A port that another program holds.
QString PortInUseText(const QString& device);
