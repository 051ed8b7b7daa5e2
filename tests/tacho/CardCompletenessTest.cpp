// Whether a card image holds the files every card download holds: a card cut
// anywhere, even between two files, is never whole; and why a card has no
// identification to be named by.
#include "CardImageBuilder.h"
#include "SmartCardBuilder.h"
#include "uCard1BFile.h"
#include "uCardBlocks.h"
#include "uCardCompleteness.h"
#include "uDriverCardImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

using namespace pellkit::test;

namespace {

const ApplicationCounts kCounts{.noOfEventsPerType = 1,
                                .noOfFaultsPerType = 1,
                                .activityStructureLength = 100,
                                .noOfCardVehicleRecords = 2,
                                .noOfCardPlaceRecords = 2};

// The image without the blocks of these FIDs and kinds.
Bytes Without(const Bytes& image, std::initializer_list<std::pair<std::uint16_t, std::uint8_t>> left)
{
    Bytes out;
    for (const TCardBlockHeader& block : SplitCardBlocks(image))
        if (std::find(left.begin(), left.end(), std::pair{block.fid, block.kind}) == left.end())
            out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(block.headerOffset),
                       image.begin() + static_cast<std::ptrdiff_t>(block.BodyOffset() + block.body.size()));
    return out;
}

Bytes Cut(const Bytes& image, std::size_t size) { return Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size)); }

} // namespace

TEST(CardCompleteness, EveryCutBetweenTwoFilesIsIncomplete)
{
    const Bytes whole = MakeDriverCardImage(kCounts);
    EXPECT_TRUE(CardCompleteness(whole).Complete()) << CardCompleteness(whole).Text();
    const std::vector<TCardBlockHeader> blocks = SplitCardBlocks(whole);
    for (const TCardBlockHeader& block : blocks) {
        SCOPED_TRACE(testing::Message() << "cut before the block at " << block.headerOffset);
        EXPECT_FALSE(CardCompleteness(Cut(whole, block.headerOffset)).Complete());
    }

    // After the identification and its signature: what the walk reads looks whole, but it is not.
    const std::size_t afterIdentification = [&] {
        for (const TCardBlockHeader& block : blocks)
            if (block.fid == 0x0520 && block.kind == 1)
                return block.BodyOffset() + block.length;
        return std::size_t{0};
    }();
    const TCardCompleteness cut = CardCompleteness(Cut(whole, afterIdentification));
    EXPECT_EQ(cut.Text(), "no EF_Card_Certificate, EF_CA_Certificate, EF_Events_Data, EF_Faults_Data, "
                          "EF_Driver_Activity_Data, EF_Vehicles_Used, EF_Places, EF_Control_Activity_Data, "
                          "EF_Specific_Conditions");

    // Either walk gives the same answer: it looks at the whole image.
    for (const bool identificationOnly : {false, true}) {
        const Bytes image = Cut(whole, afterIdentification);
        TMemoryStream stream(image);
        T1BDriverCard card;
        identificationOnly ? card.LoadIdentification(stream) : card.LoadImage(stream);
        EXPECT_EQ(CardCompleteness(card).gaps, cut.gaps);
    }
}

