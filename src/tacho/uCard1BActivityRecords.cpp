/*
 * Parses the driver activity area: two 16-bit pointers, then a fixed-size ring of daily records,
 * each a 12-byte header plus 2-byte change words. TCardDriverActivity keeps the ring bytes as
 * read. It walks them with T1BActivityStream, whose reads wrap to offset 0, and hands each record
 * start to TCardActivityDailyRecord::LoadFromStream. The walk stops at the record that starts at
 * the newest pointer. Saving writes the pointers and the kept bytes back instead of re-encoding
 * records.
 */
#include "uCard1BActivityRecords.h"

#include "uCard1BFile.h"
#include "uCard1BItems.h"

#include <algorithm>
#include <cstring>

using card1b::Field;

// Zero-fills the buffer first, so an empty ring or a position at or past the end still yields
// count bytes. Otherwise it copies up to the end and rewinds to 0 there. For example, in a 10-byte
// ring at position 8, reading 4 copies bytes 8 and 9, wraps, copies bytes 0 and 1, and ends at
// position 2.
std::size_t T1BActivityStream::Read(void* buffer, std::size_t count)
{
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (count > 0)
        std::memset(out, 0, count);
    // Counted before copying, zero-filled bytes included, so LoadRing can tell when a full turn
    // has been read.
    bytesRead_ += count;
    const std::size_t size = Size();
    if (Position() >= size)
        return count;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min(size - Position(), count - done);
        TMemoryStream::Read(out + done, n);
        done += n;
        if (Position() == size)
            SetPosition(0);
    }
    return count;
}

void TActivityChangeInfo::LoadFromStream(TMemoryStream& stream) { ReadWord(stream, data); }
void TActivityChangeInfo::SaveToStream(TMemoryStream& stream) const { WriteWord(stream, data); }

void TActivityChangeInfo::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetLeaf(Field("data : ", data), caption, child);
}

// activityRecordLength 0 means a header-only record. Otherwise (length - 12) / 2 change words
// follow: 20 gives 4, and an odd 15 gives 1, leaving its last byte unread.
void TCardActivityDailyRecord::LoadFromStream(TMemoryStream& stream)
{
    const std::size_t start = stream.Position();
    ReadWord(stream, activityPreviousRecordLength);
    ReadWord(stream, activityRecordLength);
    ReadLongWord(stream, activityRecordDate);
    ReadWord(stream, activityDailyPresenceCounter);
    ReadWord(stream, activityDayDistance);
    // Cleared before the checks, so a zero-length or throwing load keeps no changes from an
    // earlier load.
    changes_.clear();
    if (activityRecordLength == 0)
        return;
    if (activityRecordLength <= 10)
        throw ETachoError("range error: activityRecordLength " + std::to_string(activityRecordLength) +
                              " of a daily activity record",
                          start);
    // Signed on purpose: 11 gives -1 / 2, which is 0.
    const auto n = static_cast<std::size_t>((static_cast<int>(activityRecordLength) - static_cast<int>(kHeaderSize)) / 2);
    // Compared with the whole stream size, not the bytes left, because a ring stream lets a record
    // continue past its end.
    if (kHeaderSize + 2 * n > stream.Size())
        throw ETachoError("daily activity record of " + std::to_string(activityRecordLength) +
                              " bytes in " + std::to_string(stream.Size()) + " bytes of data",
                          start);
    changes_ = std::vector<TActivityChangeInfo>(n);
    for (auto& change : changes_)
        change.LoadFromStream(stream);
}

// Writes one word per loaded change, so the output is ConsumedBytes long whatever
// activityRecordLength holds.
void TCardActivityDailyRecord::SaveToStream(TMemoryStream& stream) const
{
    WriteWord(stream, activityPreviousRecordLength);
    WriteWord(stream, activityRecordLength);
    WriteLongWord(stream, activityRecordDate);
    WriteWord(stream, activityDailyPresenceCounter);
    WriteWord(stream, activityDayDistance);
    for (const auto& change : changes_)
        change.SaveToStream(stream);
}

void TCardActivityDailyRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    switch (index) {
    case 0: text = Field("activityPreviousRecordLength : ", activityPreviousRecordLength); break;
    case 1: text = Field("activityRecordLength : ", activityRecordLength); break;
    case 2: text = Field("activityRecordDate : ", activityRecordDate); break;
    case 3: text = Field("activityDailyPresenceCounter : ", activityDailyPresenceCounter); break;
    case 4: text = "activityDailyPresenceCounter : ????????????????"; break;
    default: break;
    }
    SetLeaf(text, caption, child);
}

// Reads nothing, leaving the stream position unchanged, when no application identification record
// is loaded, since that record sizes the ring.
void TCardDriverActivity::LoadFromStream(TMemoryStream& stream, const T1BDriverCard& card)
{
    if (const auto* ident = card.ApplicationIdentificationRecord())
        LoadRing(stream, ident->activityStructureLength);
}

void TCardDriverActivity::LoadRing(TMemoryStream& stream, std::size_t length)
{
    ReadWord(stream, activityPointerOldestDayRecord);
    ReadWord(stream, activityPointerNewestRecord);

    const std::size_t ringStart = stream.Position();
    // Checked before anything is cleared, so a short stream keeps the previous records, offsets
    // and ring bytes.
    if (stream.Remaining() < length)
        throw ETachoError("stream read error: the activity ring needs " + std::to_string(length) + " bytes, " +
                              std::to_string(stream.Remaining()) + " left",
                          ringStart);
    dailyRecords_.clear();
    offsets_.clear();
    // Kept whole, so SaveToStream can write back exactly these bytes.
    ring_.assign(length, 0);
    stream.Read(ring_.data(), length);
    if (length == 0)
        return;

    // The error offset steps back 4 bytes to the pointers themselves.
    if (activityPointerOldestDayRecord >= length || activityPointerNewestRecord >= length)
        throw ETachoError("activity pointers " + Hex4(activityPointerOldestDayRecord) + "/" +
                              Hex4(activityPointerNewestRecord) + " outside a ring of " + std::to_string(length) +
                              " bytes",
                          ringStart - 4);

    T1BActivityStream ring(ring_);
    // With a 100-byte ring and the oldest pointer at 90, a 20-byte record reads bytes 90 to 99 and
    // 0 to 9, so the next record starts at 10.
    ring.SetPosition(activityPointerOldestDayRecord);
    for (;;) {
        // Records follow each other without gaps, so a sound ring reaches the
        // newest record within one turn.
        if (ring.BytesRead() >= length)
            throw ETachoError("activity ring: no daily record starts at the newest pointer " +
                                  Hex4(activityPointerNewestRecord) + " within one turn",
                              ringStart + ring.Position());
        // Taken before loading, so offsets_ and the newest-pointer test use record starts.
        const std::size_t p = ring.Position();
        auto record = std::make_unique<TCardActivityDailyRecord>();
        try {
            record->LoadFromStream(ring);
        } catch (const ETachoError& e) {
            // The days before it stay; a record half read is no day.
            throw ETachoError(e.Reason() + " (ring offset " + std::to_string(p) + ")", ringStart + p);
        }
        dailyRecords_.push_back(std::move(record));
        offsets_.push_back(p);
        if (p == activityPointerNewestRecord)
            break;
    }
}

// Without an application identification record nothing is written. The ring is zero-padded or cut
// to the current activityStructureLength.
void TCardDriverActivity::SaveToStream(TMemoryStream& stream, const T1BDriverCard& card) const
{
    const auto* ident = card.ApplicationIdentificationRecord();
    if (!ident)
        return;
    WriteWord(stream, activityPointerOldestDayRecord);
    WriteWord(stream, activityPointerNewestRecord);
    std::vector<std::uint8_t> ring = ring_;
    ring.resize(ident->activityStructureLength, 0);
    WriteBytes(stream, ring.data(), ring.size());
}

void TCardDriverActivity::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    switch (index) {
    case 0: text = Field("activityPointerOldestDayRecord : ", activityPointerOldestDayRecord); break;
    case 1: text = Field("activityPointerNewestDayRecord : ", activityPointerNewestRecord); break;
    case 2: text = "activityDailyRecords : ????????"; break;
    default: break;
    }
    SetLeaf(text, caption, child);
}
