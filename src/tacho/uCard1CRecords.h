#pragma once
// The records of a smart tachograph driver card (DF Tachograph_G2) that
// generation 1 does not have, or has in a shorter form, named as the data
// dictionary names them: the namespace tells card1c::TPlaceRecord from its
// generation-1 namesake ::TPlaceRecord. The records both generations share
// (identification, events, activities, ...) are the generation-1 classes.
//
// Every record here has one fixed size. Loading checks that the whole record
// is there (ETachoError otherwise, nothing read), keeps its bytes in raw and
// reads its fields from them; saving writes raw back.

#include "u1bUtils.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace card1c {

template <std::size_t N> class TFixedRecord : public TvtInfoProvide {
public:
    static constexpr std::size_t kSize = N;

    void LoadFromStream(TMemoryStream& stream)
    {
        RequireBytes(stream, N, Structure());
        const std::size_t start = stream.Position();
        const auto bytes = stream.Bytes().subspan(start, N);
        std::copy(bytes.begin(), bytes.end(), raw.begin());
        Decode(stream);
        stream.SetPosition(start + N);
    }
    void SaveToStream(TMemoryStream& stream) const { stream.Write(raw); }

    // The data dictionary's name of the structure.
    virtual const char* Structure() const = 0;

    std::array<std::uint8_t, N> raw{};

protected:
    // Reads the fields from the stream, which holds the N bytes.
    virtual void Decode(TMemoryStream& stream) = 0;
};

// DriverCardApplicationIdentification of generation 2: the counts of
// generation 1 (the places on two bytes) and three more.
class TDriverCardApplicationIdentification : public TFixedRecord<17> {
public:
    const char* Structure() const override { return "DriverCardApplicationIdentification"; }
    int ItemCount() const override { return 10; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
    // cardStructureVersion 01 01 and later.
    bool Version2() const { return (cardStructureVersion & 0xFF) >= 1; }

    std::uint8_t typeOfTachographCardId = 0;
    std::uint16_t cardStructureVersion = 0;
    std::uint8_t noOfEventsPerType = 0;
    std::uint8_t noOfFaultsPerType = 0;
    std::uint16_t activityStructureLength = 0;
    std::uint16_t noOfCardVehicleRecords = 0;
    std::uint16_t noOfCardPlaceRecords = 0;
    std::uint16_t noOfGNSSADRecords = 0;
    std::uint16_t noOfSpecificConditionRecords = 0;
    std::uint16_t noOfCardVehicleUnitRecords = 0;

protected:
    void Decode(TMemoryStream& stream) override;
};

// The counts of the lists a version 2 card adds.
class TDriverCardApplicationIdentificationV2 : public TFixedRecord<10> {
public:
    const char* Structure() const override { return "DriverCardApplicationIdentificationV2"; }
    int ItemCount() const override { return 5; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint16_t lengthOfFollowingData = 0;
    std::uint16_t noOfBorderCrossingRecords = 0;
    std::uint16_t noOfLoadUnloadRecords = 0;
    std::uint16_t noOfLoadTypeEntryRecords = 0;
    std::uint16_t vuConfigurationLengthRange = 0;

protected:
    void Decode(TMemoryStream& stream) override;
};

// GeoCoordinates: each axis a 24-bit two's complement integer, ten times
// +-DDMM.M (latitude) or +-DDDMM.M (longitude); 7FFFFFh is unknown.
struct TGeoCoordinates {
    std::uint32_t latitude = 0;  // the 24 bits as stored
    std::uint32_t longitude = 0;

