/*
 * Reads the fields of the generation-2 card records and lists them as tree items. Each Decode
 * reads its fields in layout order from the record's first byte. TFixedRecord::LoadFromStream has
 * already checked that the whole record is there and copied it to raw, and afterwards it puts the
 * stream at the record's end. Each GetItem maps an index to one field: a leaf with "name : value"
 * text built by Field, or a node pointing at a nested place record. Nested records are loaded
 * through their own LoadFromStream, so they also keep their own raw bytes.
 */
#include "uCard1CRecords.h"

#include "uCard1BItems.h"

namespace card1c {

using card1b::Field;

namespace {

// Index 0 gives the latitude and 1 the longitude. Any other index leaves text as the caller passed
// it, which is empty in every caller here.
void GeoItem(const TGeoCoordinates& geo, int index, std::string& text)
{
    if (index == 0)
        text = Field("latitude : ", geo.latitude);
    else if (index == 1)
        text = Field("longitude : ", geo.longitude);
}

// Big-endian with no sign extension, so the 24 bits stay as stored. Bytes 01 02 03 give 010203h =
// 66051, and FF FF FF gives FFFFFFh, not -1.
std::uint32_t Read24(TMemoryStream& stream)
{
    // Zeroed first, so the array never holds stale bytes.
    std::uint8_t bytes[3] = {};
    ReadBytes(stream, bytes);
    return static_cast<std::uint32_t>(bytes[0]) << 16 | static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[2];
}

} // namespace

// Field widths 1+2+1+1+2+2+2+2+2+2 add up to the 17 bytes of TFixedRecord<17>. Changing a width or
// the order breaks that match and shifts every later field.
void TDriverCardApplicationIdentification::Decode(TMemoryStream& stream)
{
    ReadByte(stream, typeOfTachographCardId);
    ReadWord(stream, cardStructureVersion);
    ReadByte(stream, noOfEventsPerType);
    ReadByte(stream, noOfFaultsPerType);
    ReadWord(stream, activityStructureLength);
    ReadWord(stream, noOfCardVehicleRecords);
    ReadWord(stream, noOfCardPlaceRecords);
    ReadWord(stream, noOfGNSSADRecords);
    ReadWord(stream, noOfSpecificConditionRecords);
    ReadWord(stream, noOfCardVehicleUnitRecords);
}

// Cases 0 to 9 match ItemCount's 10. An index outside them still gets a leaf, with empty text.
void TDriverCardApplicationIdentification::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    switch (index) {
    case 0: text = Field("typeOfTachographCardId : ", typeOfTachographCardId); break;
    case 1: text = Field("cardStructureVersion : ", cardStructureVersion); break;
    case 2: text = Field("noOfEventsPerType : ", noOfEventsPerType); break;
    case 3: text = Field("noOfFaultsPerType : ", noOfFaultsPerType); break;
    case 4: text = Field("activityStructureLength : ", activityStructureLength); break;
    case 5: text = Field("noOfCardVehicleRecords : ", noOfCardVehicleRecords); break;
    case 6: text = Field("noOfCardPlaceRecords : ", noOfCardPlaceRecords); break;
    case 7: text = Field("noOfGNSSADRecords : ", noOfGNSSADRecords); break;
    case 8: text = Field("noOfSpecificConditionRecords : ", noOfSpecificConditionRecords); break;
    case 9: text = Field("noOfCardVehicleUnitRecords : ", noOfCardVehicleUnitRecords); break;
    default: break;
    }
    SetLeaf(text, caption, child);
}

// Five two-byte fields, the 10 bytes of TFixedRecord<10>.
void TDriverCardApplicationIdentificationV2::Decode(TMemoryStream& stream)
{
    ReadWord(stream, lengthOfFollowingData);
    ReadWord(stream, noOfBorderCrossingRecords);
    ReadWord(stream, noOfLoadUnloadRecords);
    ReadWord(stream, noOfLoadTypeEntryRecords);
    ReadWord(stream, vuConfigurationLengthRange);
}

void TDriverCardApplicationIdentificationV2::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    switch (index) {
    case 0: text = Field("lengthOfFollowingData : ", lengthOfFollowingData); break;
    case 1: text = Field("noOfBorderCrossingRecords : ", noOfBorderCrossingRecords); break;
    case 2: text = Field("noOfLoadUnloadRecords : ", noOfLoadUnloadRecords); break;
    case 3: text = Field("noOfLoadTypeEntryRecords : ", noOfLoadTypeEntryRecords); break;
    case 4: text = Field("vuConfigurationLengthRange : ", vuConfigurationLengthRange); break;
    default: break;
    }
    SetLeaf(text, caption, child);
}

// Latitude first, then longitude, three bytes each, six in all.
void TGeoCoordinates::Read(TMemoryStream& stream)
{
    latitude = Read24(stream);
    longitude = Read24(stream);
}

