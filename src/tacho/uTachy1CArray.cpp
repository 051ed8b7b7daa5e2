/*
 * Reads the record arrays of a smart VU response without letting an odd record size or type break
 * the read. TRecordArray::LoadFromStream checks the header and that the whole body is present,
 * then makes one TRecord per record through MakeRecord. TRecord::Load keeps each record's bytes,
 * picks a layout from their size and decodes fields only when the bytes cover it. The tree then
 * shows decoded fields, bytes past the layout, or the raw bytes.
 */
#include "uTachy1CArray.h"

#include "uCard1BItems.h"

#include <algorithm>

namespace vu1c {

const char* RecordTypeName(std::uint8_t recordType)
{
    // Indexed by RecordType code, so the order must follow the rt constants; code 0 and codes past
    // the table get "".
    static const char* const kNames[] = {
        "",
        "ActivityChangeInfo",
        "CardSlotsStatus",
        "CurrentDateTime",
        "MemberStateCertificate",
        "OdometerValueMidnight",
        "DateOfDayDownloaded",
        "SensorPaired",
        "Signature",
        "SpecificConditionRecord",
        "VehicleIdentificationNumber",
        "VehicleRegistrationNumber",
        "VuCalibrationRecord",
        "VuCardIWRecord",
        "VuCardRecord",
        "VuCertificate",
        "VuCompanyLocksRecord",
        "VuControlActivityRecord",
        "VuDetailedSpeedBlock",
        "VuDownloadablePeriod",
        "VuDownloadActivityData",
        "VuEventRecord",
        "VuGNSSADRecord",
        "VuITSConsentRecord",
        "VuFaultRecord",
        "VuIdentification",
        "VuOverSpeedingControlData",
        "VuOverSpeedingEventRecord",
        "VuPlaceDailyWorkPeriodRecord",
        "VuTimeAdjustmentGNSSRecord",
        "VuTimeAdjustmentRecord",
        "VuPowerSupplyInterruptionRecord",
        "SensorPairedRecord",
        "SensorExternalGNSSCoupledRecord",
        "VuBorderCrossingRecord",
        "VuLoadUnloadRecord",
        "VehicleRegistrationIdentification",
    };
    return recordType < std::size(kNames) ? kNames[recordType] : "";
}

// ---- one record ----

TVersion TRecord::ChooseLayout(std::size_t size, TVersion blockVersion) const
{
    // A size that is exactly one version's says which layout it is.
    if (size == LayoutSize(blockVersion))
        return blockVersion;
    // This is tried after the block's own version, so an exact size of the other version wins. A
    // 57-byte VuGNSSADRecord in a version 1 block is read as version 2.
    if (size == LayoutSize(TVersion::V1))
        return TVersion::V1;
    if (size == LayoutSize(TVersion::V2))
        return TVersion::V2;
    // No exact match, for example 60 bytes: the record keeps the block's layout and shows its 4
    // extra bytes.
    return blockVersion;
}

void TRecord::Load(std::span<const std::uint8_t> bytes, TVersion blockVersion)
{
    raw_.assign(bytes.begin(), bytes.end());
    layout_ = ChooseLayout(bytes.size(), blockVersion);
    // A record shorter than its layout, such as 50 bytes against 56, stays raw, so LoadFields
    // never reads past the record.
    decoded_ = KnownType() && bytes.size() >= LayoutSize(layout_);
    if (!decoded_)
        return;
    TMemoryStream stream = TMemoryStream::Borrow(raw_);
    LoadFields(stream, layout_);
}

int TRecord::ItemCount() const
{
    if (!decoded_)
        return 1;
    const std::size_t layout = LayoutSize(layout_);
    // The layout > 0 test keeps a structure of any size from listing its bytes as being past the
    // layout.
    return FieldCount() + (layout > 0 && raw_.size() > layout ? 1 : 0);
}

void TRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (!decoded_) {
        if (index == 0)
            SetLeaf("raw : " + BytesToHex(raw_), caption, child);
        return;
    }
    if (index >= 0 && index < FieldCount()) {
        GetField(index, caption, child);
        return;
    }
    const std::size_t layout = LayoutSize(layout_);
    if (index == FieldCount() && layout > 0 && raw_.size() > layout)
        SetLeaf("bytes past the layout : " + BytesToHex(std::span(raw_).subspan(layout)), caption, child);
}

