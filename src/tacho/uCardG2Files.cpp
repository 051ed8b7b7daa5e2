#include "uCardG2Files.h"

#include "uCard1BItems.h"

#include <algorithm>

using card1b::Field;

namespace {

std::string Plural(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

// Bytes the records leave at the end of the body.
void NoteLeftOver(const TMemoryStream& body, const std::string& after, std::vector<TCardNote>& notes)
{
    if (body.Remaining() > 0)
        notes.push_back({body.Position(), Plural(body.Remaining(), "byte") + " after the " + after + " kept unread"});
}

} // namespace

std::string DescribeNote(const TCardNote& note) { return note.text + " at offset " + std::to_string(note.offset); }

// ---- TG2File ----

void TG2File::Read(std::span<const std::uint8_t> body, const TCardBlockSpan& block, const TG2Counts& counts)
{
    data_ = block;
    TMemoryStream stream = TMemoryStream::Borrow(body);
    std::vector<TCardNote> notes;
    try {
        LoadBody(stream, counts, notes);
        decoded_ = true;
    } catch (const ETachoError& e) {
        notes.push_back({e.Offset(), e.Reason()});
    }
    for (const TCardNote& note : notes)
        AddNote(block.bodyOffset + note.offset, note.text);
}

void TG2File::AddNote(std::size_t offset, const std::string& text)
{
    notes_.push_back({offset, name_ + ": " + text});
}

int TG2File::ItemCount() const
{
    return RecordItemCount() + static_cast<int>(notes_.size()) + (signature_ ? 1 : 0);
}

void TG2File::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    const int records = RecordItemCount();
    const int notes = static_cast<int>(notes_.size());
    if (index >= 0 && index < records)
        GetRecordItem(index, caption, child);
    else if (index >= records && index < records + notes)
        SetLeaf("! " + DescribeNote(notes_[static_cast<std::size_t>(index - records)]), caption, child);
    else if (signature_ && index == records + notes)
        SetLeaf("Signature : " + Plural(signature_->bodyLength, "byte"), caption, child);
}

// ---- one record ----

template <class Record>
void TG2RecordFile<Record>::LoadBody(TMemoryStream& body, const TG2Counts&, std::vector<TCardNote>& notes)
{
    RequireBytes(body, size_, caption_);
    record_.LoadFromStream(body);
    loaded_ = true;
    NoteLeftOver(body, caption_, notes);
}

template <class Record>
void TG2RecordFile<Record>::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetNode(caption_, const_cast<Record*>(&record_), caption, child);
}

template class TG2RecordFile<TCardIccIdentification>;
template class TG2RecordFile<TCardChipIdentification>;
template class TG2RecordFile<TDriverCardApplicationIdentificationG2>;
template class TG2RecordFile<TDriverCardApplicationIdentificationV2>;
template class TG2RecordFile<TLastCardDownload>;
template class TG2RecordFile<TCardDrivingLicenceInformation>;
template class TG2RecordFile<TCardCurrentUse>;
template class TG2RecordFile<TCardControlActivityDataRecord>;

void TG2IdentificationFile::LoadBody(TMemoryStream& body, const TG2Counts&, std::vector<TCardNote>& notes)
{
    RequireBytes(body, 65 + 78, "CardIdentification and DriverCardHolderIdentification");
    card_.LoadFromStream(body);
    holder_.LoadFromStream(body);
    loaded_ = true;
    NoteLeftOver(body, "identification", notes);
}

void TG2IdentificationFile::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetNode("CardIdentification", const_cast<TCardIdentification*>(&card_), caption, child);
    else if (index == 1)
        SetNode("DriverCardHolderIdentification", const_cast<TDriverCardHolderIdentification*>(&holder_), caption,
                child);
}

// ---- lists ----

template <class Record>
void TG2ListFile<Record>::LoadBody(TMemoryStream& body, const TG2Counts& counts, std::vector<TCardNote>& notes)
{
    RequireBytes(body, 2, "newest record pointer");
    ReadWord(body, pointer_);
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
    NoteLeftOver(body, std::string(caption_) + "s", notes);
}

template <class Record>
void TG2ListFile<Record>::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetLeaf(Field("pointerNewestRecord : ", pointer_), caption, child);
    else if (index > 0 && static_cast<std::size_t>(index) <= records_.size())
        SetNode(caption_, records_[static_cast<std::size_t>(index - 1)].get(), caption, child);
}

template class TG2ListFile<TCardVehicleRecordG2>;
template class TG2ListFile<TPlaceRecordG2>;
template class TG2ListFile<TSpecificConditionRecord>;
template class TG2ListFile<TCardVehicleUnitRecord>;
template class TG2ListFile<TGnssAccumulatedDrivingRecord>;
template class TG2ListFile<TPlaceAuthStatusRecord>;
template class TG2ListFile<TGnssAuthStatusADRecord>;
template class TG2ListFile<TCardBorderCrossingRecord>;
template class TG2ListFile<TCardLoadUnloadRecord>;
template class TG2ListFile<TCardLoadTypeEntryRecord>;

// ---- events and faults ----

template <class Record>
void TG2IncidentFile<Record>::LoadBody(TMemoryStream& body, const TG2Counts& counts, std::vector<TCardNote>& notes)
{
    const std::size_t present = body.Remaining() / kRecordSize;
    std::optional<std::size_t> perGroup = perGroup_(counts);
    if (!perGroup) {
        perGroup = present / groupCount_;
        notes.push_back({0, "no application identification: " + Plural(*perGroup, caption_) + " per type as the body holds them"});
    }
    const std::size_t announced = *perGroup * groupCount_;
    if (present < announced)
        notes.push_back({0, Plural(present, caption_) + " of the " + std::to_string(announced) +
                                " the application identification announces"});
    std::size_t left = std::min(present, announced);
    for (std::size_t g = 0; g < groupCount_; ++g) {
        auto group = std::make_unique<TG2RecordGroup<Record>>(caption_);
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
void TG2IncidentFile<Record>::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index >= 0 && static_cast<std::size_t>(index) < groups_.size())
        SetNode(groupCaption_.c_str(), groups_[static_cast<std::size_t>(index)].get(), caption, child);
}

template class TG2IncidentFile<TCardEventRecord>;
template class TG2IncidentFile<TCardFaultRecord>;

// ---- activities ----

void TG2ActivityFile::LoadBody(TMemoryStream& body, const TG2Counts& counts, std::vector<TCardNote>& notes)
{
    RequireBytes(body, 4, "activity pointers");
    std::size_t length = body.Remaining() - 4;
    if (counts.application)
        length = counts.application->activityStructureLength;
    else
        notes.push_back({0, "no application identification: a ring of " + Plural(length, "byte") +
                                " as the body holds it"});
    activity_.LoadRing(body, length);
    NoteLeftOver(body, "activity ring", notes);
}

void TG2ActivityFile::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetNode("CardDriverActivity", const_cast<TCardDriverActivity*>(&activity_), caption, child);
}

// ---- raw ----

void TG2RawFile::LoadBody(TMemoryStream& body, const TG2Counts&, std::vector<TCardNote>&)
{
    const auto bytes = body.Bytes().subspan(std::min(body.Position(), body.Size()));
    bytes_.assign(bytes.begin(), bytes.end());
    body.SetPosition(body.Size());
}

void TG2RawFile::GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetLeaf("data : " + BytesToHex(bytes_), caption, child);
}
