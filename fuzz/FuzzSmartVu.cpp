// A smart tachograph VU download through the reader of both generations and
// the views over it: every smart block lies where the one before ended, is
// written back byte for byte, keeps its signature and what it covers inside
// itself, and every array its records; the walk reaches the end or says
// where it stopped. Then the bytes straight into one block reader, the
// display tree, the VU view (texts UTF-8, spans in their day) and the
// verification, which never calls a smart part valid.

#include "FuzzTree.h"

#include "uTachy1BDownload.h"
#include "uVerifyView.h"
#include "uVuView.h"

#include "uCertificates.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

void CheckBlock(const TVuBlockEntry& entry, const std::uint8_t* data, std::size_t size)
{
    // A reference dynamic_cast throws std::bad_cast, so a smart entry whose block is not a
    // vu1c::TVuBlock stops the run.
    const auto& block = dynamic_cast<const vu1c::TVuBlock&>(*entry.block);
    const std::size_t end = entry.offset + entry.size;
    // The block ends inside the input and is at least one array header long.
    FUZZ_CHECK(end <= size && entry.size >= vu1c::TRecordArray::kHeaderSize);
    // Unless the header is missing, the block's first byte is 0x76 and its second is the entry's
    // trep.
    FUZZ_CHECK(entry.headerMissing || (data[entry.offset] == 0x76 && data[entry.offset + 1] == entry.trep));
    FUZZ_CHECK(entry.signatureOffset + entry.signatureSize <= end);
    FUZZ_CHECK(entry.signatureSize == block.Signature().size());
    std::size_t signedEnd = entry.offset;
    // Signed ranges are non-empty, start no earlier than the block, and come in order without
    // overlapping.
    for (const TByteRange& range : entry.signedRanges) {
        FUZZ_CHECK(range.offset >= signedEnd && range.size > 0);
        signedEnd = range.offset + range.size;
    }
    // At least one array header's worth of bytes lies between the last signed range and the
    // signature.
    FUZZ_CHECK(signedEnd + vu1c::TRecordArray::kHeaderSize <= entry.signatureOffset);
    FUZZ_CHECK(entry.signedOffset + entry.signedSize <= entry.signatureOffset);

    // Arrays start after the 2-byte header, or at the block's first byte when the header is
    // missing.
    std::size_t at = entry.offset + (entry.headerMissing ? 0 : 2);
    for (const auto& array : block.Arrays()) {
        FUZZ_CHECK(array->Offset() == at);
        // A record size of 0 yields no records, whatever noOfRecords says. For example, recordSize
        // 0 with noOfRecords 5 gives 0 records.
        FUZZ_CHECK(array->Records().size() == (array->recordSize == 0 ? 0 : array->noOfRecords));
        for (const auto& record : array->Records())
            FUZZ_CHECK(record->Raw().size() == array->recordSize);
        at += array->Size();
    }
    // The arrays tile the block exactly, and the last one holds the signature.
    FUZZ_CHECK(at == end && block.Arrays().back()->recordType == vu1c::rt::Signature);

    TMemoryStream saved;
    block.SaveToStream(saved);
    // Saving writes the block without its 2-byte header, so the output is compared with the tail
    // of the input that ends at the block's end.
    FUZZ_CHECK(saved.Size() == end - (entry.offset + (entry.headerMissing ? 0 : 2)) &&
               std::equal(saved.Bytes().begin(), saved.Bytes().end(), data + end - saved.Size()));
}

// Same day rules as on the card: a midnight date, spans within the day, and totals that add up.
void CheckDay(std::uint32_t date, const std::vector<views::TActivitySpan>& spans, const views::TActivityTotals& totals)
{
    FUZZ_CHECK(date % 86400 == 0);
    views::TActivityTotals sum;
    for (const views::TActivitySpan& span : spans) {
        FUZZ_CHECK(span.start >= date && span.start <= span.end && span.end - date <= 86400);
        sum.Add(span);
    }
    FUZZ_CHECK(sum == totals);
}

