// Writes the starting corpora of the fuzz targets:
//
//   pellkit-fuzz-seeds OUTDIR [SAMPLES_DIR]
//
// OUTDIR/<target>/ gets small cases built here, and, when SAMPLES_DIR holds
// real downloads, cases made from them: card images, overview blocks, their
// certificates and data files packed from them. Those stay in the build
// folder; they hold real people's data.
//
// Plain C++ on purpose: it needs none of the instrumented libraries. The
// cards, overviews, data files and generation-2 certificates come from the
// test builders (tools/testkit).

#include "SmartCardBuilder.h"
#include "ContainerBuilder.h"
#include "CvCertificateBuilder.h"
#include "SmartVuBuilder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

using namespace pellkit::test;

namespace {

// Both the start and the count are clamped, so a length read from a header can never run past the
// end. With 10 bytes, Slice(b, 8, 5) gives bytes 8 and 9, and Slice(b, 12, 3) gives nothing.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t n)
{
    from = std::min(from, b.size());
    n = std::min(n, b.size() - from);
    return Bytes(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(from + n));
}

// ---- Vexa frames ------------------------------------------------------------------

Bytes Frame(std::uint8_t code, const Bytes& data)
{
    // The header is 02 61 00, then the two-byte length of the code plus the data, then the code
    // byte and the data.
    Bytes f = Concat({Bytes{0x02, 0x61, 0x00}, BE16(std::uint16_t(data.size() + 1)), Bytes{code}, data});
    std::uint8_t sum = 0;
    // The XOR starts at index 1, so the leading 02 is left out and everything up to the end of the
    // data is covered. For Frame(0x83, {}), that is 61^00^00^01^83 = E3, which gives 02 61 00 00
    // 01 83 E3 03.
    for (std::size_t i = 1; i < f.size(); ++i)
        sum ^= f[i];
    f.push_back(sum);
    f.push_back(0x03);
    return f;
}

// A whole session as the Vexa answers it: configuration, settings, end,
// clock, clock write, open, the data file in blocks, end of file, finish.
Bytes Session(const Bytes& file)
{
    Bytes s = Frame(0x00, {0x00, 0x01, 0x00, 0x02});
    Append(s, Frame(0x00, {}));
    Append(s, Frame(0x00, {}));
    Append(s, Frame(0x00, {0x00, 0x03, 0x00, 0x04}));
    Append(s, Frame(0x00, {}));
    Append(s, Frame(0x00, {0x00, 0x00, 0x10, 0x00}));
    // The file goes out in chunks of 512 bytes, and the last chunk may be shorter. A 1200-byte
    // file gives 512, 512 and 176. An empty file gives no data frame at all.
    for (std::size_t at = 0; at < file.size(); at += 512)
        Append(s, Frame(0x00, Slice(file, at, 512)));
    Append(s, Frame(0x83, {}));
    Append(s, Frame(0x00, {}));
    return s;
}

// The overview's length when a VU download starts with a whole one.
std::optional<std::size_t> OverviewOf(const Bytes& download)
{
    // OverviewLength reports input that is not a download by throwing EPackError. Turning that
    // into nullopt lets SampleSeeds branch on it.
    try {
        return OverviewLength(download);
    } catch (const EPackError&) {
        return std::nullopt;
    }
}

// The data and signature bodies of a card image, by FID (first of each kind).
struct CardFiles {
    // The pairs keep file order and keep duplicates. The pointers that Data and Signature return
    // point into these vectors, so they last only as long as this CardFiles stays unchanged.
    std::vector<std::pair<std::uint16_t, Bytes>> data;
    std::vector<std::pair<std::uint16_t, Bytes>> signatures;
    const Bytes* Data(std::uint16_t fid) const
    {
        for (const auto& [f, body] : data)
            if (f == fid)
                return &body;
        return nullptr;
    }
    const Bytes* Signature(std::uint16_t fid) const
    {
        for (const auto& [f, body] : signatures)
            if (f == fid)
                return &body;
        return nullptr;
    }
};

// Each record has a five-byte header: a big-endian FID, a kind byte and a big-endian length,
// followed by the body. Kind 0 goes to data and every other kind goes to signatures. The header C1
// 08 00 00 C2 gives FID C108, kind 0 and 194 bytes at offsets 5 to 198, and the next record starts
// at 199. A length that runs past the end is clamped by Slice, which ends the walk; fewer than
// five trailing bytes are ignored.
CardFiles SplitCard(const Bytes& image)
{
    CardFiles files;
    std::size_t at = 0;
    while (at + 5 <= image.size()) {
        const std::uint16_t fid = std::uint16_t(image[at] << 8 | image[at + 1]);
        const std::uint8_t kind = image[at + 2];
        const std::size_t length = std::size_t(image[at + 3] << 8 | image[at + 4]);
        const Bytes body = Slice(image, at + 5, length);
        (kind == 0 ? files.data : files.signatures).emplace_back(fid, body);
        at += 5 + length;
    }
    return files;
}

// The generation-2 certificate target's input: a count of links, then
// root | member state | equipment | links | data | signature, each with its
// 2-byte length.
Bytes CvInput(const Bytes& root, const Bytes& ms, const Bytes& equipment, const std::vector<Bytes>& links = {},
              const Bytes& data = {}, const Bytes& signature = {})
{
    // The link count is a single byte, and every piece carries a two-byte length, even an empty
    // one. For CvInput(eu, {}, {}), the input is a count of 0, the root with its length, and then
    // four zero lengths.
    Bytes input{static_cast<std::uint8_t>(links.size())};
    std::vector<Bytes> pieces = {root, ms, equipment};
    pieces.insert(pieces.end(), links.begin(), links.end());
    pieces.push_back(data);
    pieces.push_back(signature);
    for (const Bytes& piece : pieces) {
        Append(input, BE16(static_cast<std::uint16_t>(piece.size())));
        Append(input, piece);
    }
    return input;
}

// The generation-2 application's files: data (kind 02h) and signatures (03h).
CardFiles SplitG2Card(const Bytes& image)
{
    CardFiles files;
    std::size_t at = 0;
    while (at + 5 <= image.size()) {
        const std::uint16_t fid = std::uint16_t(image[at] << 8 | image[at + 1]);
        const std::uint8_t kind = image[at + 2];
        const std::size_t length = std::size_t(image[at + 3] << 8 | image[at + 4]);
        // Records of any other kind are skipped but still stepped over by their length.
        if (kind == 0x02 || kind == 0x03)
            (kind == 0x02 ? files.data : files.signatures).emplace_back(fid, Slice(image, at + 5, length));
        at += 5 + length;
    }
    return files;
}

// ---- output ---------------------------------------------------------------------------

// ---- Compliance timelines (FuzzCompliance.cpp: a kind byte, 24 bits of minutes) --

Bytes Record(std::uint8_t kind, std::uint32_t minutes)
{
    // Only the low 24 bits of minutes are kept, written high byte first: Record(3, 270) gives 03
    // 00 01 0E.
    return {kind, std::uint8_t(minutes >> 16), std::uint8_t(minutes >> 8), std::uint8_t(minutes)};
}

// From Monday 00:00: five days of driving, breaks, work and rest, a weekend off.
Bytes WorkingWeek(std::uint8_t crew)
{
    // The crew bits are ORed into every kind inside the days, but not into the opening and closing
    // rests. The five values of each day add up to 270+45+240+30+855 = 1440, a whole day.
    enum : std::uint8_t { Rest = 0, Work = 2, Driving = 3 };
    Bytes week = Record(Rest, 6 * 60);
    for (int day = 0; day < 5; ++day)
        for (const auto& [kind, minutes] : {std::pair{Driving, 270}, {Rest, 45}, {Driving, 240}, {Work, 30}, {Rest, 855}})
            Append(week, Record(std::uint8_t(kind | crew), std::uint32_t(minutes)));
    Append(week, Record(Rest, 2 * 1440));
    return week;
}

// Files are written to root/target/name, and directories are made as needed.
class Corpus {
public:
    explicit Corpus(fs::path root) : root_(std::move(root)) {}

