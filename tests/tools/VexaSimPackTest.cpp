// The data files that vexa-sim packs (with the test builders): container
// bytes, the overview's length, the made-up card, the order of entries, and
// round trips over real downloads.

#include "ContainerBuilder.h"
#include "Samples.h"
#include "SmartVuBuilder.h"
#include "VexaSim.h"

#include "uCard1BFile.h"
#include "uContainer.h"
#include "uMemoryStream.h"

#include <gtest/gtest.h>

using namespace pellkit::test;

namespace {

// Tests the vexa-sim pack step from two sides: its helpers called directly (EncodeLength,
// MakeContainer, OverviewLength, VuEntry, SyntheticCardImage) and the vexa-sim program run on
// files in a temporary folder. The local builders supply the expectations. MakeVuDownload makes a
// first-generation overview whose size follows only from its lock and control counts, and Walk
// parses a container on its own into entries of (tag, content) parts. The program's output can
// thus be compared part by part with the input files. Validate hands a container to
// ValidateContainer with a log that only collects its lines.
class NullLog : public IDebugLog {
public:
    void DebugLog(const QString& line) override { lines.push_back(line.toStdString()); }
    std::vector<std::string> lines;
};

// Returns ValidateContainer's result for the bytes; each test here expects 0 for a container it
// built or packed.
int Validate(const Bytes& container)
{
    TMemoryStream stream;
    stream.Write(container.data(), container.size());
    NullLog log;
    return ValidateContainer(log, stream);
}

Bytes Filled(std::size_t n, std::uint8_t value)
{
    return Bytes(n, value);
}

// A VU download: the overview (76 01, the fixed fields, locks, controls,
// signature) followed by `rest`.
Bytes MakeVuDownload(std::uint8_t locks, std::uint8_t controls, const Bytes& rest = {})
{
    // The size adds up to 2 + 491 + 1 + 98·locks + 1 + 31·controls + 128 = 623 + 98·locks +
    // 31·controls bytes before rest; with 2 locks and 3 controls that is 623 + 196 + 93 = 912.
    Bytes d{0x76, 0x01};
    const auto add = [&d](const Bytes& b) { d.insert(d.end(), b.begin(), b.end()); };
    // Each section has its own fill byte, so a split at the wrong place shows in the content
    // compared.
    add(Filled(491, 0x11));
    d.push_back(locks);
    add(Filled(98u * locks, 0x22));
    d.push_back(controls);
    add(Filled(31u * controls, 0x33));
    add(Filled(128, 0x44));
    add(rest);
    return d;
}

// The parts of every entry of a container, each as (tag, content).
std::vector<std::vector<std::pair<std::uint8_t, Bytes>>> Walk(const Bytes& c)
{
    std::size_t pos = 0;
    // A length below 0x80 is the byte itself; otherwise its low four bits count the big-endian
    // bytes that follow, so 81 86 gives 0x86 = 134 and 82 01 00 gives 256. Bytes are read through
    // at(), so a length byte past the end throws std::out_of_range.
    const auto length = [&]() -> std::size_t {
        const std::uint8_t b = c.at(pos++);
        if (b < 0x80)
            return b;
        std::size_t v = 0;
        for (int k = b & 0x0F; k > 0; --k)
            v = (v << 8) | c.at(pos++);
        return v;
    };
    std::vector<std::vector<std::pair<std::uint8_t, Bytes>>> entries;
    // The container opens with F0 and a length that must cover exactly everything after it.
    EXPECT_EQ(c.at(pos++), 0xF0);
    const std::size_t outer = length();
    EXPECT_EQ(outer, c.size() - pos);
    while (pos < c.size()) {
        EXPECT_EQ(c.at(pos++), 0xF1);
        // end is the position where this F1 entry's contents stop; parts are read until pos
        // reaches it, and pos must land on it exactly.
        const std::size_t end = length() + pos;
        auto& parts = entries.emplace_back();
        while (pos < end) {
            const std::uint8_t tag = c.at(pos++);
            const std::size_t n = length();
            parts.emplace_back(tag, Bytes(c.begin() + static_cast<std::ptrdiff_t>(pos),
                                          c.begin() + static_cast<std::ptrdiff_t>(pos + n)));
            pos += n;
        }
        EXPECT_EQ(pos, end);
    }
    return entries;
}

} // namespace

