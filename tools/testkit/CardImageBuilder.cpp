/*
 * Builds driver card images as a run of blocks, each a 5-byte header (2-byte FID, kind byte,
 * 2-byte body length) followed by its body, all appended to image_ through AddFile. The helpers
 * for particular files build a body, pass it to AddFile and return the builder, so chained calls
 * lay blocks down in call order. The free functions assemble whole cards: a card from TCardFields
 * padded with filler, synthetic cards with generated activity rings, and a driver card whose file
 * sizes follow ApplicationCounts. SignCardImage walks a finished image again, swaps in
 * certificates and rewrites each signature block over the data block of the same FID before it.
 */
#include "CardImageBuilder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace pellkit::test {

// A negative announced means the body's real size; any other value is written as it is, so a test
// can make a header whose length disagrees with its body.
CardImageBuilder& CardImageBuilder::AddFile(std::uint16_t fid, std::uint8_t kind, const Bytes& body, int announced)
{
    AppendBE(image_, fid, 2);
    image_.push_back(kind);
    AppendBE(image_, announced < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(announced), 2);
    Append(image_, body);
    return *this;
}

CardImageBuilder& CardImageBuilder::AddSignature(std::uint16_t fid, std::uint8_t fill)
{
    // The signature block takes the FID of the data it signs and differs only in kind 1.
    return AddFile(fid, 1, Bytes(128, fill));
}

CardImageBuilder& CardImageBuilder::AddSigned(std::uint16_t fid, const Bytes& body, std::uint8_t fill)
{
    // The data block must come first, because SignCardImage signs the latest data block it has
    // seen for the FID.
    return AddFile(fid, 0, body).AddSignature(fid, fill);
}

CardImageBuilder& CardImageBuilder::AddRaw(const Bytes& bytes)
{
    Append(image_, bytes);
    return *this;
}

// Ten bytes, multi-byte fields big-endian: type 1, structure version 2, events 1, faults 1,
// activity length 2, vehicle records 2, place records 1.
Bytes CardImageBuilder::ApplicationIdentificationBody(const ApplicationCounts& c)
{
    Bytes body{c.typeOfTachographCardId};
    AppendBE(body, c.cardStructureVersion, 2);
    body.push_back(c.noOfEventsPerType);
    body.push_back(c.noOfFaultsPerType);
    AppendBE(body, c.activityStructureLength, 2);
    AppendBE(body, c.noOfCardVehicleRecords, 2);
    body.push_back(c.noOfCardPlaceRecords);
    return body;
}

CardImageBuilder& CardImageBuilder::AddApplicationIdentification(const ApplicationCounts& counts)
{
    return AddFile(0x0501, 0, ApplicationIdentificationBody(counts));
}

Bytes CardImageBuilder::IdentificationBody(const CardIdentification& id)
{
    // The field order is nation, card number padded to 16, authority name, issue date, validity
    // begin, expiry date, surname, first names, birth date, and language padded to 2.
    return Concat({Bytes{id.nation}, Padded(id.cardNumber, 16), NameField(id.authority), BE32(id.issueDate),
                   BE32(id.validityBegin), BE32(id.expiryDate), NameField(id.surname), NameField(id.firstNames),
                   BE32(id.birthDate), Padded(id.language, 2)});
}

Bytes CardImageBuilder::IdentificationBody(std::uint8_t nation, const std::string& cardNumber,
                                           const std::string& surname, const std::string& firstNames)
{
    // Designated initializers leave authority, dates, birth date and language at the
    // CardIdentification defaults.
    return IdentificationBody({.nation = nation, .cardNumber = cardNumber, .surname = surname, .firstNames = firstNames});
}

CardImageBuilder& CardImageBuilder::AddIdentification(const CardIdentification& id)
{
    return AddFile(0x0520, 0, IdentificationBody(id));
}

CardImageBuilder& CardImageBuilder::AddIdentification(std::uint8_t nation, const std::string& cardNumber,
                                                      const std::string& surname, const std::string& firstNames)
{
    return AddFile(0x0520, 0, IdentificationBody(nation, cardNumber, surname, firstNames));
}

CardImageBuilder& CardImageBuilder::AddCardDownload(std::uint32_t time) { return AddFile(0x050E, 0, BE32(time)); }

CardImageBuilder& CardImageBuilder::AddDriverActivity(std::uint16_t oldest, std::uint16_t newest, const Bytes& ring)
{
    // The two pointers are byte offsets into the ring as given; SyntheticWorkingCardImage passes
    // newest as the start offset of its last record.
    return AddFile(0x0504, 0, Concat({BE16(oldest), BE16(newest), ring}));
}

