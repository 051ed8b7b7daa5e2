#include "uTachy1BDownload.h"

namespace {

// Sizes of the overview around its two counts.
constexpr std::size_t kOverviewBeforeLocks = 2 * kRawCertificateSize + 17 + 15 + 4 + 8 + 1 + 58;

// The overview reader takes missing bytes as zeros; here a short overview is
// an error, found from its counts before it is read.
void RequireWholeOverview(const TMemoryStream& stream)
{
    const std::size_t at = stream.Position();
    const auto bytes = stream.Bytes().subspan(at);
    auto need = [&](std::size_t n, const std::string& what) {
        if (bytes.size() < n)
            throw ETachoError(what + ": the block needs " + std::to_string(n) + " bytes, " +
                                  std::to_string(bytes.size()) + " left",
                              at + bytes.size());
    };
    need(kOverviewBeforeLocks + 1, "MemberStateCertificate to VuDownloadActivityData");
    const std::size_t locks = bytes[kOverviewBeforeLocks];
    std::size_t size = kOverviewBeforeLocks + 1 + locks * TVuCompanyLocksRecord::kSize;
    need(size + 1, "VuCompanyLocksData of " + std::to_string(locks) + " locks");
    const std::size_t controls = bytes[size];
    size += 1 + controls * TVuControlActivityRecord::kSize;
    need(size, "VuControlActivityData of " + std::to_string(controls) + " controls");
    need(size + kVuSignatureSize, "signature of the 76 01 block");
}

std::unique_ptr<TVuPRT> MakeGen1Block(std::uint8_t trep, VerificationContext* context)
{
    switch (trep) {
    case 0x01: return std::make_unique<TF7601>(context);
    case TF7602::kTrep: return std::make_unique<TF7602>(context);
    case TF7603::kTrep: return std::make_unique<TF7603>(context);
    case TF7604::kTrep: return std::make_unique<TF7604>(context);
    case TF7605::kTrep: return std::make_unique<TF7605>(context);
    default: return nullptr;
    }
}

// The smart response whose first array is of that type, when it comes
// without 76h TREP after another smart response (whose version it takes).
std::uint8_t ResponseOpenedBy(std::uint8_t recordType, std::uint8_t previousTrep)
{
    const auto version = static_cast<std::uint8_t>(previousTrep & 0xF0);
    switch (recordType) {
    case vu1c::rt::MemberStateCertificate: return version | 0x01;
    case vu1c::rt::DateOfDayDownloaded: return version | 0x02;
    case vu1c::rt::VuFaultRecord: return version | 0x03;
    case vu1c::rt::VuDetailedSpeedBlock: return 0x24; // one detailed speed response for both versions
    case vu1c::rt::VuIdentification: return version | 0x05;
    default: return 0;
    }
}

std::string ResponseText(std::uint8_t trep) { return "76 " + Hex2(trep) + " " + VuBlockName(trep); }

} // namespace

bool IsGeneration2Trep(std::uint8_t trep)
{
    return (trep >= 0x21 && trep <= 0x25) || (trep >= 0x31 && trep <= 0x35);
}

const char* VuBlockName(std::uint8_t trep)
{
    if (IsGeneration2Trep(trep))
        trep &= 0x0F;
    switch (trep) {
    case 0x01: return "overview";
    case 0x02: return "activities";
    case 0x03: return "events and faults";
    case 0x04: return "detailed speed";
    case 0x05: return "technical data";
    default: return "";
    }
}

std::string DescribeStop(const TVuReadStop& stop)
{
    std::string block;
    if (VuBlockName(stop.trep)[0] != '\0')
        block = " (76 " + Hex2(stop.trep) + " " + VuBlockName(stop.trep) + ")";
    return "the download cannot be read from offset " + std::to_string(stop.blockOffset) + " on" + block + ": " +
           stop.reason + " at offset " + std::to_string(stop.offset);
}

TVuDownload::TVuDownload(VerificationContext* context) : context_(context) {}
TVuDownload::~TVuDownload() = default;