// Each length takes the fewest bytes: one byte up to 0x7F, otherwise 0x80 plus the count of
// big-endian bytes needed, so 0x12345 needs three and is written 83 01 23 45.
TEST(VexaSimPack, LengthsUseTheShortestForm)
{
    const struct {
        std::size_t length;
        Bytes encoded;
    } cases[] = {
        {0, {0x00}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x80}},
        {0xFF, {0x81, 0xFF}},
        {0x100, {0x82, 0x01, 0x00}},
        {0xFFFF, {0x82, 0xFF, 0xFF}},
        {0x12345, {0x83, 0x01, 0x23, 0x45}},
        {0x1000000, {0x84, 0x01, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeLength(c.length), c.encoded) << c.length;
}

TEST(VexaSimPack, ContainerNestsEntriesAndParts)
{
    const Bytes big = Filled(128, 0xEE);
    // The part is 1 tag byte + 2 length bytes + 128 = 131 = 0x83 bytes and the entry 1 + 2 + 131 =
    // 134 = 0x86, so every level needs the two-byte form 81 xx.
    Bytes bigContainer{0xF0, 0x81, 0x86, 0xF1, 0x81, 0x83, 0xA7, 0x81, 0x80};
    bigContainer.insert(bigContainer.end(), big.begin(), big.end());

    const struct {
        const char* name;
        std::vector<TEntryParts> entries;
        Bytes want;
    } cases[] = {
        {"card", {CardEntry(Bytes{0xAA, 0xBB, 0xCC})}, {0xF0, 0x07, 0xF1, 0x05, 0xA7, 0x03, 0xAA, 0xBB, 0xCC}},
        {"card via VU", {CardViaVuEntry(Bytes{0xAA})}, {0xF0, 0x07, 0xF1, 0x05, 0xA6, 0x03, 0x76, 0x06, 0xAA}},
        {"two entries",
         {CardEntry(Bytes{0x01}), CardEntry(Bytes{0x02})},
         {0xF0, 0x0A, 0xF1, 0x03, 0xA7, 0x01, 0x01, 0xF1, 0x03, 0xA7, 0x01, 0x02}},
        {"two-byte lengths at every level", {CardEntry(big)}, bigContainer},
    };
    // For the card, the part A7 03 plus 3 bytes is 5 long and the entry F1 05 plus 5 is 7; a card
    // via VU is an A6 part whose content is 76 06 followed by the card.
    for (const auto& c : cases)
        EXPECT_EQ(MakeContainer(c.entries), c.want) << c.name;
}

TEST(VexaSimPack, OverviewLengthFollowsItsLocksAndControls)
{
    // Lengths follow 623 + 98·locks + 31·controls: for 0 locks and 5 controls, 623 + 155 = 778.
    const struct {
        std::uint8_t locks, controls;
        std::size_t length;
    } cases[] = {{0, 0, 623}, {1, 0, 721}, {2, 3, 912}, {0, 5, 778}};
    // rest is a short response after the overview; it must come back unchanged as the A2 part.
    const Bytes rest{0x76, 0x02, 0x01, 0x02, 0x03};
    for (const auto& c : cases) {
        const Bytes d = MakeVuDownload(c.locks, c.controls, rest);
        EXPECT_EQ(OverviewLength(d), c.length) << int(c.locks) << " locks, " << int(c.controls) << " controls";

        // VuEntry splits the download at OverviewLength: A1 holds the overview and A2 everything
        // after it.
        const TEntryParts e = VuEntry(d);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].tag, 0xA1);
        EXPECT_EQ(e[0].content, Bytes(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(c.length)));
        EXPECT_EQ(e[1].tag, 0xA2);
        EXPECT_EQ(e[1].content, rest);
    }
    // An overview with nothing after it has no A2 part.
    EXPECT_EQ(VuEntry(MakeVuDownload(1, 1)).size(), 1u);
}

