/*
 * Checks a received container by splitting it into entries and parts, then loading each part's
 * card image or VU overview with the matching reader. LoadPartImage is the reader shared by two
 * passes. ValidateEntry logs one line per step through IDebugLog, and FindUnreadableEntries
 * collects read failures by entry offset. ValidateContainer drives the entries, re-splits from
 * just after an image that could not be read, and finally holds the data against its declared
 * length, giving 0 or -1.
 */
#include "uContainer.h"

#include "u1bUtils.h"
#include "uCardCompleteness.h"
#include "uDriverCardImage.h"
#include "uMessageCodes.h"
#include "uTachy1BDownload.h"
#include "uTachy1BStruct.h"
#include "uTachy1CBlock.h"
#include "uTranslation.h"

#include <exception>
#include <optional>

namespace {

QString Decimal(std::uint32_t value) { return QString::number(value); }

// Reads the image a part holds, if it holds one; throws ETachoError where it
// cannot be read in full. A card image that lacks files every card download
// holds is named in incomplete, when given.
void LoadPartImage(const TContainerPart& part, QString* incomplete = nullptr)
{
    // Reading starts at byte 2. Byte 1 picks the reader: a generation-2 value gets a block from
    // MakeBlock, and anything else the TF7601 overview. The size check guards the index.
    if (part.tag == container::kOverviewPart) {
        TMemoryStream stream = TMemoryStream::Borrow(part.bytes);
        stream.SetPosition(2);
        if (part.bytes.size() >= 2 && IsGeneration2Trep(part.bytes[1])) {
            vu1c::MakeBlock(part.bytes[1])->LoadFromStream(stream);
        } else {
            TF7601 overview;
            overview.LoadFromStream(stream);
        }
    } else if (part.tag == container::kCardViaVuPart || part.tag == container::kCardPart) {
        // A card sent via the VU starts 2 bytes in. That start is added to a stop's offset, so a
        // stop at 10 is reported at 12.
        const std::size_t start = part.tag == container::kCardViaVuPart ? 2 : 0;
        TMemoryStream stream = TMemoryStream::Borrow(part.bytes);
        stream.SetPosition(start);
        TDriverCardImage card;
        card.Load(stream);
        if (const auto stop = card.ReadStop())
            throw ETachoError(stop->text, start + stop->offset);
        // Completeness is judged only after a full read, and only when the caller asked for it
        // through incomplete.
        if (const TCardCompleteness completeness = CardCompleteness(card); incomplete && !completeness.Complete()) {
            const std::string number = card.CardNumberText();
            *incomplete = QStringLiteral("driver card %1 is incomplete: %2")
                              .arg(number.empty() ? QStringLiteral("without a card number") : QString::fromLatin1(number),
                                   QString::fromStdString(completeness.Text()));
        }
    }
}

// ok is true only when every part loaded and the entry had no grammar stop. resumeAt is set only
// together with ok false.
struct TEntryCheck {
    bool ok = false;
    // An image that could not be read ends the entry's walk right after its
    // part; the walk of the entries goes on from there.
    std::optional<std::size_t> resumeAt;
};

TEntryCheck ValidateEntry(IDebugLog& log, const TContainerEntry& entry, std::size_t dataSize)
{
    // A zero-length entry fails without a resume point.
    if (entry.length == 0)
        return {};
    for (const TContainerPart& part : entry.parts) {
        log.DebugLog(PartLine(part));
        // A part that runs past the data fails the entry with no resume point.
        if (!part.Complete()) {
            log.DebugLog(PartPastEndText(part, dataSize));
            return {};
        }
        try {
            // Named, not failed: the data file is kept whole either way.
            QString incomplete;
            LoadPartImage(part, &incomplete);
            if (!incomplete.isEmpty())
                log.DebugLog(incomplete);
        } catch (const std::exception& e) {
            log.DebugLog(QString::fromUtf8(e.what()));
            // after is the first byte past the unreadable part. With a part at 100 of length 50,
            // an entry ending at 300 and 1000 bytes of data, the walk resumes at 150. A part
            // ending exactly at the entry's end resumes nothing, and the walk goes on with the
            // next entry.
            const std::size_t after = part.offset + part.length;
            if (after != entry.end && after < dataSize)
                return {false, after};
            return {};
        }
    }
    // Grammar stops are reported only after every part of the entry loaded.
    switch (entry.stop) {
    case TSplitStop::BadPartTag:
        log.DebugLog(MessageTextIn(log.Language(), msg::PartTagInvalid));
        return {};
    case TSplitStop::EntryPastEnd:
        log.DebugLog(QString::fromStdString(
            ETachoError("entry of " + std::to_string(entry.length) + " bytes runs past the end of the data",
                        entry.stopOffset)
                .what()));
        return {};
    default:
        return {true, {}};
    }
}

} // namespace

