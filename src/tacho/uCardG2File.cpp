/*
 * Reads the smart tachograph application's files out of a card image. The image is split into
 * blocks by their announced lengths, only the generation-2 kinds are kept, and each block goes to
 * a file object chosen by its FID. kFiles maps FIDs to slots, CreateFile builds the file type each
 * slot needs, and Walk fills the slots. Walk reads both application identifications first, because
 * their record counts size the lists of the other files. FIDs outside the table become raw files
 * kept in image order. The typed accessors look up a slot and cast it, and Notes, ItemCount and
 * GetItem expose the files and their notes to the caller.
 */
#include "uCardG2File.h"

#include "uCardBlocks.h"

#include <algorithm>
#include <cstdio>

namespace {

struct FileEntry {
    std::uint16_t fid;
    const char* name;
    bool identification; // read by the quick identification walk
};

// An entry's position is its slot. CreateFile and the accessors index this table with the
// TG2DriverCard slot constants, so the order must follow those constants. Of the known files, only
// those marked identification are read by LoadIdentification.
constexpr FileEntry kFiles[TG2DriverCard::kSlotCount] = {
    {0x0002, "EF_ICC", true},
    {0x0005, "EF_IC", true},
    {0x0501, "EF_Application_Identification", true},
    {0xC100, "EF_CardMA_Certificate", false},
    {0xC101, "EF_CardSignCertificate", false},
    {0xC108, "EF_CA_Certificate", false},
    {0xC109, "EF_Link_Certificate", false},
    {0x0520, "EF_Identification", true},
    {0x050E, "EF_Card_Download", true},
    {0x0521, "EF_Driving_Licence_Info", false},
    {0x0502, "EF_Events_Data", false},
    {0x0503, "EF_Faults_Data", false},
    {0x0504, "EF_Driver_Activity_Data", false},
    {0x0505, "EF_Vehicles_Used", false},
    {0x0506, "EF_Places", false},
    {0x0507, "EF_Current_Usage", false},
    {0x0508, "EF_Control_Activity_Data", false},
    {0x0522, "EF_Specific_Conditions", false},
    {0x0523, "EF_VehicleUnits_Used", false},
    {0x0524, "EF_GNSS_Places", false},
    {0x0525, "EF_Application_Identification_V2", true},
    {0x0526, "EF_Places_Authentication", false},
    {0x0527, "EF_GNSS_Places_Authentication", false},
    {0x0528, "EF_Border_Crossings", false},
    {0x0529, "EF_Load_Unload_Operations", false},
    {0x0530, "EF_Load_Type_Entries", false},
    {0x0540, "EF_VU_Configuration", false},
};

// Each count helper reads one record count from an application identification already stored in
// TG2Counts, and gives nullopt when that identification was not read. The helpers above
// BorderCrossingRecords read the generation-2 identification, and the last three read the version
// 2 one.
std::optional<std::size_t> EventsPerType(const TG2Counts& c)
{
    return c.application ? std::optional<std::size_t>(c.application->noOfEventsPerType) : std::nullopt;
}
std::optional<std::size_t> FaultsPerType(const TG2Counts& c)
{
    return c.application ? std::optional<std::size_t>(c.application->noOfFaultsPerType) : std::nullopt;
}
std::optional<std::size_t> VehicleRecords(const TG2Counts& c)
{
    return c.application ? std::optional<std::size_t>(c.application->noOfCardVehicleRecords) : std::nullopt;
}
std::optional<std::size_t> PlaceRecords(const TG2Counts& c)
{
    return c.application ? std::optional<std::size_t>(c.application->noOfCardPlaceRecords) : std::nullopt;
}
std::optional<std::size_t> GnssADRecords(const TG2Counts& c)
{
    return c.application ? std::optional<std::size_t>(c.application->noOfGNSSADRecords) : std::nullopt;
}
std::optional<std::size_t> SpecificConditionRecords(const TG2Counts& c)
{
    return c.application ? std::optional<std::size_t>(c.application->noOfSpecificConditionRecords) : std::nullopt;
}
std::optional<std::size_t> VehicleUnitRecords(const TG2Counts& c)
{
    return c.application ? std::optional<std::size_t>(c.application->noOfCardVehicleUnitRecords) : std::nullopt;
}
std::optional<std::size_t> BorderCrossingRecords(const TG2Counts& c)
{
    return c.applicationV2 ? std::optional<std::size_t>(c.applicationV2->noOfBorderCrossingRecords) : std::nullopt;
}
std::optional<std::size_t> LoadUnloadRecords(const TG2Counts& c)
{
    return c.applicationV2 ? std::optional<std::size_t>(c.applicationV2->noOfLoadUnloadRecords) : std::nullopt;
}
std::optional<std::size_t> LoadTypeEntryRecords(const TG2Counts& c)
{
    return c.applicationV2 ? std::optional<std::size_t>(c.applicationV2->noOfLoadTypeEntryRecords) : std::nullopt;
}

// Builds a file holding a single record of the given size, shown under caption.
template <class Record> std::unique_ptr<TG2File> One(std::uint16_t fid, const char* name, const char* caption, std::size_t size)
{
    return std::make_unique<TG2RecordFile<Record>>(fid, name, caption, size);
}

template <class Record> std::unique_ptr<TG2File> List(std::uint16_t fid, const char* name, TG2CountOf countOf)
{
    // The prototype is built once per record type, on first use, and only supplies Structure() to
    // the list file. countOf is the helper the list file receives for its record count.
    static const Record prototype;
    return std::make_unique<TG2ListFile<Record>>(fid, name, prototype.Structure(), countOf);
}

// Builds the empty file object for a slot and reads nothing. The slot must lie inside the table,
// because kFiles is indexed before the switch. Slots without a case, the four certificates and the
// VU configuration file, get a raw file.
std::unique_ptr<TG2File> CreateFile(int slot)
{
    const std::uint16_t fid = kFiles[slot].fid;
    const char* name = kFiles[slot].name;
    switch (slot) {
    case TG2DriverCard::kICC: return One<TCardIccIdentification>(fid, name, "CardIccIdentification", 25);
    case TG2DriverCard::kIC: return One<TCardChipIdentification>(fid, name, "CardChipIdentification", 8);
    case TG2DriverCard::kApplicationIdentification:
        return One<TDriverCardApplicationIdentificationG2>(fid, name, "DriverCardApplicationIdentification",
                                                           TDriverCardApplicationIdentificationG2::kSize);
    case TG2DriverCard::kIdentification: return std::make_unique<TG2IdentificationFile>(fid, name);
    case TG2DriverCard::kCardDownload: return One<TLastCardDownload>(fid, name, "LastCardDownload", 4);
    case TG2DriverCard::kDrivingLicenceInfo:
        return One<TCardDrivingLicenceInformation>(fid, name, "CardDrivingLicenceInformation", 53);
    case TG2DriverCard::kEventsData:
        return std::make_unique<TG2IncidentFile<TCardEventRecord>>(fid, name, "CardEventRecord", 11, EventsPerType);
    case TG2DriverCard::kFaultsData:
        return std::make_unique<TG2IncidentFile<TCardFaultRecord>>(fid, name, "CardFaultRecord", 2, FaultsPerType);
    case TG2DriverCard::kDriverActivityData: return std::make_unique<TG2ActivityFile>(fid, name);
    case TG2DriverCard::kVehiclesUsed: return List<TCardVehicleRecordG2>(fid, name, VehicleRecords);
    case TG2DriverCard::kPlaces: return List<TPlaceRecordG2>(fid, name, PlaceRecords);
    case TG2DriverCard::kCurrentUsage: return One<TCardCurrentUse>(fid, name, "CardCurrentUse", 19);
    case TG2DriverCard::kControlActivityData:
        return One<TCardControlActivityDataRecord>(fid, name, "CardControlActivityDataRecord", 46);
    case TG2DriverCard::kSpecificConditions:
        return std::make_unique<TG2ListFile<TSpecificConditionRecord>>(fid, name, "SpecificConditionRecord",
                                                                       SpecificConditionRecords);
    case TG2DriverCard::kVehicleUnitsUsed: return List<TCardVehicleUnitRecord>(fid, name, VehicleUnitRecords);
    case TG2DriverCard::kGnssPlaces: return List<TGnssAccumulatedDrivingRecord>(fid, name, GnssADRecords);
    case TG2DriverCard::kApplicationIdentificationV2:
        return One<TDriverCardApplicationIdentificationV2>(fid, name, "DriverCardApplicationIdentificationV2",
                                                           TDriverCardApplicationIdentificationV2::kSize);
    // The authentication lists reuse the counts of the lists they go with: places and GNSS places.
    case TG2DriverCard::kPlacesAuthentication: return List<TPlaceAuthStatusRecord>(fid, name, PlaceRecords);
    case TG2DriverCard::kGnssPlacesAuthentication: return List<TGnssAuthStatusADRecord>(fid, name, GnssADRecords);
    case TG2DriverCard::kBorderCrossings: return List<TCardBorderCrossingRecord>(fid, name, BorderCrossingRecords);
    case TG2DriverCard::kLoadUnloadOperations: return List<TCardLoadUnloadRecord>(fid, name, LoadUnloadRecords);
    case TG2DriverCard::kLoadTypeEntries: return List<TCardLoadTypeEntryRecord>(fid, name, LoadTypeEntryRecords);
    default: return std::make_unique<TG2RawFile>(fid, name); // certificates, VU configurations
    }
}

TCardBlockSpan SpanOf(const TCardBlockHeader& header)
{
    // announced is the header's length and bodyLength is what the image still holds of the body.
    // The two differ only for a block cut off by the end of the image.
    return {header.headerOffset, header.length, header.BodyOffset(), header.body.size()};
}

// Bytes(1) gives "1 byte", while Bytes(0) and Bytes(412) use "bytes".
std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

} // namespace

