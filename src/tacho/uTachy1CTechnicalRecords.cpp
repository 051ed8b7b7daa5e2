/*
 * Reads the records of a smart VU's technical data and exposes their fields as a tree of captions
 * and child nodes. LoadFields reads each record in layout order, and sub-objects such as serial
 * numbers, card numbers and seals read themselves from the same stream. A version 2 layout adds
 * the digital map version to the identification, and adds serial numbers and a three-field tail to
 * the calibration record. The object keeps which layout it read, in hasDigitalMapVersion or in
 * whether the serial numbers exist. FieldCount and GetField derive the listed fields from that, so
 * they follow the last load.
 */
#include "uTachy1CTechnicalRecords.h"

#include <string>

namespace vu1c {

void TVuIdentification::LoadFields(TMemoryStream& stream, TVersion layout)
{
    ReadBytes(stream, vuManufacturerName);
    ReadBytes(stream, vuManufacturerAddress);
    ReadBytes(stream, vuPartNumber);
    vuSerialNumber->LoadFromStream(stream);
    vuSoftwareIdentification->LoadFromStream(stream);
    ReadLongWord(stream, vuManufacturingDate);
    ReadBytes(stream, vuApprovalNumber);
    ReadByte(stream, vuGeneration);
    ReadByte(stream, vuAbility);
    // The flag records which layout was read, so FieldCount (10 or 9) and GetField's case 9 match
    // the load. In version 1 the 12 map bytes are not read and keep whatever they held.
    hasDigitalMapVersion = layout == TVersion::V2;
    if (hasDigitalMapVersion)
        ReadBytes(stream, vuDigitalMapVersion);
}

void TVuIdentification::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("vuManufacturerName : ", vuManufacturerName), caption, child); break;
    case 1: SetLeaf(Field("vuManufacturerAddress : ", vuManufacturerAddress), caption, child); break;
    case 2: SetLeaf(Field("vuPartNumber : ", vuPartNumber), caption, child); break;
    case 3: SetNode("vuSerialNumber", vuSerialNumber.get(), caption, child); break;
    case 4: SetNode("vuSoftwareIdentification", vuSoftwareIdentification.get(), caption, child); break;
    case 5: SetLeaf(Field("vuManufacturingDate : ", vuManufacturingDate), caption, child); break;
    case 6: SetLeaf(Field("vuApprovalNumber : ", vuApprovalNumber), caption, child); break;
    case 7: SetLeaf(Field("vuGeneration : ", vuGeneration), caption, child); break;
    case 8: SetLeaf(Field("vuAbility : ", vuAbility), caption, child); break;
    // Index 9 yields nothing for a version 1 record; FieldCount already stops at 9 fields there.
    case 9:
        if (hasDigitalMapVersion)
            SetLeaf(Field("vuDigitalMapVersion : ", vuDigitalMapVersion), caption, child);
        break;
    default: break;
    }
}

// Shared by paired sensors and coupled GNSS facilities, whose 28 bytes are the same in every
// version.
void TSensorRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    sensorSerialNumber->LoadFromStream(stream);
    ReadBytes(stream, sensorApprovalNumber);
    ReadLongWord(stream, date);
}

void TSensorRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetNode("sensorSerialNumber", sensorSerialNumber.get(), caption, child); break;
    case 1: SetLeaf(Field("sensorApprovalNumber : ", sensorApprovalNumber), caption, child); break;
    // The date caption is the one the subclass passed to the constructor, sensorPairingDate or
    // sensorCouplingDate.
    case 2: SetLeaf(Field(dateCaption_, date), caption, child); break;
    default: break;
    }
}

// Reads 11 bytes (kSize): type 1, manufacturer code 2, identifier 8. The seal record has no
// version and is not a TRecord, so it is read directly by its owner.
void TSealRecord::LoadFromStream(TMemoryStream& stream)
{
    ReadByte(stream, equipmentType);
    ReadBytes(stream, manufacturerCode);
    ReadBytes(stream, sealIdentifier);
}

void TSealRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("equipmentType : ", equipmentType), caption, child); break;
    case 1: SetLeaf(Field("manufacturerCode : ", manufacturerCode), caption, child); break;
    case 2: SetLeaf(Field("sealIdentifier : ", sealIdentifier), caption, child); break;
    default: break;
    }
}