// ---- one array ----

void TRecordArray::LoadFromStream(TMemoryStream& stream, TVersion blockVersion)
{
    offset_ = stream.Position();
    records_.clear();
    RequireBytes(stream, kHeaderSize, "record array header");
    ReadByte(stream, recordType);
    ReadWord(stream, recordSize);
    ReadWord(stream, noOfRecords);
    // Both counts are 16-bit, so 65535 x 65535 at most, which fits even a 32-bit size_t.
    const std::size_t body = std::size_t{recordSize} * noOfRecords;
    // The check comes before any record is reserved. A header claiming more than the data holds
    // throws at the position just after the header.
    if (stream.Remaining() < body)
        throw ETachoError(Name() + " record array: " + std::to_string(noOfRecords) + " records of " +
                              std::to_string(recordSize) + " bytes, " + std::to_string(stream.Remaining()) +
                              " bytes left",
                          stream.Position());

    const auto bytes = stream.Bytes().subspan(stream.Position(), body);
    // The probe gives the array's type status and dictionary size even when noOfRecords is 0.
    const auto probe = MakeRecord(recordType);
    known_ = probe->KnownType();
    dictionarySize_ = probe->LayoutSize(probe->ChooseLayout(recordSize, blockVersion));
    // Records of no bytes hold nothing to keep.
    if (recordSize > 0) {
        records_.reserve(noOfRecords);
        for (std::size_t i = 0; i < noOfRecords; ++i) {
            auto record = MakeRecord(recordType);
            record->Load(bytes.subspan(i * recordSize, recordSize), blockVersion);
            records_.push_back(std::move(record));
        }
    }
    // The position passes the body even when no records were kept, so the next array starts right
    // after this one.
    stream.SetPosition(stream.Position() + body);
}

void TRecordArray::SaveToStream(TMemoryStream& stream) const
{
    // The header is followed by each record's raw bytes, short and unknown ones included, which
    // repeats the body as read.
    WriteByte(stream, recordType);
    WriteWord(stream, recordSize);
    WriteWord(stream, noOfRecords);
    for (const auto& record : records_)
        WriteBytes(stream, record->Raw().data(), record->Raw().size());
}

std::size_t TRecordArray::ShortRecords() const
{
    // Unknown types are undecoded because of their type, not their length.
    if (!known_)
        return 0;
    return static_cast<std::size_t>(
        std::count_if(records_.begin(), records_.end(), [](const auto& r) { return !r->Decoded(); }));
}

std::string TRecordArray::Name() const
{
    const char* name = RecordTypeName(recordType);
    return name[0] != '\0' ? std::string(name) : "record type " + Hex2(recordType) + "h";
}

void TRecordArray::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    using card1b::Field;
    switch (index) {
    case 0: {
        const std::string name = RecordTypeName(recordType);
        SetLeaf(Field("recordType : ", recordType) + (name.empty() ? "" : " " + name), caption, child);
        break;
    }
    case 1: SetLeaf(Field("recordSize : ", recordSize), caption, child); break;
    case 2: SetLeaf(Field("noOfRecords : ", noOfRecords), caption, child); break;
    default:
        if (index > 2 && index < ItemCount()) {
            const std::string name = Name();
            // Items 3 and on map to records_[index - 3].
            SetNode(name.c_str(), records_[static_cast<std::size_t>(index - 3)].get(), caption, child);
        }
        break;
    }
}

} // namespace vu1c