TG2DriverCard::TG2DriverCard() = default;
TG2DriverCard::~TG2DriverCard() = default;

int TG2DriverCard::SlotOfFid(std::uint16_t fid)
{
    // This is a linear search in which the first entry with the FID wins, and -1 means the table
    // does not hold the FID.
    for (int i = 0; i < kSlotCount; ++i)
        if (kFiles[i].fid == fid)
            return i;
    return -1;
}

// Out-of-range slots give FID 0 here and an empty name in SlotName, instead of reading past
// kFiles.
std::uint16_t TG2DriverCard::FidOfSlot(int slot) { return slot >= 0 && slot < kSlotCount ? kFiles[slot].fid : 0; }

const char* TG2DriverCard::SlotName(int slot) { return slot >= 0 && slot < kSlotCount ? kFiles[slot].name : ""; }

bool TG2DriverCard::IsCertificate(int slot)
{
    return slot == kCardMACertificate || slot == kCardSignCertificate || slot == kCACertificate ||
           slot == kLinkCertificate;
}

// Both entry points share Walk, and LoadIdentification differs only in skipping the known files
// not marked identification.
void TG2DriverCard::LoadImage(TMemoryStream& stream) { Walk(stream, false); }
void TG2DriverCard::LoadIdentification(TMemoryStream& stream) { Walk(stream, true); }