// Reads the generation 1 part, then in version 2 three extended serial numbers, then the five
// seals, then in version 2 the three tail fields. That totals 222 or 252 bytes.
void TVuCalibrationRecord::LoadFields(TMemoryStream& stream, TVersion layout)
{
    calibration->LoadFromStream(stream);
    // Resetting first means a version 1 load leaves the serial numbers null, even if the object
    // held a version 2 load before. FieldCount and GetField treat a null sensorSerialNumber as
    // version 1.
    sensorSerialNumber.reset();
    sensorGnssSerialNumber.reset();
    rcmSerialNumber.reset();
    if (layout == TVersion::V2) {
        // Each serial number is created fresh and read in the order motion sensor, external GNSS
        // facility, remote communication facility.
        for (auto* serial : {&sensorSerialNumber, &sensorGnssSerialNumber, &rcmSerialNumber}) {
            *serial = std::make_unique<TExtendedSerialNumber>();
            (*serial)->LoadFromStream(stream);
        }
    }
    for (auto& seal : sealDataVu)
        seal->LoadFromStream(stream);
    // This is the version 2 tail. In version 1 these fields keep their previous values but are not
    // listed.
    if (layout == TVersion::V2) {
        ReadByte(stream, byDefaultLoadType);
        ReadByte(stream, calibrationCountry);
        ReadLongWord(stream, calibrationCountryTimestamp);
    }
}

// For example, version 1 gives 1 + 0 + 5 + 0 = 6 fields, and version 2 gives 1 + 3 + 5 + 3 = 12.
int TVuCalibrationRecord::FieldCount() const
{
    // The generation 1 fields as one node, the serial numbers, the seals, the version 2 tail.
    return 1 + (sensorSerialNumber ? 3 : 0) + kSeals + (sensorSerialNumber ? 3 : 0);
}

void TVuCalibrationRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    const bool v2 = sensorSerialNumber != nullptr;
    if (index == 0) {
        SetNode("calibration", calibration.get(), caption, child);
        return;
    }
    // i counts the fields after the calibration node. In version 2, index 9 gives i = 8, then 5
    // after the serial numbers, then 0 after the seals, which is byDefaultLoadType. In version 1,
    // index 3 gives i = 2, which is seal 2.
    int i = index - 1;
    if (v2) {
        if (i == 0)
            return SetNode("sensorSerialNumber", sensorSerialNumber.get(), caption, child);
        if (i == 1)
            return SetNode("sensorGNSSSerialNumber", sensorGnssSerialNumber.get(), caption, child);
        if (i == 2)
            return SetNode("rcmSerialNumber", rcmSerialNumber.get(), caption, child);
        i -= 3;
    }
    if (i >= 0 && i < kSeals)
        return SetNode("sealRecord", sealDataVu[static_cast<std::size_t>(i)].get(), caption, child);
    i -= kSeals;
    // Version 1 has nothing after the seals, so any larger index yields nothing.
    if (!v2)
        return;
    switch (i) {
    case 0: SetLeaf(Field("byDefaultLoadType : ", byDefaultLoadType), caption, child); break;
    case 1: SetLeaf(Field("calibrationCountry : ", calibrationCountry), caption, child); break;
    case 2: SetLeaf(Field("calibrationCountryTimestamp : ", calibrationCountryTimestamp), caption, child); break;
    default: break;
    }
}

// Reads 45 bytes in layout order: the card number with generation first, then the extended serial
// number, the structure version and the card number.
void TVuCardRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    cardNumberAndGenerationInformation->LoadFromStream(stream);
    cardExtendedSerialNumber->LoadFromStream(stream);
    ReadBytes(stream, cardStructureVersion);
    ReadBytes(stream, cardNumber);
}

void TVuCardRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetNode("cardNumberAndGenerationInformation", cardNumberAndGenerationInformation.get(), caption, child); break;
    case 1: SetNode("cardExtendedSerialNumber", cardExtendedSerialNumber.get(), caption, child); break;
    case 2: SetLeaf(Field("cardStructureVersion : ", cardStructureVersion), caption, child); break;
    case 3: SetLeaf(Field("cardNumber : ", cardNumber), caption, child); break;
    default: break;
    }
}

// Reads 20 bytes: the 19-byte card, then the consent byte.
void TVuItsConsentRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    cardNumberAndGen->LoadFromStream(stream);
    ReadByte(stream, consent);
}

void TVuItsConsentRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    // Indexes other than 0 and 1 leave caption and child untouched.
    if (index == 0)
        SetNode("cardNumberAndGen", cardNumberAndGen.get(), caption, child);
    else if (index == 1)
        SetLeaf(Field("consent : ", consent), caption, child);
}

} // namespace vu1c
