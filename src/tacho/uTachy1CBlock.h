#pragma once
// One transfer response of a smart tachograph VU download (76h 21h..25h,
// 31h..35h): its record arrays up to and with the signature array, in the
// order they come. No array is required and none must come in a given place;
// where a record type lies, the block's accessors find it.
//
// The signature (ECDSA, r and s) covers every array before the signature
// array, from the first array's header on, but not the 76h TREP before them;
// in the overview it leaves out the member state and VU certificate arrays.

#include "uTachy1CArray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A run of bytes of a download.
struct TByteRange {
    std::size_t offset = 0;
    std::size_t size = 0;
    friend bool operator==(const TByteRange&, const TByteRange&) = default;
};

namespace vu1c {

class TVuBlock : public TvtInfoProvide {
public:
    explicit TVuBlock(std::uint8_t trep) : trep_(trep) {}

    // Reads record arrays from the stream position (after 76h TREP) through
    // the signature array. Throws ETachoError, at the stream position, when
    // an array runs past the data, or when the data or the next transfer
    // response comes before any signature array.
    void LoadFromStream(TMemoryStream& stream);
    // Every array back as read.
    void SaveToStream(TMemoryStream& stream) const;

    std::uint8_t Trep() const { return trep_; }
    // 31h..35h are version 2, all others version 1.
    TVersion Version() const { return (trep_ & 0xF0) == 0x30 ? TVersion::V2 : TVersion::V1; }
    const std::vector<std::unique_ptr<TRecordArray>>& Arrays() const { return arrays_; }

    // Stream offsets: where the first array starts, where the signature
    // array starts, and the signature's first byte.
    std::size_t Start() const { return start_; }
    std::size_t SignatureArrayOffset() const { return arrays_.empty() ? start_ : arrays_.back()->Offset(); }
    std::size_t SignatureOffset() const { return SignatureArrayOffset() + TRecordArray::kHeaderSize; }
    // The first record of the signature array; empty when it holds none.
    std::span<const std::uint8_t> Signature() const;
    // The bytes the signature covers, in stream offsets and in order; more
    // than one range only when a certificate array lies between signed ones.
    std::vector<TByteRange> SignedRanges() const;

    // The decoded records of one class, in the order of the download.
    template <class Record> std::vector<const Record*> Records() const
    {
        std::vector<const Record*> out;
        for (const auto& array : arrays_)
            for (const auto& record : array->Records())
                if (const auto* r = dynamic_cast<const Record*>(record.get()); r && r->Decoded())
                    out.push_back(r);
        return out;
    }
    template <class Record> const Record* First() const
    {
        for (const auto& array : arrays_)
            for (const auto& record : array->Records())
                if (const auto* r = dynamic_cast<const Record*>(record.get()); r && r->Decoded())
                    return r;
        return nullptr;
    }

    int ItemCount() const override { return static_cast<int>(arrays_.size()); }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

protected:
    // Arrays the signature does not cover.
    virtual bool Unsigned(std::uint8_t recordType) const;

private:
    std::uint8_t trep_;
    std::size_t start_ = 0;
    std::vector<std::unique_ptr<TRecordArray>> arrays_;
};

// The overview (76h 21h / 31h). Its accessors read the first record of each
// kind and give zeros and empty texts where there is none.
class TVuOverview : public TVuBlock {
public:
    using TVuBlock::TVuBlock;

    // The certificates' bytes as the download holds them; empty when absent.
    std::span<const std::uint8_t> MemberStateCertificate() const;
    std::span<const std::uint8_t> VuCertificate() const;

    // The identification that names the VU archive, as TF7601 gives it.
    // Version 1 overviews carry only the registration number: the nation is
    // then 0, and HasRegistrationNation() false.
    std::uint8_t RegistrationNation() const;
    bool HasRegistrationNation() const;
    std::string RegistrationText() const; // NameToText of the registration number
    std::string VinText() const;          // BytesToText of the 17 VIN bytes
    std::uint32_t CurrentDateTime() const;
    // The registration number's 14 bytes (code page, 13 characters); none when absent.
    std::optional<std::span<const std::uint8_t, 14>> RegistrationNumber() const;

protected:
    bool Unsigned(std::uint8_t recordType) const override;
};

// One downloaded day (76h 22h / 32h).
class TVuActivities : public TVuBlock {
public:
    using TVuBlock::TVuBlock;
    std::optional<std::uint32_t> DateOfDayDownloaded() const;
};

// The block for a smart tachograph TREP: TVuOverview, TVuActivities or TVuBlock.
std::unique_ptr<TVuBlock> MakeBlock(std::uint8_t trep);

} // namespace vu1c