TEST(CardCompleteness, EachKindOfGapNamed)
{
    using K = TCardFileGap::TKind;
    const Bytes whole = MakeDriverCardImage(kCounts);
    const std::size_t size = whole.size();
    // The image ends with the two certificates (5 + 194 bytes each); before them, the signature of
    // EF_Specific_Conditions.
    const std::size_t certificates = size - 2 * 199;
    const Bytes signedLast = Cut(whole, certificates);
    const Bytes workshop = [&] {
        ApplicationCounts counts = kCounts;
        counts.typeOfTachographCardId = 2;
        return MakeDriverCardImage(counts, CardContent::Identification);
    }();
    const struct {
        const char* what;
        Bytes image;
        std::vector<TCardFileGap> gaps;
        std::string text;
    } cases[] = {
        {"a signed file without its signature block", Without(whole, {{0x0506, 1}}),
         {{0x0506, "EF_Places", K::SignatureMissing}}, "EF_Places without its signature"},
        {"a signed file met only through its signature", Without(whole, {{0x0504, 0}}),
         {{0x0504, "EF_Driver_Activity_Data", K::NoDataBlock}}, "EF_Driver_Activity_Data only as a signature block"},
        {"the member state certificate cut short", Cut(whole, size - 100),
         {{0xC108, "EF_CA_Certificate", K::CutShort, false, 194, 94}},
         "EF_CA_Certificate cut short (194 bytes announced, 94 present)"},
        {"a signature cut short", Cut(signedLast, certificates - 28),
         {{0xC100, "EF_Card_Certificate", K::Missing},
          {0xC108, "EF_CA_Certificate", K::Missing},
          {0x0522, "EF_Specific_Conditions", K::CutShort, true, 128, 100}},
         "no EF_Card_Certificate, EF_CA_Certificate; the signature of EF_Specific_Conditions cut short (128 bytes "
         "announced, 100 present)"},
        // A workshop card's download holds no driver's files; the identification alone still lacks the certificates.
        {"a workshop card", workshop,
         {{0xC100, "EF_Card_Certificate", K::Missing}, {0xC108, "EF_CA_Certificate", K::Missing}},
         "no EF_Card_Certificate, EF_CA_Certificate"},
        {"files that may be left out, left out",
         Without(whole, {{0x0002, 0}, {0x0002, 1}, {0x0005, 0}, {0x050E, 0}, {0x0521, 0}, {0x0521, 1}, {0x0507, 0},
                         {0x0507, 1}}),
         {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TCardCompleteness completeness = CardCompleteness(c.image);
        EXPECT_EQ(completeness.gaps, c.gaps);
        EXPECT_EQ(completeness.Text(), c.text);
    }
}

namespace {

std::unique_ptr<TDriverCardImage> LoadWhole(const Bytes& image)
{
    TMemoryStream stream(image);
    auto card = std::make_unique<TDriverCardImage>();
    card->Load(stream);
    return card;
}

} // namespace

// Each application a card holds is judged on its own files; the smart one's names say so.
TEST(CardCompleteness, EachApplicationOnItsOwnFiles)
{
    using K = TCardFileGap::TKind;
    const Bytes both = MakeSmartCardImage({});
    const Bytes smartOnly = MakeSmartCardImage({.generation1 = false, .counts = {}});
    const auto withoutGnssPlaces = [](bool generation1) {
        SmartCard card{.generation1 = generation1, .counts = {}};
        SmartCardFiles files = MakeSmartCardFiles(card);
        files.Remove(0x0524);
        return AssembleSmartCardImage(card, files);
    };
    const Bytes version2 = [] {
        SmartCard card{.version = 2, .generation1 = true, .counts = {}};
        SmartCardFiles files = MakeSmartCardFiles(card);
        // Downloaded "if present": none of the version 2 files is required.
        for (const std::uint16_t fid : {0x0525, 0x0526, 0x0527, 0x0528, 0x0529, 0x0530, 0x0540})
            files.Remove(fid);
        return AssembleSmartCardImage(card, files);
    }();
    const struct {
        const char* what;
        Bytes image;
        std::vector<TCardFileGap> gaps;
    } cases[] = {
        {"both applications whole", both, {}},
        {"only the smart application, whole", smartOnly, {}},
        {"a version 2 card without its optional files", version2, {}},
        {"the smart application lacks a file", withoutGnssPlaces(true),
         {{0x0524, "EF_GNSS_Places (G2)", K::Missing}}},
        {"only the smart application, lacking a file", withoutGnssPlaces(false),
         {{0x0524, "EF_GNSS_Places (G2)", K::Missing}}},
        {"the generation-1 application lacks a file", Without(both, {{0x0506, 0}, {0x0506, 1}}),
         {{0x0506, "EF_Places", K::Missing}}},
        {"a smart file without its signature", Without(both, {{0x0523, 3}}),
         {{0x0523, "EF_VehicleUnits_Used (G2)", K::SignatureMissing}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CardImageCompleteness(c.image).gaps, c.gaps) << CardImageCompleteness(c.image).Text();
        EXPECT_EQ(CardCompleteness(*LoadWhole(c.image)).gaps, c.gaps);
        EXPECT_FALSE(LoadWhole(c.image)->ReadStop());
    }
    // A generation-1 image is judged as before, whichever function judges it.
    const Bytes generation1 = Without(MakeDriverCardImage(kCounts), {{0x0506, 1}});
    EXPECT_EQ(CardImageCompleteness(generation1).gaps, CardCompleteness(generation1).gaps);
}

// A smart file the end of the image cuts short is where the image cannot be read.
TEST(CardCompleteness, SmartFileCutShortIsAReadStop)
{
    const Bytes whole = MakeSmartCardImage({.generation1 = false, .counts = {}});
    for (const TCardBlockHeader& block : SplitCardBlocks(whole)) {
        if (block.fid != 0x0504 || block.kind != 2)
            continue;
        const auto stop = LoadWhole(Cut(whole, block.BodyOffset() + 10))->ReadStop();
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->offset, block.headerOffset);
        EXPECT_EQ(stop->text, "EF_Driver_Activity_Data (G2) cut short: " + std::to_string(block.length) +
                                  " bytes announced, 10 there");
    }
    // Cut between two files, the image reads whole: its completeness names the cut.
    EXPECT_FALSE(LoadWhole(Cut(whole, 5 + 25))->ReadStop());
}

TEST(CardCompleteness, WhyACardHasNoIdentification)
{
    using W = TNoIdentification;
    const Bytes card1 = MakeDriverCardImage(kCounts);
    const Bytes smart = MakeSmartCardImage({.generation1 = false, .counts = {}});
    const auto identification = [](const Bytes& image, std::uint8_t kind) {
        for (const TCardBlockHeader& block : SplitCardBlocks(image))
            if (block.fid == 0x0520 && block.kind == kind)
                return block;
        return TCardBlockHeader{};
    };
    const struct {
        const char* what;
        Bytes image;
        W why;
    } cases[] = {
        {"a whole card", card1, W::None},
        {"a whole smart card", smart, W::None},
        {"no identification at all", Without(card1, {{0x0520, 0}, {0x0520, 1}}), W::Missing},
        // The walk keeps a file met only through its signature: filed without a number all the same.
        {"only its signature", Without(card1, {{0x0520, 0}}), W::SignatureOnly},
        {"only the smart one's signature", Without(smart, {{0x0520, 2}}), W::SignatureOnly},
        {"cut inside the smart one", Cut(smart, identification(smart, 2).BodyOffset() + 20), W::CutShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WhyNoIdentification(*LoadWhole(c.image)), c.why);
        EXPECT_EQ(NoIdentificationText(c.why).empty(), c.why == W::None);
    }
}
