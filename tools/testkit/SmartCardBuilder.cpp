/*
 * Produces generation-2 driver card files and images. MakeSmartCardFiles builds every file body
 * keyed by FID and fills each record list from a per-index generator, so record i falls on
 * firstDay + i days. A test may Find or Remove bodies in the returned SmartCardFiles before
 * AssembleSmartCardImage lays them out through CardImageBuilder. The record helpers are fixed
 * concatenations of big-endian fields, and their byte lengths must equal the record sizes passed
 * to FullList. The same counts that the application identification body states also size every
 * list, and version 2 appends its extra files after the version 1 set.
 */
#include "SmartCardBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pellkit::test {

namespace {

constexpr std::uint32_t kDay = 86400;

// Keeps the low 24 bits, so a negative coordinate becomes 24-bit two's complement: -3152 → FF F3
// B0.
Bytes BE24(std::uint32_t value)
{
    Bytes out;
    AppendBE(out, value & 0xFFFFFF, 3);
    return out;
}

Bytes Geo(std::int32_t latitude, std::int32_t longitude)
{
    return Concat({BE24(static_cast<std::uint32_t>(latitude)), BE24(static_cast<std::uint32_t>(longitude))});
}

// Alternating a known position and the unknown one.
Bytes PositionOf(std::size_t i, std::uint32_t time)
{
    // Even i gets the known position at accuracy 12; odd i gets kUnknownPosition for both
    // coordinates at accuracy 0.
    if (i % 2 == 0)
        return CardGnssPlace(time, 12, GeoValue(48, 30.5), GeoValue(-3, 15.2));
    return CardGnssPlace(time, 0, kUnknownPosition, kUnknownPosition);
}

Bytes AuthPositionOf(std::size_t i, std::uint32_t time)
{
    Bytes place = PositionOf(i, time);
    // The appended status byte is 1 exactly where the position is known (even i).
    place.push_back(i % 2 == 0 ? 1 : 0);
    return place;
}

// Makes exactly count records, so RecordList never pads here. The newest pointer is count - 1, the
// last record, or 0 for an empty list.
template <class Make> Bytes FullList(std::size_t count, std::size_t recordSize, Make make)
{
    std::vector<Bytes> records;
    for (std::size_t i = 0; i < count; ++i)
        records.push_back(make(i));
    return RecordList(static_cast<std::uint16_t>(count == 0 ? 0 : count - 1), records, count, recordSize);
}

Bytes ActivityRing(const SmartCard& card)
{
    // Only the activity (bits 11–12) and the minute are set, with no crew or slot bits. For
    // example, word(3, 360) = 1968h.
    const auto word = [](int activity, int minute) { return static_cast<std::uint16_t>((activity & 3) << 11 | minute); };
    Bytes ring;
    std::uint16_t previous = 0;
    std::uint16_t newest = 0;
    for (int d = 0; d < card.activityDays; ++d) {
        const Bytes record = DailyRecord(previous, 18, card.firstDay + static_cast<std::uint32_t>(d) * kDay,
                                         {word(0, 0), word(3, 360), word(0, 600)});
        // Stops at the first day that would overflow activityStructureLength, so activityDays is
        // an upper bound. From the second record on, previous is 18, the length passed for every
        // record.
        if (ring.size() + record.size() > card.counts.activityStructureLength)
            break;
        newest = static_cast<std::uint16_t>(ring.size());
        Append(ring, record);
        previous = 18;
    }
    // Zero-pads the ring to exactly the declared length, then prefixes two 16-bit pointers: 0 for
    // the oldest record and newest for the last record written.
    ring.resize(card.counts.activityStructureLength, 0);
    return Concat({BE16(0), BE16(newest), ring});
}

// Uses i modulo 100, zero-padded to digits, so index 205 with two digits gives the prefix followed
// by "05", and names repeat every hundred records.
std::string Numbered(const char* prefix, std::size_t i, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%0*zu", prefix, digits, i % 100);
    return text;
}

} // namespace

SmartCardCounts SmartCardCounts::Full()
{
    return {.noOfEventsPerType = 12,
            .noOfFaultsPerType = 24,
            .activityStructureLength = 13776,
            .noOfCardVehicleRecords = 200,
            .noOfCardPlaceRecords = 112,
            .noOfGNSSADRecords = 336,
            .noOfSpecificConditionRecords = 112,
            .noOfCardVehicleUnitRecords = 200,
            .noOfBorderCrossingRecords = 1120,
            .noOfLoadUnloadRecords = 1624,
            .noOfLoadTypeEntryRecords = 336,
            .vuConfigurationLengthRange = 3072};
}