    void Add(const std::string& target, const std::string& name, const Bytes& bytes)
    {
        const fs::path dir = root_ / target;
        fs::create_directories(dir);
        // The file is truncated, so a rerun, or a second Add with the same target and name,
        // replaces the earlier file.
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A failed open leaves the stream failed too, so this one test catches both a failed open
        // and a failed write. After any failure, ok_ stays false.
        if (!out) {
            std::cerr << "cannot write " << (dir / name) << '\n';
            ok_ = false;
        }
        // The count includes writes that failed.
        ++count_;
    }
    bool Ok() const { return ok_; }
    int Count() const { return count_; }

private:
    fs::path root_;
    bool ok_ = true;
    int count_ = 0;
};

std::optional<Bytes> ReadFile(const fs::path& path)
{
    // This returns nullopt only when the file cannot be opened; an empty file gives empty bytes.
    // The stream buffer iterators copy raw bytes without skipping whitespace.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The EU's generation-2 root certificate as the program carries it.
Bytes EuRoot()
{
    // A missing file gives empty bytes. BuiltSeeds checks for that, but SampleSeeds passes the
    // result on regardless, which gives a zero-length root piece.
    return ReadFile(fs::path(PELLKIT_ROOTS_DIR) / "european-root-gen2-1.cer").value_or(Bytes{});
}

// A smart VU download's overview (76 21 or 76 31 first): its member state
// and VU certificates, the record arrays its signature covers, and the
// signature.
std::optional<std::array<Bytes, 4>> G2Overview(const Bytes& download)
{
    // Each array header is a type byte, a big-endian record size and a big-endian record count,
    // and the body length is size times count. The header 04 00 C8 00 01 gives type 04 with 200
    // bytes. Type 08 ends the walk with the signature. Types 04 and 0F fill the certificate slots,
    // and a later array of the same type replaces an earlier one. Any other type is appended
    // whole, header included, to the signed part. Running out of bytes before a type 08 array
    // gives nullopt.
    if (download.size() < 2 || download[0] != 0x76 || (download[1] != 0x21 && download[1] != 0x31))
        return std::nullopt;
    std::array<Bytes, 4> parts; // member state, VU, signed, signature
    std::size_t at = 2;
    while (at + 5 <= download.size()) {
        const std::uint8_t type = download[at];
        const std::size_t length = std::size_t(download[at + 1] << 8 | download[at + 2]) *
                                   std::size_t(download[at + 3] << 8 | download[at + 4]);
        const Bytes array = Slice(download, at, 5 + length);
        if (type == 0x08) {
            parts[3] = Slice(array, 5, length);
            return parts;
        }
        if (type == 0x04 || type == 0x0F)
            parts[type == 0x04 ? 0 : 1] = Slice(array, 5, length);
        else
            Append(parts[2], array);
        at += 5 + length;
    }
    return std::nullopt;
}

void BuiltSeeds(Corpus& c)
{
    const ApplicationCounts small{.noOfEventsPerType = 1,
                                  .noOfFaultsPerType = 1,
                                  .activityStructureLength = 64,
                                  .noOfCardVehicleRecords = 2,
                                  .noOfCardPlaceRecords = 2};
    const Bytes card = MakeDriverCardImage(small);
    const Bytes cardQuick = MakeDriverCardImage(small, CardContent::Identification);
    // With default counts, every record area is empty.
    const Bytes zeroCounts = MakeDriverCardImage({});
    const Bytes overview = MakeOverview(1, 1);

    c.Add("card", "full", card);
    c.Add("card", "identification-only", cardQuick);
    c.Add("card", "zero-counts", zeroCounts);
    c.Add("card", "more-records",
          MakeDriverCardImage({.noOfEventsPerType = 3,
                               .noOfFaultsPerType = 2,
                               .activityStructureLength = 200,
                               .noOfCardVehicleRecords = 5,
                               .noOfCardPlaceRecords = 4}));

    // Smart tachograph cards of both versions, with and without the
    // generation-1 application, and the variants real cards show.
    for (const int version : {1, 2})
        for (const bool generation1 : {true, false}) {
            // These are four images: v1-both, v1-alone, v2-both and v2-alone.
            SmartCard g2{.version = version, .generation1 = generation1};
            c.Add("card-g2", "v" + std::to_string(version) + (generation1 ? "-both" : "-alone"), MakeSmartCardImage(g2));
        }
    {
        SmartCard g2{.version = 2, .generation1 = false, .counts = {.noOfEventsPerType = 1, .noOfFaultsPerType = 1}};
        SmartCardFiles files = MakeSmartCardFiles(g2);
        // This adds one extra file with a nine-byte pattern, sets file 0506 to 30 bytes by
        // truncating or padding it, and drops file 0501.
        files.files.emplace_back(0x0531, Pattern(9));
        files.Find(0x0506)->resize(30);
        files.Remove(0x0501);
        c.Add("card-g2", "variants", AssembleSmartCardImage(g2, files));
    }
    // A generation-1 image is also fed to the smart card target.
    c.Add("card-g2", "generation-1", card);

    c.Add("overview", "one-lock-one-control", overview);
    c.Add("overview", "no-locks", MakeOverview(0, 0));
    c.Add("overview", "three-locks-two-controls", MakeOverview(3, 2));

    // Whole VU downloads: the overview and one block of every kind.
    const Bytes overviewResponse = Concat({Bytes{0x76, 0x01}, overview});
    // The second day block below uses a day 172799 seconds after kDay.
    const Bytes day = MakeTransferResponse(
        0x02, ActivitiesData({.cards = {CardIWFields{}, CardIWFields{.slot = 1}},
                              .changes = {ActivityChange(0, false, false, kBreakRest, 0), ActivityChange(1, false, true, kBreakRest, 0),
                                          ActivityChange(0, false, false, kDriving, 360), ActivityChange(1, true, false, kWork, 370),
                                          ActivityChange(0, true, false, kBreakRest, 600)},
                              .places = 2,
                              .conditions = 2}));
    const Bytes download = MakeVuDownload({overviewResponse, day,
                                           MakeTransferResponse(0x02, ActivitiesData({.day = kDay + 86399 + 86400})),
                                           MakeTransferResponse(0x03, EventsFaultsData(2, 2, 1, 1)),
                                           MakeTransferResponse(0x04, DetailedSpeedData(kDay, 3)),
                                           MakeTransferResponse(0x05, TechnicalData(2))});
    for (const char* target : {"vu-blocks", "views"}) {
        c.Add(target, "download", download);
        c.Add(target, "overview-only", overviewResponse);
        c.Add(target, "one-day", MakeVuDownload({overviewResponse, day}));
    }
    // Smart tachograph downloads of both versions, and their variants.
    for (const int version : {1, 2}) {
        const std::string v = "-v" + std::to_string(version);
        const Bytes smart = MakeSmartVuDownload(version, 2);
        // The response code is 31 for version 2 and 21 for version 1, which are the two second
        // bytes that G2Overview accepts.
        const Bytes smartOverview = MakeSmartResponse(version == 2 ? 0x31 : 0x21, SmartOverviewData({.version = version}));
        for (const char* target : {"smart-vu", "views"}) {
            c.Add(target, "smart-download" + v, smart);
            c.Add(target, "smart-overview-only" + v, smartOverview);
        }
        c.Add("register", "smart-download" + v, smart);
    }
    const Bytes smartDay = MakeSmartResponse(
        0x32, SmartActivitiesData({.cards = {CardIWFields{}},
                                   .changes = {ActivityChange(0, false, false, kDriving, 0), ActivityChange(1, false, true, kBreakRest, 0)},
                                   .places = 1,
                                   .gnssAccumulatedDriving = 1,
                                   .conditions = 1,
                                   .borderCrossings = 1,
                                   .loadUnloadOperations = 1}));
    const Bytes smartOverview = MakeSmartResponse(0x31, SmartOverviewData({.locks = 1, .controls = 1}));
    // After the whole day response, the same bytes follow again without their two-byte response
    // header.
    c.Add("smart-vu", "day-without-its-header", Concat({smartOverview, smartDay, Bytes(smartDay.begin() + 2, smartDay.end())}));
    c.Add("smart-vu", "odd-record-sizes",
          Concat({smartOverview, MakeSmartResponse(0x32, Concat({RecordArray(0x06, {BE32(kDay)}),
                                                                 RecordArray(0x0D, 129, {SmartCardIWRecord({})}),
                                                                 RecordArray(0x1C, 44, {SmartRecord(0x1C, 2)}),
                                                                 RecordArray(0x7E, {Bytes{1, 2, 3}}), SignatureArray()}))}));
    c.Add("smart-vu", "day-arrays", Bytes(smartDay.begin() + 2, smartDay.end()));
    c.Add("smart-vu", "technical-and-events",
          Concat({MakeSmartResponse(0x35, SmartTechnicalData({.gnssFacilities = 1, .interruptions = 2})),
                  MakeSmartResponse(0x33, SmartEventsFaultsData(1, 1, 1, 1))}));
    // Each block body is followed by 128 zero bytes.
    c.Add("vu-blocks", "activities-data", Concat({ActivitiesData({.places = 1}), Bytes(128, 0)}));
    c.Add("vu-blocks", "events-data", Concat({EventsFaultsData(1, 1, 1, 1), Bytes(128, 0)}));
    c.Add("vu-blocks", "speed-data", Concat({DetailedSpeedData(kDay, 2), Bytes(128, 0)}));
    c.Add("vu-blocks", "technical-data", Concat({TechnicalData(1), Bytes(128, 0)}));
    c.Add("views", "card", card);
    c.Add("views", "card-more-records", MakeDriverCardImage({.noOfEventsPerType = 3,
                                                             .noOfFaultsPerType = 2,
                                                             .activityStructureLength = 200,
                                                             .noOfCardVehicleRecords = 5,
                                                             .noOfCardPlaceRecords = 4}));

    // One file of each kind the register tells apart.
    c.Add("register", "card", card);
    // This is the quick card image placed behind the two bytes 76 06.
    c.Add("register", "card-via-vu", Concat({Bytes{0x76, 0x06}, cardQuick}));
    c.Add("register", "card-with-download", MakeCardImage(TCardFields{}.LastDownload(kDay)));
    c.Add("register", "vu-download", download);
    c.Add("register", "vu-overview-only", MakeOverviewResponse(0x0D, "AB 123", "WDB9634031L123456", kDay));
    c.Add("register", "vu-generation-2", MakeResponse(0x21, 64));
    // This holds file 0002 with kind 0 and 25 bytes, and file 0520 with kind 2 and 143 bytes.
    c.Add("register", "card-generation-2",
          MakeCardImage().AddFile(0x0002, 0, Bytes(25, 0x11)).AddFile(0x0520, 2, Bytes(143, 0x20)).Image());
    c.Add("register", "text", Bytes{'h', 'e', 'l', 'l', 'o'});

    c.Add("compliance", "week", WorkingWeek(0));
    c.Add("compliance", "crew-weeks", Concat({WorkingWeek(0x08), WorkingWeek(0x08)}));
    // A crossing begun and ended, out of scope begun and never ended, a span
    // written over the one before it, the data's begin and end set.
    c.Add("compliance", "conditions",
          Concat({WorkingWeek(0), Record(0x05 | 2 << 6, 600), Record(0x05 | 3 << 6, 1000), Record(0x05, 2000),
                  Record(0x06, 3000), Record(0x03, 600), Record(0x07 | 0x40, 20000), Record(0x07 | 0x80, 100)}));

    const Bytes vuResponse = MakeResponse(0x02, 300);
    const Bytes overviewPart = Concat({Bytes{0x76, 0x01}, overview});
    c.Add("validate", "card", MakeContainer({{{0xA7, card}}}));
    c.Add("validate", "card-via-vu", MakeContainer({CardViaVuEntry(card)}));
    c.Add("validate", "vu", MakeContainer({{{0xA1, overviewPart}, {0xA2, vuResponse}}}));
    c.Add("validate", "vu-speed", MakeContainer({{{0xA1, overviewPart}, {0xA8, Bytes(60, 0x33)}}}));
    // The third container entry is empty.
    c.Add("validate", "mixed", MakeContainer({{{0xA7, cardQuick}}, {{0xA1, overviewPart}, {0xA3, vuResponse}}, {}}));
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, Bytes>>{
             {"card", MakeContainer({{{0xA7, card}}})},
             {"card-via-vu", MakeContainer({CardViaVuEntry(cardQuick)})},
             {"vu", MakeContainer({{{0xA1, overviewPart}, {0xA2, vuResponse}, {0xA5, Bytes{0x76, 0x05}}}})},
             {"vu-speed", MakeContainer({{{0xA1, overviewPart}, {0xA8, Bytes(60, 0x33)}}})},
             {"two-cards", MakeContainer({{{0xA7, cardQuick}}, {{0xA7, zeroCounts}}})},
             {"repeated-vu-response", MakeContainer({{{0xA2, Bytes{0x76, 0x02, 0x01}}}, {{0xA2, Bytes{0x76, 0x02, 0x02}}}})},
         })
        c.Add("store", name, bytes);

    c.Add("frame", "request", Frame(0x81, {}));
    c.Add("frame", "handshake-answer", Frame(0x00, {0x12, 0x34, 0x56, 0x78}));
    c.Add("frame", "end-of-file", Frame(0x83, {}));
    // The first 200 bytes of a card container go out as one data frame, followed by an end-of-file
    // frame.
    Bytes twoFrames = Frame(0x00, Slice(MakeContainer({{{0xA7, cardQuick}}}), 0, 200));
    Append(twoFrames, Frame(0x83, {}));
    c.Add("frame", "block-then-end", twoFrames);
    // The stray bytes in front include 02, which is the first byte of a frame.
    Bytes noise{0x55, 0x02, 0x00};
    Append(noise, Frame(0x00, {0x01}));
    c.Add("frame", "noise-before", noise);
    Bytes badChecksum = Frame(0x00, {0x01, 0x02});
    // All bits of the checksum are flipped; the checksum is the byte just before the closing 03.
    badChecksum[badChecksum.size() - 2] ^= 0xFF;
    c.Add("frame", "bad-checksum", badChecksum);
    // This frame is built by hand because Frame always counts the code byte. The length here is
    // zero, and the checksum 61^00^00^00 = 61 is correct.
    c.Add("frame", "length-zero", Bytes{0x02, 0x61, 0x00, 0x00, 0x00, 0x61, 0x03});

    c.Add("exchange", "card", Session(MakeContainer({{{0xA7, cardQuick}}})));
    c.Add("exchange", "vu", Session(MakeContainer({{{0xA1, overviewPart}, {0xA2, vuResponse}}})));
    Bytes refused = Frame(0x00, {0x00, 0x01, 0x00, 0x02});
    // After the configuration answer, each of these values becomes the code byte of an empty
    // frame, with 00 among them.
    for (const std::uint8_t status : {0x70, 0x72, 0x00, 0x74, 0x81})
        Append(refused, Frame(status, {}));
    c.Add("exchange", "refusals", refused);

    c.Add("names", "ascii", Bytes{'C', '_', 'A', '.', 'D', 'D', 'D'});
    c.Add("names", "utf-8", Bytes{'M', 0xC3, 0x9C, 'L', 'L', 'E', 'R', ' ', 0xF0, 0x9F, 0x9A, 0x9A});
    c.Add("names", "latin-1", Bytes{'b', 'a', 'd', 0xFF, 'n', 'a', 'm', 'e', 0xDC});
    c.Add("names", "pair-low-half-like-a-kept-byte", Bytes{0xE2, 0x80, 0xF3, 0xA0, 0x82, 0x85});
    c.Add("names", "cut-and-surrogate", Bytes{0xE2, 0x82, 'x', 0xED, 0xA0, 0x80, 0xF4, 0x90, 0x80, 0x80, 0xC3});

    Bytes raw(194, 0x00);
    const std::uint8_t europeanRoot[] = {0xFD, 0x45, 0x43, 0x20, 0x00, 0xFF, 0xFF, 0x01};
    // The eight bytes fill offsets 186 to 193, the end of the 194-byte block.
    std::copy(std::begin(europeanRoot), std::end(europeanRoot), raw.begin() + 186);
    c.Add("certificate", "names-european-root", raw);
    Bytes pair = raw;
    Append(pair, raw);
    c.Add("certificate", "pair", pair);
    // Two blocks of 194 bytes make 388, then 128 bytes follow, then three more. This is the same
    // layout as the -signed-overview and -signed-identification seeds built from samples.
    Append(pair, Bytes(128, 0x01));
    Append(pair, Bytes{0x10, 0x20, 0x30});
    c.Add("certificate", "pair-signature", pair);

    // Generation 2: made-up hierarchies on both curve families, one through a
    // link certificate, and the real EU root.
    const Bytes rootRef = KeyReference("FD45432001FFFF01");
    const Bytes newRootRef = KeyReference("FD45432002FFFF01");
    const Bytes msRef = KeyReference("28504C2015FFFF01");
    const Bytes equipmentRef = KeyReference("0000000123456789");
    const EcTestKey root("brainpoolP256r1"), ms("prime256v1"), cardKey("prime256v1");
    // The root certificate signs itself: its car and chr are the same and its signing key is root.
    // Each lower certificate is signed with the key of the one above it.
    const Bytes rootCert = CvCertificate({.car = rootRef, .chr = rootRef, .equipmentType = 13}, root, root);
    const Bytes msCert = CvCertificate({.car = rootRef, .chr = msRef, .equipmentType = 14}, ms, root);
    const Bytes cardCert = CvCertificate({.car = msRef, .chr = equipmentRef, .equipmentType = 17}, cardKey, ms);
    const Bytes signedData = Pattern(200);
    c.Add("cv-certificate", "brainpool-chain-signature",
          CvInput(rootCert, msCert, cardCert, {}, signedData, cardKey.Sign(signedData)));
    const EcTestKey newRoot("secp384r1"), newMs("secp521r1"), vuKey("brainpoolP512r1");
    // The link certificate carries the new root's key and is signed with the old root key, so the
    // chain below it hangs from newRoot.
    const Bytes link = CvCertificate({.car = rootRef, .chr = newRootRef, .equipmentType = 13}, newRoot, root);
    const Bytes newMsCert = CvCertificate({.car = newRootRef, .chr = msRef, .equipmentType = 14}, newMs, newRoot);
    const Bytes vuCert = CvCertificate({.car = msRef, .chr = equipmentRef, .equipmentType = 19}, vuKey, newMs);
    c.Add("cv-certificate", "nist-chain-through-link",
          CvInput(rootCert, newMsCert, vuCert, {link}, signedData, vuKey.Sign(signedData)));
    c.Add("cv-certificate", "padded-and-blank-links",
          CvInput(rootCert, msCert, cardCert, {Concat({link, Bytes(30, 0)}), Bytes(204, 0)}));
    // The real root is added only when its file could be read.
    if (const Bytes eu = EuRoot(); !eu.empty())
        c.Add("cv-certificate", "eu-root", CvInput(eu, {}, {}));
}

void SampleSeeds(Corpus& c, const fs::path& samples)
{
    // Opening the directory reports failure through ec instead of throwing, and a failure leaves
    // the list empty.
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(samples, ec))
        if (e.is_regular_file() && e.path().extension() == ".ddd")
            files.push_back(e.path());
    // Sorting fixes the order from run to run, and with it which files end up in the mixed
    // containers.
    std::sort(files.begin(), files.end());