void TG2DriverCard::Walk(TMemoryStream& stream, bool identificationOnly)
{
    // All state from an earlier load is dropped, so after each call the object describes only the
    // stream just read.
    for (auto& slot : slots_)
        slot.reset();
    unknown_.clear();
    present_ = false;
    const auto bytes = stream.Bytes();
    // The image runs from the stream's current position to its end, and a position past the end
    // gives an empty image. Block offsets are therefore counted from that position, not from the
    // start of the stream.
    const std::size_t start = std::min(stream.Position(), bytes.size());
    rawImage_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    // The stream is left at its end, so the rest of it counts as consumed by this card.
    stream.SetPosition(bytes.size());

    std::vector<TCardBlockHeader> blocks = SplitCardBlocks(rawImage_);
    // Generation-1 blocks (kinds 0 and 1) are dropped, so present_ tells whether the image holds
    // any generation-2 block at all.
    std::erase_if(blocks, [](const TCardBlockHeader& b) { return !IsGeneration2Kind(b.kind); });
    present_ = !blocks.empty();

    // The counts first: they size the lists of the files before them too.
    TG2Counts counts;
    // read holds the addresses of the application identification blocks read below, and the main
    // loop compares by address. These addresses stay valid because blocks is not changed after the
    // erase.
    std::vector<const TCardBlockHeader*> read;
    // For each identification, only the first data block of its FID is read (the break), while
    // counts are still empty. Any later block of that FID reaches the main loop as an ordinary
    // block.
    for (const int slot : {kApplicationIdentification, kApplicationIdentificationV2}) {
        for (const TCardBlockHeader& block : blocks) {
            if (block.kind != cardkind::kDataG2 || block.fid != kFiles[slot].fid)
                continue;
            auto& file = slots_[static_cast<std::size_t>(slot)];
            file = CreateFile(slot);
            file->Read(block.body, SpanOf(block), counts);
            read.push_back(&block);
            break;
        }
    }
    // Only now do the counts hold the records, so every other file is read with them, even one
    // that stands before the identifications in the image.
    counts.application = ApplicationIdentification();
    counts.applicationV2 = ApplicationIdentificationV2();

    for (const TCardBlockHeader& block : blocks) {
        const TCardBlockSpan span = SpanOf(block);
        const int slot = SlotOfFid(block.fid);
        // The identification walk still keeps unknown FIDs and skips only known files outside the
        // identification set.
        if (slot >= 0 && identificationOnly && !kFiles[slot].identification)
            continue;
        // FileOf gives the slot's file, or the latest unknown file this block can pair with. Null
        // means a new file must be made.
        TG2File* file = FileOf(block.fid, block.kind);
        if (!file) {
            if (slot >= 0) {
                slots_[static_cast<std::size_t>(slot)] = CreateFile(slot);
                file = slots_[static_cast<std::size_t>(slot)].get();
            } else {
                char name[16];
                // The name is the FID in four hex digits, e.g. 0600h gives "EF 0600h", which fits
                // the 16-byte buffer since a uint16_t never needs more than four digits.
                std::snprintf(name, sizeof name, "EF %04Xh", static_cast<unsigned>(block.fid));
                unknown_.push_back(std::make_unique<TG2RawFile>(block.fid, name));
                file = unknown_.back().get();
                file->AddNote(block.headerOffset, "a file the reader does not know, kept as it is");
            }
        }
        // Only a file's first signature block becomes its signature span, and later ones are only
        // noted.
        if (block.kind == cardkind::kSignatureG2) {
            if (file->HasSignature())
                file->AddNote(block.headerOffset, "another signature block, not read");
            else
                file->SetSignature(span);
        } else if (std::find(read.begin(), read.end(), &block) != read.end()) {
            // An application identification, read above.
        } else if (file->HasData()) {
            // Only a file's first data block is read. A later one is noted, and the continue skips
            // the cut-short check, so it gets no second note.
            file->AddNote(block.headerOffset, "another data block, not read");
            continue;
        } else {
            // Every other data block is read once, with the counts both identifications supplied.
            file->Read(block.body, span, counts);
        }
        // A cut block is noted at the offset where the image stops. For example, a body announced
        // as 100 bytes that starts at 40 with 60 bytes present is noted at 100 as "cut short: 100
        // bytes announced, 60 bytes there". Signature blocks and the identifications read earlier
        // get this note too.
        if (!span.Complete())
            file->AddNote(span.bodyOffset + span.bodyLength, "cut short: " + Bytes(span.announced) +
                                                                 " announced, " + Bytes(span.bodyLength) + " there");
    }
}