// Returns the first matching body, or nullptr. The pointer refers into the vector, so a later add
// or Remove can invalidate it.
Bytes* SmartCardFiles::Find(std::uint16_t fid)
{
    for (auto& [f, body] : files)
        if (f == fid)
            return &body;
    return nullptr;
}

void SmartCardFiles::Remove(std::uint16_t fid)
{
    // Erases every entry with this FID, including duplicates.
    std::erase_if(files, [fid](const auto& file) { return file.first == fid; });
}

// The magnitude is degrees × 1000 plus minutes × 10, rounded: (48, 30.5) → 48305 and (-3, 15.2) →
// -3152. The sign comes from degrees alone.
std::int32_t GeoValue(int degrees, double minutes)
{
    const auto magnitude = static_cast<std::int32_t>(std::abs(degrees) * 1000 + std::lround(minutes * 10));
    return degrees < 0 ? -magnitude : magnitude;
}

Bytes SmartApplicationIdentificationBody(const SmartCardCounts& c, std::uint16_t cardStructureVersion)
{
    // Fields are 1 + 2 + 1 + 1 + 6 × 2 = 17 bytes.
    return Concat({Bytes{c.typeOfTachographCardId}, BE16(cardStructureVersion),
                   Bytes{c.noOfEventsPerType, c.noOfFaultsPerType}, BE16(c.activityStructureLength),
                   BE16(c.noOfCardVehicleRecords), BE16(c.noOfCardPlaceRecords), BE16(c.noOfGNSSADRecords),
                   BE16(c.noOfSpecificConditionRecords), BE16(c.noOfCardVehicleUnitRecords)});
}

Bytes SmartApplicationIdentificationV2Body(const SmartCardCounts& c)
{
    // Five 16-bit fields, 10 bytes, the first of them always 8.
    return Concat({BE16(8), BE16(c.noOfBorderCrossingRecords), BE16(c.noOfLoadUnloadRecords),
                   BE16(c.noOfLoadTypeEntryRecords), BE16(c.vuConfigurationLengthRange)});
}

Bytes CardGnssPlace(std::uint32_t time, std::uint8_t accuracy, std::int32_t latitude, std::int32_t longitude)
{
    // Four bytes of time, one of accuracy and two 24-bit coordinates give 11 bytes. The Auth form
    // adds one status byte for 12.
    return Concat({BE32(time), Bytes{accuracy}, Geo(latitude, longitude)});
}

Bytes CardGnssPlaceAuth(std::uint32_t time, std::uint8_t accuracy, std::int32_t latitude, std::int32_t longitude,
                    std::uint8_t status)
{
    return Concat({CardGnssPlace(time, accuracy, latitude, longitude), Bytes{status}});
}

Bytes SmartVehicleRecord(std::uint32_t firstUse, std::uint32_t lastUse, std::uint32_t odometerBegin,
                      std::uint32_t odometerEnd, std::uint8_t nation, const std::string& registration,
                      const std::string& vin)
{
    // 3 + 3 + 4 + 4 + 2 + 13 + 2 + 17 = 48 bytes, the record size its FullList uses.
    return Concat({BE24(odometerBegin), BE24(odometerEnd), BE32(firstUse), BE32(lastUse), Bytes{nation, 0x01},
                   Padded(registration, 13), BE16(0x0001), Padded(vin, 17)});
}

Bytes SmartPlaceRecord(std::uint32_t time, std::uint8_t entryType, std::uint8_t country, std::uint8_t region,
                    std::uint32_t odometer, const Bytes& gnssPlace)
{
    // 4 + 3 + 3 + 11 = 21 bytes.
    return Concat({BE32(time), Bytes{entryType, country, region}, BE24(odometer), gnssPlace});
}

Bytes VehicleUnitRecord(std::uint32_t time, std::uint8_t manufacturer, std::uint8_t device, const std::string& version)
{
    // 4 + 2 + 4 = 10 bytes.
    return Concat({BE32(time), Bytes{manufacturer, device}, Padded(version, 4)});
}

Bytes GnssAccumulatedDrivingRecord(std::uint32_t time, const Bytes& gnssPlace, std::uint32_t odometer)
{
    // 4 + 11 + 3 = 18 bytes.
    return Concat({BE32(time), gnssPlace, BE24(odometer)});
}

Bytes AuthStatusRecord(std::uint32_t time, std::uint8_t status) { return Concat({BE32(time), Bytes{status}}); }