void CheckPosition(const views::TGnssPositionView& position)
{
    // Only coordinates that are present are bounded here.
    FUZZ_CHECK(!position.latitude || (*position.latitude >= -90 && *position.latitude <= 90));
    FUZZ_CHECK(!position.longitude || (*position.longitude >= -180 && *position.longitude <= 180));
}

void CheckView(const TVuDownload& download)
{
    const views::TVuView view = views::ViewVu(download);
    FUZZ_CHECK(Utf8(view.vin) && Utf8(view.registration.number) && Utf8(view.lastDownload.companyOrWorkshop));
    for (const auto& insertion : view.cardInsertions)
        FUZZ_CHECK(Utf8(insertion.surname) && Utf8(insertion.firstNames) && Utf8(insertion.previousVehicle.number));
    for (const auto& place : view.places)
        if (place.place.gnss)
            CheckPosition(*place.place.gnss);
    for (const auto& r : view.gnssAccumulatedDriving)
        CheckPosition(r.position);
    for (const auto& r : view.borderCrossings)
        CheckPosition(r.position);
    for (const auto& r : view.loadUnloadOperations)
        CheckPosition(r.position);
    if (view.technical) {
        FUZZ_CHECK(Utf8(view.technical->manufacturerName) && Utf8(view.technical->digitalMapVersion));
        for (const auto& calibration : view.technical->calibrations)
            for (const auto& seal : calibration.seals)
                FUZZ_CHECK(Utf8(seal.identifier) && seal.equipmentType != 16);
    }
    for (const auto& day : view.activities)
        for (const auto& slot : day.perSlot)
            CheckDay(day.date, slot.spans, slot.totals);
    // The view shows one entry for each download block and for each note.
    FUZZ_CHECK(view.blocks.size() == download.Blocks().size());
    FUZZ_CHECK(view.notes.size() == download.Notes().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemoryStream stream(data, size);
    TVuDownload download;
    download.LoadFromStream(stream);

    // Tracks where the next block must start, so blocks follow one another from offset 0 with no
    // gap.
    std::size_t end = 0;
    for (const TVuBlockEntry& entry : download.Blocks()) {
        FUZZ_CHECK(entry.offset == end);
        if (entry.Smart())
            CheckBlock(entry, data, size);
        end = entry.offset + entry.size;
    }
    for (const TVuReadNote& note : download.Notes())
        FUZZ_CHECK(note.offset < size && !note.text.empty());
    // A stop lies where the last whole block ended. Without a stop, the blocks cover every input
    // byte.
    if (const auto& stop = download.Stop()) {
        FUZZ_CHECK(stop->blockOffset == end && stop->offset <= size && !stop->reason.empty());
        (void)DescribeStop(*stop);
    } else {
        FUZZ_CHECK(end == size);
    }
    fuzz::WalkTree(download);
    CheckView(download);

    TCertificateStore store;
    const views::TVerification verification = views::VerifyVuDownload(std::span(data, size), store);
    for (const auto& part : verification.parts) {
        FUZZ_CHECK(part.offset <= size && part.length <= size);
        // Parts given the Generation2 reason must be reported as not checkable.
        FUZZ_CHECK(part.reason != views::TSignedPartCheck::TReason::Generation2 ||
                   part.verdict == views::TVerdict::NotCheckable);
    }

    // The same bytes as the arrays of one block, from their first byte.
    TMemoryStream alone(data, size);
    // Reads the input from its first byte as one block's arrays. On success, saving must reproduce
    // exactly the consumed prefix.
    vu1c::TVuBlock block(0x32);
    try {
        block.LoadFromStream(alone);
        TMemoryStream saved;
        block.SaveToStream(saved);
        FUZZ_CHECK(saved.Size() == alone.Position() && std::equal(saved.Bytes().begin(), saved.Bytes().end(), data));
        fuzz::WalkTree(block);
    } catch (const ETachoError& e) {
        // A read error must point inside the input.
        FUZZ_CHECK(e.Offset() <= size);
    }
    return 0;
}