TG2File* TG2DriverCard::FileOf(std::uint16_t fid, std::uint8_t kind)
{
    // A known FID always maps to its slot, which stays null until the first block of that FID
    // creates the file.
    if (const int slot = SlotOfFid(fid); slot >= 0)
        return slots_[static_cast<std::size_t>(slot)].get();
    // An unknown file's data and signature pair up; any other block of its FID is another file.
    if (!unknown_.empty() && unknown_.back()->Fid() == fid) {
        TG2RawFile& last = *unknown_.back();
        if (kind == cardkind::kDataG2 ? !last.HasData() : !last.HasSignature())
            return &last;
    }
    return nullptr;
}

bool TG2DriverCard::Version2() const
{
    const auto* application = ApplicationIdentification();
    // This is true when the generation-2 identification says version 2, or when the version 2
    // identification's slot holds a file. Walk creates that file on meeting any block of its FID,
    // even a signature block alone.
    return (application && application->Version2()) || Slot(kApplicationIdentificationV2) != nullptr;
}

const TG2File* TG2DriverCard::Slot(int slot) const
{
    // Out-of-range slots give null instead of indexing slots_.
    return slot >= 0 && slot < kSlotCount ? slots_[static_cast<std::size_t>(slot)].get() : nullptr;
}

std::vector<const TG2File*> TG2DriverCard::Files() const
{
    // Known files come first in slot order, then unknown files in image order. GetItem's index is
    // a position in this list.
    std::vector<const TG2File*> files;
    for (const auto& file : slots_)
        if (file)
            files.push_back(file.get());
    for (const auto& file : unknown_)
        files.push_back(file.get());
    return files;
}

