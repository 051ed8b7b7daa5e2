#pragma once
// The records of a smart VU's downloaded day (transfer response 76h 22h /
// 32h) that differ from generation 1, and those generation 2 adds.
//
// Arrays: DateOfDayDownloaded 4 | OdometerValueMidnight 3 | VuCardIWRecord |
// ActivityChangeInfo 2 | VuPlaceDailyWorkPeriodRecord | VuGNSSADRecord |
// SpecificConditionRecord 5 | version 2: VuBorderCrossingRecord,
// VuLoadUnloadRecord | Signature over every array before it.
//
// VuCardIWRecord (131): HolderName 72 | FullCardNumberAndGeneration 19 |
//   cardExpiryDate 4 | cardInsertionTime 4 | odometer at insertion 3 |
//   cardSlotNumber 1 | cardWithdrawalTime 4 | odometer at withdrawal 3 |
//   PreviousVehicleInfo 20 (registration 15 | cardWithdrawalTime 4 | vuGeneration 1) |
//   manualInputFlag 1
// VuPlaceDailyWorkPeriodRecord (40; 41 in version 2): card 19 | PlaceRecord 10 |
//   GNSSPlaceRecord 11 (version 2: GNSSPlaceAuthRecord 12)
// VuGNSSADRecord (56; 57 in version 2): timeStamp 4 | driver slot card 19 |
//   co-driver slot card 19 | GNSSPlaceRecord 11 (12) | vehicleOdometerValue 3
// VuBorderCrossingRecord (55): driver slot card 19 | co-driver slot card 19 |
//   countryLeft 1 | countryEntered 1 | GNSSPlaceAuthRecord 12 | odometer 3
// VuLoadUnloadRecord (58): timeStamp 4 | operationType 1 | driver slot card 19 |
//   co-driver slot card 19 | GNSSPlaceAuthRecord 12 | odometer 3

#include "uCard1BVehicleRecords.h"
#include "uTachy1BActivities.h"
#include "uTachy1CCommon.h"

#include <cstdint>
#include <memory>

namespace vu1c {

class TPreviousVehicleInfo : public TvtInfoProvide {
public:
    static constexpr std::size_t kSize = 20;
    void LoadFromStream(TMemoryStream& stream);
    int ItemCount() const override { return 3; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::unique_ptr<::TVehicleRegistrationIdentification> vehicleRegistrationIdentification =
        std::make_unique<::TVehicleRegistrationIdentification>();
    std::uint32_t cardWithdrawalTime = 0;
    std::uint8_t vuGeneration = 0;
};

class TVuCardIWRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 131; }

    std::unique_ptr<THolderName> cardHolderName = std::make_unique<THolderName>();
    std::unique_ptr<TFullCardNumberAndGeneration> fullCardNumberAndGeneration =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::uint8_t cardExpiryDate[4] = {}; // Datef, BCD yyyymmdd
    std::uint32_t cardInsertionTime = 0;
    std::uint8_t vehicleOdometerValueAtInsertion[3] = {};
    std::uint8_t cardSlotNumber = 0; // 0 driver, 1 co-driver
    std::uint32_t cardWithdrawalTime = 0;
    std::uint8_t vehicleOdometerValueAtWithdrawal[3] = {};
    std::unique_ptr<TPreviousVehicleInfo> previousVehicleInfo = std::make_unique<TPreviousVehicleInfo>();
    std::uint8_t manualInputFlag = 0;

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 10; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuPlaceDailyWorkPeriodRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion version) const override { return version == TVersion::V2 ? 41 : 40; }

    std::unique_ptr<TFullCardNumberAndGeneration> fullCardNumberAndGeneration =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::unique_ptr<TPlaceRecord> placeRecord = std::make_unique<TPlaceRecord>();
    std::unique_ptr<TGnssPlaceRecord> entryGnssPlaceRecord = std::make_unique<TGnssPlaceRecord>();

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 3; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuGnssAdRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion version) const override { return version == TVersion::V2 ? 57 : 56; }

    std::uint32_t timeStamp = 0;
    std::unique_ptr<TFullCardNumberAndGeneration> cardNumberAndGenDriverSlot =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::unique_ptr<TFullCardNumberAndGeneration> cardNumberAndGenCodriverSlot =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::unique_ptr<TGnssPlaceRecord> gnssPlaceRecord = std::make_unique<TGnssPlaceRecord>();
    std::uint8_t vehicleOdometerValue[3] = {};

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 5; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuBorderCrossingRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 55; }

    std::unique_ptr<TFullCardNumberAndGeneration> cardNumberAndGenDriverSlot =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::unique_ptr<TFullCardNumberAndGeneration> cardNumberAndGenCodriverSlot =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::uint8_t countryLeft = 0;    // NationNumeric; FFh the rest of the world
    std::uint8_t countryEntered = 0; // NationNumeric
    std::unique_ptr<TGnssPlaceRecord> gnssPlaceAuthRecord = std::make_unique<TGnssPlaceRecord>();
    std::uint8_t vehicleOdometerValue[3] = {};

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 6; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuLoadUnloadRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 58; }

    std::uint32_t timeStamp = 0;
    std::uint8_t operationType = 0; // 1 load, 2 unload, 3 both at once
    std::unique_ptr<TFullCardNumberAndGeneration> cardNumberAndGenDriverSlot =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::unique_ptr<TFullCardNumberAndGeneration> cardNumberAndGenCodriverSlot =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::unique_ptr<TGnssPlaceRecord> gnssPlaceAuthRecord = std::make_unique<TGnssPlaceRecord>();
    std::uint8_t vehicleOdometerValue[3] = {};

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 6; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

} // namespace vu1c
