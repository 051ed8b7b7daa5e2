/*
 * Reads and shows the records of a smart VU's downloaded day whose layout differs from generation
 * 1 or is new in version 2, and the previous-vehicle block nested in the card insertion record.
 * TRecord::Load picks a layout and calls a class's LoadFields only when the record's bytes cover
 * that layout, so the reads here do no size checks of their own. Each LoadFields reads its fields
 * strictly in byte order. GetField shows the same fields under the indices FieldCount counts, so
 * adding a field means changing the reader, the count and the switch together.
 */
#include "uTachy1CActivityRecords.h"

namespace vu1c {

// Reads 20 bytes, which is kSize, and checks nothing itself; it relies on the enclosing
// TVuCardIWRecord having been given at least its 131 bytes.
void TPreviousVehicleInfo::LoadFromStream(TMemoryStream& stream)
{
    vehicleRegistrationIdentification->LoadFromStream(stream);
    ReadLongWord(stream, cardWithdrawalTime);
    ReadByte(stream, vuGeneration);
}

// Indices past 2 leave caption and child untouched, to match ItemCount's 3.
void TPreviousVehicleInfo::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetNode("vehicleRegistrationIdentification", vehicleRegistrationIdentification.get(), caption, child); break;
    case 1: SetLeaf(Field("cardWithdrawalTime : ", cardWithdrawalTime), caption, child); break;
    case 2: SetLeaf(Field("vuGeneration : ", vuGeneration), caption, child); break;
    default: break;
    }
}

// The layout is ignored because both versions have the same 131 bytes: 72 + 19 + 4 + 4 + 3 + 1 + 4
// + 3 + 20 + 1, read in this order.
void TVuCardIWRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    cardHolderName->LoadFromStream(stream);
    fullCardNumberAndGeneration->LoadFromStream(stream);
    ReadBytes(stream, cardExpiryDate);
    ReadLongWord(stream, cardInsertionTime);
    ReadBytes(stream, vehicleOdometerValueAtInsertion);
    ReadByte(stream, cardSlotNumber);
    ReadLongWord(stream, cardWithdrawalTime);
    ReadBytes(stream, vehicleOdometerValueAtWithdrawal);
    // The nested block lies between the withdrawal odometer and the flag, so it must be read here
    // for manualInputFlag to land on byte 131.
    previousVehicleInfo->LoadFromStream(stream);
    ReadByte(stream, manualInputFlag);
}

void TVuCardIWRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetNode("cardHolderName", cardHolderName.get(), caption, child); break;
    case 1: SetNode("fullCardNumberAndGeneration", fullCardNumberAndGeneration.get(), caption, child); break;
    case 2: SetLeaf(Field("cardExpiryDate : ", cardExpiryDate), caption, child); break;
    case 3: SetLeaf(Field("cardInsertionTime : ", cardInsertionTime), caption, child); break;
    case 4: SetLeaf(Field("vehicleOdometerValueAtInsertion : ", vehicleOdometerValueAtInsertion), caption, child); break;
    case 5: SetLeaf(Field("cardSlotNumber : ", cardSlotNumber), caption, child); break;
    case 6: SetLeaf(Field("cardWithdrawalTime : ", cardWithdrawalTime), caption, child); break;
    case 7: SetLeaf(Field("vehicleOdometerValueAtWithdrawal : ", vehicleOdometerValueAtWithdrawal), caption, child); break;
    case 8: SetNode("previousVehicleInfo", previousVehicleInfo.get(), caption, child); break;
    case 9: SetLeaf(Field("manualInputFlag : ", manualInputFlag), caption, child); break;
    default: break;
    }
}

// The only difference between the layouts is the GNSS place. Version 2 reads it in its 12-byte
// form, giving 41 bytes against 40.
void TVuPlaceDailyWorkPeriodRecord::LoadFields(TMemoryStream& stream, TVersion layout)
{
    fullCardNumberAndGeneration->LoadFromStream(stream);
    placeRecord->LoadFromStream(stream);
    entryGnssPlaceRecord->LoadFromStream(stream, layout == TVersion::V2);
}

void TVuPlaceDailyWorkPeriodRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetNode("fullCardNumberAndGeneration", fullCardNumberAndGeneration.get(), caption, child); break;
    case 1: SetNode("placeRecord", placeRecord.get(), caption, child); break;
    case 2: SetNode("entryGNSSPlaceRecord", entryGnssPlaceRecord.get(), caption, child); break;
    default: break;
    }
}

// The layout comes from the record's size, not from the block's TREP. A 57-byte record in a
// version 1 block is therefore still read with the 12-byte place.
void TVuGnssAdRecord::LoadFields(TMemoryStream& stream, TVersion layout)
{
    ReadLongWord(stream, timeStamp);
    cardNumberAndGenDriverSlot->LoadFromStream(stream);
    cardNumberAndGenCodriverSlot->LoadFromStream(stream);
    gnssPlaceRecord->LoadFromStream(stream, layout == TVersion::V2);
    ReadBytes(stream, vehicleOdometerValue);
}

void TVuGnssAdRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("timeStamp : ", timeStamp), caption, child); break;
    case 1: SetNode("cardNumberAndGenDriverSlot", cardNumberAndGenDriverSlot.get(), caption, child); break;
    case 2: SetNode("cardNumberAndGenCodriverSlot", cardNumberAndGenCodriverSlot.get(), caption, child); break;
    case 3: SetNode("gnssPlaceRecord", gnssPlaceRecord.get(), caption, child); break;
    case 4: SetLeaf(Field("vehicleOdometerValue : ", vehicleOdometerValue), caption, child); break;
    default: break;
    }
}

// This record exists only in version 2, so the place is always read in its authenticated form: 19
// + 19 + 1 + 1 + 12 + 3 = 55.
void TVuBorderCrossingRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    cardNumberAndGenDriverSlot->LoadFromStream(stream);
    cardNumberAndGenCodriverSlot->LoadFromStream(stream);
    ReadByte(stream, countryLeft);
    ReadByte(stream, countryEntered);
    gnssPlaceAuthRecord->LoadFromStream(stream, true);
    ReadBytes(stream, vehicleOdometerValue);
}

void TVuBorderCrossingRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetNode("cardNumberAndGenDriverSlot", cardNumberAndGenDriverSlot.get(), caption, child); break;
    case 1: SetNode("cardNumberAndGenCodriverSlot", cardNumberAndGenCodriverSlot.get(), caption, child); break;
    case 2: SetLeaf(Field("countryLeft : ", countryLeft), caption, child); break;
    case 3: SetLeaf(Field("countryEntered : ", countryEntered), caption, child); break;
    case 4: SetNode("gnssPlaceAuthRecord", gnssPlaceAuthRecord.get(), caption, child); break;
    case 5: SetLeaf(Field("vehicleOdometerValue : ", vehicleOdometerValue), caption, child); break;
    default: break;
    }
}

// Also version 2 only: operationType comes between the time stamp and the cards, and the place is
// always authenticated, 58 bytes in all.
void TVuLoadUnloadRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    ReadLongWord(stream, timeStamp);
    ReadByte(stream, operationType);
    cardNumberAndGenDriverSlot->LoadFromStream(stream);
    cardNumberAndGenCodriverSlot->LoadFromStream(stream);
    gnssPlaceAuthRecord->LoadFromStream(stream, true);
    ReadBytes(stream, vehicleOdometerValue);
}

void TVuLoadUnloadRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("timeStamp : ", timeStamp), caption, child); break;
    case 1: SetLeaf(Field("operationType : ", operationType), caption, child); break;
    case 2: SetNode("cardNumberAndGenDriverSlot", cardNumberAndGenDriverSlot.get(), caption, child); break;
    case 3: SetNode("cardNumberAndGenCodriverSlot", cardNumberAndGenCodriverSlot.get(), caption, child); break;
    case 4: SetNode("gnssPlaceAuthRecord", gnssPlaceAuthRecord.get(), caption, child); break;
    case 5: SetLeaf(Field("vehicleOdometerValue : ", vehicleOdometerValue), caption, child); break;
    default: break;
    }
}

} // namespace vu1c