namespace {

template <class Record> const Record* RecordOf(const TG2File* file)
{
    // The result is null when the slot is empty or holds a file of another type.
    const auto* one = dynamic_cast<const TG2RecordFile<Record>*>(file);
    return one ? one->Data() : nullptr;
}

template <class File> const File* DataOf(const TG2File* file)
{
    // A file whose data block was not read, such as one met only through its signature, gives
    // null, as does a file of another type.
    return file && file->HasData() ? dynamic_cast<const File*>(file) : nullptr;
}

} // namespace

const TDriverCardApplicationIdentificationG2* TG2DriverCard::ApplicationIdentification() const
{
    return RecordOf<TDriverCardApplicationIdentificationG2>(Slot(kApplicationIdentification));
}
const TDriverCardApplicationIdentificationV2* TG2DriverCard::ApplicationIdentificationV2() const
{
    return RecordOf<TDriverCardApplicationIdentificationV2>(Slot(kApplicationIdentificationV2));
}
const TCardIdentification* TG2DriverCard::CardIdentification() const
{
    const auto* file = dynamic_cast<const TG2IdentificationFile*>(Slot(kIdentification));
    return file ? file->Card() : nullptr;
}
const TDriverCardHolderIdentification* TG2DriverCard::HolderIdentification() const
{
    const auto* file = dynamic_cast<const TG2IdentificationFile*>(Slot(kIdentification));
    return file ? file->Holder() : nullptr;
}
const TCardDrivingLicenceInformation* TG2DriverCard::DrivingLicence() const
{
    return RecordOf<TCardDrivingLicenceInformation>(Slot(kDrivingLicenceInfo));
}
const TCardCurrentUse* TG2DriverCard::CurrentUse() const { return RecordOf<TCardCurrentUse>(Slot(kCurrentUsage)); }
const TCardControlActivityDataRecord* TG2DriverCard::ControlActivity() const
{
    return RecordOf<TCardControlActivityDataRecord>(Slot(kControlActivityData));
}
const TG2IncidentFile<TCardEventRecord>* TG2DriverCard::EventsData() const
{
    return DataOf<TG2IncidentFile<TCardEventRecord>>(Slot(kEventsData));
}
const TG2IncidentFile<TCardFaultRecord>* TG2DriverCard::FaultsData() const
{
    return DataOf<TG2IncidentFile<TCardFaultRecord>>(Slot(kFaultsData));
}
const TG2ActivityFile* TG2DriverCard::DriverActivityData() const
{
    return DataOf<TG2ActivityFile>(Slot(kDriverActivityData));
}
const TG2ListFile<TCardVehicleRecordG2>* TG2DriverCard::VehiclesUsed() const
{
    return DataOf<TG2ListFile<TCardVehicleRecordG2>>(Slot(kVehiclesUsed));
}
const TG2ListFile<TPlaceRecordG2>* TG2DriverCard::Places() const
{
    return DataOf<TG2ListFile<TPlaceRecordG2>>(Slot(kPlaces));
}
const TG2ListFile<TSpecificConditionRecord>* TG2DriverCard::SpecificConditions() const
{
    return DataOf<TG2ListFile<TSpecificConditionRecord>>(Slot(kSpecificConditions));
}
const TG2ListFile<TCardVehicleUnitRecord>* TG2DriverCard::VehicleUnitsUsed() const
{
    return DataOf<TG2ListFile<TCardVehicleUnitRecord>>(Slot(kVehicleUnitsUsed));
}
const TG2ListFile<TGnssAccumulatedDrivingRecord>* TG2DriverCard::GnssPlaces() const
{
    return DataOf<TG2ListFile<TGnssAccumulatedDrivingRecord>>(Slot(kGnssPlaces));
}
const TG2ListFile<TPlaceAuthStatusRecord>* TG2DriverCard::PlacesAuthentication() const
{
    return DataOf<TG2ListFile<TPlaceAuthStatusRecord>>(Slot(kPlacesAuthentication));
}
const TG2ListFile<TGnssAuthStatusADRecord>* TG2DriverCard::GnssPlacesAuthentication() const
{
    return DataOf<TG2ListFile<TGnssAuthStatusADRecord>>(Slot(kGnssPlacesAuthentication));
}
const TG2ListFile<TCardBorderCrossingRecord>* TG2DriverCard::BorderCrossings() const
{
    return DataOf<TG2ListFile<TCardBorderCrossingRecord>>(Slot(kBorderCrossings));
}
const TG2ListFile<TCardLoadUnloadRecord>* TG2DriverCard::LoadUnloadOperations() const
{
    return DataOf<TG2ListFile<TCardLoadUnloadRecord>>(Slot(kLoadUnloadOperations));
}
const TG2ListFile<TCardLoadTypeEntryRecord>* TG2DriverCard::LoadTypeEntries() const
{
    return DataOf<TG2ListFile<TCardLoadTypeEntryRecord>>(Slot(kLoadTypeEntries));
}