CardImageBuilder& CardImageBuilder::AddOtherRequiredFiles(std::uint8_t fill)
{
    // The two certificate files are plain 194-byte data blocks with no signature block after them.
    AddFile(0xC100, 0, Bytes(194, fill)).AddFile(0xC108, 0, Bytes(194, fill));
    // Each size is the body with no records: nothing for events and faults, 2 bytes for vehicles,
    // 1 for places, 46 for control activity and 56 × 5 = 280 for specific conditions, all zero and
    // each signed with fill.
    for (const auto& [fid, size] : {std::pair<std::uint16_t, std::size_t>{0x0502, 0}, {0x0503, 0}, {0x0505, 2},
                                    {0x0506, 1}, {0x0508, 46}, {0x0522, 56 * 5}})
        AddSigned(fid, Bytes(size, 0x00), fill);
    return *this;
}

Bytes DailyRecord(std::uint16_t previousLength, std::uint16_t length, std::uint32_t date,
                  std::initializer_list<std::uint16_t> changes)
{
    // The 12-byte header is written as given; the caller must pass length = 12 + 2 × changes, e.g.
    // 16 for two changes, since nothing here checks it.
    Bytes out = Concat({BE16(previousLength), BE16(length), BE32(date), BE16(0x0001), BE16(0x0010)});
    for (std::uint16_t change : changes)
        AppendBE(out, change, 2);
    return out;
}

Bytes MakeCardImage(const TCardFields& fields)
{
    CardImageBuilder image;
    if (fields.identification)
        image.AddIdentification(fields.nation, fields.cardNumber, fields.surname, fields.firstNames);
    if (fields.lastDownload)
        image.AddCardDownload(*fields.lastDownload);
    // Each filler block takes 30 bytes (5 header, 25 body) and is added only while it still fits
    // within padTo. With no identification and no download and padTo 200, six blocks give 180
    // bytes, and a seventh would make 210. Each body is filled with the image size at that point
    // cut to 8 bits, so the blocks differ.
    while (image.Image().size() + 30 <= fields.padTo)
        image.AddFile(0x0002, 0, Bytes(25, static_cast<std::uint8_t>(image.Image().size())));
    return image.Image();
}

Bytes SyntheticCardImage(int index)
{
    constexpr std::uint32_t kLastDownload = 1705307400; // 2024-01-15 08:30:00 UTC
    constexpr std::uint32_t kIssued = 1672531200;       // 2023-01-01
    constexpr std::uint32_t kExpires = 1830297600;      // 2028-01-01
    char number[17];
    // The index is clamped so its 11 digits plus "SIM" and "00" make exactly 16 characters, which
    // fit number with its NUL.
    std::snprintf(number, sizeof number, "SIM%011d00", std::clamp(index, 0, 99999999));
    return MakeCardImage()
        .AddApplicationIdentification()
        .AddIdentification({.nation = 0x11,
                            .cardNumber = number,
                            .authority = "SIMULATED CARD AUTHORITY",
                            .issueDate = kIssued,
                            .validityBegin = kIssued,
                            .expiryDate = kExpires,
                            .surname = "SIMULATED",
                            .firstNames = "TEST DRIVER",
                            .birthDate = 0x19700101,
                            .language = "en"})
        .AddCardDownload(kLastDownload)
        .Image();
}

