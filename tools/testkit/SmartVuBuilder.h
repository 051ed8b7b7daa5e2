#pragma once
// Smart tachograph (generation 2) VU downloads, version 1 (TREP 21h..25h)
// and version 2 (31h..35h). After 76h TREP each response is record arrays:
// type 1, size 2, count 2, then the records; the last array is the
// signature. The builders write the dictionary's layouts from made-up data;
// SmartRecord gives one record of a type, the Smart...Data functions the
// arrays of a response in the dictionary's order, MakeSmartResponse puts
// 76h TREP before them.
//
//   Bytes download = MakeVuDownload({MakeSmartResponse(0x31, SmartOverviewData({})),
//                                    MakeSmartResponse(0x32, SmartActivitiesData({.places = 2}))});

#include "TestBytes.h"
#include "VuBlockBuilder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pellkit::test {

// One record array; every record is cut or padded with zeros to size.
Bytes RecordArray(std::uint8_t type, std::uint16_t size, const std::vector<Bytes>& records);
// An array of records of their own size (all of the first one's size).
Bytes RecordArray(std::uint8_t type, const std::vector<Bytes>& records);
// The signature array: one signature of size bytes (64, 96 or 132 for ECDSA).
Bytes SignatureArray(std::size_t size = 64, std::uint8_t fill = 0x5A);
// 76h TREP, then the arrays.
Bytes MakeSmartResponse(std::uint8_t trep, const Bytes& arrays);

// A FullCardNumberAndGeneration (19 bytes).
Bytes CardAndGeneration(std::uint8_t cardType, std::uint8_t nation, const std::string& number,
                        std::uint8_t generation = 2);

// GeoCoordinates are ten times +-DDMM.M: 52 deg 13.5 min north is 52135.
struct GnssFields {
    std::uint32_t time = kDay + 8 * 3600;
    std::uint8_t accuracy = 7;
    std::int32_t latitude = 52135;
    std::int32_t longitude = 21005;
    std::uint8_t authentication = 1; // written in the version 2 (authenticated) layout only
};
// A GNSSPlaceRecord (11 bytes), or with authenticated a GNSSPlaceAuthRecord (12).
Bytes GnssPlace(const GnssFields& fields, bool authenticated);

// One made-up record of a RecordType in a version's layout (1 or 2), of the
// dictionary's size; index varies its times and numbers. Certificates are
// 205 bytes, signatures 64. An unknown type gives 8 pattern bytes.
Bytes SmartRecord(std::uint8_t type, int version, int index = 0);
// A VuCardIWRecord (131 bytes) of generation-2 layout.
Bytes SmartCardIWRecord(const CardIWFields& fields);

struct SmartOverviewFields {
    int version = 2; // 1: the registration number alone (VehicleRegistrationNumber)
    std::string vin = "WDB9634031L123456";
    std::uint8_t nation = 0x0D;
    std::string registration = "AB 123 CD";
    std::uint32_t currentDateTime = kDay + 86400 + 3600;
    int locks = 0;
    int controls = 0;
    std::size_t certificateSize = 205;
    std::size_t signatureSize = 64;
};
// The arrays of an overview, certificates first, signature last.
Bytes SmartOverviewData(const SmartOverviewFields& fields);

struct SmartDayFields {
    int version = 2;
    std::uint32_t day = kDay;
    std::uint32_t odometerMidnight = 1250;
    std::vector<CardIWFields> cards{};
    std::vector<std::uint16_t> changes{};
    int places = 0;
    int gnssAccumulatedDriving = 0;
    int conditions = 0;
    int borderCrossings = 0;      // version 2
    int loadUnloadOperations = 0; // version 2
};
// The arrays of one downloaded day; version 1 has no border crossing and
// load/unload arrays.
Bytes SmartActivitiesData(const SmartDayFields& fields);

// The arrays of events and faults with that many records of each list.
Bytes SmartEventsFaultsData(int faults, int events, int overSpeedingEvents, int timeAdjustments);
// The arrays of detailed speed: blocks minutes from begin, speeds 0, 1, 2, ...
Bytes SmartDetailedSpeedData(std::uint32_t begin, int blocks);

struct SmartTechnicalFields {
    int version = 2;
    int sensors = 1;
    int gnssFacilities = 0;
    int calibrations = 1;
    int cards = 1;
    int consents = 1;
    int interruptions = 0;
};
Bytes SmartTechnicalData(const SmartTechnicalFields& fields);

// A whole download of a version: the overview, days days from kDay (each
// with a card, driving and a place), events and faults, detailed speed and
// technical data.
Bytes MakeSmartVuDownload(int version, int days = 2);

// A smart VU download as its transfer responses: 76h TREP, then record
// arrays (headers included) up to the signature array, whose records are
// kept apart. Stops where no response begins or an array runs past the end:
// the last response's end tells how far the download was split.
struct SmartResponse {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint8_t trep = 0;
    std::vector<std::pair<std::uint8_t, std::span<const std::uint8_t>>> arrays;
    std::span<const std::uint8_t> signature;
};
std::vector<SmartResponse> SplitSmartResponses(std::span<const std::uint8_t> download);

} // namespace pellkit::test
