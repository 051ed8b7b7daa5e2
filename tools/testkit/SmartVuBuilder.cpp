/*
 * Writes made-up generation-2 VU download bytes. Helpers build single records, and RecordArray
 * packs them behind a 5-byte header of type, record size and count. The Smart...Data functions put
 * a response's arrays in order, ending with a signature array, and MakeSmartResponse puts 76h TREP
 * in front. MakeSmartVuDownload chains an overview, one activities response per day, events and
 * faults, detailed speed and technical data. SplitSmartResponses walks such bytes back into
 * responses by the same header rule.
 */
#include "SmartVuBuilder.h"

#include <algorithm>

namespace pellkit::test {

namespace {

constexpr std::uint32_t kHour = 3600;

// B keeps only the low 8 bits, so a value such as 0x11 + i wraps past 255.
std::uint32_t U(int value) { return static_cast<std::uint32_t>(value); }
std::uint8_t B(int value) { return static_cast<std::uint8_t>(value); }

// Negative values wrap to 24-bit two's complement. For example, a longitude of -1234 is cast to
// FFFFFB2Eh and written as FF FB 2E.
Bytes BE24(std::uint32_t value)
{
    Bytes b;
    AppendBE(b, value & 0xFFFFFF, 3);
    return b;
}

Bytes CardNumber(std::uint8_t type, std::uint8_t nation, const std::string& number)
{
    // Writes the card type and nation, then the number padded to 16, for 18 bytes. It becomes 19
    // bytes once CardAndGeneration adds the generation byte.
    return Concat({Bytes{type, nation}, Padded(number, 16)});
}

// Built on the first call and then shared by every record. It uses the default generation 2.
const Bytes& Driver() { static const Bytes b = CardAndGeneration(0x01, 0x0D, "D000000000000100"); return b; }
// All FFh, in the 19-byte shape of a CardAndGeneration.
const Bytes& NoCard() { static const Bytes b = Concat({Bytes{0xFF, 0xFF}, Bytes(16, 0xFF), Bytes{0xFF}}); return b; }

Bytes SerialNumber(std::uint32_t serial, std::uint8_t type)
{
    // A 4-byte serial plus four bytes, so every serial number is 8 bytes.
    return Concat({BE32(serial), Bytes{0x01, 0x24, type, 0x21}}); // month/year BCD 01/24, maker 21h
}

Bytes Place(int version, std::uint32_t base, int i)
{
    // This part is 19 + 4 + 3 + 3 = 29 bytes before the GNSS place, making 40 bytes in version 1
    // and 41 in version 2, the sizes SmartActivitiesData gives array 1Ch. Record i falls at hour 6
    // + i, and its GNSS time is 3 seconds earlier.
    Bytes b = Concat({Driver(), BE32(base + 6 * kHour + U(i) * kHour), Bytes{B(i % 2), 0x0D, 0x00}, BE24(1000 + U(i))});
    Append(b, GnssPlace({.time = base + 6 * kHour + U(i) * kHour - 3, .latitude = 52135 + i, .longitude = -1234 - i},
                        version == 2));
    return b;
}

Bytes GnssAd(int version, std::uint32_t base, int i)
{
    // The record is 4 + 19 + 19 + 11 or 12 + 3 = 56 or 57 bytes. Record i is at hour 9 + 3i.
    return Concat({BE32(base + 9 * kHour + U(i) * 3 * kHour), Driver(), NoCard(),
                   GnssPlace({.time = base + 9 * kHour + U(i) * 3 * kHour, .latitude = 48500, .longitude = 11300},
                             version == 2),
                   BE24(1100 + 200 * U(i))});
}

Bytes BorderCrossing(std::uint32_t base, int i)
{
    // The record is 19 + 19 + 2 + 12 + 3 = 55 bytes. The GNSS place is always authenticated, so
    // the size is the same in both versions.
    return Concat({Driver(), NoCard(), Bytes{0x0D, B(0x11 + i)},
                   GnssPlace({.time = base + 10 * kHour + U(i) * kHour, .latitude = 49000, .longitude = 6300}, true),
                   BE24(1150 + U(i))});
}

Bytes LoadUnload(std::uint32_t base, int i)
{
    // The record is 4 + 1 + 19 + 19 + 12 + 3 = 58 bytes, and the second field cycles 1, 2, 3 with
    // i.
    return Concat({BE32(base + 11 * kHour + U(i) * kHour), Bytes{B(1 + i % 3)}, Driver(), NoCard(),
                   GnssPlace({.time = base + 11 * kHour + U(i) * kHour, .latitude = -33520, .longitude = 151120}, true),
                   BE24(1180 + U(i))});
}

Bytes Incident(std::uint8_t type, std::uint32_t begin, bool similar)
{
    // The record is 2 + 4 + 4 + 4 × 19 = 86 bytes, plus the optional byte and the 4 trailing
    // bytes. That gives 91 for 15h (similar) and 90 for 18h, the sizes of their arrays. The end
    // time is always begin + 50.
    Bytes b = Concat({Bytes{type, 0x01}, BE32(begin), BE32(begin + 50), Driver(), NoCard(), Driver(), NoCard()});
    if (similar)
        b.push_back(0x02);
    Append(b, Bytes{0x21, 0x00, 0x01, 0x02}); // manufacturer 21h, its error code
    return b;
}

Bytes Calibration(int version, int i)
{
    Bytes b = Concat({Bytes{B(1 + i % 4)}, NameField("WORKSHOP"), NameField("STREET 1"),
                      CardNumber(0x02, 0x0D, "W000000000000001"), BE32(kDay + 86400 * 365),
                      Padded("WDB9634031L123456", 17), Bytes{0x0D, 0x01}, Padded("AB 123 CD", 13), BE16(8000),
                      BE16(8000), BE16(25000), Padded("315/80 R 22.5", 15), Bytes{90}, BE24(1000 * U(i)),
                      BE24(1000 * U(i) + 5), BE32(kDay - 86400 * U(i)), BE32(kDay - 86400 * U(i) + 10),
                      BE32(kDay + 86400 * 700)});
    // These three 8-byte serials and the 6 bytes added below are the 30 bytes by which the version
    // 2 calibration size 252 exceeds 222.
    if (version == 2)
        Append(b, Concat({SerialNumber(654321, 0x07), SerialNumber(777, 0x0F), SerialNumber(888, 0x10)}));
    Append(b, Concat({Bytes{0x07}, Padded("BP", 2), Padded("SEAL0001", 8)}));
    // Each of these is 11 bytes, the same length as the seal written just above.
    for (int s = 1; s < 5; ++s)
        Append(b, Concat({Bytes{16}, Bytes(10, 0x20)})); // unused
    if (version == 2)
        Append(b, Concat({Bytes{0x01, 0x0D}, BE32(kDay - 86400 * U(i) + 5)}));
    return b;
}

} // namespace

Bytes RecordArray(std::uint8_t type, std::uint16_t size, const std::vector<Bytes>& records)
{
    // For example, RecordArray(06h, 4, {BE32(day)}) gives 06 00 04 00 01 followed by the four date
    // bytes.
    Bytes b{type};
    Append(b, BE16(size));
    Append(b, BE16(static_cast<std::uint16_t>(records.size())));
    // record is a copy, so resizing leaves the caller's vector alone. The count above is cast to
    // 16 bits.
    for (Bytes record : records) {
        record.resize(size, 0x00);
        Append(b, record);
    }
    return b;
}

Bytes RecordArray(std::uint8_t type, const std::vector<Bytes>& records)
{
    // With no records the size is 1 and the count 0, so only the header is written. Later records
    // of another length are cut or padded to the first record's size.
    return RecordArray(type, static_cast<std::uint16_t>(records.empty() ? 1 : records.front().size()), records);
}

Bytes SignatureArray(std::size_t size, std::uint8_t fill) { return RecordArray(0x08, {Bytes(size, fill)}); }

Bytes MakeSmartResponse(std::uint8_t trep, const Bytes& arrays) { return Concat({Bytes{0x76, trep}, arrays}); }

Bytes CardAndGeneration(std::uint8_t cardType, std::uint8_t nation, const std::string& number, std::uint8_t generation)
{
    return Concat({CardNumber(cardType, nation, number), Bytes{generation}});
}

Bytes GnssPlace(const GnssFields& f, bool authenticated)
{
    // The place is 4 + 1 + 3 + 3 = 11 bytes, or 12 with the authentication byte.
    Bytes b = Concat({BE32(f.time), Bytes{f.accuracy}, BE24(static_cast<std::uint32_t>(f.latitude)),
                      BE24(static_cast<std::uint32_t>(f.longitude))});
    if (authenticated)
        b.push_back(f.authentication);
    return b;
}

Bytes SmartCardIWRecord(const CardIWFields& c)
{
    Bytes b = Concat({NameField(c.surname, c.codePage), NameField(c.firstNames, c.codePage),
                      CardAndGeneration(0x01, c.nation, c.cardNumber), BE32(c.expiry), BE32(c.insertion),
                      BE24(c.odometerAtInsertion), Bytes{c.slot}, BE32(c.withdrawal), BE24(c.odometerAtWithdrawal),
                      Bytes{c.nation, c.codePage}, Padded(c.previousRegistration, 13), BE32(c.previousWithdrawal)});
    b.push_back(0x02); // the previous VU's generation
    b.push_back(c.manualInput);
    return b;
}

Bytes SmartRecord(std::uint8_t type, int version, int index)
{
    // Some cases use index or i for times and serials; others ignore it.
    const std::uint32_t i = U(index);
    switch (type) {
    case 0x01: return BE16(ActivityChange(0, false, false, kDriving, 60 * index));
    case 0x02: return Bytes{0x21};
    case 0x03: return BE32(kDay + 86400 + 3600);
    case 0x04:
    // The two certificate placeholders differ only in their fill: 40h for 04h and 80h for 0Fh.
    case 0x0F: return Pattern(205, type == 0x04 ? 0x40 : 0x80);
    case 0x05: return BE24(1250 + i);
    case 0x06: return BE32(kDay + 86400 * i + 86399);
    case 0x08: return Bytes(64, 0x5A);
    case 0x09: return Concat({BE32(kDay + 60 * i), Bytes{B(1 + index % 3)}});
    case 0x0A: return Padded("WDB9634031L123456", 17);
    case 0x0B: return Concat({Bytes{0x01}, Padded("AB 123 CD", 13)});
    case 0x0C: return Calibration(version, index);
    // Only the insertion time and slot vary with index; other fields keep the CardIWFields
    // defaults.
    case 0x0D: return SmartCardIWRecord({.insertion = kDay + 6 * kHour + i, .slot = B(index % 2)});
    case 0x0E: return Concat({Driver(), SerialNumber(4242 + i, 0x01), Bytes{0x01, 0x01}, Padded("D000000000000100", 16)});
    case 0x10:
        return Concat({BE32(0x40000000 + i), BE32(0x50000000 + i), NameField("COMPANY"), NameField("STREET"),
                       CardAndGeneration(0x04, 0x0D, "K000000000000" + std::to_string(index))});
    case 0x11:
        return Concat({Bytes{0x80}, BE32(0x60000000 + i), CardAndGeneration(0x03, 0x0D, "T0000000000001"),
                       BE32(0x70000000), BE32(0x70000001)});
    case 0x12: return Concat({BE32(kDay + 60 * i), Pattern(60, B(index))});
    case 0x13: return Concat({BE32(kDay - 86400 * 30), BE32(kDay + 86400 + 1800)});
    case 0x14: return Concat({BE32(kDay - 86400), CardAndGeneration(0x04, 0x0D, "C0000000000001"), NameField("WORKSHOP")});
    case 0x15: return Incident(0x08, kDay + 200 * i, true);
    case 0x16: return GnssAd(version, kDay, index);
    case 0x17: return Concat({Driver(), Bytes{B(index % 2)}});
    case 0x18: return Incident(0x35, kDay + 100 * i, false);
    case 0x19: {
        Bytes b = Concat({NameField("MAKER"), NameField("MAKER ROAD 1"), Padded("PART-0001", 16), SerialNumber(123456, 0x06),
                          Padded("0102", 4), BE32(kDay - 86400 * 400), BE32(kDay - 86400 * 500),
                          Padded("e1-0001", 16), Bytes{0x02, 0x00}});
        if (version == 2)
            Append(b, Padded("N21-20220901", 12));
        return b;
    }
    case 0x1A: return Concat({BE32(kDay - 86400), BE32(kDay + 7200), Bytes{0x01}});
    case 0x1B:
        // The record is 2 + 4 + 4 + 2 + 19 + 1 = 32 bytes, the size used for array 1Bh.
        return Concat({Bytes{0x07, 0x01}, BE32(kDay + 300 * i), BE32(kDay + 300 * i + 90), Bytes{97, 91}, Driver(),
                       Bytes{0x01}});
    case 0x1C: return Place(version, kDay, index);
    case 0x1E:
        return Concat({BE32(kDay + 400 * i), BE32(kDay + 400 * i + 30), NameField("WORKSHOP"), NameField("STREET 1"),
                       CardAndGeneration(0x02, 0x0D, "W000000000000001")});
    case 0x1F:
        // The record is 2 + 4 + 4 + 4 × 19 + 1 = 87 bytes, the size used for array 1Fh.
        return Concat({Bytes{0x06, 0x01}, BE32(kDay + 500 * i), BE32(kDay + 500 * i + 40), Driver(), NoCard(), NoCard(),
                       Driver(), Bytes{0x01}});
    case 0x20:
    case 0x21:
        // The record is 8 + 16 + 4 = 28 bytes. For 20h the serials count from 654321 with type
        // 07h; for 21h they count from 777 with type 0Fh.
        return Concat({SerialNumber(type == 0x20 ? 654321 + i : 777 + i, type == 0x20 ? 0x07 : 0x0F),
                       Padded(type == 0x20 ? "e1-0002" : "e1-0003", 16), BE32(kDay - 86400 * (450 - i))});
    case 0x22: return BorderCrossing(kDay, index);
    case 0x23: return LoadUnload(kDay, index);
    case 0x24: return Concat({Bytes{0x0D, 0x01}, Padded("AB 123 CD", 13)});
    default: return Pattern(8, type);
    }
}

Bytes SmartOverviewData(const SmartOverviewFields& f)
{
    std::vector<Bytes> locks;
    for (int i = 0; i < f.locks; ++i)
        locks.push_back(SmartRecord(0x10, f.version, i));
    std::vector<Bytes> controls;
    for (int i = 0; i < f.controls; ++i)
        controls.push_back(SmartRecord(0x11, f.version, i));
    // The certificate arrays take certificateSize-byte patterns with the same fills SmartRecord
    // uses.
    Bytes b = Concat({RecordArray(0x04, {Pattern(f.certificateSize, 0x40)}),
                      RecordArray(0x0F, {Pattern(f.certificateSize, 0x80)}), RecordArray(0x0A, {Padded(f.vin, 17)})});
    // Version 1 writes array 0Bh with the registration alone, while version 2 writes array 24h
    // with the nation in front.
    if (f.version == 1)
        Append(b, RecordArray(0x0B, {Concat({Bytes{0x01}, Padded(f.registration, 13)})}));
    else
        Append(b, RecordArray(0x24, {Concat({Bytes{f.nation, 0x01}, Padded(f.registration, 13)})}));
    // Locks and controls use fixed sizes 99 and 32, so a count of 0 still writes their headers,
    // with a count of 0.
    Append(b, Concat({RecordArray(0x03, {BE32(f.currentDateTime)}), RecordArray(0x13, {SmartRecord(0x13, f.version)}),
                      RecordArray(0x02, {SmartRecord(0x02, f.version)}), RecordArray(0x14, {SmartRecord(0x14, f.version)}),
                      RecordArray(0x10, 99, locks), RecordArray(0x11, 32, controls), SignatureArray(f.signatureSize)}));
    return b;
}

Bytes SmartActivitiesData(const SmartDayFields& s)
{
    std::vector<Bytes> cards;
    for (const CardIWFields& card : s.cards)
        cards.push_back(SmartCardIWRecord(card));
    std::vector<Bytes> changes;
    for (std::uint16_t change : s.changes)
        changes.push_back(BE16(change));
    // The day may be dated at any time of it; its records fall on its hours.
    const std::uint32_t midnight = s.day - s.day % 86400;
    // Records below are timed from midnight. For example, a day of 90061 gives midnight 86400,
    // while array 06h keeps 90061 as given.
    std::vector<Bytes> places, gnss, conditions, crossings, loads;
    for (int i = 0; i < s.places; ++i)
        places.push_back(Place(s.version, midnight, i));
    for (int i = 0; i < s.gnssAccumulatedDriving; ++i)
        gnss.push_back(GnssAd(s.version, midnight, i));
    for (int i = 0; i < s.conditions; ++i)
        conditions.push_back(Concat({BE32(midnight + 60 * U(i)), Bytes{B(1 + i % 3)}}));
    for (int i = 0; i < s.borderCrossings; ++i)
        crossings.push_back(BorderCrossing(midnight, i));
    for (int i = 0; i < s.loadUnloadOperations; ++i)
        loads.push_back(LoadUnload(midnight, i));
    const bool v2 = s.version == 2;
    // These fixed sizes must match the helpers: 131 for card records, 2 for each change, and 5 for
    // conditions (a 4-byte time plus a type byte).
    Bytes b = Concat({RecordArray(0x06, {BE32(s.day)}), RecordArray(0x05, {BE24(s.odometerMidnight)}),
                      RecordArray(0x0D, 131, cards), RecordArray(0x01, 2, changes),
                      RecordArray(0x1C, v2 ? 41 : 40, places), RecordArray(0x16, v2 ? 57 : 56, gnss),
                      RecordArray(0x09, 5, conditions)});
    // Border crossing and load/unload arrays are written only in version 2.
    if (v2)
        Append(b, Concat({RecordArray(0x22, 55, crossings), RecordArray(0x23, 58, loads)}));
    Append(b, SignatureArray());
    return b;
}

Bytes SmartEventsFaultsData(int faults, int events, int overSpeedingEvents, int timeAdjustments)
{
    // Records here always use the version 2 layout, and array 1Ah always gets exactly one record.
    const auto list = [](std::uint8_t type, int n) {
        std::vector<Bytes> records;
        for (int i = 0; i < n; ++i)
            records.push_back(SmartRecord(type, 2, i));
        return records;
    };
    return Concat({RecordArray(0x18, 90, list(0x18, faults)), RecordArray(0x15, 91, list(0x15, events)),
                   RecordArray(0x1A, 9, list(0x1A, 1)), RecordArray(0x1B, 32, list(0x1B, overSpeedingEvents)),
                   RecordArray(0x1E, 99, list(0x1E, timeAdjustments)), SignatureArray()});
}

Bytes SmartDetailedSpeedData(std::uint32_t begin, int blocks)
{
    std::vector<Bytes> records;
    for (int i = 0; i < blocks; ++i)
        records.push_back(Concat({BE32(begin + 60 * U(i)), Pattern(60, B(i))}));
    return Concat({RecordArray(0x12, 64, records), SignatureArray()});
}

Bytes SmartTechnicalData(const SmartTechnicalFields& f)
{
    const auto list = [&](std::uint8_t type, int n) {
        std::vector<Bytes> records;
        for (int i = 0; i < n; ++i)
            records.push_back(SmartRecord(type, f.version, i));
        return records;
    };
    // Array 19h takes its record's own size, which grows by 12 bytes in version 2.
    return Concat({RecordArray(0x19, {SmartRecord(0x19, f.version)}), RecordArray(0x20, 28, list(0x20, f.sensors)),
                   RecordArray(0x21, 28, list(0x21, f.gnssFacilities)),
                   RecordArray(0x0C, f.version == 2 ? 252 : 222, list(0x0C, f.calibrations)),
                   RecordArray(0x0E, 45, list(0x0E, f.cards)), RecordArray(0x17, 20, list(0x17, f.consents)),
                   RecordArray(0x1F, 87, list(0x1F, f.interruptions)), SignatureArray()});
}

Bytes MakeSmartVuDownload(int version, int days)
{
    // The kind is ORed into 30h for version 2 or 20h for version 1, so kind 2 gives 32h or 22h.
    const auto trep = [&](int kind) { return B((version == 2 ? 0x30 : 0x20) | kind); };
    Bytes b = MakeSmartResponse(trep(1), SmartOverviewData({.version = version, .locks = 1, .controls = 1}));
    for (int d = 0; d < days; ++d) {
        // Day d starts 86400 × d after kDay, and day + 86399 is its last second. The odometer
        // grows by 200 per day.
        const std::uint32_t day = kDay + 86400 * U(d);
        Append(b, MakeSmartResponse(
                      trep(2), SmartActivitiesData({.version = version,
                                                    .day = day + 86399,
                                                    .odometerMidnight = 1250 + 200 * U(d),
                                                    .cards = {CardIWFields{.insertion = day + 6 * kHour,
                                                                           .withdrawal = day + 18 * kHour}},
                                                    .changes = {ActivityChange(0, false, false, kBreakRest, 0),
                                                                ActivityChange(1, false, true, kBreakRest, 0),
                                                                ActivityChange(0, false, false, kDriving, 360),
                                                                ActivityChange(0, false, false, kWork, 600)},
                                                    .places = 2,
                                                    .gnssAccumulatedDriving = 1,
                                                    .conditions = 1,
                                                    .borderCrossings = 1,
                                                    .loadUnloadOperations = 1})));
    }
    Append(b, Concat({MakeSmartResponse(trep(3), SmartEventsFaultsData(1, 2, 1, 1)),
                      MakeSmartResponse(0x24, SmartDetailedSpeedData(kDay + 6 * kHour, 3)),
                      MakeSmartResponse(trep(5), SmartTechnicalData({.version = version, .interruptions = 1}))}));
    return b;
}

std::vector<SmartResponse> SplitSmartResponses(std::span<const std::uint8_t> all)
{
    const auto be16 = [&](std::size_t at) { return std::size_t{all[at]} << 8 | all[at + 1]; };
    std::vector<SmartResponse> responses;
    std::size_t at = 0;
    // A response must start with 76h. Any other byte, or fewer than 2 bytes left, ends the split.
    while (at + 2 <= all.size() && all[at] == 0x76) {
        SmartResponse r{at, at, all[at + 1], {}, {}};
        at += 2;
        while (at + 5 <= all.size()) {
            // An array's length is size × count; for example, the header 0D 00 83 00 01 gives 131
            // bytes.
            const std::size_t length = be16(at + 1) * be16(at + 3);
            if (at + 5 + length > all.size())
                return responses;
            if (all[at] == 0x08) {
                // The signature array ends a response. Its records are kept without their header,
                // unlike the other arrays.
                r.signature = all.subspan(at + 5, length);
                at += 5 + length;
                break;
            }
            // Other arrays keep their 5-byte header, so they can be appended back as they are.
            r.arrays.emplace_back(all[at], all.subspan(at, 5 + length));
            at += 5 + length;
        }
        // If no signature array is found, the response ends after its last whole array.
        r.end = at;
        responses.push_back(r);
    }
    return responses;
}

} // namespace pellkit::test
