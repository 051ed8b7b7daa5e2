/*
 * Splits a driver card image into blocks, each a header with a file identifier, a kind and a body
 * length, and loads the known files into slots. The kFiles table fixes slot numbers and names:
 * SlotOfFid maps an identifier to its table index, which CreateFile, GetItem and Slot use. Walk
 * resets all state and keeps a copy of the image from the current position. It then reads headers
 * until at most one header's worth remains. Body offsets are stored relative to that copy so
 * DataBody can slice it later. The accessors return empty, zero or null results when a file was
 * not in the image.
 */
#include "uCard1BFile.h"

#include "uCardBlocks.h"
#include "uCard1CFile.h"

#include <algorithm>

namespace {

// One row per slot; the row order is the slot order.
struct FileEntry {
    std::uint16_t fid;
    const char* name;
    bool identification; // loaded by the quick identification walk
};

constexpr FileEntry kFiles[T1BDriverCard::kSlotCount] = {
    {0x0002, "EF_ICC", true},
    {0x0005, "EF_IC", true},
    {0x0501, "EF_Application_Identification", true},
    {0xC100, "EF_Card_Certificate", false},
    {0xC108, "EF_CA_Certificate", false},
    {0x0520, "EF_Identification", true},
    {0x050E, "EF_Card_Download", true},
    {0x0521, "EF_Driving_License_Info", false},
    {0x0502, "EF_Events_Data", false},
    {0x0503, "EF_Faults_Data", false},
    {0x0504, "EF_Driver_Activity_Data", false},
    {0x0505, "EF_Vehicles_Used", false},
    {0x0506, "EF_Places", false},
    {0x0507, "EF_Current_Usage", false},
    {0x0508, "EF_Control_Activity_Data", false},
    {0x0522, "EF_Specific_Conditions", false},
};


} // namespace

T1BDriverCard::T1BDriverCard() = default;
T1BDriverCard::~T1BDriverCard() = default;

// Linear search: the first matching row wins, and -1 marks an identifier this application does not
// know.
int T1BDriverCard::SlotOfFid(std::uint16_t fid)
{
    for (int i = 0; i < kSlotCount; ++i)
        if (kFiles[i].fid == fid)
            return i;
    return -1;
}

// Out-of-range slots give identifier 0 here and an empty name below.
std::uint16_t T1BDriverCard::FidOfSlot(int slot)
{
    return slot >= 0 && slot < kSlotCount ? kFiles[slot].fid : 0;
}

const char* T1BDriverCard::SlotName(int slot)
{
    return slot >= 0 && slot < kSlotCount ? kFiles[slot].name : "";
}

std::unique_ptr<TEFFile> T1BDriverCard::CreateFile(int slot) const
{
    switch (slot) {
    case kICC: return std::make_unique<TEF_ICC>(*this);
    case kIC: return std::make_unique<TEF_IC>(*this);
    case kApplicationIdentification: return std::make_unique<TEF_Application_Identification>(*this);
    case kCardCertificate: return std::make_unique<TEF_Card_Certificate>(*this);
    case kCACertificate: return std::make_unique<TEF_CA_Certificate>(*this);
    case kIdentification: return std::make_unique<TEF_Identification>(*this);
    case kCardDownload: return std::make_unique<TEF_Card_Download>(*this);
    case kDrivingLicenseInfo: return std::make_unique<TEF_Driving_License_Info>(*this);
    case kEventsData: return std::make_unique<TEF_Events_Data>(*this);
    case kFaultsData: return std::make_unique<TEF_Faults_Data>(*this);
    case kDriverActivityData: return std::make_unique<TEF_Driver_Activity_Data>(*this);
    case kVehiclesUsed: return std::make_unique<TEF_Vehicles_Used>(*this);
    case kPlaces: return std::make_unique<TEF_Places>(*this);
    case kCurrentUsage: return std::make_unique<TEF_Current_Usage>(*this);
    case kControlActivityData: return std::make_unique<TEF_Control_Activity_Data>(*this);
    case kSpecificConditions: return std::make_unique<TEF_Specific_Conditions>(*this);
    default: return nullptr;
    }
}

void T1BDriverCard::LoadImage(TMemoryStream& stream) { Walk(stream, false); }
void T1BDriverCard::LoadIdentification(TMemoryStream& stream) { Walk(stream, true); }

