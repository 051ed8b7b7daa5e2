// Whether a card image holds the files every card download holds: a card cut
// anywhere, even between two files, is never whole.
#include "CardImageBuilder.h"
#include "uCard1BFile.h"
#include "uCardBlocks.h"
#include "uCardCompleteness.h"

#include <gtest/gtest.h>

#include <algorithm>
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
