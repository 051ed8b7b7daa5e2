// The smart tachograph card records: each takes exactly its size and keeps
// those bytes, refuses a cut record without reading it, and decodes its
// fields from bytes built here.
#include "SmartCardBuilder.h"
#include "RecordChecks.h"
#include "uCard1CRecords.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace pellkit::test;
using recordchecks::Captions;
using recordchecks::LoadAndSave;
using recordchecks::RoundTrip;

// Pairs a record's name and byte size with a loader that reads the record from bytes and saves it
// back. The loader reports how much was consumed and what was written.
struct LayoutCase {
    const char* name;
    std::size_t size;
    RoundTrip (*run)(const Bytes&);
};

// The sizes are in bytes. Each must equal what the record consumes, and the name must appear in
// its error text.
const LayoutCase kLayouts[] = {
    {"DriverCardApplicationIdentification", 17, LoadAndSave<card1c::TDriverCardApplicationIdentification>},
    {"DriverCardApplicationIdentificationV2", 10, LoadAndSave<card1c::TDriverCardApplicationIdentificationV2>},
    {"GNSSPlaceRecord", 11, LoadAndSave<card1c::TGnssPlaceRecord>},
    {"GNSSPlaceAuthRecord", 12, LoadAndSave<card1c::TGnssPlaceAuthRecord>},
    {"CardVehicleRecord", 48, LoadAndSave<card1c::TCardVehicleRecord>},
    {"PlaceRecord", 21, LoadAndSave<card1c::TPlaceRecord>},
    {"CardVehicleUnitRecord", 10, LoadAndSave<card1c::TCardVehicleUnitRecord>},
    {"GNSSAccumulatedDrivingRecord", 18, LoadAndSave<card1c::TGnssAccumulatedDrivingRecord>},
    {"PlaceAuthStatusRecord", 5, LoadAndSave<card1c::TPlaceAuthStatusRecord>},
    {"GNSSAuthStatusADRecord", 5, LoadAndSave<card1c::TGnssAuthStatusADRecord>},
    {"CardBorderCrossingRecord", 17, LoadAndSave<card1c::TCardBorderCrossingRecord>},
    {"CardLoadUnloadRecord", 20, LoadAndSave<card1c::TCardLoadUnloadRecord>},
    {"CardLoadTypeEntryRecord", 5, LoadAndSave<card1c::TCardLoadTypeEntryRecord>},
};

TEST(Card1CRecords, EachTakesItsSizeAndKeepsItsBytes)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        // The input is 3 bytes longer than the record, so the record must stop at its size. For
        // example, a PlaceRecord gets 24 bytes, consumes 21 and saves back exactly those first 21.
        const Bytes input = Pattern(c.size + 3, 0x81);
        const RoundTrip result = c.run(input);
        EXPECT_EQ(result.consumed, c.size);
        EXPECT_EQ(result.saved, Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(c.size)));
    }
}

TEST(Card1CRecords, ACutRecordIsRefused)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        try {
            // One byte short of the record size must throw ETachoError rather than read a partial
            // record.
            c.run(Pattern(c.size - 1));
            ADD_FAILURE() << "no error";
        } catch (const ETachoError& e) {
            // Offset 0 shows the error points at the record start. The reason must name the record
            // and its full size, for example "21 bytes needed".
            EXPECT_EQ(e.Offset(), 0u);
            EXPECT_NE(e.Reason().find(c.name), std::string::npos) << e.Reason();
            EXPECT_NE(e.Reason().find(std::to_string(c.size) + " bytes needed"), std::string::npos) << e.Reason();
        }
    }
}

// Reads one record from the bytes. Unlike the card loader, this helper does not check that all
// bytes were used.
template <class Record> void Load(Record& record, const Bytes& bytes)
{
    TMemoryStream in(bytes);
    record.LoadFromStream(in);
}

