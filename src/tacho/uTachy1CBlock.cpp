/*
 * Reads one smart VU transfer response as its record arrays through the signature array, writes
 * them back, and finds the bytes the signature covers. LoadFromStream fills arrays_ and start_,
 * which the other methods read. Signature takes the last array's first record, and SignedRanges
 * joins the covered arrays that touch. TVuOverview and TVuActivities add lookups through First,
 * and MakeBlock picks the class from the TREP.
 */
#include "uTachy1CBlock.h"

#include "uTachy1BDownload.h"
#include "uTachy1CCommon.h"

namespace vu1c {

namespace {

// A TREP that starts another transfer response: 01h..05h or any value IsGeneration2Trep accepts.
bool IsTransferResponse(std::uint8_t trep) { return (trep >= 0x01 && trep <= 0x05) || IsGeneration2Trep(trep); }

std::string BlockText(std::uint8_t trep) { return "76 " + Hex2(trep); }

} // namespace

void TVuBlock::LoadFromStream(TMemoryStream& stream)
{
    arrays_.clear();
    // The stream sits just after the 76h TREP here, so start_ is the offset of the first array's
    // header.
    start_ = stream.Position();
    // Peeking through bytes leaves the stream position at the start of the next array.
    const auto bytes = stream.Bytes();
    const auto missing = [&](const std::string& why, std::size_t at) {
        return ETachoError("signature record array of the " + BlockText(trep_) + " block: " + why, at);
    };
    // Every array takes at least its header, so the walk ends.
    for (;;) {
        const std::size_t at = stream.Position();
        if (stream.Remaining() == 0)
            throw missing("the data ends before it", at);
        // 76h is no record type: a response that ends without its signature.
        if (stream.Remaining() >= 2 && bytes[at] == 0x76 && IsTransferResponse(bytes[at + 1]))
            throw missing("the transfer response " + BlockText(bytes[at + 1]) + " comes first", at);
        auto array = std::make_unique<TRecordArray>();
        array->LoadFromStream(stream, Version());
        // The type is read before the move, since array is empty afterwards.
        const bool signature = array->recordType == rt::Signature;
        arrays_.push_back(std::move(array));
        // The signature array closes the block, and anything after it stays in the stream for the
        // next response.
        if (signature)
            return;
    }
}

void TVuBlock::SaveToStream(TMemoryStream& stream) const
{
    for (const auto& array : arrays_)
        array->SaveToStream(stream);
}

std::span<const std::uint8_t> TVuBlock::Signature() const
{
    // Empty when nothing is loaded, when the last array is not a signature array, or when that
    // array holds no record.
    if (arrays_.empty() || arrays_.back()->recordType != rt::Signature || arrays_.back()->Records().empty())
        return {};
    return arrays_.back()->Records().front()->Raw();
}

std::vector<TByteRange> TVuBlock::SignedRanges() const
{
    std::vector<TByteRange> ranges;
    // i + 1 < size leaves out the last array, which is the signature array, and cannot wrap when
    // arrays_ is empty.
    for (std::size_t i = 0; i + 1 < arrays_.size(); ++i) {
        const TRecordArray& array = *arrays_[i];
        if (Unsigned(array.recordType))
            continue;
        // An array that starts where the last range ends extends that range. For example, {10, 20}
        // ends at 30, so an array at 30 of size 5 makes {10, 25}, while a skipped certificate
        // between two arrays starts a new range.
        if (!ranges.empty() && ranges.back().offset + ranges.back().size == array.Offset())
            ranges.back().size += array.Size();
        else
            ranges.push_back({array.Offset(), array.Size()});
    }
    return ranges;
}

// In a plain block every array before the signature is covered.
bool TVuBlock::Unsigned(std::uint8_t) const { return false; }

void TVuBlock::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index < 0 || index >= ItemCount())
        return;
    const TRecordArray& array = *arrays_[static_cast<std::size_t>(index)];
    const std::string name = array.Name() + " record array";
    SetNode(name.c_str(), arrays_[static_cast<std::size_t>(index)].get(), caption, child);
}

// ---- overview ----

std::span<const std::uint8_t> TVuOverview::MemberStateCertificate() const
{
    // First skips records that did not decode, so such a certificate reads as absent.
    const auto* c = First<TMemberStateCertificate>();
    return c ? std::span<const std::uint8_t>(c->Raw()) : std::span<const std::uint8_t>();
}

std::span<const std::uint8_t> TVuOverview::VuCertificate() const
{
    const auto* c = First<vu1c::TVuCertificate>();
    return c ? std::span<const std::uint8_t>(c->Raw()) : std::span<const std::uint8_t>();
}

std::uint8_t TVuOverview::RegistrationNation() const
{
    const auto* r = First<TVehicleRegistrationIdentification>();
    // 0 also stands for a missing record, and HasRegistrationNation tells the two apart.
    return r ? r->Value().vehicleRegistrationNation : 0;
}

bool TVuOverview::HasRegistrationNation() const { return First<TVehicleRegistrationIdentification>() != nullptr; }

std::optional<std::span<const std::uint8_t, 14>> TVuOverview::RegistrationNumber() const
{
    // When both are present, the identification record wins over a lone VehicleRegistrationNumber
    // record.
    if (const auto* r = First<TVehicleRegistrationIdentification>())
        return std::span<const std::uint8_t, 14>(r->Value().vehicleRegistrationNumber);
    if (const auto* r = First<TVehicleRegistrationNumber>())
        return std::span<const std::uint8_t, 14>(r->value);
    return std::nullopt;
}

std::string TVuOverview::RegistrationText() const
{
    const auto number = RegistrationNumber();
    return number ? NameToText(*number) : std::string();
}

std::string TVuOverview::VinText() const
{
    const auto* vin = First<TVehicleIdentificationNumber>();
    return vin ? BytesToText(vin->value) : std::string();
}

std::uint32_t TVuOverview::CurrentDateTime() const
{
    const auto* now = First<TCurrentDateTime>();
    return now ? now->value : 0;
}

bool TVuOverview::Unsigned(std::uint8_t recordType) const
{
    return recordType == rt::MemberStateCertificate || recordType == rt::VuCertificate;
}

// ---- activities ----

std::optional<std::uint32_t> TVuActivities::DateOfDayDownloaded() const
{
    const auto* date = First<TDateOfDayDownloaded>();
    return date ? std::optional<std::uint32_t>(date->value) : std::nullopt;
}

std::unique_ptr<TVuBlock> MakeBlock(std::uint8_t trep)
{
    // Only the low nibble picks the class, so 21h and 31h both give an overview, while the high
    // nibble sets the version. Any other value gives a plain block.
    switch (trep & 0x0F) {
    case 0x01: return std::make_unique<TVuOverview>(trep);
    case 0x02: return std::make_unique<TVuActivities>(trep);
    default: return std::make_unique<TVuBlock>(trep);
    }
}

} // namespace vu1c
