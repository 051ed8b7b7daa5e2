#pragma once
// The elementary files of a smart tachograph driver card application (DF
// Tachograph_G2), one class per kind of content: one record, a list of
// records behind a newest-record pointer, events or faults by type, the
// activity ring, raw bytes.
//
// A file reads the bytes of its data block's body that the image holds and
// never reads past them. Where the body differs from the layout (cut short,
// bytes left over, fewer records than the application identification
// announces, a record that cannot be read) the file keeps what it read and
// says so in a note; nothing throws past it.

#include "u1bUtils.h"
#include "uCard1BActivityRecords.h"
#include "uCard1BControlRecords.h"
#include "uCard1BEventRecords.h"
#include "uCard1BIdentRecords.h"
#include "uCard1BVehicleRecords.h"
#include "uCard1CRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Where a reader met something the layout does not foresee, and what.
struct TCardNote {
    std::size_t offset = 0; // from the image start
    std::string text;
};

// "TEXT at offset N"
std::string DescribeNote(const TCardNote& note);

// One block of a card image as the reader met it.
struct TCardBlockSpan {
    std::size_t headerOffset = 0; // from the image start
    std::uint16_t announced = 0;  // the body length its header gives
    std::size_t bodyOffset = 0;
    std::size_t bodyLength = 0;   // the bytes of the body the image holds

    bool Complete() const { return bodyLength == announced; }
};

namespace card1c {

// The counts that size the lists, from the application identifications the
// card holds; none of either when it holds none.
struct TCounts {
    const TDriverCardApplicationIdentification* application = nullptr;
    const TDriverCardApplicationIdentificationV2* applicationV2 = nullptr;
};

class TEFFile : public TvtInfoProvide {
public:
    TEFFile(std::uint16_t fid, std::string name) : fid_(fid), name_(std::move(name)) {}

    std::uint16_t Fid() const { return fid_; }
    // "EF_Identification"; "EF 0531h" for a file the reader does not know.
    const char* Name() const { return name_.c_str(); }

    // The data block (kind 02h) and the signature block (kind 03h), as met.
    const std::optional<TCardBlockSpan>& DataBlock() const { return data_; }
    const std::optional<TCardBlockSpan>& SignatureBlock() const { return signature_; }
    bool HasData() const { return data_.has_value(); }
    bool HasSignature() const { return signature_.has_value(); }
    // The records were read to the end of what the body holds; notes may
    // still say where the body differs from the layout.
    bool Decoded() const { return decoded_; }
    const std::vector<TCardNote>& Notes() const { return notes_; }

    // Reads the records from body, which is the data block's body as far as
    // the image holds it. Never throws.
    void Read(std::span<const std::uint8_t> body, const TCardBlockSpan& block, const TCounts& counts);
    void SetSignature(const TCardBlockSpan& block) { signature_ = block; }
    void AddNote(std::size_t offset, const std::string& text);

    // The records, then the notes and the signature's length.
    int ItemCount() const final;
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const final;

protected:
    // Throws ETachoError at a body offset; notes count from the body start.
    virtual void LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes) = 0;
    virtual int RecordItemCount() const = 0;
    virtual void GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const = 0;

private:
    std::uint16_t fid_;
    std::string name_;
    std::optional<TCardBlockSpan> data_;
    std::optional<TCardBlockSpan> signature_;
    bool decoded_ = false;
    std::vector<TCardNote> notes_;
};

// A file of one record of a fixed size; bytes after it are noted.
template <class Record> class TEFRecordFile : public TEFFile {
public:
    TEFRecordFile(std::uint16_t fid, const char* name, const char* caption, std::size_t size)
        : TEFFile(fid, name), caption_(caption), size_(size)
    {
    }
    // Null until the whole record was read.
    const Record* Data() const { return loaded_ ? &record_ : nullptr; }

protected:
    void LoadBody(TMemoryStream& body, const TCounts&, std::vector<TCardNote>& notes) override;
    int RecordItemCount() const override { return loaded_ ? 1 : 0; }
    void GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    const char* caption_;
    std::size_t size_;
    bool loaded_ = false;
    Record record_;
};