TEST(Card1CRecords, ApplicationIdentificationCounts)
{
    card1c::TDriverCardApplicationIdentification ident;
    // Structure version 0x0101 counts as version 2; 0x0100 does not.
    Load(ident, SmartApplicationIdentificationBody(SmartCardCounts::Full(), 0x0101));
    EXPECT_EQ(ident.cardStructureVersion, 0x0101);
    EXPECT_TRUE(ident.Version2());
    EXPECT_EQ(ident.noOfEventsPerType, 12);
    EXPECT_EQ(ident.noOfFaultsPerType, 24);
    EXPECT_EQ(ident.activityStructureLength, 13776);
    EXPECT_EQ(ident.noOfCardVehicleRecords, 200);
    EXPECT_EQ(ident.noOfCardPlaceRecords, 112); // two bytes in generation 2
    EXPECT_EQ(ident.noOfGNSSADRecords, 336);
    EXPECT_EQ(ident.noOfSpecificConditionRecords, 112);
    EXPECT_EQ(ident.noOfCardVehicleUnitRecords, 200);
    Load(ident, SmartApplicationIdentificationBody({}, 0x0100));
    EXPECT_FALSE(ident.Version2());

    card1c::TDriverCardApplicationIdentificationV2 v2;
    Load(v2, SmartApplicationIdentificationV2Body(SmartCardCounts::Full()));
    EXPECT_EQ(v2.lengthOfFollowingData, 8);
    EXPECT_EQ(v2.noOfBorderCrossingRecords, 1120);
    EXPECT_EQ(v2.noOfLoadUnloadRecords, 1624);
    EXPECT_EQ(v2.noOfLoadTypeEntryRecords, 336);
    EXPECT_EQ(v2.vuConfigurationLengthRange, 3072);
}

TEST(Card1CRecords, PositionsKeepTheirSignedAxes)
{
    card1c::TGnssPlaceAuthRecord place;
    // Positions encode degrees * 1000 + minutes * 10. For example, 48 degrees 30.5 minutes gives
    // 48305, and -3 degrees 15.2 minutes gives -3152, stored in 24 bits.
    Load(place, CardGnssPlaceAuth(0x5F000000, 12, GeoValue(48, 30.5), GeoValue(-3, 15.2), 1));
    EXPECT_EQ(place.timeStamp, 0x5F000000u);
    EXPECT_EQ(place.gnssAccuracy, 12);
    EXPECT_EQ(place.geoCoordinates.latitude, 48305u);
    EXPECT_EQ(place.geoCoordinates.longitude, 0x1000000u - 3152u); // 24-bit two's complement
    EXPECT_EQ(place.authenticationStatus, 1);
    EXPECT_FALSE(place.Empty());
    // An all-zero record counts as empty.
    Load(place, Bytes(12, 0));
    EXPECT_TRUE(place.Empty());
}

TEST(Card1CRecords, RecordsThatExtendTheirGeneration1Namesakes)
{
    card1c::TCardVehicleRecord vehicle;
    Load(vehicle, SmartVehicleRecord(0x11111111, 0x22222222, 1000, 1250, 0x28, "WX 12345", "VF1ABCDEF12345678"));
    EXPECT_EQ(vehicle.vehicleFirstUse, 0x11111111u);
    EXPECT_EQ(vehicle.vehicleLastUse, 0x22222222u);
    EXPECT_EQ(vehicle.vehicleRegistrationNation, 0x28);
    // Odometer values are 3 bytes, most significant first, so index 2 holds the low byte, 1250 &
    // 0xFF.
    EXPECT_EQ(vehicle.vehicleOdometerEnd[2], 1250 & 0xFF);
    EXPECT_EQ(std::string(std::begin(vehicle.vehicleIdentificationNumber), std::end(vehicle.vehicleIdentificationNumber)),
              "VF1ABCDEF12345678");

    card1c::TPlaceRecord place;
    Load(place, SmartPlaceRecord(0x33333333, 1, 0x28, 0x02, 0x0186A0, CardGnssPlace(0x33333334, 5, kUnknownPosition, 0)));
    EXPECT_EQ(place.entryTime, 0x33333333u);
    EXPECT_EQ(place.entryTypeDailyWorkPeriod, 1);
    EXPECT_EQ(place.dailyWorkPeriodRegion, 0x02);
    EXPECT_EQ(place.entryGNSSPlaceRecord.timeStamp, 0x33333334u);
    // An unknown position reads as 7FFFFFh, the largest positive 24-bit value.
    EXPECT_EQ(place.entryGNSSPlaceRecord.geoCoordinates.latitude, 0x7FFFFFu);
    // The nested GNSS record appears as a child node, not as flat fields.
    EXPECT_EQ(Captions(place).back(), "entryGNSSPlaceRecord >");
}