Bytes SyntheticWorkingCardImage(int index, int days, std::uint32_t lastDownload)
{
    // The clamp keeps at least one day, and keeps the ring within 16-bit lengths: 365 days × 30
    // bytes = 10950.
    days = std::clamp(days, 1, 365);
    // The midnight UTC of lastDownload's day, minus days days, so the last record (d = days − 1)
    // is the day before. For example, 1705307400 → 1705276800, and with 7 days → 1704672000.
    const std::uint32_t firstDay = lastDownload - lastDownload % 86400 - static_cast<std::uint32_t>(days) * 86400;
    // The activity goes in bits 11–12 and the minute in the low 11 bits, e.g. word(2, 330) =
    // 0x1000 | 0x14A = 0x114A.
    const auto word = [](int activity, int minute) {
        return static_cast<std::uint16_t>((activity & 3) << 11 | (minute & 0x7FF));
    };
    Bytes ring;
    std::uint16_t previous = 0;
    std::uint16_t newest = 0;
    for (int d = 0; d < days; ++d) {
        const std::uint32_t date = firstDay + static_cast<std::uint32_t>(d) * 86400;
        // 1970-01-01 was a Thursday: days 2 and 3 of the week are the weekend.
        const bool weekend = (date / 86400 + 3) % 7 >= 5;
        // Each day opens with activity 0 at minute 0, and a weekend keeps only that. For example,
        // 1970-01-03 gives (2 + 3) % 7 = 5.
        std::vector<std::uint16_t> changes{word(0, 0)};
        if (!weekend) {
            // start runs from 330 to 419 and shift from 0 to 59, so days differ without leaving
            // the morning.
            const int start = 330 + (d * 37) % 90; // 05:30 .. 07:00
            const int shift = (d * 53) % 60;
            // The offsets rise, so the eight changes are in time order. The latest, 419 + 600 + 59
            // = 1078, stays within the day and the 11-bit minute field.
            for (const auto& [activity, at] : {std::pair{2, start}, std::pair{3, start + 20},
                                               std::pair{0, start + 170 + shift}, std::pair{3, start + 215 + shift},
                                               std::pair{1, start + 400 + shift}, std::pair{2, start + 430 + shift},
                                               std::pair{3, start + 480 + shift}, std::pair{0, start + 600 + shift}})
                changes.push_back(word(activity, at));
        }
        // 12 header bytes plus 2 per change: 30 on a working day (9 changes), 14 on a weekend.
        const auto length = static_cast<std::uint16_t>(12 + 2 * changes.size());
        // previous links each record to the length of the one before it (0 for the first). The two
        // words are d + 1 and either 420 or 0 on weekends.
        Bytes record = Concat({BE16(previous), BE16(length), BE32(date), BE16(static_cast<std::uint16_t>(d + 1)),
                               BE16(static_cast<std::uint16_t>(weekend ? 0 : 420))});
        for (const std::uint16_t change : changes)
            AppendBE(record, change, 2);
        // The offset is taken before appending, so newest points at the start of the last record
        // while oldest stays 0.
        newest = static_cast<std::uint16_t>(ring.size());
        Append(ring, record);
        previous = length;
    }
    char number[17];
    std::snprintf(number, sizeof number, "SIM%011d01", std::clamp(index, 0, 99999999));
    return MakeCardImage()
        .AddApplicationIdentification({.activityStructureLength = static_cast<std::uint16_t>(ring.size())})
        .AddIdentification({.nation = 0x11,
                            .cardNumber = number,
                            .authority = "SIMULATED CARD AUTHORITY",
                            .issueDate = firstDay,
                            .validityBegin = firstDay,
                            .expiryDate = firstDay + 5 * 365 * 86400u,
                            .surname = "SIMULATED",
                            .firstNames = "WORKING DRIVER",
                            .birthDate = 0x19800101,
                            .language = "en"})
        .AddCardDownload(lastDownload)
        .AddDriverActivity(0, newest, ring)
        .Image();
}