// Both load modes share this walk. identificationOnly steps over the bodies of files not flagged
// in kFiles, so their slots stay empty.
void T1BDriverCard::Walk(TMemoryStream& stream, bool identificationOnly)
{
    // Files from a previous load are dropped, so a file missing from this image leaves its slot
    // null.
    for (auto& slot : slots_)
        slot.reset();
    blocks_.clear();
    LastRecordLength = 0;

    const std::size_t start = stream.Position();
    const auto bytes = stream.Bytes();
    // The start is clamped, so a position past the end yields an empty copy instead of an
    // out-of-range iterator.
    rawImage_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(start, bytes.size())), bytes.end());
    stream.SetPosition(start);

    // Each pass takes at least the 5 header bytes, so the walk ends.
    while (stream.Remaining() > TCardBlockHeader::kSize) {
        TCardBlockHeader header;
        ReadCardBlockHeader(bytes, stream.Position(), header);
        TCardBlock block;
        block.fid = header.fid;
        block.kind = header.kind;
        block.length = header.length;
        block.headerOffset = header.headerOffset - start;
        block.slot = SlotOfFid(block.fid);
        const std::size_t bodyStart = header.BodyOffset();
        stream.SetPosition(bodyStart);

        if (IsGeneration2Kind(block.kind) && T1CDriverCard::SlotOfFid(block.fid) >= 0) {
            // A file of the other application: its body is no header of this
            // walk. Kinds 02h/03h of an unknown FID fall under the rule below,
            // like 00h/01h: such a header is as likely met in the body of an
            // unknown file, and the national cards' walk goes through those.
            block.slot = -1;
            // Clamped to the stream end, so a truncated body is skipped only as far as it goes.
            // For example, a 100-byte body with 40 bytes left records consumed as 40.
            stream.SetPosition(std::min(bodyStart + block.length, stream.Size()));
            block.consumed = stream.Position() - bodyStart;
            blocks_.push_back(block);
            continue;
        }
        if (block.slot < 0) {
            // Not stepped over: the next header is read from the body.
            blocks_.push_back(block);
            continue;
        }
        // Known files outside the identification set are skipped the same clamped way.
        if (identificationOnly && !kFiles[block.slot].identification) {
            stream.SetPosition(std::min(bodyStart + block.length, stream.Size()));
            block.consumed = stream.Position() - bodyStart;
            blocks_.push_back(block);
            continue;
        }

        // Created only on first sight, so a data block and a later signature block with the same
        // identifier fill one object.
        auto& file = slots_[static_cast<std::size_t>(block.slot)];
        if (!file)
            file = CreateFile(block.slot);
        // Offset and length are recorded before LoadData so DataBody can return the same body
        // bytes later.
        if (block.kind == 0) {
            file->BodyOffset = static_cast<std::int32_t>(bodyStart - start);
            file->BodyLength = block.length;
            file->HasData = true;
            file->LoadData(stream, *this);
        } else if (block.kind == 1) {
            file->ReadSignature(stream);
        }
        // Measured from what the loader actually read, which can differ from block.length. The
        // next header is read wherever the position ended.
        block.consumed = stream.Position() - bodyStart;
        blocks_.push_back(block);
    }
}

// Out-of-range indices leave caption and child untouched; child is null for a file absent from the
// image.
void T1BDriverCard::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index < 0 || index >= kSlotCount)
        return;
    caption = Widen8(kFiles[index].name);
    child = slots_[static_cast<std::size_t>(index)].get();
}

TEFFile* T1BDriverCard::Slot(int index) const
{
    return index >= 0 && index < kSlotCount ? slots_[static_cast<std::size_t>(index)].get() : nullptr;
}

const TEF_Application_Identification* T1BDriverCard::ApplicationIdentification() const
{
    return SlotAs<TEF_Application_Identification>(kApplicationIdentification);
}

const TEF_Identification* T1BDriverCard::Identification() const
{
    return SlotAs<TEF_Identification>(kIdentification);
}

const TEF_Card_Download* T1BDriverCard::CardDownload() const { return SlotAs<TEF_Card_Download>(kCardDownload); }

const TEF_Driver_Activity_Data* T1BDriverCard::DriverActivityData() const
{
    return SlotAs<TEF_Driver_Activity_Data>(kDriverActivityData);
}

// Null until EF_Application_Identification is loaded; TCardDriverActivity needs it to size the
// activity ring.
const TDriverCardApplicationIdentification* T1BDriverCard::ApplicationIdentificationRecord() const
{
    const auto* file = ApplicationIdentification();
    return file ? &file->Data() : nullptr;
}

bool T1BDriverCard::HasIdentification() const { return Identification() != nullptr; }

std::uint8_t T1BDriverCard::IssuingNation() const
{
    const auto* file = Identification();
    return file ? file->CardIdentification().cardIssuingMemberState : 0;
}

std::string T1BDriverCard::CardNumberText() const
{
    const auto* file = Identification();
    return file ? BytesToText(file->CardIdentification().cardNumber) : std::string();
}

std::string T1BDriverCard::SurnameText() const
{
    const auto* file = Identification();
    return file ? NameToText(file->HolderIdentification().holderSurname) : std::string();
}

std::string T1BDriverCard::FirstNamesText() const
{
    const auto* file = Identification();
    return file ? NameToText(file->HolderIdentification().holderFirstNames) : std::string();
}

// nullopt separates a missing download file from a stored time of 0.
std::optional<std::uint32_t> T1BDriverCard::LastDownloadTime() const
{
    const auto* file = CardDownload();
    if (!file)
        return std::nullopt;
    return file->Data().lastCardDownload;
}

// Returns an empty span when the file holds no data or its recorded range does not fit the kept
// image.
std::span<const std::uint8_t> T1BDriverCard::DataBody(const TEFFile& file) const
{
    if (!file.HasData || file.BodyOffset < 0)
        return {};
    const auto offset = static_cast<std::size_t>(file.BodyOffset);
    // Written as a subtraction so offset plus length cannot overflow. With a 100-byte image,
    // offset 90 and length 20, the 20 bytes exceed the 10 left, so the span is empty.
    if (offset > rawImage_.size() || file.BodyLength > rawImage_.size() - offset)
        return {};
    return std::span<const std::uint8_t>(rawImage_).subspan(offset, file.BodyLength);
}