TEST(Card1CRecords, NewRecordsOfTheSmartTachograph)
{
    card1c::TCardVehicleUnitRecord unit;
    Load(unit, VehicleUnitRecord(0x44444444, 0x21, 0x07, "0401"));
    EXPECT_EQ(unit.timeStamp, 0x44444444u);
    EXPECT_EQ(unit.manufacturerCode, 0x21);
    EXPECT_EQ(unit.deviceID, 0x07);
    EXPECT_EQ(unit.vuSoftwareVersion[3], '1');

    card1c::TGnssAccumulatedDrivingRecord driving;
    Load(driving, GnssAccumulatedDrivingRecord(0x55555555, CardGnssPlace(0x55555556, 3, 1, 2), 0x0A0B0C));
    EXPECT_EQ(driving.timeStamp, 0x55555555u);
    EXPECT_EQ(driving.gnssPlaceRecord.geoCoordinates.longitude, 2u);
    // The first odometer byte is the high byte of 0x0A0B0C.
    EXPECT_EQ(driving.vehicleOdometerValue[0], 0x0A);

    card1c::TCardBorderCrossingRecord crossing;
    Load(crossing, BorderCrossingRecord(0x28, 0x0D, CardGnssPlaceAuth(0x66666666, 4, 5, 6, 1), 0x010203));
    EXPECT_EQ(crossing.countryLeft, 0x28);
    EXPECT_EQ(crossing.countryEntered, 0x0D);
    EXPECT_EQ(crossing.gnssPlaceAuthRecord.timeStamp, 0x66666666u);
    EXPECT_EQ(crossing.gnssPlaceAuthRecord.authenticationStatus, 1);
    EXPECT_EQ(crossing.vehicleOdometerValue[2], 0x03);

    card1c::TCardLoadUnloadRecord load;
    Load(load, LoadUnloadRecord(0x77777777, 3, CardGnssPlaceAuth(0x77777778, 4, 5, 6, 0), 0x040506));
    EXPECT_EQ(load.timeStamp, 0x77777777u);
    EXPECT_EQ(load.operationType, 3);
    EXPECT_EQ(load.gnssPlaceAuthRecord.timeStamp, 0x77777778u);
    EXPECT_EQ(load.vehicleOdometerValue[0], 0x04);

    card1c::TCardLoadTypeEntryRecord loadType;
    Load(loadType, LoadTypeEntryRecord(0x88888888, 2));
    EXPECT_EQ(loadType.timeStamp, 0x88888888u);
    EXPECT_EQ(loadType.loadTypeEntered, 2);

    card1c::TPlaceAuthStatusRecord status;
    Load(status, AuthStatusRecord(0x99999999, 1));
    EXPECT_EQ(status.entryTime, 0x99999999u);
    EXPECT_EQ(status.authenticationStatus, 1);
}

TEST(Card1CRecords, Captions)
{
    card1c::TCardVehicleRecord vehicle;
    Load(vehicle, SmartVehicleRecord(0x11111111, 0, 0, 0, 0x28, "A", "VIN"));
    EXPECT_EQ(Captions(vehicle).at(2), "vehicleFirstUse : 11111111");
    // Character fields are captioned as hex bytes, so "VIN" shows as 56 49 4E.
    EXPECT_EQ(Captions(vehicle).at(7).substr(0, 39), "vehicleIdentificationNumber : 56 49 4E ");
    card1c::TCardBorderCrossingRecord crossing;
    Load(crossing, BorderCrossingRecord(0x28, 0xFF, Bytes(12, 0), 0));
    EXPECT_EQ(Captions(crossing), (std::vector<std::string>{"countryLeft : 28", "countryEntered : FF",
                                                            "gnssPlaceAuthRecord >", "vehicleOdometerValue : 00 00 00 "}));
    card1c::TGnssPlaceRecord place;
    Load(place, CardGnssPlace(1, 2, GeoValue(-1, 0), 3));
    // Minus one degree is -1000, shown as the 24-bit two's complement FFFC18h.
    EXPECT_EQ(Captions(place).at(2), "latitude : 00FFFC18");
    // Indexes just outside the item range, -1 and 9, must leave both the caption and the child
    // pointer untouched.
    for (const int outside : {-1, 9}) {
        std::wstring caption = L"untouched";
        TvtInfoProvide* child = &place;
        vehicle.GetItem(outside, caption, child);
        place.GetItem(outside, caption, child);
        EXPECT_EQ(caption, L"untouched");
        EXPECT_EQ(child, &place);
    }
}

} // namespace