Bytes MakeDriverCardImage(const ApplicationCounts& c, CardContent content)
{
    const Bytes registration = Concat({Bytes{0x11, 0x01}, Padded("AB 123 CD", 13)});
    CardImageBuilder image;
    image.AddSigned(0x0002, Pattern(25, 0x10))
        .AddFile(0x0005, 0, Pattern(8, 0x20))
        .AddSigned(0x0501, CardImageBuilder::ApplicationIdentificationBody(c))
        .AddSigned(0x0520, CardImageBuilder::IdentificationBody({.nation = 0x11,
                                                                 .cardNumber = "F0000000000001",
                                                                 .authority = "FUZZ CARD AUTHORITY",
                                                                 .issueDate = 1672531200,
                                                                 .validityBegin = 1672531200,
                                                                 .expiryDate = 1830297600,
                                                                 .surname = "EXAMPLE",
                                                                 .firstNames = "SAMPLE HOLDER",
                                                                 .birthDate = 0x19700101,
                                                                 .language = "en"}))
        .AddSigned(0x050E, BE32(1705307400));
    // Identification-only cards stop after the card download block.
    if (content == CardContent::Identification)
        return image.Image();

    image.AddSigned(0x0521, Concat({NameField("LICENCE AUTHORITY"), Bytes{0x11}, Padded("L0000001", 16)}));

    Bytes events;
    // There are 6 × noOfEventsPerType records of 24 bytes (1 + 4 + 4 + 2 + 13); the first byte
    // counts up from 1 and both times step one second per record.
    for (int i = 0; i < 6 * c.noOfEventsPerType; ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        Append(events, Concat({Bytes{static_cast<std::uint8_t>(i + 1)}, BE32(1705000000 + n), BE32(1705000600 + n),
                               Bytes{0x11, 0x01}, Padded("AB123", 13)}));
    }
    image.AddSigned(0x0502, events);
    // The faults are 2 × noOfFaultsPerType records of 24 bytes, all 0x07.
    image.AddSigned(0x0503, Bytes(static_cast<std::size_t>(2 * c.noOfFaultsPerType * 24), 0x07));

    // Two days in the ring: two changes, then one; the rest unused.
    Bytes ring = Concat({DailyRecord(0, 16, 1705276800, {0x0000, 0x1800}), DailyRecord(16, 14, 1705363200, {0x2000})});
    // The two records take 16 + 14 = 30 bytes. The ring is padded with zeros or cut to
    // activityStructureLength, so a smaller length truncates them.
    ring.resize(c.activityStructureLength, 0);
    // oldest 0 and newest 16 point at the two records' starts in the ring.
    image.AddSigned(0x0504, Concat({BE16(0), BE16(16), ring}));

    // The file starts with a 2-byte word of 1, then noOfCardVehicleRecords records of 31 bytes (6
    // + 4 + 4 + 15 + 2).
    Bytes vehicles = BE16(1);
    for (int i = 0; i < c.noOfCardVehicleRecords; ++i)
        Append(vehicles, Concat({Pattern(6, static_cast<std::uint8_t>(i)), BE32(1705000000), BE32(1705100000),
                                 registration, BE16(static_cast<std::uint16_t>(i))}));
    image.AddSigned(0x0505, vehicles);

    // The file starts with one byte 0, then noOfCardPlaceRecords records of 10 bytes.
    Bytes places{0x00};
    for (int i = 0; i < c.noOfCardPlaceRecords; ++i)
        Append(places, Concat({BE32(1705000000 + static_cast<std::uint32_t>(i)), Bytes{0x01, 0x11, 0x00, 0x00, 0x10, 0x00}}));
    image.AddSigned(0x0506, places);

    image.AddSigned(0x0507, Concat({BE32(1705300000), registration}));
    Bytes control(46, 0x00);
    control[0] = 0x80;
    image.AddSigned(0x0508, control);

    Bytes conditions;
    // There are 56 records of 5 bytes; only the first two carry a time and the byte 1, and the
    // rest are zero.
    for (std::uint32_t i = 0; i < 56; ++i)
        Append(conditions, Concat({BE32(i < 2 ? 1705000000 + i : 0), Bytes{static_cast<std::uint8_t>(i < 2 ? 1 : 0)}}));
    image.AddSigned(0x0522, conditions);

    // As in AddOtherRequiredFiles, the certificates get no signature block.
    image.AddFile(0xC100, 0, Pattern(194, 0x40)).AddFile(0xC108, 0, Pattern(194, 0x40));
    return image.Image();
}

Bytes SignCardImage(const Bytes& image, const std::function<Bytes(const Bytes&)>& sign, const Bytes& cardCertificate,
                    const Bytes& memberStateCertificate)
{
    CardImageBuilder out;
    std::map<std::uint16_t, Bytes> data;
    std::size_t at = 0;
    // The walk ends once fewer than a header's 5 bytes remain; those bytes are copied raw at the
    // end.
    while (image.size() - at >= 5) {
        const auto fid = static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]);
        const std::uint8_t kind = image[at + 2];
        const std::size_t length = static_cast<std::size_t>(image[at + 3] << 8 | image[at + 4]);
        // A header announcing more than the image holds has its body cut at the image's end, which
        // also ends the walk.
        const std::size_t end = std::min(image.size(), at + 5 + length);
        Bytes body(image.begin() + static_cast<std::ptrdiff_t>(at + 5), image.begin() + static_cast<std::ptrdiff_t>(end));
        if (kind == 0 && fid == 0xC100)
            body = cardCertificate;
        else if (kind == 0 && fid == 0xC108)
            body = memberStateCertificate;
        // data keeps the latest data body per FID, after any certificate swap, so a certificate's
        // signature covers the new certificate. A signature with no data block before it signs the
        // empty body that operator[] creates.
        if (kind == 0)
            data[fid] = body;
        else if (kind == 1)
            body = sign(data[fid]);
        // AddFile rewrites each header's length from the new body, so signatures or certificates
        // of another size, and headers that disagreed with their bodies, get lengths matching what
        // follows.
        out.AddFile(fid, kind, body);
        at = end;
    }
    return out.AddRaw(Bytes(image.begin() + static_cast<std::ptrdiff_t>(at), image.end())).Image();
}

} // namespace pellkit::test