TEST(VexaSimPack, VuDownloadsThatCannotHoldTheirOverviewAreRefused)
{
    // full is 912 bytes (2 locks, 3 controls); each case cuts it where a different check must
    // catch it.
    const Bytes full = MakeVuDownload(2, 3);
    const struct {
        const char* name;
        Bytes download;
        const char* message;
    } cases[] = {
        {"another transfer response first", Bytes{0x76, 0x02, 0x00}, "does not start with an overview"},
        {"empty", Bytes{}, "does not start with an overview"},
        {"cut before the locks count", Bytes(full.begin(), full.begin() + 493), "too short for its overview"},
        {"cut inside the locks", Bytes(full.begin(), full.begin() + 600), "too short for the 2 company locks"},
        {"cut in the signature", Bytes(full.begin(), full.end() - 1), "overview of 912 bytes (2 locks, 3 controls)"},
    };
    // The cut decides the message. At 493 bytes the download ends just before the lock count at
    // index 493. At 600 it ends inside the 196 bytes of locks that start at 494. At 911 it lacks
    // the last signature byte. A download not starting with 76 01, the empty one included, is
    // refused as having no overview.
    for (const auto& c : cases) {
        try {
            VuEntry(c.download);
            // Reaching this line means no EPackError was thrown for a download that must be
            // refused.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EPackError& e) {
            // Only a substring of the message is required, so its wording around it may vary.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(VexaSimPack, SyntheticCardsReadAsDistinctDriverCards)
{
    // The two made-up cards, read back by the driver card reader, must differ only in card number;
    // holder, nation and last download time are the same for both.
    for (const int index : {1, 2}) {
        const Bytes image = SyntheticCardImage(index);
        TMemoryStream stream;
        stream.Write(image.data(), image.size());
        // The stream is rewound after Write so LoadImage reads from the first byte.
        stream.SetPosition(0);
        T1BDriverCard card;
        card.LoadImage(stream);
        ASSERT_TRUE(card.HasIdentification());
        EXPECT_EQ(card.CardNumberText(), index == 1 ? "SIM0000000000100" : "SIM0000000000200");
        EXPECT_EQ(card.SurnameText(), "SIMULATED");
        EXPECT_EQ(card.FirstNamesText(), "TEST DRIVER");
        EXPECT_EQ(card.IssuingNation(), 0x11);
        EXPECT_EQ(card.LastDownloadTime(), std::optional<std::uint32_t>(1705307400u));
        // Large enough to be stored as an archive.
        EXPECT_GE(image.size(), 50u);
    }
    // Both cards in one container, one as a plain card and one via the VU, must validate.
    EXPECT_EQ(Validate(MakeContainer({CardEntry(SyntheticCardImage(1)), CardViaVuEntry(SyntheticCardImage(2))})), 0);
}

TEST(VexaSimPackProgram, EntriesFollowTheCommandLineOrder)
{
    TempDir dir;
    const Bytes a{0x0A, 0x0A}, b{0x0B}, c{0x0C, 0x0C, 0x0C};
    // A one-lock overview followed by a three-byte response, so this VU entry is split into two
    // parts.
    const Bytes vu = MakeVuDownload(1, 0, {0x76, 0x03, 0x09});
    pellkit::test::WriteFileBytes(dir / "a", a);
    pellkit::test::WriteFileBytes(dir / "b", b);
    pellkit::test::WriteFileBytes(dir / "c", c);
    pellkit::test::WriteFileBytes(dir / "vu", vu);
    const std::string out = (dir / "out").string();

    // Each --synthetic-card takes the next index by its place on the command line: the first is
    // card 1, the second card 2, as the expected container shows.
    const auto r = RunProgram("vexa-sim", {"pack", "--card", (dir / "a").string(), "--vu", (dir / "vu").string(),
                                           "--synthetic-card", "--card-via-vu", (dir / "c").string(), "--card",
                                           (dir / "b").string(), "--synthetic-card", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The whole output must equal, byte for byte, the container built from the same inputs in
    // command-line order.
    EXPECT_EQ(pellkit::test::ReadFileBytes(out),
              MakeContainer({CardEntry(a), VuEntry(vu), CardEntry(SyntheticCardImage(1)), CardViaVuEntry(c), CardEntry(b),
                             CardEntry(SyntheticCardImage(2))}));
}

TEST(VexaSimPackProgram, BadInputsFailWithoutWritingOutput)
{
    TempDir dir;
    // 700 bytes where 2 locks and 3 controls need 912, so packing must refuse it.
    Bytes shortVu = MakeVuDownload(2, 3);
    shortVu.resize(700);
    pellkit::test::WriteFileBytes(dir / "short-vu", shortVu);
    const std::string out = (dir / "out").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"pack", "--vu", (dir / "short-vu").string(), "-o", out}, 1, "short-vu: VU download of 700 bytes is too short"},
        {{"pack", "--card", (dir / "missing").string(), "-o", out}, 1, "cannot read"},
        {{"pack", "-o", out}, 2, "nothing to pack"},
        {{"pack", "--synthetic-card"}, 2, "needs -o OUT"},
        {{"pack", "--cards", "x", "-o", out}, 2, "Unknown option 'cards'"},
    };
    // Exit code 1 is for an input that cannot be read or packed, 2 for a command line that cannot
    // be used. In every case the output file must not exist afterwards, so a failed pack leaves no
    // partial file.
    for (const auto& c : cases) {
        const auto r = RunProgram("vexa-sim", c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    }
}

// A smart download: its overview is its record arrays through the signature
// array; without an overview, the download is one A2h part.
TEST(VexaSimPack, SmartVuDownloadsSplitAfterTheirOverview)
{
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        // Response codes are base with low bits set: base | 1 for the overview, base | 5 and base
        // | 2 for the two responses after it.
        const std::uint8_t base = version == 2 ? 0x30 : 0x20;
        const Bytes overview = MakeSmartResponse(base | 1, SmartOverviewData({.version = version, .locks = 1, .controls = 2}));
        const Bytes rest = Concat({MakeSmartResponse(base | 5, SmartTechnicalData({.version = version})),
                                   MakeSmartResponse(base | 2, SmartActivitiesData({.version = version}))});
        const Bytes whole = Concat({overview, rest});
        // OverviewLength of the whole download is exactly the overview response's size, so the
        // split lands on the response boundary.
        EXPECT_EQ(OverviewLength(whole), overview.size());
        const TEntryParts e = VuEntry(whole);
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0].tag, 0xA1);
        EXPECT_EQ(e[0].content, overview);
        EXPECT_EQ(e[1].tag, 0xA2);
        EXPECT_EQ(e[1].content, rest);

        // A smart download that starts with another response is not refused, unlike the
        // first-generation case above: all of it becomes one A2 part.
        const TEntryParts withoutOverview = VuEntry(rest);
        ASSERT_EQ(withoutOverview.size(), 1u);
        EXPECT_EQ(withoutOverview[0].tag, 0xA2);
        EXPECT_EQ(withoutOverview[0].content, rest);

        // Cuts at 4 bytes and one byte short of the overview's end must both throw EPackError.
        for (const std::size_t cut : {std::size_t{4}, overview.size() - 1}) {
            EXPECT_THROW(VuEntry(Bytes(overview.begin(), overview.begin() + static_cast<std::ptrdiff_t>(cut))), EPackError)
                << "cut at " << cut;
        }
    }
}