Bytes BorderCrossingRecord(std::uint8_t left, std::uint8_t entered, const Bytes& gnssPlaceAuth, std::uint32_t odometer)
{
    // 2 + 12 + 3 = 17 bytes. LoadUnloadRecord below is 4 + 1 + 12 + 3 = 20, and the status and
    // load-type records are 5 each.
    return Concat({Bytes{left, entered}, gnssPlaceAuth, BE24(odometer)});
}

Bytes LoadUnloadRecord(std::uint32_t time, std::uint8_t operation, const Bytes& gnssPlaceAuth, std::uint32_t odometer)
{
    return Concat({BE32(time), Bytes{operation}, gnssPlaceAuth, BE24(odometer)});
}

Bytes LoadTypeEntryRecord(std::uint32_t time, std::uint8_t loadType) { return Concat({BE32(time), Bytes{loadType}}); }

Bytes RecordList(std::uint16_t pointer, const std::vector<Bytes>& records, std::size_t count, std::size_t recordSize)
{
    Bytes out = BE16(pointer);
    for (const Bytes& record : records)
        Append(out, record);
    // Only pads up to count. Extra records are kept as given, and no size check is made.
    if (records.size() < count)
        out.resize(out.size() + (count - records.size()) * recordSize, 0);
    return out;
}

SmartCardFiles MakeSmartCardFiles(const SmartCard& card)
{
    const SmartCardCounts& c = card.counts;
    // For example, at(1, 360) = firstDay + 86400 + 21600, 06:00 on the second day.
    const auto at = [&](std::size_t i, int minutes) {
        return card.firstDay + static_cast<std::uint32_t>(i) * kDay + static_cast<std::uint32_t>(minutes) * 60;
    };
    // Each index adds 250 to a base of 100000, e.g. odometer(2) = 100500.
    const auto odometer = [](std::size_t i) { return static_cast<std::uint32_t>(100000 + 250 * i); };
    SmartCardFiles out;
    const auto add = [&](std::uint16_t fid, Bytes body) { out.files.emplace_back(fid, std::move(body)); };

    // The order of these add calls is the order of the blocks in the assembled image.
    add(0x0002, Pattern(25, 0x10));
    add(0x0005, Pattern(8, 0x20));
    // Version 2 or higher declares structure version 0101h, and the rest declare 0100h.
    add(0x0501, SmartApplicationIdentificationBody(c, card.version >= 2 ? 0x0101 : 0x0100));
    add(0xC100, Pattern(204, 0x30));
    add(0xC101, Pattern(204, 0x31));
    add(0xC108, Pattern(204, 0x40));
    add(0xC109, Pattern(204, 0x41));
    add(0x0520, CardImageBuilder::IdentificationBody(card.identity));
    add(0x050E, BE32(card.lastDownload));
    add(0x0521, Concat({NameField("LICENCE AUTHORITY"), Bytes{card.identity.nation}, Padded("L0000002", 16)}));

    const Bytes registration = Concat({Bytes{card.identity.nation, 0x01}, Padded("WX 12345", 13)});
    // 11 types × noOfEventsPerType records of 1 + 4 + 4 + 15 = 24 bytes. Only the first record of
    // each type is filled: code type + 1, starting 00:30 on day type and lasting 600 seconds. The
    // rest are zero.
    Bytes events;
    for (int type = 0; type < 11; ++type)
        for (int i = 0; i < c.noOfEventsPerType; ++i) {
            const std::uint32_t begin = i == 0 ? at(static_cast<std::size_t>(type), 30) : 0;
            Append(events, Concat({Bytes{static_cast<std::uint8_t>(i == 0 ? type + 1 : 0)}, BE32(begin),
                                   BE32(begin == 0 ? 0 : begin + 600), begin == 0 ? Bytes(15, 0) : registration}));
        }
    add(0x0502, events);
    Bytes faults;
    // Two fault types with codes 31h and 32h, starting 00:45 on day type and lasting 60 seconds,
    // again filling only the first record of each type.
    for (int type = 0; type < 2; ++type)
        for (int i = 0; i < c.noOfFaultsPerType; ++i) {
            const std::uint32_t begin = i == 0 ? at(static_cast<std::size_t>(type), 45) : 0;
            Append(faults, Concat({Bytes{static_cast<std::uint8_t>(i == 0 ? 0x31 + type : 0)}, BE32(begin),
                                   BE32(begin == 0 ? 0 : begin + 60), begin == 0 ? Bytes(15, 0) : registration}));
        }
    add(0x0503, faults);
    add(0x0504, ActivityRing(card));

    add(0x0505, FullList(c.noOfCardVehicleRecords, 48, [&](std::size_t i) {
            return SmartVehicleRecord(at(i, 360), at(i, 1000), odometer(i), odometer(i) + 200, card.identity.nation,
                                   "WX 12345", Numbered("VIN000000000000", i, 2));
        }));
    add(0x0506, FullList(c.noOfCardPlaceRecords, 21, [&](std::size_t i) {
            return SmartPlaceRecord(at(i, 350), static_cast<std::uint8_t>(i % 2), card.identity.nation, 0, odometer(i),
                                 PositionOf(i, at(i, 351)));
        }));
    // Four bytes of time plus the 15-byte registration, 19 bytes.
    add(0x0507, Concat({BE32(card.lastDownload - 3600), registration}));
    add(0x0508, Concat({Bytes{0x80}, BE32(at(0, 720)), Bytes{0x03, card.identity.nation}, Padded("CONTROL0000001", 16),
                        registration, BE32(at(0, 0)), BE32(at(1, 0))}));
    add(0x0522, FullList(c.noOfSpecificConditionRecords, 5, [&](std::size_t i) {
            return Concat({BE32(at(i, 500)), Bytes{static_cast<std::uint8_t>(1 + i % 4)}});
        }));
    add(0x0523, FullList(c.noOfCardVehicleUnitRecords, 10, [&](std::size_t i) {
            return VehicleUnitRecord(at(i, 355), 0x21, static_cast<std::uint8_t>(i), "0" + std::to_string(i % 10) + "AB");
        }));
    add(0x0524, FullList(c.noOfGNSSADRecords, 18, [&](std::size_t i) {
            return GnssAccumulatedDrivingRecord(at(i, 540), PositionOf(i, at(i, 540)), odometer(i) + 150);
        }));
    // These files exist only in version 2. The V2 identification states the sizes of the lists
    // that follow.
    if (card.version >= 2) {
        add(0x0525, SmartApplicationIdentificationV2Body(c));
        add(0x0526, FullList(c.noOfCardPlaceRecords, 5, [&](std::size_t i) {
                return AuthStatusRecord(at(i, 350), i % 2 == 0 ? 1 : 0);
            }));
        add(0x0527, FullList(c.noOfGNSSADRecords, 5, [&](std::size_t i) {
                return AuthStatusRecord(at(i, 540), i % 2 == 0 ? 1 : 0);
            }));
        add(0x0528, FullList(c.noOfBorderCrossingRecords, 17, [&](std::size_t i) {
                return BorderCrossingRecord(0x28, 0x0D, AuthPositionOf(i, at(i, 420)), odometer(i) + 50);
            }));
        add(0x0529, FullList(c.noOfLoadUnloadRecords, 20, [&](std::size_t i) {
                return LoadUnloadRecord(at(i, 400), static_cast<std::uint8_t>(1 + i % 3), AuthPositionOf(i, at(i, 400)),
                                        odometer(i) + 20);
            }));
        add(0x0530, FullList(c.noOfLoadTypeEntryRecords, 5, [&](std::size_t i) {
                return LoadTypeEntryRecord(at(i, 355), static_cast<std::uint8_t>(1 + i % 2));
            }));
        // The configuration file is filled to its full declared length.
        add(0x0540, Pattern(c.vuConfigurationLengthRange, 0x50));
    }
    return out;
}