    std::vector<TEntryParts> mixed;
    for (const fs::path& path : files) {
        const auto bytes = ReadFile(path);
        // Unreadable and empty files are skipped.
        if (!bytes || bytes->empty())
            continue;
        const std::string stem = "sample-" + path.stem().string();
        std::vector<Bytes> containers;

        if (const auto overview = G2Overview(*bytes)) {
            const auto& [msCert, vuCert, signedArrays, signature] = *overview;
            c.Add("cv-certificate", stem + "-overview", CvInput(EuRoot(), msCert, vuCert, {}, signedArrays, signature));
        }
        // Every sample, download or card, is also scanned as a generation-2 card. A seed is
        // written only when both C101 and C108 are present. The link C109 is optional, and a
        // missing 0520 body or signature becomes an empty piece.
        const CardFiles g2 = SplitG2Card(*bytes);
        if (const Bytes* equipment = g2.Data(0xC101); equipment && g2.Data(0xC108)) {
            const Bytes* link = g2.Data(0xC109);
            const Bytes* body = g2.Data(0x0520);
            const Bytes* signature = g2.Signature(0x0520);
            c.Add("cv-certificate", stem + "-identification",
                  CvInput(EuRoot(), *g2.Data(0xC108), *equipment, link ? std::vector<Bytes>{*link} : std::vector<Bytes>{},
                          body ? *body : Bytes{}, signature ? *signature : Bytes{}));
        }
        // Second bytes with a high nibble of 2 or more, such as 21 and 31, take this branch. The
        // continue skips the download, card and container steps below.
        if (bytes->size() > 1 && (*bytes)[0] == 0x76 && ((*bytes)[1] & 0xF0) >= 0x20) {
            // A smart tachograph download: whole, cut to its first blocks, and
            // its first block's arrays without their header.
            for (const char* target : {"smart-vu", "views", "vu-blocks", "register"})
                c.Add(target, stem, *bytes);
            c.Add("smart-vu", stem + "-first-blocks", Slice(*bytes, 0, 4096));
            // These are bytes 2 to 2049, or fewer if the file is shorter.
            c.Add("smart-vu", stem + "-arrays", Slice(*bytes, 2, 2048));
            continue;
        }
        // Anything that does not start with a whole overview is treated as a driver card image.
        if (const auto overviewLength = OverviewOf(*bytes)) {
            // A VU download: the overview, its certificates and signature,
            // and the download packed with a shortened rest (the rest is only
            // stored, never read).
            const Bytes overview = Slice(*bytes, 0, *overviewLength);
            // This is the overview without its two-byte response header.
            const Bytes block = Slice(overview, 2, overview.size() - 2);
            c.Add("overview", stem, block);
            // Whole, and cut to its overview and first days, for the block readers and the views.
            c.Add("vu-blocks", stem, *bytes);
            c.Add("views", stem, *bytes);
            c.Add("register", stem, *bytes);
            c.Add("vu-blocks", stem + "-first-days", Slice(*bytes, 0, std::min<std::size_t>(bytes->size(), 4096)));
            // The first 388 bytes come first, then the last 128 bytes, then what lies between. For
            // a 600-byte block, that is bytes 0 to 387, then 472 to 599, then 388 to 471.
            Bytes certificates = Slice(block, 0, 388);
            Append(certificates, Slice(block, block.size() - 128, 128));
            Append(certificates, Slice(block, 388, block.size() - 388 - 128));
            c.Add("certificate", stem + "-signed-overview", certificates);
            c.Add("certificate", stem + "-member-state", Slice(block, 0, 194));
            // This is at most 4096 bytes of the rest, packed without being read.
            const Bytes rest = Slice(*bytes, *overviewLength, 4096);
            TEntryParts entry{{0xA1, overview}, {0xA2, rest}};
            containers.push_back(MakeContainer({entry}));
            // Only the first two samples of either kind go into the mixed container, and a
            // download's rest is cut to 256 bytes there.
            if (mixed.size() < 2)
                mixed.push_back({{0xA1, overview}, {0xA2, Slice(rest, 0, 256)}});
        } else {
            // A driver card image.
            c.Add("card", stem, *bytes);
            c.Add("card-g2", stem, *bytes);
            c.Add("views", stem, *bytes);
            c.Add("register", stem, *bytes);
            const CardFiles parts = SplitCard(*bytes);
            const Bytes* memberState = parts.Data(0xC108);
            const Bytes* cardCertificate = parts.Data(0xC100);
            // Both files must be exactly 194 bytes to form the two-block chain.
            if (memberState && cardCertificate && memberState->size() == 194 && cardCertificate->size() == 194) {
                Bytes chain = *memberState;
                Append(chain, *cardCertificate);
                c.Add("certificate", stem + "-chain", chain);
                c.Add("certificate", stem + "-card", *cardCertificate);
                const Bytes* body = parts.Data(0x0520);
                const Bytes* signature = parts.Signature(0x0520);
                if (body && signature && signature->size() == 128) {
                    // The signature is appended before the body, in the same order as the built
                    // pair-signature seed.
                    Append(chain, *signature);
                    Append(chain, *body);
                    c.Add("certificate", stem + "-signed-identification", chain);
                }
            }
            // The plain container must stay first: its index gives the unsuffixed name below, and
            // the frames are packed from it.
            containers.push_back(MakeContainer({{{0xA7, *bytes}}}));
            containers.push_back(MakeContainer({CardViaVuEntry(*bytes)}));
            if (mixed.size() < 2)
                mixed.push_back({{0xA7, *bytes}});
            // The start of a download carrying this card, as the Vexa sends it.
            const Bytes packed = containers.front();
            Bytes frames;
            // At most the first 1536 bytes go out, as up to three frames, followed by an
            // end-of-file frame.
            for (std::size_t at = 0; at < std::min<std::size_t>(packed.size(), 3 * 512); at += 512)
                Append(frames, Frame(0x00, Slice(packed, at, 512)));
            Append(frames, Frame(0x83, {}));
            c.Add("frame", stem + "-blocks", frames);
            c.Add("exchange", stem, Session(packed));
        }
        for (std::size_t i = 0; i < containers.size(); ++i) {
            // Only card samples have a second container, which is named -via-vu.
            const std::string name = stem + (i == 0 ? "" : "-via-vu");
            c.Add("validate", name, containers[i]);
            c.Add("store", name, containers[i]);
        }
    }
    // A mixed container is written only when it has at least two entries.
    if (mixed.size() > 1) {
        c.Add("validate", "sample-mixed", MakeContainer(mixed));
        c.Add("store", "sample-mixed", MakeContainer(mixed));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong usage returns 2. A second argument that is not a directory is silently ignored below.
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: pellkit-fuzz-seeds OUTDIR [SAMPLES_DIR]\n";
        return 2;
    }
    Corpus corpus{fs::path(argv[1])};
    BuiltSeeds(corpus);
    // The count is taken before the samples are read, so the two totals can be printed apart.
    int built = corpus.Count();
    if (argc == 3 && fs::is_directory(argv[2]))
        SampleSeeds(corpus, argv[2]);
    std::cout << built << " built seeds, " << corpus.Count() - built << " from samples\n";
    // The program returns 1 if any write failed, even though every seed was attempted.
    return corpus.Ok() ? 0 : 1;
}