void TVuDownload::LoadFromStream(TMemoryStream& stream)
{
    blocks_.clear();
    entries_.clear();
    stop_.reset();
    notes_.clear();
    const std::size_t start = stream.Position();
    size_ = stream.Size() > start ? stream.Size() - start : 0;
    const auto bytes = stream.Bytes();
    std::uint8_t lastSmart = 0; // the TREP of the block before, when it was a smart one

    // Every block takes at least its two response bytes and a signature (or
    // a record array header), so the walk ends.
    while (stream.Remaining() > 0) {
        const std::size_t at = stream.Position();
        TVuReadStop stop;
        stop.blockOffset = at - start;
        stop.offset = stop.blockOffset;
        if (stream.Remaining() < 2 || bytes[at] != 0x76) {
            const std::uint8_t opened = lastSmart != 0 ? ResponseOpenedBy(bytes[at], lastSmart) : 0;
            if (opened != 0 && LoadSmart(stream, start, opened, true)) {
                lastSmart = opened;
                continue;
            }
            stream.SetPosition(at);
            stop.reason = stream.Remaining() < 2 ? "a single byte where a transfer response (76h TREP) should start"
                                                 : "no transfer response here: " + Hex2(bytes[at]) + "h, not 76h";
            stop_ = stop;
            return;
        }
        stop.trep = bytes[at + 1];
        if (IsGeneration2Trep(stop.trep)) {
            stream.SetPosition(at + 2);
            if (!LoadSmart(stream, start, stop.trep, false))
                return;
            lastSmart = stop.trep;
            continue;
        }
        lastSmart = 0;
        auto block = MakeGen1Block(stop.trep, context_);
        if (!block) {
            stop.reason = "unknown transfer response 76 " + Hex2(stop.trep);
            stop_ = stop;
            return;
        }
        stream.SetPosition(at + 2);
        try {
            if (auto* overview = dynamic_cast<TF7601*>(block.get())) {
                RequireWholeOverview(stream);
                overview->LoadFromStream(stream);
            } else {
                static_cast<TVuTransferBlock&>(*block).LoadFromStream(stream);
            }
        } catch (const ETachoError& e) {
            stop.offset = e.Offset() >= start ? e.Offset() - start : 0;
            stop.reason = e.Reason();
            stop_ = stop;
            return;
        }
        TVuBlockEntry entry;
        entry.trep = stop.trep;
        entry.offset = at - start;
        entry.size = stream.Position() - at;
        entry.signedOffset = block->SignedStart() - start;
        entry.signedSize = stream.Position() - kVuSignatureSize - block->SignedStart();
        entry.signedRanges = {{entry.signedOffset, entry.signedSize}};
        entry.signatureOffset = entry.offset + entry.size - kVuSignatureSize;
        entry.block = block.get();
        blocks_.push_back(std::move(block));
        entries_.push_back(std::move(entry));
    }
}

bool TVuDownload::LoadSmart(TMemoryStream& stream, std::size_t start, std::uint8_t trep, bool headerMissing)
{
    const std::size_t at = headerMissing ? stream.Position() : stream.Position() - 2;
    auto block = vu1c::MakeBlock(trep);
    try {
        block->LoadFromStream(stream);
    } catch (const ETachoError& e) {
        // Without 76h TREP the guess of its kind is taken back: the caller stops there.
        if (!headerMissing)
            stop_ = TVuReadStop{at - start, trep, e.Offset() >= start ? e.Offset() - start : 0, e.Reason()};
        return false;
    }
    TVuBlockEntry entry;
    entry.trep = trep;
    entry.offset = at - start;
    entry.size = stream.Position() - at;
    for (const TByteRange& range : block->SignedRanges())
        entry.signedRanges.push_back({range.offset - start, range.size});
    if (entry.signedRanges.empty()) {
        entry.signedOffset = block->SignatureArrayOffset() - start;
    } else {
        entry.signedOffset = entry.signedRanges.front().offset;
        entry.signedSize = entry.signedRanges.back().offset + entry.signedRanges.back().size - entry.signedOffset;
    }
    entry.signatureOffset = block->SignatureOffset() - start;
    entry.signatureSize = block->Signature().size();
    entry.headerMissing = headerMissing;
    entry.block = block.get();
    if (headerMissing)
        notes_.push_back({entry.offset, ResponseText(trep) + " without its transfer response header (76 " + Hex2(trep) +
                                            "): told by its first record array"});
    NoteArrays(*block, start);
    blocks_.push_back(std::move(block));
    entries_.push_back(std::move(entry));
    return true;
}

void TVuDownload::NoteArrays(const vu1c::TVuBlock& block, std::size_t start)
{
    for (const auto& array : block.Arrays()) {
        const std::size_t dictionary = array->DictionarySize();
        const bool otherSize = dictionary > 0 && array->recordSize != dictionary && array->noOfRecords > 0;
        const bool signatures = array->recordType == vu1c::rt::Signature && array->noOfRecords != 1;
        if (array->Known() && !otherSize && !signatures)
            continue;
        const std::string head = array->Name() + " record array of the " + ResponseText(block.Trep()) + " block: " +
                                 std::to_string(array->noOfRecords) + " records of " +
                                 std::to_string(array->recordSize) + " bytes";
        if (!array->Known())
            notes_.push_back({array->Offset() - start, head + ", a type this program does not read: kept as bytes"});
        else if (signatures)
            notes_.push_back({array->Offset() - start, head + " where there is one signature: " +
                                                           (array->noOfRecords == 0 ? "none" : "the first") +
                                                           " is taken"});
        else
            notes_.push_back({array->Offset() - start,
                              head + " where the dictionary has " + std::to_string(dictionary) +
                                  (array->recordSize < dictionary ? ": kept as bytes"
                                                                  : ": read as far as the dictionary goes")});
    }
}

void TVuDownload::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index < 0 || index >= ItemCount())
        return;
    const TVuBlockEntry& entry = entries_[static_cast<std::size_t>(index)];
    const std::string text = "76 " + Hex2(entry.trep) + " " + VuBlockName(entry.trep);
    SetNode(text.c_str(), blocks_[static_cast<std::size_t>(index)].get(), caption, child);
}

const TF7601* TVuDownload::Overview() const
{
    const auto overviews = BlocksOf<TF7601>();
    return overviews.empty() ? nullptr : overviews.front();
}

const vu1c::TVuOverview* TVuDownload::SmartOverview() const
{
    const auto overviews = BlocksOf<vu1c::TVuOverview>();
    return overviews.empty() ? nullptr : overviews.front();
}