std::uint8_t TG2DriverCard::IssuingNation() const
{
    const auto* card = CardIdentification();
    // The result is 0 when no EF_Identification was read.
    return card ? card->cardIssuingMemberState : 0;
}

std::string TG2DriverCard::CardNumberText() const
{
    const auto* card = CardIdentification();
    // The result is empty when EF_Identification was not read, and the same holds for both name
    // texts below.
    return card ? BytesToText(card->cardNumber) : std::string();
}

std::string TG2DriverCard::SurnameText() const
{
    const auto* holder = HolderIdentification();
    return holder ? NameToText(holder->holderSurname) : std::string();
}

std::string TG2DriverCard::FirstNamesText() const
{
    const auto* holder = HolderIdentification();
    return holder ? NameToText(holder->holderFirstNames) : std::string();
}

std::optional<std::uint32_t> TG2DriverCard::LastDownloadTime() const
{
    const auto* download = RecordOf<TLastCardDownload>(Slot(kCardDownload));
    // The result is nullopt when no card download record was read.
    if (!download)
        return std::nullopt;
    return download->lastCardDownload;
}

std::span<const std::uint8_t> TG2DriverCard::Body(const TCardBlockSpan& block) const
{
    // The check never adds offset and length, so an oversized span cannot wrap around. Any span
    // not lying wholly inside the image gives an empty body.
    if (block.bodyOffset > rawImage_.size() || block.bodyLength > rawImage_.size() - block.bodyOffset)
        return {};
    return std::span<const std::uint8_t>(rawImage_).subspan(block.bodyOffset, block.bodyLength);
}

std::vector<TCardNote> TG2DriverCard::Notes() const
{
    std::vector<TCardNote> notes;
    for (const TG2File* file : Files())
        notes.insert(notes.end(), file->Notes().begin(), file->Notes().end());
    // The stable sort keeps notes at the same offset in Files() order, and each file's notes in
    // their own order.
    std::stable_sort(notes.begin(), notes.end(), [](const TCardNote& a, const TCardNote& b) { return a.offset < b.offset; });
    return notes;
}

// Files() is rebuilt on every call, so ItemCount and GetItem agree only while no load happens
// between them.
int TG2DriverCard::ItemCount() const { return static_cast<int>(Files().size()); }

void TG2DriverCard::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    const auto files = Files();
    // An out-of-range index leaves caption and child as the caller passed them.
    if (index < 0 || static_cast<std::size_t>(index) >= files.size())
        return;
    const TG2File* file = files[static_cast<std::size_t>(index)];
    SetNode(file->Name(), const_cast<TG2File*>(file), caption, child);
}
