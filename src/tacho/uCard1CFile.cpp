/*
 * Builds a T1CDriverCard from a download image. Walk copies the bytes from the stream position on,
 * splits them into blocks, keeps the generation-2 data and signature blocks and hands each to the
 * TEFFile of its slot, made by CreateFile from the kFiles row of that slot. The two application
 * identification files are read in a first pass, and their records go into a TCounts that every
 * later Read gets, so lists are sized the same wherever those files stand. Blocks of an FID with
 * no row become raw files in unknown_. The accessors, Notes and the tree view then read only
 * slots_, unknown_ and rawImage_.
 */
#include "uCard1CFile.h"

#include "u1bUtils.h"
#include "uCardBlocks.h"

#include <algorithm>
#include <type_traits>

namespace {

// One row of kFiles; identification marks the six files LoadIdentification still reads.
struct FileEntry {
    std::uint16_t fid;
    const char* name;
    bool identification; // read by the quick identification walk
};

// Row i describes slot i. SlotOfFid returns the row index as the slot, and CreateFile, FidOfSlot
// and SlotName index rows by slot, so a new slot needs its row at the same position as its
// enumerator.
constexpr FileEntry kFiles[T1CDriverCard::kSlotCount] = {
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

using card1c::TCountOf;
using card1c::TCounts;
using card1c::TEFFile;
using card1c::TEFIncidents;
using card1c::TEFRecordFile;
using card1c::TEFRecordList;
using Application = card1c::TDriverCardApplicationIdentification;
using ApplicationV2 = card1c::TDriverCardApplicationIdentificationV2;

// A count of the application identification (V2 for the version 2 lists).
template <auto Field> std::optional<std::size_t> Count(const TCounts& c)
{
    // The member's class and width choose the record: a uint8_t or uint16_t member of the version
    // 1 record reads counts.application, and any other member reads counts.applicationV2. A
    // missing record gives nullopt, which the loaders take as as many records as the body holds.
    if constexpr (std::is_same_v<decltype(Field), std::uint8_t Application::*> ||
                  std::is_same_v<decltype(Field), std::uint16_t Application::*>)
        return c.application ? std::optional<std::size_t>(c.application->*Field) : std::nullopt;
    else
        return c.applicationV2 ? std::optional<std::size_t>(c.applicationV2->*Field) : std::nullopt;
}

template <class Record> std::unique_ptr<TEFFile> One(std::uint16_t fid, const char* name, const char* caption, std::size_t size)
{
    return std::make_unique<TEFRecordFile<Record>>(fid, name, caption, size);
}

// The count is a function that LoadBody evaluates against the TCounts given to Read, so the file
// can be created before any count is known.
template <class Record> std::unique_ptr<TEFFile> List(std::uint16_t fid, const char* name, const char* caption, TCountOf count)
{
    return std::make_unique<TEFRecordList<Record>>(fid, name, caption, count);
}

// slot must lie in 0..kSlotCount-1, since kFiles is indexed unchecked. Each case fixes the record
// type, its caption and its size or count; slots with no case get a TEFRaw that keeps the body as
// bytes.
std::unique_ptr<TEFFile> CreateFile(int slot)
{
    const std::uint16_t fid = kFiles[slot].fid;
    const char* name = kFiles[slot].name;
    switch (slot) {
    case T1CDriverCard::kICC: return One<TCardIccIdentification>(fid, name, "CardIccIdentification", 25);
    case T1CDriverCard::kIC: return One<TCardChipIdentification>(fid, name, "CardChipIdentification", 8);
    case T1CDriverCard::kApplicationIdentification:
        return One<Application>(fid, name, "DriverCardApplicationIdentification", Application::kSize);
    case T1CDriverCard::kIdentification: return std::make_unique<card1c::TEFIdentification>(fid, name);
    case T1CDriverCard::kCardDownload: return One<TLastCardDownload>(fid, name, "LastCardDownload", 4);
    case T1CDriverCard::kDrivingLicenceInfo:
        return One<TCardDrivingLicenceInformation>(fid, name, "CardDrivingLicenceInformation", 53);
    case T1CDriverCard::kEventsData:
        return std::make_unique<TEFIncidents<TCardEventRecord>>(fid, name, "CardEventRecord", 11,
                                                                Count<&Application::noOfEventsPerType>);
    case T1CDriverCard::kFaultsData:
        return std::make_unique<TEFIncidents<TCardFaultRecord>>(fid, name, "CardFaultRecord", 2,
                                                                Count<&Application::noOfFaultsPerType>);
    case T1CDriverCard::kDriverActivityData: return std::make_unique<card1c::TEFDriverActivity>(fid, name);
    case T1CDriverCard::kVehiclesUsed:
        return List<card1c::TCardVehicleRecord>(fid, name, "CardVehicleRecord", Count<&Application::noOfCardVehicleRecords>);
    case T1CDriverCard::kPlaces:
        return List<card1c::TPlaceRecord>(fid, name, "PlaceRecord", Count<&Application::noOfCardPlaceRecords>);
    case T1CDriverCard::kCurrentUsage: return One<TCardCurrentUse>(fid, name, "CardCurrentUse", 19);
    case T1CDriverCard::kControlActivityData:
        return One<TCardControlActivityDataRecord>(fid, name, "CardControlActivityDataRecord", 46);
    case T1CDriverCard::kSpecificConditions:
        return List<TSpecificConditionRecord>(fid, name, "SpecificConditionRecord",
                                              Count<&Application::noOfSpecificConditionRecords>);
    case T1CDriverCard::kVehicleUnitsUsed:
        return List<card1c::TCardVehicleUnitRecord>(fid, name, "CardVehicleUnitRecord",
                                            Count<&Application::noOfCardVehicleUnitRecords>);
    case T1CDriverCard::kGnssPlaces:
        return List<card1c::TGnssAccumulatedDrivingRecord>(fid, name, "GNSSAccumulatedDrivingRecord",
                                                   Count<&Application::noOfGNSSADRecords>);
    case T1CDriverCard::kApplicationIdentificationV2:
        return One<ApplicationV2>(fid, name, "DriverCardApplicationIdentificationV2", ApplicationV2::kSize);
    case T1CDriverCard::kPlacesAuthentication:
        // Uses the version 1 place count, the same one that sizes EF_Places.
        return List<card1c::TPlaceAuthStatusRecord>(fid, name, "PlaceAuthStatusRecord", Count<&Application::noOfCardPlaceRecords>);
    case T1CDriverCard::kGnssPlacesAuthentication:
        // Uses the same GNSS record count as EF_GNSS_Places.
        return List<card1c::TGnssAuthStatusADRecord>(fid, name, "GNSSAuthStatusADRecord", Count<&Application::noOfGNSSADRecords>);
    case T1CDriverCard::kBorderCrossings:
        return List<card1c::TCardBorderCrossingRecord>(fid, name, "CardBorderCrossingRecord",
                                               Count<&ApplicationV2::noOfBorderCrossingRecords>);
    case T1CDriverCard::kLoadUnloadOperations:
        return List<card1c::TCardLoadUnloadRecord>(fid, name, "CardLoadUnloadRecord", Count<&ApplicationV2::noOfLoadUnloadRecords>);
    case T1CDriverCard::kLoadTypeEntries:
        return List<card1c::TCardLoadTypeEntryRecord>(fid, name, "CardLoadTypeEntryRecord",
                                              Count<&ApplicationV2::noOfLoadTypeEntryRecords>);
    default: return std::make_unique<card1c::TEFRaw>(fid, name); // certificates, VU configurations
    }
}

// Holds the header offset, the announced length, the body offset and the body size the split
// found; keeping both lengths lets the walk tell when the image cuts a body short.
TCardBlockSpan SpanOf(const TCardBlockHeader& header)
{
    return {header.headerOffset, header.length, header.BodyOffset(), header.body.size()};
}

// Gives '1 byte' for one and the plural otherwise, as in '0 bytes' or '60 bytes'.
std::string Bytes(std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

} // namespace

T1CDriverCard::T1CDriverCard() = default;
T1CDriverCard::~T1CDriverCard() = default;

// Linear search; the first row with the FID wins, and -1 comes back when no row has it.
int T1CDriverCard::SlotOfFid(std::uint16_t fid)
{
    for (int i = 0; i < kSlotCount; ++i)
        if (kFiles[i].fid == fid)
            return i;
    return -1;
}

// 0 for a slot out of range; SlotName gives an empty string in that case.
std::uint16_t T1CDriverCard::FidOfSlot(int slot) { return slot >= 0 && slot < kSlotCount ? kFiles[slot].fid : 0; }

const char* T1CDriverCard::SlotName(int slot) { return slot >= 0 && slot < kSlotCount ? kFiles[slot].name : ""; }

bool T1CDriverCard::IsCertificate(int slot)
{
    return slot == kCardMACertificate || slot == kCardSignCertificate || slot == kCACertificate ||
           slot == kLinkCertificate;
}

void T1CDriverCard::LoadImage(TMemoryStream& stream) { Walk(stream, false); }
void T1CDriverCard::LoadIdentification(TMemoryStream& stream) { Walk(stream, true); }

void T1CDriverCard::Walk(TMemoryStream& stream, bool identificationOnly)
{
    // Every call starts from nothing, so LoadImage after LoadIdentification reads the whole image
    // afresh rather than adding to it.
    for (auto& slot : slots_)
        slot.reset();
    unknown_.clear();
    present_ = false;
    const auto bytes = stream.Bytes();
    // A position past the end is clamped, giving an empty image; the stream is left at its end
    // either way.
    const std::size_t start = std::min(stream.Position(), bytes.size());
    rawImage_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    stream.SetPosition(bytes.size());

    std::vector<TCardBlockHeader> blocks = SplitCardBlocks(rawImage_);
    // Only kinds that IsGeneration2Kind accepts stay, so present_ and both passes below never see
    // generation-1 blocks.
    std::erase_if(blocks, [](const TCardBlockHeader& b) { return !IsGeneration2Kind(b.kind); });
    present_ = !blocks.empty();

    // The counts first: they size the lists of the files before them too.
    card1c::TCounts counts;
    // Holds addresses of elements of blocks, which is not resized after this, so the pointer
    // comparison in the main loop stays valid.
    std::vector<const TCardBlockHeader*> read;
    // Only the first data block of each FID is read here, and with an empty TCounts; the main loop
    // notes any later one as a duplicate.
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
    // These are set only after both reads, so the application identifications themselves are read
    // without counts. Either pointer is nullptr when its file is absent, and the loaders then fall
    // back to the body's size.
    counts.application = ApplicationIdentification();
    counts.applicationV2 = ApplicationIdentificationV2();

    for (const TCardBlockHeader& block : blocks) {
        const TCardBlockSpan span = SpanOf(block);
        const int slot = SlotOfFid(block.fid);
        // In identification mode the data and signature blocks of other known files are skipped;
        // blocks of unknown FIDs are still kept.
        if (slot >= 0 && identificationOnly && !kFiles[slot].identification)
            continue;
        // When FileOf finds an existing file, that file takes the block. Otherwise a known slot
        // gets its file now, and an unknown FID gets a new raw file with a note.
        card1c::TEFFile* file = FileOf(block.fid, block.kind);
        if (!file) {
            if (slot >= 0) {
                slots_[static_cast<std::size_t>(slot)] = CreateFile(slot);
                file = slots_[static_cast<std::size_t>(slot)].get();
            } else {
                unknown_.push_back(std::make_unique<card1c::TEFRaw>(block.fid, "EF " + Hex4(block.fid) + "h"));
                file = unknown_.back().get();
                file->AddNote(block.headerOffset, "a file the reader does not know, kept as it is");
            }
        }
        // Only the first signature per file is kept, and it is attached even when no data block
        // has come yet.
        if (block.kind == cardkind::kSignatureG2) {
            if (file->HasSignature())
                file->AddNote(block.headerOffset, "another signature block, not read");
            else
                file->SetSignature(span);
        } else if (std::find(read.begin(), read.end(), &block) != read.end()) {
            // An application identification, read above.
        } else if (file->HasData()) {
            // A second data block is not read, and continue skips the cut-short check for it too.
            file->AddNote(block.headerOffset, "another data block, not read");
            continue;
        } else {
            // Read turns an ETachoError from the body into a note on the file.
            file->Read(block.body, span, counts);
        }
        // Checked for every block kept above, signatures included; the note sits where the held
        // body stops. With 100 bytes announced and 60 in the image, it reads 'cut short: 100 bytes
        // announced, 60 bytes there'.
        if (!span.Complete())
            file->AddNote(span.bodyOffset + span.bodyLength, "cut short: " + Bytes(span.announced) +
                                                                 " announced, " + Bytes(span.bodyLength) + " there");
    }
}

// A known FID always maps to its slot, whatever the kind and even when the slot is still empty.
// For an unknown FID only the most recent unknown file is tried: it takes the block when the FID
// matches and it lacks that kind, with any kind other than data counting as a signature. So a data
// block and a signature block of one FID pair up in either order, while a third such block gets a
// new file.
card1c::TEFFile* T1CDriverCard::FileOf(std::uint16_t fid, std::uint8_t kind)
{
    if (const int slot = SlotOfFid(fid); slot >= 0)
        return slots_[static_cast<std::size_t>(slot)].get();
    // An unknown file's data and signature pair up; any other block of its FID is another file.
    if (!unknown_.empty() && unknown_.back()->Fid() == fid) {
        card1c::TEFRaw& last = *unknown_.back();
        if (kind == cardkind::kDataG2 ? !last.HasData() : !last.HasSignature())
            return &last;
    }
    return nullptr;
}

// Also true when the V2 slot exists but its record could not be read, since only the slot is
// checked.
bool T1CDriverCard::Version2() const
{
    const auto* application = ApplicationIdentification();
    return (application && application->Version2()) || Slot(kApplicationIdentificationV2) != nullptr;
}

const card1c::TEFFile* T1CDriverCard::Slot(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? slots_[static_cast<std::size_t>(slot)].get() : nullptr;
}

std::vector<const card1c::TEFFile*> T1CDriverCard::Files() const
{
    std::vector<const card1c::TEFFile*> files;
    for (const auto& file : slots_)
        if (file)
            files.push_back(file.get());
    for (const auto& file : unknown_)
        files.push_back(file.get());
    return files;
}

namespace {

// nullptr when the slot is empty or holds a file of another type.
template <class Record> const Record* RecordOf(const card1c::TEFFile* file)
{
    const auto* one = dynamic_cast<const card1c::TEFRecordFile<Record>*>(file);
    return one ? one->Data() : nullptr;
}

// Needs HasData too, so a file created only for its signature block counts as absent here.
template <class File> const File* DataOf(const card1c::TEFFile* file)
{
    return file && file->HasData() ? dynamic_cast<const File*>(file) : nullptr;
}

} // namespace

const card1c::TDriverCardApplicationIdentification* T1CDriverCard::ApplicationIdentification() const
{
    return RecordOf<card1c::TDriverCardApplicationIdentification>(Slot(kApplicationIdentification));
}
const card1c::TDriverCardApplicationIdentificationV2* T1CDriverCard::ApplicationIdentificationV2() const
{
    return RecordOf<card1c::TDriverCardApplicationIdentificationV2>(Slot(kApplicationIdentificationV2));
}
const TCardIdentification* T1CDriverCard::CardIdentification() const
{
    const auto* file = dynamic_cast<const card1c::TEFIdentification*>(Slot(kIdentification));
    return file ? file->Card() : nullptr;
}
const TDriverCardHolderIdentification* T1CDriverCard::HolderIdentification() const
{
    const auto* file = dynamic_cast<const card1c::TEFIdentification*>(Slot(kIdentification));
    return file ? file->Holder() : nullptr;
}
const TCardDrivingLicenceInformation* T1CDriverCard::DrivingLicence() const
{
    return RecordOf<TCardDrivingLicenceInformation>(Slot(kDrivingLicenceInfo));
}
const TCardCurrentUse* T1CDriverCard::CurrentUse() const { return RecordOf<TCardCurrentUse>(Slot(kCurrentUsage)); }
const TCardControlActivityDataRecord* T1CDriverCard::ControlActivity() const
{
    return RecordOf<TCardControlActivityDataRecord>(Slot(kControlActivityData));
}
const card1c::TEFIncidents<TCardEventRecord>* T1CDriverCard::EventsData() const
{
    return DataOf<card1c::TEFIncidents<TCardEventRecord>>(Slot(kEventsData));
}
const card1c::TEFIncidents<TCardFaultRecord>* T1CDriverCard::FaultsData() const
{
    return DataOf<card1c::TEFIncidents<TCardFaultRecord>>(Slot(kFaultsData));
}
const card1c::TEFDriverActivity* T1CDriverCard::DriverActivityData() const
{
    return DataOf<card1c::TEFDriverActivity>(Slot(kDriverActivityData));
}
const card1c::TEFRecordList<card1c::TCardVehicleRecord>* T1CDriverCard::VehiclesUsed() const
{
    return DataOf<card1c::TEFRecordList<card1c::TCardVehicleRecord>>(Slot(kVehiclesUsed));
}
const card1c::TEFRecordList<card1c::TPlaceRecord>* T1CDriverCard::Places() const
{
    return DataOf<card1c::TEFRecordList<card1c::TPlaceRecord>>(Slot(kPlaces));
}
const card1c::TEFRecordList<TSpecificConditionRecord>* T1CDriverCard::SpecificConditions() const
{
    return DataOf<card1c::TEFRecordList<TSpecificConditionRecord>>(Slot(kSpecificConditions));
}
const card1c::TEFRecordList<card1c::TCardVehicleUnitRecord>* T1CDriverCard::VehicleUnitsUsed() const
{
    return DataOf<card1c::TEFRecordList<card1c::TCardVehicleUnitRecord>>(Slot(kVehicleUnitsUsed));
}
const card1c::TEFRecordList<card1c::TGnssAccumulatedDrivingRecord>* T1CDriverCard::GnssPlaces() const
{
    return DataOf<card1c::TEFRecordList<card1c::TGnssAccumulatedDrivingRecord>>(Slot(kGnssPlaces));
}
const card1c::TEFRecordList<card1c::TPlaceAuthStatusRecord>* T1CDriverCard::PlacesAuthentication() const
{
    return DataOf<card1c::TEFRecordList<card1c::TPlaceAuthStatusRecord>>(Slot(kPlacesAuthentication));
}
const card1c::TEFRecordList<card1c::TGnssAuthStatusADRecord>* T1CDriverCard::GnssPlacesAuthentication() const
{
    return DataOf<card1c::TEFRecordList<card1c::TGnssAuthStatusADRecord>>(Slot(kGnssPlacesAuthentication));
}
const card1c::TEFRecordList<card1c::TCardBorderCrossingRecord>* T1CDriverCard::BorderCrossings() const
{
    return DataOf<card1c::TEFRecordList<card1c::TCardBorderCrossingRecord>>(Slot(kBorderCrossings));
}
const card1c::TEFRecordList<card1c::TCardLoadUnloadRecord>* T1CDriverCard::LoadUnloadOperations() const
{
    return DataOf<card1c::TEFRecordList<card1c::TCardLoadUnloadRecord>>(Slot(kLoadUnloadOperations));
}
const card1c::TEFRecordList<card1c::TCardLoadTypeEntryRecord>* T1CDriverCard::LoadTypeEntries() const
{
    return DataOf<card1c::TEFRecordList<card1c::TCardLoadTypeEntryRecord>>(Slot(kLoadTypeEntries));
}

// Each of these falls back to 0 or an empty string when no identification record is held.
std::uint8_t T1CDriverCard::IssuingNation() const
{
    const auto* card = CardIdentification();
    return card ? card->cardIssuingMemberState : 0;
}

std::string T1CDriverCard::CardNumberText() const
{
    const auto* card = CardIdentification();
    return card ? BytesToText(card->cardNumber) : std::string();
}

std::string T1CDriverCard::SurnameText() const
{
    const auto* holder = HolderIdentification();
    return holder ? NameToText(holder->holderSurname) : std::string();
}

std::string T1CDriverCard::FirstNamesText() const
{
    const auto* holder = HolderIdentification();
    return holder ? NameToText(holder->holderFirstNames) : std::string();
}

std::optional<std::uint32_t> T1CDriverCard::LastDownloadTime() const
{
    const auto* download = RecordOf<TLastCardDownload>(Slot(kCardDownload));
    if (!download)
        return std::nullopt;
    return download->lastCardDownload;
}

// Compares the length with size minus offset rather than adding them, so large values cannot wrap.
// In a 100-byte image, offset 90 with length 20 fails because 20 > 10. A body that does not fit
// gives an empty span, not the part that fits.
std::span<const std::uint8_t> T1CDriverCard::Body(const TCardBlockSpan& block) const
{
    if (block.bodyOffset > rawImage_.size() || block.bodyLength > rawImage_.size() - block.bodyOffset)
        return {};
    return std::span<const std::uint8_t>(rawImage_).subspan(block.bodyOffset, block.bodyLength);
}

std::span<const std::uint8_t> T1CDriverCard::DataBody(const card1c::TEFFile& file) const
{
    return file.HasData() ? Body(*file.DataBlock()) : std::span<const std::uint8_t>();
}

std::span<const std::uint8_t> T1CDriverCard::SignatureBody(const card1c::TEFFile& file) const
{
    return file.HasSignature() ? Body(*file.SignatureBlock()) : std::span<const std::uint8_t>();
}

// stable_sort keeps notes with equal offsets in Files() order: known files by slot, then unknown
// ones, each in the order it added them.
std::vector<TCardNote> T1CDriverCard::Notes() const
{
    std::vector<TCardNote> notes;
    for (const card1c::TEFFile* file : Files())
        notes.insert(notes.end(), file->Notes().begin(), file->Notes().end());
    std::stable_sort(notes.begin(), notes.end(), [](const TCardNote& a, const TCardNote& b) { return a.offset < b.offset; });
    return notes;
}

int T1CDriverCard::ItemCount() const
{
    // Only slots that hold a file count, so item indexes shift when a slot is empty.
    const auto present = std::count_if(slots_.begin(), slots_.end(), [](const auto& file) { return file != nullptr; });
    return static_cast<int>(present + static_cast<std::ptrdiff_t>(unknown_.size()));
}

void T1CDriverCard::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index < 0)
        return;
    const card1c::TEFFile* file = nullptr;
    // index counts filled slots first, then runs on into unknown_: with 5 filled slots, index 5 is
    // unknown_[0]. An index past the end leaves caption and child unchanged, as does a negative
    // one.
    auto left = static_cast<std::size_t>(index);
    for (const auto& slot : slots_) {
        if (!slot)
            continue;
        if (left == 0) {
            file = slot.get();
            break;
        }
        --left;
    }
    if (!file && left < unknown_.size())
        file = unknown_[left].get();
    if (file)
        SetNode(file->Name(), const_cast<card1c::TEFFile*>(file), caption, child);
}
