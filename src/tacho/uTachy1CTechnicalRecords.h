#pragma once
// The records of a smart VU's technical data (transfer response 76h 25h /
// 35h).
//
// Arrays: VuIdentification | SensorPairedRecord | SensorExternalGNSSCoupledRecord |
// VuCalibrationRecord | VuCardRecord | VuITSConsentRecord |
// VuPowerSupplyInterruptionRecord | Signature.
//
// VuIdentification (126; 138 in version 2): manufacturer name 36 | address 36 |
//   part number 16 | serial number 8 (ExtendedSerialNumber) | software version 4 |
//   software installation date 4 | manufacturing date 4 | approval number 16 |
//   vuGeneration 1 | vuAbility 1 | version 2: vuDigitalMapVersion 12
// SensorPairedRecord and SensorExternalGNSSCoupledRecord (28): serial number 8 |
//   approval number 16 | date of pairing or coupling 4
// VuCalibrationRecord (222; 252 in version 2): the 167 bytes of generation 1
//   (purpose to next calibration date, the workshop card without generation),
//   then in version 2 the serial numbers of the motion sensor, the external
//   GNSS facility and the remote communication facility 8 each; then
//   sealDataVu 55 (five SealRecords: equipmentType 1 | manufacturerCode 2 |
//   sealIdentifier 8); version 2 ends with byDefaultLoadType 1 |
//   calibrationCountry 1 | calibrationCountryTimestamp 4
// VuCardRecord (45): FullCardNumberAndGeneration 19 | cardExtendedSerialNumber 8 |
//   cardStructureVersion 2 | cardNumber 16
// VuITSConsentRecord (20): FullCardNumberAndGeneration 19 | consent 1

#include "uTachy1BTechnical.h"
#include "uTachy1CCommon.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vu1c {

class TVuIdentification : public TRecord {
public:
    std::size_t LayoutSize(TVersion version) const override { return version == TVersion::V2 ? 138 : 126; }

    std::uint8_t vuManufacturerName[36] = {};
    std::uint8_t vuManufacturerAddress[36] = {};
    std::uint8_t vuPartNumber[16] = {};
    std::unique_ptr<TExtendedSerialNumber> vuSerialNumber = std::make_unique<TExtendedSerialNumber>();
    std::unique_ptr<TVuSoftwareIdentification> vuSoftwareIdentification =
        std::make_unique<TVuSoftwareIdentification>();
    std::uint32_t vuManufacturingDate = 0;
    std::uint8_t vuApprovalNumber[16] = {};
    std::uint8_t vuGeneration = 0;
    std::uint8_t vuAbility = 0; // bit 0 set: generation 1 cards not supported
    std::uint8_t vuDigitalMapVersion[12] = {}; // version 2
    bool hasDigitalMapVersion = false;

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return hasDigitalMapVersion ? 10 : 9; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

// A motion sensor paired with the VU, or an external GNSS facility coupled with it.
class TSensorRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 28; }

    std::unique_ptr<TExtendedSerialNumber> sensorSerialNumber = std::make_unique<TExtendedSerialNumber>();
    std::uint8_t sensorApprovalNumber[16] = {};
    std::uint32_t date = 0; // sensorPairingDate or sensorCouplingDate

protected:
    explicit TSensorRecord(const char* dateCaption) : dateCaption_(dateCaption) {}
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 3; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    const char* dateCaption_;
};

class TSensorPairedRecord : public TSensorRecord {
public:
    TSensorPairedRecord() : TSensorRecord("sensorPairingDate : ") {}
};

class TSensorExternalGnssCoupledRecord : public TSensorRecord {
public:
    TSensorExternalGnssCoupledRecord() : TSensorRecord("sensorCouplingDate : ") {}
};

class TSealRecord : public TvtInfoProvide {
public:
    static constexpr std::size_t kSize = 11;
    void LoadFromStream(TMemoryStream& stream);
    int ItemCount() const override { return 3; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint8_t equipmentType = 0; // 16: the record is unused
    std::uint8_t manufacturerCode[2] = {};
    std::uint8_t sealIdentifier[8] = {};
};

class TVuCalibrationRecord : public TRecord {
public:
    static constexpr int kSeals = 5;
    std::size_t LayoutSize(TVersion version) const override { return version == TVersion::V2 ? 252 : 222; }

    // The fields generation 1 has, in its layout.
    std::unique_ptr<::TVuCalibrationRecord> calibration = std::make_unique<::TVuCalibrationRecord>();
    // Version 2.
    std::unique_ptr<TExtendedSerialNumber> sensorSerialNumber;
    std::unique_ptr<TExtendedSerialNumber> sensorGnssSerialNumber;
    std::unique_ptr<TExtendedSerialNumber> rcmSerialNumber;
    std::array<std::unique_ptr<TSealRecord>, kSeals> sealDataVu = {
        std::make_unique<TSealRecord>(), std::make_unique<TSealRecord>(), std::make_unique<TSealRecord>(),
        std::make_unique<TSealRecord>(), std::make_unique<TSealRecord>()};
    // Version 2.
    std::uint8_t byDefaultLoadType = 0;
    std::uint8_t calibrationCountry = 0;
    std::uint32_t calibrationCountryTimestamp = 0;

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override;
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuCardRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 45; }

    std::unique_ptr<TFullCardNumberAndGeneration> cardNumberAndGenerationInformation =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::unique_ptr<TExtendedSerialNumber> cardExtendedSerialNumber = std::make_unique<TExtendedSerialNumber>();
    std::uint8_t cardStructureVersion[2] = {};
    std::uint8_t cardNumber[16] = {};

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 4; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuItsConsentRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 20; }

    std::unique_ptr<TFullCardNumberAndGeneration> cardNumberAndGen = std::make_unique<TFullCardNumberAndGeneration>();
    std::uint8_t consent = 0; // BOOLEAN: non-zero for consent

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 2; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

} // namespace vu1c
