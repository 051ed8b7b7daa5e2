// The real smart tachograph cards through both applications' readers. Their
// personal fields are only compared, never printed.
#include "Samples.h"
#include "uDriverCardImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sample downloads that each test below loops over; SCOPED_TRACE names the file in every
// failure, so one bad sample can be told from the other.
const char* const kSamples[] = {"card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd"};

// Wraps the bytes in a memory stream and hands it to a fresh card. identificationOnly picks
// LoadIdentification, the walk that the tests check against the result of a full Load.
std::unique_ptr<TDriverCardImage> Load(const Bytes& image, bool identificationOnly = false)
{
    auto card = std::make_unique<TDriverCardImage>();
    TMemoryStream stream(image);
    if (identificationOnly)
        card->LoadIdentification(stream);
    else
        card->Load(stream);
    return card;
}

TEST(Card1CSamples, BothApplicationsReadWhole)
{
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        PELLKIT_REQUIRE_SAMPLE(image, name);
        const auto card = Load(image);
        const T1CDriverCard& g2 = card->Generation2();
        ASSERT_TRUE(card->HasGeneration1());
        ASSERT_TRUE(card->HasGeneration2());
        EXPECT_FALSE(card->Generation1Stop().has_value());
        // gtest builds the streamed message only when the expectation fails, so front() is reached
        // only when Notes() holds at least one entry.
        EXPECT_TRUE(g2.Notes().empty()) << DescribeNote(g2.Notes().front());
        // Both samples are version 1 cards, which is why the slot loop below stops at
        // kApplicationIdentificationV2 and every slot from there on must be empty.
        EXPECT_FALSE(g2.Version2());
        EXPECT_TRUE(g2.UnknownFiles().empty());

        // Every generation-1 block read to its length, every generation-2 one stepped over.
        for (const TCardBlock& block : card->Generation1().Blocks())
            EXPECT_EQ(block.consumed, block.length) << block.headerOffset;

        // Version 1: every file but the card's authentication certificate, which these downloads leave out.
        for (int slot = 0; slot < T1CDriverCard::kApplicationIdentificationV2; ++slot) {
            SCOPED_TRACE(T1CDriverCard::SlotName(slot));
            const card1c::TEFFile* file = g2.Slot(slot);
            // The certificate slot must be empty, and continue skips the checks below, which would
            // otherwise dereference a null file.
            if (slot == T1CDriverCard::kCardMACertificate) {
                EXPECT_EQ(file, nullptr);
                continue;
            }
            // ASSERT rather than EXPECT, because every line after it dereferences file.
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(file->Decoded());
            EXPECT_TRUE(file->DataBlock()->Complete());
            // EF_ICC, EF_IC and the certificates carry no signature block, and every other file
            // must carry one.
            const bool unsignedFile = slot == T1CDriverCard::kICC || slot == T1CDriverCard::kIC ||
                                      T1CDriverCard::IsCertificate(slot);
            EXPECT_EQ(file->HasSignature(), !unsignedFile);
            if (file->HasSignature()) {
                EXPECT_EQ(file->SignatureBlock()->bodyLength, 64u);
            }
            if (T1CDriverCard::IsCertificate(slot)) {
                EXPECT_EQ(file->DataBlock()->bodyLength, 204u);
            }
        }
        // These slots belong only to version 2 cards, so a version 1 card must leave each of them
        // empty.
        for (int slot = T1CDriverCard::kApplicationIdentificationV2; slot < T1CDriverCard::kSlotCount; ++slot)
            EXPECT_EQ(g2.Slot(slot), nullptr);

        // The lists are as long as the application identification says.
        const auto* counts = g2.ApplicationIdentification();
        ASSERT_NE(counts, nullptr);
        EXPECT_EQ(counts->cardStructureVersion, 0x0100);
        // Only group 0 of the events file is measured against noOfEventsPerType.
        EXPECT_EQ(g2.EventsData()->Group(0).records.size(), std::size_t{counts->noOfEventsPerType});
        EXPECT_EQ(g2.VehiclesUsed()->Count(), std::size_t{counts->noOfCardVehicleRecords});
        EXPECT_EQ(g2.Places()->Count(), std::size_t{counts->noOfCardPlaceRecords});
        EXPECT_EQ(g2.GnssPlaces()->Count(), std::size_t{counts->noOfGNSSADRecords});
        EXPECT_EQ(g2.VehicleUnitsUsed()->Count(), std::size_t{counts->noOfCardVehicleUnitRecords});
        EXPECT_EQ(g2.SpecificConditions()->Count(), std::size_t{counts->noOfSpecificConditionRecords});
        EXPECT_GT(g2.DriverActivityData()->Data().DailyRecordCount(), 28u);

        // One holder in both applications; the archive's name reads the first.
        const T1BDriverCard& g1 = card->Generation1();
        // == inside EXPECT_TRUE makes a failure print only "false", never the holder's card number
        // or surname. EXPECT_EQ would print both values.
        EXPECT_TRUE(g2.CardNumberText() == g1.CardNumberText());
        EXPECT_TRUE(g2.SurnameText() == g1.SurnameText());
        EXPECT_EQ(g2.LastDownloadTime(), g1.LastDownloadTime());
        // The identification-only walk must find the same card number and download time as the
        // full load.
        const auto quick = Load(image, true);
        EXPECT_TRUE(quick->CardNumberText() == card->CardNumberText());
        EXPECT_EQ(quick->LastDownloadTime(), card->LastDownloadTime());
        EXPECT_EQ(quick->CardNumberText().size(), 16u);
    }
}

TEST(Card1CSamples, TheGeneration2ApplicationAloneNamesTheCard)
{
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        PELLKIT_REQUIRE_SAMPLE(image, name);
        // A full load is needed first, only to find where the generation-2 application begins in
        // the image.
        const auto both = Load(image);
        // The first generation-2 block: the image from there on is a card of that application alone.
        const std::size_t start = both->Generation2().Slot(T1CDriverCard::kICC)->DataBlock()->headerOffset;
        // The tail from that offset onward becomes a card of the generation-2 application alone.
        // The cast keeps the iterator arithmetic in signed ptrdiff_t.
        const Bytes alone(image.begin() + static_cast<std::ptrdiff_t>(start), image.end());
        // Both walks, the full one and the identification-only one, must name the card from the
        // tail alone exactly as the whole image does.
        for (bool quick : {false, true}) {
            const auto card = Load(alone, quick);
            EXPECT_FALSE(card->HasGeneration1());
            EXPECT_TRUE(card->CardNumberText() == both->CardNumberText());
            EXPECT_EQ(card->LastDownloadTime(), both->LastDownloadTime());
        }
    }
}

// Cut anywhere, the readers neither throw nor note anything outside the bytes they hold.
TEST(Card1CSamples, CutAnywhere)
{
    PELLKIT_REQUIRE_SAMPLE(image, "card-pl-gen2-a.ddd");
    // Cut sizes of 26000, 26211, 26422 and so on, stopping short of the full size. The odd step of
    // 211 makes the cuts land at varied places inside files, not at one repeating position.
    for (std::size_t size = 26000; size < image.size(); size += 211) {
        const Bytes cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
        const auto card = Load(cut);
        // A note may sit exactly at the cut (offset == size) but never past it.
        for (const TCardNote& note : card->Generation2().Notes())
            ASSERT_LE(note.offset, size) << DescribeNote(note);
    }
}

} // namespace