// 4 + 1 + 6 = 11 bytes, the size of TGnssPlaceRecord.
void TGnssPlaceRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, timeStamp);
    ReadByte(stream, gnssAccuracy);
    geoCoordinates.Read(stream);
}

// Tests raw, not the decoded fields, so it relies on LoadFromStream having filled raw. A record
// that was never loaded keeps raw{} and counts as empty.
bool TGnssPlaceRecord::Empty() const
{
    return std::all_of(raw.begin(), raw.end(), [](std::uint8_t b) { return b == 0; });
}

// Indices 2 and 3 reach GeoItem as 0 and 1. Index 4 and beyond give an empty leaf.
void TGnssPlaceRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    if (index == 0)
        text = Field("timeStamp : ", timeStamp);
    else if (index == 1)
        text = Field("gnssAccuracy : ", gnssAccuracy);
    else
        GeoItem(geoCoordinates, index - 2, text);
    SetLeaf(text, caption, child);
}

// 4 + 1 + 6 + 1 = 12 bytes. The status comes after the coordinates.
void TGnssPlaceAuthRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, timeStamp);
    ReadByte(stream, gnssAccuracy);
    geoCoordinates.Read(stream);
    ReadByte(stream, authenticationStatus);
}

bool TGnssPlaceAuthRecord::Empty() const
{
    return std::all_of(raw.begin(), raw.end(), [](std::uint8_t b) { return b == 0; });
}

// The status is shown at index 4, after the coordinates at 2 and 3. The test for 4 must come
// before the final else, or GeoItem would get 2 and return empty text.
void TGnssPlaceAuthRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    if (index == 0)
        text = Field("timeStamp : ", timeStamp);
    else if (index == 1)
        text = Field("gnssAccuracy : ", gnssAccuracy);
    else if (index == 4)
        text = Field("authenticationStatus : ", authenticationStatus);
    else
        GeoItem(geoCoordinates, index - 2, text);
    SetLeaf(text, caption, child);
}

// 3+3+4+4+1+14+2+17 = 48 bytes. The odometers, registration number and VIN stay as raw byte
// arrays.
void TCardVehicleRecord::Decode(TMemoryStream& stream)
{
    ReadBytes(stream, vehicleOdometerBegin);
    ReadBytes(stream, vehicleOdometerEnd);
    ReadLongWord(stream, vehicleFirstUse);
    ReadLongWord(stream, vehicleLastUse);
    ReadByte(stream, vehicleRegistrationNation);
    ReadBytes(stream, vehicleRegistrationNumber);
    ReadWord(stream, vuDataBlockCounter);
    ReadBytes(stream, vehicleIdentificationNumber);
}

void TCardVehicleRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    switch (index) {
    case 0: text = Field("vehicleOdometerBegin : ", vehicleOdometerBegin); break;
    case 1: text = Field("vehicleOdometerEnd : ", vehicleOdometerEnd); break;
    case 2: text = Field("vehicleFirstUse : ", vehicleFirstUse); break;
    case 3: text = Field("vehicleLastUse : ", vehicleLastUse); break;
    case 4: text = Field("vehicleRegistrationNation : ", vehicleRegistrationNation); break;
    case 5: text = Field("vehicleRegistrationNumber : ", vehicleRegistrationNumber); break;
    case 6: text = Field("vuDataBlockCounter : ", vuDataBlockCounter); break;
    case 7: text = Field("vehicleIdentificationNumber : ", vehicleIdentificationNumber); break;
    default: break;
    }
    SetLeaf(text, caption, child);
}

// 4+1+1+1+3 bytes of fields, then the 11-byte GNSS place record, 21 in all.
void TPlaceRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, entryTime);
    ReadByte(stream, entryTypeDailyWorkPeriod);
    ReadByte(stream, dailyWorkPeriodCountry);
    ReadByte(stream, dailyWorkPeriodRegion);
    ReadBytes(stream, vehicleOdometerValue);
    // The nested load checks its own 11 bytes and leaves the stream at their end. The outer size
    // check already covers them, so this cannot fail on its own.
    entryGNSSPlaceRecord.LoadFromStream(stream);
}

void TPlaceRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    switch (index) {
    case 0: text = Field("entryTime : ", entryTime); break;
    case 1: text = Field("entryTypeDailyWorkPeriod : ", entryTypeDailyWorkPeriod); break;
    case 2: text = Field("dailyWorkPeriodCountry : ", dailyWorkPeriodCountry); break;
    case 3: text = Field("dailyWorkPeriodRegion : ", dailyWorkPeriodRegion); break;
    case 4: text = Field("vehicleOdometerValue : ", vehicleOdometerValue); break;
    // SetNode takes a non-const pointer, hence the const_cast. The child is a member, so it stays
    // valid only while this record exists. The early return skips the SetLeaf below.
    case 5: SetNode("entryGNSSPlaceRecord", const_cast<TGnssPlaceRecord*>(&entryGNSSPlaceRecord), caption, child); return;
    default: break;
    }
    SetLeaf(text, caption, child);
}

