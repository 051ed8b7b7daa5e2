/*
 * Reads one elementary file's body into records and lists it in the tree view. TEFFile::Read wraps
 * each subclass's LoadBody, which sees a stream over the body alone and reports notes with body
 * offsets; Read moves them to image offsets, and AddNote prefixes the file name. The subclasses
 * differ in how they size their content: one fixed record, a newest-record pointer and a list,
 * groups of incidents, an activity ring, or raw bytes. ItemCount and GetItem show a file's
 * records, then its notes, then its signature.
 */
#include "uCard1CFiles.h"

#include "uCard1BItems.h"

#include <algorithm>

std::string DescribeNote(const TCardNote& note) { return note.text + " at offset " + std::to_string(note.offset); }

namespace card1c {

using card1b::Field;

namespace {

// Gives '1 byte' for one and '0 bytes' or '2 bytes' otherwise.
std::string Plural(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// Bytes the records leave at the end of the body.
void NoteLeftOver(const TMemoryStream& body, const std::string& after, std::vector<TCardNote>& notes)
{
    // The position is body-relative here; Read adds the body offset.
    if (body.Remaining() > 0)
        notes.push_back({body.Position(), Plural(body.Remaining(), "byte") + " after the " + after + " kept unread"});
}

} // namespace

// ---- TEFFile ----

void TEFFile::Read(std::span<const std::uint8_t> body, const TCardBlockSpan& block, const TCounts& counts)
{
    // Recorded before parsing, so the block stays with the file even when LoadBody throws.
    data_ = block;
    TMemoryStream stream = TMemoryStream::Borrow(body);
    std::vector<TCardNote> notes;
    try {
        LoadBody(stream, counts, notes);
        // Set only when LoadBody returns; an ETachoError becomes one note at the offset it
        // carries.
        decoded_ = true;
    } catch (const ETachoError& e) {
        notes.push_back({e.Offset(), e.Reason()});
    }
    // Shifts body offsets to image offsets: offset 6 in a body starting at image offset 105
    // becomes 111.
    for (const TCardNote& note : notes)
        AddNote(block.bodyOffset + note.offset, note.text);
}

void TEFFile::AddNote(std::size_t offset, const std::string& text)
{
    // Offsets given here are image offsets; the text is prefixed with the file name, as in
    // 'EF_Places: ...'.
    notes_.push_back({offset, name_ + ": " + text});
}

int TEFFile::ItemCount() const
{
    return RecordItemCount() + static_cast<int>(notes_.size()) + (signature_ ? 1 : 0);
}

void TEFFile::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    const int records = RecordItemCount();
    const int notes = static_cast<int>(notes_.size());
    // Records come first, then notes, then the signature: with 3 record items and 2 notes, indexes
    // 3 and 4 are the notes and 5 is the signature.
    if (index >= 0 && index < records)
        GetRecordItem(index, caption, child);
    else if (index >= records && index < records + notes)
        SetLeaf("! " + DescribeNote(notes_[static_cast<std::size_t>(index - records)]), caption, child);
    else if (signature_ && index == records + notes)
        SetLeaf("Signature : " + Plural(signature_->bodyLength, "byte"), caption, child);
}

// ---- one record ----

template <class Record>
void TEFRecordFile<Record>::LoadBody(TMemoryStream& body, const TCounts&, std::vector<TCardNote>& notes)
{
    // Checks that size_ bytes remain before any field is read; loaded_ is set only after
    // LoadFromStream returns.
    RequireBytes(body, size_, caption_);
    record_.LoadFromStream(body);
    loaded_ = true;
    NoteLeftOver(body, caption_, notes);
}

template <class Record>
void TEFRecordFile<Record>::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetNode(caption_, const_cast<Record*>(&record_), caption, child);
}

// The member definitions live in this file, so each record type a file uses needs its
// instantiation here.
template class TEFRecordFile<TCardIccIdentification>;
template class TEFRecordFile<TCardChipIdentification>;
template class TEFRecordFile<TDriverCardApplicationIdentification>;
template class TEFRecordFile<TDriverCardApplicationIdentificationV2>;
template class TEFRecordFile<TLastCardDownload>;
template class TEFRecordFile<TCardDrivingLicenceInformation>;
template class TEFRecordFile<TCardCurrentUse>;
template class TEFRecordFile<TCardControlActivityDataRecord>;

void TEFIdentification::LoadBody(TMemoryStream& body, const TCounts&, std::vector<TCardNote>& notes)
{
    // One body holds both records back to back; the check covers their combined length before
    // either is read.
    RequireBytes(body, 65 + 78, "CardIdentification and DriverCardHolderIdentification");
    card_.LoadFromStream(body);
    holder_.LoadFromStream(body);
    loaded_ = true;
    NoteLeftOver(body, "identification", notes);
}

void TEFIdentification::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetNode("CardIdentification", const_cast<TCardIdentification*>(&card_), caption, child);
    else if (index == 1)
        SetNode("DriverCardHolderIdentification", const_cast<TDriverCardHolderIdentification*>(&holder_), caption,
                child);
}

// ---- lists ----