std::map<std::size_t, QString> FindUnreadableEntries(std::span<const std::uint8_t> data)
{
    std::map<std::size_t, QString> unreadable;
    // Per entry only the first failing part is recorded. A part that runs past the data ends that
    // entry without recording it.
    for (const TContainerEntry& entry : SplitContainer(data).entries) {
        for (const TContainerPart& part : entry.parts) {
            if (!part.Complete())
                break;
            try {
                LoadPartImage(part);
            } catch (const std::exception& e) {
                unreadable[entry.offset] = QString::fromUtf8(e.what());
                break;
            }
        }
    }
    return unreadable;
}

QString PartPastEndText(const TContainerPart& part, std::size_t dataSize)
{
    // left is clamped to 0 when the part starts at or past the end, so the unsigned subtraction
    // cannot wrap.
    const std::size_t left = dataSize > part.offset ? dataSize - part.offset : 0;
    return QString::fromStdString(ETachoError("part of " + std::to_string(part.length) + " bytes is longer than the " +
                                                  std::to_string(left) + " bytes left",
                                              part.offset)
                                      .what());
}

QString DeclaredFitText(const TDeclaredLength& length)
{
    const QString sizes =
        QStringLiteral("%1 bytes after the outer length, which declares %2").arg(length.content).arg(length.declared);
    // With 900 bytes of content against 1000 declared, the Short text ends "900 bytes after the
    // outer length, which declares 1000".
    switch (length.Fit()) {
    case TDeclaredFit::Short: return QStringLiteral("the data file is cut short: ") + sizes;
    case TDeclaredFit::Long: return QStringLiteral("the data file is longer than declared: ") + sizes;
    case TDeclaredFit::Undeclared:
    case TDeclaredFit::Whole: break;
    }
    return {};
}

QString PartLine(const TContainerPart& part)
{
    return QStringLiteral("PRT ") + QString::number(part.Number()) + QStringLiteral(" : ") + Decimal(part.length);
}

int ValidateContainer(IDebugLog& log, TMemoryStream& stream)
{
    const std::span<const std::uint8_t> data = stream.Bytes();
    TContainerSplit split = SplitContainer(data);
    // Without the outer tag nothing else is walked.
    if (split.stop == TSplitStop::NoDataFileTag) {
        log.DebugLog(MessageTextIn(log.Language(), msg::NoF0Tag));
        return -1;
    }
    log.DebugLog(QStringLiteral("F0 : ") + Decimal(split.declaredLength));
    // Taken from the first split and logged only at the end.
    const QString misfit = DeclaredFitText(split.Length());

    int result = 0;
    // Looked up once: a data file may hold thousands of entries.
    const QString entryText = MessageTextIn(log.Language(), msg::LogEntry);
    // Every restart begins further on in the data, so the walk ends.
    while (true) {
        // Each resume re-splits the entries from its offset and starts the loop again. result
        // stays -1 once any entry failed.
        std::optional<std::size_t> resumeAt;
        for (const TContainerEntry& entry : split.entries) {
            log.DebugLog(entryText + Decimal(entry.length));
            const TEntryCheck check = ValidateEntry(log, entry, data.size());
            if (!check.ok)
                result = -1;
            if (check.resumeAt) {
                resumeAt = check.resumeAt;
                break;
            }
        }
        if (resumeAt) {
            split = SplitEntries(data, *resumeAt);
            continue;
        }
        // Only the last split, the one after the final resume, is checked for a missing entry tag.
        if (split.stop == TSplitStop::NoEntryTag) {
            log.DebugLog(MessageTextIn(log.Language(), msg::NoF1Tag));
            result = -1;
        }
        // Every entry may be sound and the file still not the one declared.
        if (!misfit.isEmpty()) {
            log.DebugLog(misfit);
            result = -1;
        }
        return result;
    }
}
