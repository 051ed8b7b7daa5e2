#pragma once
// Smart tachograph (generation 2) driver card images: the files of DF
// Tachograph_G2 as blocks of kind 02h (data) and 03h (signature, 64 bytes),
// behind the generation-1 application or alone.
//
//   SmartCard card;                       // version 1, both applications
//   card.version = 2;
//   SmartCardFiles files = MakeSmartCardFiles(card);
//   files.Remove(0x0528);              // a variant: no border crossings
//   Bytes image = AssembleSmartCardImage(card, files);
//
// MakeSmartCardImage(card) is the whole card at once. The records are
// made up and fill every list (see SmartCard for what they hold); the record
// helpers below build single records for tests that name their values.

#include "CardImageBuilder.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pellkit::test {

// DriverCardApplicationIdentification of generation 2 (17 bytes) and
// DriverCardApplicationIdentificationV2 (10 bytes).
struct SmartCardCounts {
    std::uint8_t typeOfTachographCardId = 0x01;
    std::uint8_t noOfEventsPerType = 2;
    std::uint8_t noOfFaultsPerType = 2;
    std::uint16_t activityStructureLength = 80;
    std::uint16_t noOfCardVehicleRecords = 3;
    std::uint16_t noOfCardPlaceRecords = 3;
    std::uint16_t noOfGNSSADRecords = 3;
    std::uint16_t noOfSpecificConditionRecords = 3;
    std::uint16_t noOfCardVehicleUnitRecords = 3;
    // version 2
    std::uint16_t noOfBorderCrossingRecords = 3;
    std::uint16_t noOfLoadUnloadRecords = 3;
    std::uint16_t noOfLoadTypeEntryRecords = 3;
    std::uint16_t vuConfigurationLengthRange = 16;

    // The largest a card holds: the sizes of the real cards.
    static SmartCardCounts Full();
};

// A made-up smart tachograph card. Every list is full: record i (from 0)
// of each is dated firstDay + i days + its own minutes, the newest pointer
// names the last one. Vehicles have the VIN "VIN000000000000" + two digits
// of i; places and the GNSS records alternate a known position (latitude
// +48 30.5', longitude -3 15.2', accuracy 12) and the unknown one;
// authenticated on version 2 for even i. The activity ring holds
// activityDays days (as many as fit) of driving from 06:00, rest from 10:00.
struct SmartCard {
    int version = 1;         // 1: cardStructureVersion 01 00; 2: 01 01 and the version 2 files
    bool generation1 = true; // the generation-1 application first, as smart cards carry it
    SmartCardCounts counts;
    CardIdentification identity{.nation = 0x28,
                                .cardNumber = "G2000000000001",
                                .authority = "SMART CARD AUTHORITY",
                                .issueDate = 1672531200,
                                .validityBegin = 1672531200,
                                .expiryDate = 1830297600,
                                .surname = "SMART",
                                .firstNames = "TEST HOLDER",
                                .birthDate = 0x19800101,
                                .language = "pl"};
    std::uint32_t lastDownload = 1705307400; // 2024-01-15 08:30 UTC
    std::uint32_t firstDay = 1704067200;     // 2024-01-01
    int activityDays = 2;
};

// The bodies of the generation-2 files, by FID, in the order a download writes them.
struct SmartCardFiles {
    std::vector<std::pair<std::uint16_t, Bytes>> files;

    Bytes* Find(std::uint16_t fid);
    void Remove(std::uint16_t fid);
};

SmartCardFiles MakeSmartCardFiles(const SmartCard& card);
// The generation-1 application when the card has it, then files: each as a
// kind 02h block, followed (but for ICC, IC and the certificates) by a
// 64-byte signature of kind 03h.
Bytes AssembleSmartCardImage(const SmartCard& card, const SmartCardFiles& files);
Bytes MakeSmartCardImage(const SmartCard& card = {});

// ---- single records ----

// GeoCoordinates of degrees and minutes: ten times +-DDMM.M, 24 bits each.
std::int32_t GeoValue(int degrees, double minutes);
constexpr std::int32_t kUnknownPosition = 0x7FFFFF;

Bytes SmartApplicationIdentificationBody(const SmartCardCounts& c, std::uint16_t cardStructureVersion);
Bytes SmartApplicationIdentificationV2Body(const SmartCardCounts& c);
Bytes CardGnssPlace(std::uint32_t time, std::uint8_t accuracy, std::int32_t latitude, std::int32_t longitude);
Bytes CardGnssPlaceAuth(std::uint32_t time, std::uint8_t accuracy, std::int32_t latitude, std::int32_t longitude,
                    std::uint8_t status);
Bytes SmartVehicleRecord(std::uint32_t firstUse, std::uint32_t lastUse, std::uint32_t odometerBegin,
                      std::uint32_t odometerEnd, std::uint8_t nation, const std::string& registration,
                      const std::string& vin);
Bytes SmartPlaceRecord(std::uint32_t time, std::uint8_t entryType, std::uint8_t country, std::uint8_t region,
                    std::uint32_t odometer, const Bytes& gnssPlace);
Bytes VehicleUnitRecord(std::uint32_t time, std::uint8_t manufacturer, std::uint8_t device, const std::string& version);
Bytes GnssAccumulatedDrivingRecord(std::uint32_t time, const Bytes& gnssPlace, std::uint32_t odometer);
Bytes AuthStatusRecord(std::uint32_t time, std::uint8_t status); // places and GNSS accumulated driving alike
Bytes BorderCrossingRecord(std::uint8_t left, std::uint8_t entered, const Bytes& gnssPlaceAuth, std::uint32_t odometer);
Bytes LoadUnloadRecord(std::uint32_t time, std::uint8_t operation, const Bytes& gnssPlaceAuth, std::uint32_t odometer);
Bytes LoadTypeEntryRecord(std::uint32_t time, std::uint8_t loadType);
// A newest-record pointer and the records, padded with zero records of
// recordSize up to count.
Bytes RecordList(std::uint16_t pointer, const std::vector<Bytes>& records, std::size_t count, std::size_t recordSize);

} // namespace pellkit::test