// EF_Identification: CardIdentification and DriverCardHolderIdentification.
class TEFIdentification : public TEFFile {
public:
    using TEFFile::TEFFile;
    const TCardIdentification* Card() const { return loaded_ ? &card_ : nullptr; }
    const TDriverCardHolderIdentification* Holder() const { return loaded_ ? &holder_ : nullptr; }

protected:
    void LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes) override;
    int RecordItemCount() const override { return loaded_ ? 2 : 0; }
    void GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    bool loaded_ = false;
    TCardIdentification card_;
    TDriverCardHolderIdentification holder_;
};

// How many records a list holds as the application identifications say;
// none without them.
using TCountOf = std::optional<std::size_t> (*)(const TCounts&);

// A two-byte newest-record pointer and records of one size. The list is as
// long as the application identification announces and holds the records
// the body has bytes for; without the identification, every whole record
// of the body.
template <class Record> class TEFRecordList : public TEFFile {
public:
    TEFRecordList(std::uint16_t fid, const char* name, const char* caption, TCountOf countOf)
        : TEFFile(fid, name), caption_(caption), countOf_(countOf)
    {
    }
    std::uint16_t PointerNewestRecord() const { return pointer_; }
    std::size_t Count() const { return records_.size(); }
    const Record& operator[](std::size_t i) const { return *records_[i]; }

protected:
    void LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes) override;
    int RecordItemCount() const override { return HasData() ? 1 + static_cast<int>(records_.size()) : 0; }
    void GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    const char* caption_;
    TCountOf countOf_;
    std::uint16_t pointer_ = 0;
    std::vector<std::unique_ptr<Record>> records_;
};

// Records of one event or fault type, each listed under caption.
template <class Record> class TRecordGroup : public TvtInfoProvide {
public:
    explicit TRecordGroup(const char* caption) : caption_(caption) {}
    int ItemCount() const override { return static_cast<int>(records.size()); }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override
    {
        if (index >= 0 && index < ItemCount())
            SetNode(caption_, records[static_cast<std::size_t>(index)].get(), caption, child);
    }

    std::vector<std::unique_ptr<Record>> records;

private:
    const char* caption_;
};

// CardEventData (11 types) or CardFaultData (2 types) of generation 2:
// groups of noOfEventsPerType (or noOfFaultsPerType) 24-byte records; the
// last group holds what the body has bytes for.
template <class Record> class TEFIncidents : public TEFFile {
public:
    static constexpr std::size_t kRecordSize = 24;

    TEFIncidents(std::uint16_t fid, const char* name, const char* caption, std::size_t groups, TCountOf perGroup)
        : TEFFile(fid, name), caption_(caption), groupCaption_(std::string(caption) + "s"), groupCount_(groups),
          perGroup_(perGroup)
    {
    }
    std::size_t GroupCount() const { return groups_.size(); }
    const TRecordGroup<Record>& Group(std::size_t i) const { return *groups_[i]; }

protected:
    void LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes) override;
    int RecordItemCount() const override { return static_cast<int>(groups_.size()); }
    void GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    const char* caption_;
    std::string groupCaption_;
    std::size_t groupCount_;
    TCountOf perGroup_;
    std::vector<std::unique_ptr<TRecordGroup<Record>>> groups_;
};

// CardDriverActivity: the ring is activityStructureLength long, or the rest
// of the body without the identification.
class TEFDriverActivity : public TEFFile {
public:
    using TEFFile::TEFFile;
    const TCardDriverActivity& Data() const { return activity_; }

protected:
    void LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes) override;
    int RecordItemCount() const override { return HasData() ? 1 : 0; }
    void GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    TCardDriverActivity activity_;
};

// Bytes kept as they are: certificates, the VU configurations, files the
// reader does not know.
class TEFRaw : public TEFFile {
public:
    using TEFFile::TEFFile;
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

protected:
    void LoadBody(TMemoryStream& body, const TCounts& counts, std::vector<TCardNote>& notes) override;
    int RecordItemCount() const override { return HasData() ? 1 : 0; }
    void GetRecordItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace card1c
