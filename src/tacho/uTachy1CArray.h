#pragma once
// The record arrays of a smart tachograph (generation 2) VU download.
//
// After 76h TREP every transfer response of a smart VU is a run of record
// arrays, the last of them the signature:
//   recordType   1   RecordType: which structure every record holds
//   recordSize   2   bytes per record
//   noOfRecords  2
//   records          noOfRecords x recordSize
//
// One reader walks every array; each record type is a class that reads one
// record of the size the header gives. The dictionary fixes the size of
// most records, but real VUs send others: a longer record is read as far as
// the dictionary's layout goes and the rest kept, a shorter one and a record
// type this program does not know are kept as bytes only. Neither breaks the
// read; only an array that runs past the data does.

#include "u1bUtils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vu1c {

// The layout of a response's records: version 1 (TREP 21h..25h) or 2 (31h..35h).
enum class TVersion : std::uint8_t { V1 = 1, V2 = 2 };

// RecordType codes.
namespace rt {
inline constexpr std::uint8_t ActivityChangeInfo = 0x01;
inline constexpr std::uint8_t CardSlotsStatus = 0x02;
inline constexpr std::uint8_t CurrentDateTime = 0x03;
inline constexpr std::uint8_t MemberStateCertificate = 0x04;
inline constexpr std::uint8_t OdometerValueMidnight = 0x05;
inline constexpr std::uint8_t DateOfDayDownloaded = 0x06;
inline constexpr std::uint8_t SensorPaired = 0x07;
inline constexpr std::uint8_t Signature = 0x08;
inline constexpr std::uint8_t SpecificConditionRecord = 0x09;
inline constexpr std::uint8_t VehicleIdentificationNumber = 0x0A;
inline constexpr std::uint8_t VehicleRegistrationNumber = 0x0B;
inline constexpr std::uint8_t VuCalibrationRecord = 0x0C;
inline constexpr std::uint8_t VuCardIWRecord = 0x0D;
inline constexpr std::uint8_t VuCardRecord = 0x0E;
inline constexpr std::uint8_t VuCertificate = 0x0F;
inline constexpr std::uint8_t VuCompanyLocksRecord = 0x10;
inline constexpr std::uint8_t VuControlActivityRecord = 0x11;
inline constexpr std::uint8_t VuDetailedSpeedBlock = 0x12;
inline constexpr std::uint8_t VuDownloadablePeriod = 0x13;
inline constexpr std::uint8_t VuDownloadActivityData = 0x14;
inline constexpr std::uint8_t VuEventRecord = 0x15;
inline constexpr std::uint8_t VuGNSSADRecord = 0x16;
inline constexpr std::uint8_t VuITSConsentRecord = 0x17;
inline constexpr std::uint8_t VuFaultRecord = 0x18;
inline constexpr std::uint8_t VuIdentification = 0x19;
inline constexpr std::uint8_t VuOverSpeedingControlData = 0x1A;
inline constexpr std::uint8_t VuOverSpeedingEventRecord = 0x1B;
inline constexpr std::uint8_t VuPlaceDailyWorkPeriodRecord = 0x1C;
inline constexpr std::uint8_t VuTimeAdjustmentGNSSRecord = 0x1D;
inline constexpr std::uint8_t VuTimeAdjustmentRecord = 0x1E;
inline constexpr std::uint8_t VuPowerSupplyInterruptionRecord = 0x1F;
inline constexpr std::uint8_t SensorPairedRecord = 0x20;
inline constexpr std::uint8_t SensorExternalGNSSCoupledRecord = 0x21;
inline constexpr std::uint8_t VuBorderCrossingRecord = 0x22;
inline constexpr std::uint8_t VuLoadUnloadRecord = 0x23;
inline constexpr std::uint8_t VehicleRegistrationIdentification = 0x24;
} // namespace rt

// The structure a RecordType names ("VuCardIWRecord"); "" for RFU and
// manufacturer specific codes.
const char* RecordTypeName(std::uint8_t recordType);

// One record of an array: its bytes as read, and the fields of its layout
// when the bytes hold them.
class TRecord : public TvtInfoProvide {
public:
    // Reads one record of exactly bytes.size() bytes. The layout is the one
    // whose size the bytes have, else the block's version.
    void Load(std::span<const std::uint8_t> bytes, TVersion blockVersion);

    const std::vector<std::uint8_t>& Raw() const { return raw_; }
    // False for a record kept as bytes only (unknown type, or too short).
    bool Decoded() const { return decoded_; }
    TVersion Layout() const { return layout_; }
    // The layout a record of size bytes is read in, within a block of that version.
    TVersion ChooseLayout(std::size_t size, TVersion blockVersion) const;
    // The dictionary's size of this structure in a layout; 0 for structures
    // of any size (certificates, signatures) and for unknown types.
    virtual std::size_t LayoutSize(TVersion version) const = 0;
    // False for TRawRecord.
    virtual bool KnownType() const { return true; }

    // The fields, then (when the record is longer than its layout) the bytes
    // past it; a record kept as bytes: those bytes.
    int ItemCount() const override;
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

protected:
    // The stream holds the record's bytes, at least LayoutSize(layout) of them.
    virtual void LoadFields(TMemoryStream& stream, TVersion layout) = 0;
    virtual int FieldCount() const = 0;
    virtual void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const = 0;

private:
    std::vector<std::uint8_t> raw_;
    bool decoded_ = false;
    TVersion layout_ = TVersion::V1;
};

// A record of a type this program does not read: its bytes only.
class TRawRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 0; }
    bool KnownType() const override { return false; }

protected:
    void LoadFields(TMemoryStream&, TVersion) override {}
    int FieldCount() const override { return 0; }
    void GetField(int, std::wstring&, TvtInfoProvide*&) const override {}
};

// A record of that type, or a TRawRecord for a type not read here.
std::unique_ptr<TRecord> MakeRecord(std::uint8_t recordType);

class TRecordArray : public TvtInfoProvide {
public:
    static constexpr std::size_t kHeaderSize = 5;

    // Reads the header and every record from the stream position. Throws
    // ETachoError, at the stream position, when the header or the records
    // run past the data; nothing is allocated for records that are not there.
    void LoadFromStream(TMemoryStream& stream, TVersion blockVersion);
    // The header, then every record's bytes as read.
    void SaveToStream(TMemoryStream& stream) const;

    std::uint8_t recordType = 0;
    std::uint16_t recordSize = 0;
    std::uint16_t noOfRecords = 0;

    // Where its header starts in the stream it was read from, and its bytes
    // with the header.
    std::size_t Offset() const { return offset_; }
    std::size_t Size() const { return kHeaderSize + std::size_t{recordSize} * noOfRecords; }
    const std::vector<std::unique_ptr<TRecord>>& Records() const { return records_; }
    // A type this program reads.
    bool Known() const { return known_; }
    // The dictionary's size of the layout its records were read in; 0 when
    // the structure has no fixed size or the type is not known.
    std::size_t DictionarySize() const { return dictionarySize_; }
    // Records kept as bytes only because they are shorter than the layout.
    std::size_t ShortRecords() const;

    // "VuCardIWRecord", or "record type 99h" for a type without a name.
    std::string Name() const;

    int ItemCount() const override { return 3 + static_cast<int>(records_.size()); }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    std::size_t offset_ = 0;
    bool known_ = false;
    std::size_t dictionarySize_ = 0;
    std::vector<std::unique_ptr<TRecord>> records_;
};

} // namespace vu1c