template <class Record>
void TEFRecordList<Record>::LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes)
{
    RequireBytes(body, 2, "newest record pointer");
    ReadWord(body, pointer_);
    // Only whole records count. Say kSize is 31 and 100 bytes follow the pointer: 3 records are
    // present; with 5 announced, 3 are read and a note says so, and the last 7 bytes are noted as
    // unread.
    const std::size_t present = body.Remaining() / Record::kSize;
    const std::optional<std::size_t> announced = countOf_(counts);
    const std::size_t count = announced ? std::min(*announced, present) : present;
    if (!announced)
        notes.push_back({body.Position(), "no application identification: " + Plural(count, caption_) +
                                              " as the body holds them"});
    else if (count < *announced)
        notes.push_back({body.Position(), Plural(count, caption_) + " of the " + std::to_string(*announced) +
                                              " the application identification announces"});
    records_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<Record>();
        record->LoadFromStream(body);
        records_.push_back(std::move(record));
    }
    // Bytes are left over only when the announced count is below what the body holds, or when
    // bytes short of a whole record remain.
    NoteLeftOver(body, std::string(caption_) + "s", notes);
}

template <class Record>
void TEFRecordList<Record>::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    // Item 0 is the pointer; items 1..n are the records.
    if (index == 0)
        SetLeaf(Field("pointerNewestRecord : ", pointer_), caption, child);
    else if (index > 0 && static_cast<std::size_t>(index) <= records_.size())
        SetNode(caption_, records_[static_cast<std::size_t>(index - 1)].get(), caption, child);
}

template class TEFRecordList<TCardVehicleRecord>;
template class TEFRecordList<TPlaceRecord>;
template class TEFRecordList<TSpecificConditionRecord>;
template class TEFRecordList<TCardVehicleUnitRecord>;
template class TEFRecordList<TGnssAccumulatedDrivingRecord>;
template class TEFRecordList<TPlaceAuthStatusRecord>;
template class TEFRecordList<TGnssAuthStatusADRecord>;
template class TEFRecordList<TCardBorderCrossingRecord>;
template class TEFRecordList<TCardLoadUnloadRecord>;
template class TEFRecordList<TCardLoadTypeEntryRecord>;

// ---- events and faults ----

template <class Record>
void TEFIncidents<Record>::LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes)
{
    const std::size_t present = body.Remaining() / kRecordSize;
    std::optional<std::size_t> perGroup = perGroup_(counts);
    // With no application identification, the records are split evenly over the groups, rounding
    // down.
    if (!perGroup) {
        perGroup = present / groupCount_;
        notes.push_back({0, "no application identification: " + Plural(*perGroup, caption_) + " per type as the body holds them"});
    }
    const std::size_t announced = *perGroup * groupCount_;
    if (present < announced)
        notes.push_back({0, Plural(present, caption_) + " of the " + std::to_string(announced) +
                                " the application identification announces"});
    // Groups fill in order, each up to perGroup: with 4 groups of 5 and 12 records present, the
    // groups get 5, 5, 2 and 0. Every group is created, empty or not.
    std::size_t left = std::min(present, announced);
    for (std::size_t g = 0; g < groupCount_; ++g) {
        auto group = std::make_unique<TRecordGroup<Record>>(caption_);
        const std::size_t n = std::min(*perGroup, left);
        for (std::size_t i = 0; i < n; ++i) {
            group->records.push_back(std::make_unique<Record>());
            group->records.back()->LoadFromStream(body);
        }
        left -= n;
        groups_.push_back(std::move(group));
    }
    NoteLeftOver(body, std::string(caption_) + "s", notes);
}

template <class Record>
void TEFIncidents<Record>::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < groups_.size())
        SetNode(groupCaption_.c_str(), groups_[static_cast<std::size_t>(index)].get(), caption, child);
}

template class TEFIncidents<TCardEventRecord>;
template class TEFIncidents<TCardFaultRecord>;

// ---- activities ----

void TEFDriverActivity::LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes)
{
    RequireBytes(body, 4, "activity pointers");
    // By default the length is all bytes after the 4 checked above; activityStructureLength
    // replaces it when the application identification was read.
    std::size_t length = body.Remaining() - 4;
    if (counts.application)
        length = counts.application->activityStructureLength;
    else
        notes.push_back({0, "no application identification: a ring of " + Plural(length, "byte") +
                                " as the body holds it"});
    activity_.LoadRing(body, length);
    NoteLeftOver(body, "activity ring", notes);
}

void TEFDriverActivity::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetNode("CardDriverActivity", const_cast<TCardDriverActivity*>(&activity_), caption, child);
}

// ---- raw ----

void TEFRaw::LoadBody(TMemoryStream& body, const TCounts&, std::vector<TCardNote>&)
{
    // Copies from the position, clamped to the size, to the end, then moves to the end; no
    // left-over note is made for raw files.
    const auto bytes = body.Bytes().subspan(std::min(body.Position(), body.Size()));
    bytes_.assign(bytes.begin(), bytes.end());
    body.SetPosition(body.Size());
}

void TEFRaw::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetLeaf("data : " + BytesToHex(bytes_), caption, child);
}

} // namespace card1c