    void Read(TMemoryStream& stream);
};

class TGnssPlaceRecord : public TFixedRecord<11> {
public:
    const char* Structure() const override { return "GNSSPlaceRecord"; }
    int ItemCount() const override { return 4; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
    // All zero: the default of a record no position was written to.
    bool Empty() const;

    std::uint32_t timeStamp = 0;
    std::uint8_t gnssAccuracy = 0;
    TGeoCoordinates geoCoordinates;

protected:
    void Decode(TMemoryStream& stream) override;
};

// A GNSSPlaceRecord with the authentication status of its position (version 2).
class TGnssPlaceAuthRecord : public TFixedRecord<12> {
public:
    const char* Structure() const override { return "GNSSPlaceAuthRecord"; }
    int ItemCount() const override { return 5; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
    bool Empty() const;

    std::uint32_t timeStamp = 0;
    std::uint8_t gnssAccuracy = 0;
    TGeoCoordinates geoCoordinates;
    std::uint8_t authenticationStatus = 0; // PositionAuthenticationStatus: 0 not, 1 authenticated

protected:
    void Decode(TMemoryStream& stream) override;
};

// CardVehicleRecord of generation 2: the generation-1 record and the VIN.
class TCardVehicleRecord : public TFixedRecord<48> {
public:
    const char* Structure() const override { return "CardVehicleRecord"; }
    int ItemCount() const override { return 8; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint8_t vehicleOdometerBegin[3] = {};
    std::uint8_t vehicleOdometerEnd[3] = {};
    std::uint32_t vehicleFirstUse = 0;
    std::uint32_t vehicleLastUse = 0;
    std::uint8_t vehicleRegistrationNation = 0;
    std::uint8_t vehicleRegistrationNumber[14] = {};
    std::uint16_t vuDataBlockCounter = 0;
    std::uint8_t vehicleIdentificationNumber[17] = {};

protected:
    void Decode(TMemoryStream& stream) override;
};

// PlaceRecord of generation 2: the generation-1 record and where the VU was.
class TPlaceRecord : public TFixedRecord<21> {
public:
    const char* Structure() const override { return "PlaceRecord"; }
    int ItemCount() const override { return 6; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint32_t entryTime = 0;
    std::uint8_t entryTypeDailyWorkPeriod = 0;
    std::uint8_t dailyWorkPeriodCountry = 0;
    std::uint8_t dailyWorkPeriodRegion = 0;
    std::uint8_t vehicleOdometerValue[3] = {};
    TGnssPlaceRecord entryGNSSPlaceRecord;

protected:
    void Decode(TMemoryStream& stream) override;
};

class TCardVehicleUnitRecord : public TFixedRecord<10> {
public:
    const char* Structure() const override { return "CardVehicleUnitRecord"; }
    int ItemCount() const override { return 4; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint32_t timeStamp = 0;
    std::uint8_t manufacturerCode = 0;
    std::uint8_t deviceID = 0;
    std::uint8_t vuSoftwareVersion[4] = {};

protected:
    void Decode(TMemoryStream& stream) override;
};

// Where the vehicle was when the driving time reached a multiple of three hours.
class TGnssAccumulatedDrivingRecord : public TFixedRecord<18> {
public:
    const char* Structure() const override { return "GNSSAccumulatedDrivingRecord"; }
    int ItemCount() const override { return 3; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint32_t timeStamp = 0;
    TGnssPlaceRecord gnssPlaceRecord;
    std::uint8_t vehicleOdometerValue[3] = {};

protected:
    void Decode(TMemoryStream& stream) override;
};

class TPlaceAuthStatusRecord : public TFixedRecord<5> {
public:
    const char* Structure() const override { return "PlaceAuthStatusRecord"; }
    int ItemCount() const override { return 2; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint32_t entryTime = 0;
    std::uint8_t authenticationStatus = 0;

protected:
    void Decode(TMemoryStream& stream) override;
};

class TGnssAuthStatusADRecord : public TFixedRecord<5> {
public:
    const char* Structure() const override { return "GNSSAuthStatusADRecord"; }
    int ItemCount() const override { return 2; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint32_t timeStamp = 0;
    std::uint8_t authenticationStatus = 0;

protected:
    void Decode(TMemoryStream& stream) override;
};

class TCardBorderCrossingRecord : public TFixedRecord<17> {
public:
    const char* Structure() const override { return "CardBorderCrossingRecord"; }
    int ItemCount() const override { return 4; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint8_t countryLeft = 0;    // NationNumeric; FFh the rest of the world
    std::uint8_t countryEntered = 0;
    TGnssPlaceAuthRecord gnssPlaceAuthRecord;
    std::uint8_t vehicleOdometerValue[3] = {};

protected:
    void Decode(TMemoryStream& stream) override;
};

class TCardLoadUnloadRecord : public TFixedRecord<20> {
public:
    const char* Structure() const override { return "CardLoadUnloadRecord"; }
    int ItemCount() const override { return 4; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint32_t timeStamp = 0;
    std::uint8_t operationType = 0; // 1 load, 2 unload, 3 both at once
    TGnssPlaceAuthRecord gnssPlaceAuthRecord;
    std::uint8_t vehicleOdometerValue[3] = {};

protected:
    void Decode(TMemoryStream& stream) override;
};

class TCardLoadTypeEntryRecord : public TFixedRecord<5> {
public:
    const char* Structure() const override { return "CardLoadTypeEntryRecord"; }
    int ItemCount() const override { return 2; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint32_t timeStamp = 0;
    std::uint8_t loadTypeEntered = 0; // 0 undefined, 1 goods, 2 passengers

protected:
    void Decode(TMemoryStream& stream) override;
};

} // namespace card1c