Bytes AssembleSmartCardImage(const SmartCard& card, const SmartCardFiles& files)
{
    CardImageBuilder image;
    // With generation1 set, a small generation-1 image precedes everything. Without it, only ICC
    // and IC are added as kind 0 blocks.
    if (card.generation1)
        image.AddRaw(MakeDriverCardImage({.noOfEventsPerType = 1,
                                          .noOfFaultsPerType = 1,
                                          .activityStructureLength = 40,
                                          .noOfCardVehicleRecords = 2,
                                          .noOfCardPlaceRecords = 2}));
    else
        image.AddFile(0x0002, 0, Pattern(25, 0x10)).AddFile(0x0005, 0, Pattern(8, 0x20));
    // Blocks follow the files vector, so a Find edit or a Remove shows up in the image as is.
    for (const auto& [fid, body] : files.files) {
        image.AddFile(fid, 2, body);
        // FIDs 0002, 0005 and every C1xxh (C100, C101, C108, C109) get no signature block. The
        // others get 64 bytes patterned from the FID's low byte.
        const bool unsigned_ = fid == 0x0002 || fid == 0x0005 || (fid & 0xFF00) == 0xC100;
        if (!unsigned_)
            image.AddFile(fid, 3, Pattern(64, static_cast<std::uint8_t>(fid)));
    }
    return image.Image();
}

Bytes MakeSmartCardImage(const SmartCard& card) { return AssembleSmartCardImage(card, MakeSmartCardFiles(card)); }

} // namespace pellkit::test