TEST(VexaSimPackProgram, RealDownloadsComeBackPartByPart)
{
    // Packed in the order card, VU, card via VU, VU, so entries 0 and 2 are cards and entries 1
    // and 3 are VU downloads.
    PELLKIT_REQUIRE_SAMPLE(card2023, "card-es-2023.ddd");
    PELLKIT_REQUIRE_SAMPLE(card2007, "card-es-2007.ddd");
    PELLKIT_REQUIRE_SAMPLE(vuLocks, "vu-de-locks.ddd");
    PELLKIT_REQUIRE_SAMPLE(vuActivities, "vu-de-activities.ddd");
    const auto samples = pellkit::test::SamplesDir();
    TempDir dir;
    const std::string out = (dir / "data.bin").string();
    const auto r = RunProgram("vexa-sim", {"pack", "--card", (samples / "card-es-2023.ddd").string(), "--vu",
                                           (samples / "vu-de-locks.ddd").string(), "--card-via-vu",
                                           (samples / "card-es-2007.ddd").string(), "--vu",
                                           (samples / "vu-de-activities.ddd").string(), "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes packed = pellkit::test::ReadFileBytes(out);
    // Walk parses the output with its own length decoding, apart from the packer's code.
    const auto entries = Walk(packed);
    ASSERT_EQ(entries.size(), 4u);

    ASSERT_EQ(entries[0].size(), 1u);
    EXPECT_EQ(entries[0][0].first, 0xA7);
    EXPECT_TRUE(entries[0][0].second == card2023);

    ASSERT_EQ(entries[2].size(), 1u);
    EXPECT_EQ(entries[2][0].first, 0xA6);
    // Via VU, the card's bytes are prefixed with 76 06, the form CardViaVuEntry makes.
    Bytes via{0x76, 0x06};
    via.insert(via.end(), card2007.begin(), card2007.end());
    EXPECT_TRUE(entries[2][0].second == via);

    // Overviews of 910 and 719 bytes after their 76 01.
    const struct {
        const std::vector<std::pair<std::uint8_t, Bytes>>& parts;
        const std::vector<std::uint8_t>& file;
        std::size_t overview;
    } vus[] = {{entries[1], vuLocks, 912}, {entries[3], vuActivities, 721}};
    for (const auto& v : vus) {
        ASSERT_EQ(v.parts.size(), 2u);
        EXPECT_EQ(v.parts[0].first, 0xA1);
        EXPECT_EQ(v.parts[0].second.size(), v.overview);
        EXPECT_EQ(v.parts[1].first, 0xA2);
        // Joining A1 and A2 must give back the file exactly: the split loses and adds nothing.
        Bytes joined = v.parts[0].second;
        joined.insert(joined.end(), v.parts[1].second.begin(), v.parts[1].second.end());
        EXPECT_TRUE(joined == v.file);
    }
    EXPECT_EQ(Validate(packed), 0);
}

TEST(VexaSimPackProgram, SmartVuDownloadComesBackPartByPart)
{
    PELLKIT_REQUIRE_SAMPLE(vu, "vu-pl-gen2v2.ddd");
    TempDir dir;
    const std::string out = (dir / "data.bin").string();
    const auto r = RunProgram("vexa-sim", {"pack", "--vu", (pellkit::test::SamplesDir() / "vu-pl-gen2v2.ddd").string(),
                                           "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes packed = pellkit::test::ReadFileBytes(out);
    const auto entries = Walk(packed);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].size(), 2u);
    EXPECT_EQ(entries[0][0].first, 0xA1);
    // The second byte of each part is its first response's trep: 0x31 opens the overview and 0x33
    // the rest, the order the tacho sample test reads as 0x31, 0x33, 0x35, then 0x32.
    EXPECT_EQ(entries[0][0].second.at(1), 0x31);
    EXPECT_EQ(entries[0][1].first, 0xA2);
    EXPECT_EQ(entries[0][1].second.at(1), 0x33); // out of order, as this VU sends them
    Bytes joined = entries[0][0].second;
    joined.insert(joined.end(), entries[0][1].second.begin(), entries[0][1].second.end());
    EXPECT_TRUE(joined == vu);
    EXPECT_EQ(Validate(packed), 0);
}
