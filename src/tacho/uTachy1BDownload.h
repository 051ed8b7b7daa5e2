#pragma once
// A whole VU download of either generation: the overview (76h 01h) and the
// other transfer responses (76h 02h activities of one day, 03h events and
// faults, 04h detailed speed, 05h technical data) in any number and order,
// each 76h, TREP, its data and a 128-byte signature; and those of a smart
// tachograph, 76h 21h..25h (version 1) and 31h..35h (version 2), each 76h,
// TREP and record arrays through a signature array (uTachy1CBlock). No
// block states its length: where one ends follows from its counts or its
// arrays, so a block that cannot be read ends the walk. A smart response
// whose 76h TREP is missing after another smart response is still read,
// its kind told by its first array, and noted. The download passes do not
// use this reader; they read the overview alone (uTachy1BStruct).

#include "uTachy1BActivities.h"
#include "uTachy1BEvents.h"
#include "uTachy1BSpeed.h"
#include "uTachy1BStruct.h"
#include "uTachy1BTechnical.h"
#include "uTachy1CBlock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Transfer responses of a smart tachograph (generation 2): 76h 21h..25h and 31h..35h.
bool IsGeneration2Trep(std::uint8_t trep);

// One transfer response as the download holds it. Offsets count from the
// start of the download.
struct TVuBlockEntry {
    std::uint8_t trep = 0;
    std::size_t offset = 0;       // its 76h byte (its first array when 76h TREP is missing)
    std::size_t size = 0;         // 76h, TREP, data and signature (with its array header)
    std::size_t signedOffset = 0; // the first byte its signature covers
    std::size_t signedSize = 0;   // from there to the last byte it covers
    // Exactly what the signature covers; one range but for a smart overview
    // whose certificates lie between signed arrays.
    std::vector<TByteRange> signedRanges;
    std::size_t signatureOffset = 0;
    // A smart block's: its signature array's first record (the array should
    // hold one; 0 when it holds none).
    std::size_t signatureSize = kVuSignatureSize;
    bool headerMissing = false; // a smart response found without its 76h TREP
    // TF7601, a TVuTransferBlock, or a vu1c::TVuBlock.
    const TvtInfoProvide* block = nullptr;

    bool Smart() const { return IsGeneration2Trep(trep); }
    std::size_t SignatureOffset() const { return signatureOffset; }
};

// Something read that the data dictionary does not have, which the walk took
// in its stride: a record size other than the dictionary's, a record type
// this program does not know, a response without its 76h TREP.
struct TVuReadNote {
    std::size_t offset = 0; // from the download start
    std::string text;       // "VuCardIWRecord record array of the 76 32 activities block: ..."
};

// Where the walk stopped short of the end of the download.
struct TVuReadStop {
    std::size_t blockOffset = 0; // the block that could not be read
    std::uint8_t trep = 0;       // its TREP as found (0 when there is none)
    std::size_t offset = 0;      // where reading went wrong
    std::string reason;          // what was being read, and why it failed
};

// "the download cannot be read from offset 721 on (76 02 activities): REASON at offset 730"
std::string DescribeStop(const TVuReadStop& stop);

// "overview", "activities", "events and faults", "detailed speed", "technical data" for
// the TREPs of both generations; "" for others.
const char* VuBlockName(std::uint8_t trep);

class TVuDownload : public TvtInfoProvide {
public:
    // With a context, the overview opens the certificates into it and every
    // block checks its signature with its VU certificate when it asks for it
    // (generation 1 only: smart blocks keep what their signature covers).
    explicit TVuDownload(VerificationContext* context = nullptr);
    ~TVuDownload() override;

    // Reads from the stream position (a 76h byte) to the end of the stream.
    // Never throws for bad data: a block that cannot be read is Stop(), and
    // the blocks before it stay.
    void LoadFromStream(TMemoryStream& stream);

    int ItemCount() const override { return static_cast<int>(entries_.size()); }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    const std::vector<TVuBlockEntry>& Blocks() const { return entries_; }
    const std::optional<TVuReadStop>& Stop() const { return stop_; }
    const std::vector<TVuReadNote>& Notes() const { return notes_; }
    // The bytes walked: the download start to the end of the stream.
    std::size_t Size() const { return size_; }

    // The first overview of generation 1, if any.
    const TF7601* Overview() const;
    // The first overview of a smart tachograph, if any.
    const vu1c::TVuOverview* SmartOverview() const;
    // The blocks of one kind in download order.
    template <class Block> std::vector<const Block*> BlocksOf() const
    {
        std::vector<const Block*> out;
        for (const auto& entry : entries_)
            if (const auto* block = dynamic_cast<const Block*>(entry.block))
                out.push_back(block);
        return out;
    }

private:
    // Reads a smart response from the stream position; false when it cannot
    // be read, with the stop set unless its 76h TREP was missing (the caller
    // then stops there as at any byte that opens no response).
    bool LoadSmart(TMemoryStream& stream, std::size_t start, std::uint8_t trep, bool headerMissing);
    void NoteArrays(const vu1c::TVuBlock& block, std::size_t start);

    VerificationContext* context_; // not owned
    std::vector<std::unique_ptr<TvtInfoProvide>> blocks_;
    std::vector<TVuBlockEntry> entries_;
    std::optional<TVuReadStop> stop_;
    std::vector<TVuReadNote> notes_;
    std::size_t size_ = 0;
};