// 4 + 1 + 1 + 4 = 10 bytes.
void TCardVehicleUnitRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, timeStamp);
    ReadByte(stream, manufacturerCode);
    ReadByte(stream, deviceID);
    ReadBytes(stream, vuSoftwareVersion);
}

void TCardVehicleUnitRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    std::string text;
    switch (index) {
    case 0: text = Field("timeStamp : ", timeStamp); break;
    case 1: text = Field("manufacturerCode : ", manufacturerCode); break;
    case 2: text = Field("deviceID : ", deviceID); break;
    case 3: text = Field("vuSoftwareVersion : ", vuSoftwareVersion); break;
    default: break;
    }
    SetLeaf(text, caption, child);
}

// 4 bytes of time stamp, the 11-byte place record, then the 3-byte odometer: 18.
void TGnssAccumulatedDrivingRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, timeStamp);
    gnssPlaceRecord.LoadFromStream(stream);
    ReadBytes(stream, vehicleOdometerValue);
}

// With no SetLeaf after the switch, an out-of-range index leaves caption and child as passed in.
// This differs from the methods that always call SetLeaf.
void TGnssAccumulatedDrivingRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("timeStamp : ", timeStamp), caption, child); break;
    case 1: SetNode("gnssPlaceRecord", const_cast<TGnssPlaceRecord*>(&gnssPlaceRecord), caption, child); break;
    case 2: SetLeaf(Field("vehicleOdometerValue : ", vehicleOdometerValue), caption, child); break;
    default: break;
    }
}

// 4 + 1 = 5 bytes.
void TPlaceAuthStatusRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, entryTime);
    ReadByte(stream, authenticationStatus);
}

// Only indices 0 and 1 set anything. Other indices leave caption and child unchanged.
void TPlaceAuthStatusRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetLeaf(Field("entryTime : ", entryTime), caption, child);
    else if (index == 1)
        SetLeaf(Field("authenticationStatus : ", authenticationStatus), caption, child);
}

// 4 + 1 = 5 bytes.
void TGnssAuthStatusADRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, timeStamp);
    ReadByte(stream, authenticationStatus);
}

void TGnssAuthStatusADRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetLeaf(Field("timeStamp : ", timeStamp), caption, child);
    else if (index == 1)
        SetLeaf(Field("authenticationStatus : ", authenticationStatus), caption, child);
}

// 1 + 1 bytes of countries, the 12-byte authenticated place record, then 3 odometer bytes: 17.
void TCardBorderCrossingRecord::Decode(TMemoryStream& stream)
{
    ReadByte(stream, countryLeft);
    ReadByte(stream, countryEntered);
    gnssPlaceAuthRecord.LoadFromStream(stream);
    ReadBytes(stream, vehicleOdometerValue);
}

// Index 2 is a node for the nested authenticated place record. The others are leaves, and indices
// past 3 set nothing.
void TCardBorderCrossingRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("countryLeft : ", countryLeft), caption, child); break;
    case 1: SetLeaf(Field("countryEntered : ", countryEntered), caption, child); break;
    case 2: SetNode("gnssPlaceAuthRecord", const_cast<TGnssPlaceAuthRecord*>(&gnssPlaceAuthRecord), caption, child); break;
    case 3: SetLeaf(Field("vehicleOdometerValue : ", vehicleOdometerValue), caption, child); break;
    default: break;
    }
}

// 4 + 1 + 12 + 3 = 20 bytes.
void TCardLoadUnloadRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, timeStamp);
    ReadByte(stream, operationType);
    gnssPlaceAuthRecord.LoadFromStream(stream);
    ReadBytes(stream, vehicleOdometerValue);
}

void TCardLoadUnloadRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("timeStamp : ", timeStamp), caption, child); break;
    case 1: SetLeaf(Field("operationType : ", operationType), caption, child); break;
    case 2: SetNode("gnssPlaceAuthRecord", const_cast<TGnssPlaceAuthRecord*>(&gnssPlaceAuthRecord), caption, child); break;
    case 3: SetLeaf(Field("vehicleOdometerValue : ", vehicleOdometerValue), caption, child); break;
    default: break;
    }
}

// 4 + 1 = 5 bytes.
void TCardLoadTypeEntryRecord::Decode(TMemoryStream& stream)
{
    ReadLongWord(stream, timeStamp);
    ReadByte(stream, loadTypeEntered);
}

// As with the other two-field records, only indices 0 and 1 produce an item.
void TCardLoadTypeEntryRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetLeaf(Field("timeStamp : ", timeStamp), caption, child);
    else if (index == 1)
        SetLeaf(Field("loadTypeEntered : ", loadTypeEntered), caption, child);
}

} // namespace card1c
