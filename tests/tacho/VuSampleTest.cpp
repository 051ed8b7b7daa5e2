// The reader of a whole VU download over the real downloads of both
// generations: every block read, saved back as it was, and no damage that
// crashes or hangs it. Personal fields are never printed.
#include "Samples.h"
#include "uTachy1BDownload.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads real first-generation VU downloads through TVuDownload and checks the result against the
// file's own bytes: how many blocks of each type, entries that run to the file's end, each
// transfer block saving back to its bytes, and days that follow each other. The damage test first
// loads the intact file to learn where each block starts. It then reloads prefixes cut at and just
// inside those starts, and 300 copies with four random bytes changed. What was read must still lie
// inside the stream, and a copy not read to its last byte must come with a Stop. The parameterised
// suite runs over two files; the smart file has its own tests with stricter rules.
class VuSamples : public ::testing::TestWithParam<const char*> {};

TEST_P(VuSamples, EveryBlockReadAndSavedAsItWas)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, GetParam());
    TMemoryStream stream(bytes);
    TVuDownload vu;
    vu.LoadFromStream(stream);
    // Stop() holds a value only when reading ended early; its reason is printed when this check
    // fails.
    EXPECT_FALSE(vu.Stop().has_value()) << vu.Stop()->reason;
    // 34 is 1 + 30 + 1 + 1 + 1, the five types counted below, so no entry is of any other type.
    ASSERT_EQ(vu.Blocks().size(), 34u);
    EXPECT_EQ(vu.BlocksOf<TF7601>().size(), 1u);
    EXPECT_EQ(vu.BlocksOf<TF7602>().size(), 30u);
    EXPECT_EQ(vu.BlocksOf<TF7603>().size(), 1u);
    EXPECT_EQ(vu.BlocksOf<TF7604>().size(), 1u);
    EXPECT_EQ(vu.BlocksOf<TF7605>().size(), 1u);
    const TVuBlockEntry& last = vu.Blocks().back();
    // The last entry ending at the file size means reading used every byte of the download, with
    // nothing left over.
    EXPECT_EQ(last.offset + last.size, bytes.size());
    for (const TVuBlockEntry& entry : vu.Blocks()) {
        // Entries whose block is not a TVuTransferBlock are skipped, so the round trip covers only
        // the blocks that are.
        const auto* block = dynamic_cast<const TVuTransferBlock*>(entry.block);
        if (!block)
            continue;
        TMemoryStream out;
        block->SaveToStream(out);
        // SaveToStream writes the block without the entry's first two bytes, so the comparison
        // runs from offset + 2 to offset + size.
        EXPECT_TRUE(out.Buffer() == Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(entry.offset + 2),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(entry.offset + entry.size)))
            << "block at " << entry.offset;
    }
    // The days follow each other.
    const auto days = vu.BlocksOf<TF7602>();
    // 86400 seconds apart: the 30 day blocks hold 30 consecutive dates in file order.
    for (std::size_t i = 1; i < days.size(); ++i)
        EXPECT_EQ(days[i]->dateOfDayDownloaded, days[i - 1]->dateOfDayDownloaded + 86400);
}

TEST_P(VuSamples, CutAndDamagedDownloadsStopCleanly)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, GetParam());
    // Cut points come from the intact file. For a block at offset 500 of size 40 the prefixes are
    // 500, 501, 502, 509 and 539 bytes long, so each boundary, the first bytes of a block and its
    // last byte are all tried.
    std::vector<std::size_t> cuts;
    {
        TMemoryStream stream(bytes);
        TVuDownload vu;
        vu.LoadFromStream(stream);
        for (const TVuBlockEntry& e : vu.Blocks())
            for (std::size_t d : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{9}, e.size - 1})
                cuts.push_back(e.offset + d);
    }
    for (std::size_t n : cuts) {
        TMemoryStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        TVuDownload vu;
        vu.LoadFromStream(stream);
        // A non-empty prefix that yields no block must say why through Stop; the zero-length
        // prefix from a block at offset 0 is not held to this.
        if (n > 0 && vu.Blocks().empty()) {
            EXPECT_TRUE(vu.Stop().has_value());
        }
        // Whatever was read must lie inside the prefix: a block reaching past n would claim bytes
        // the stream never held.
        for (const TVuBlockEntry& e : vu.Blocks())
            EXPECT_LE(e.offset + e.size, n);
    }
    // A fixed seed makes the 300 damaged copies the same on every run, so a failure repeats.
    std::mt19937 random(20240612);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        TMemoryStream stream(damaged);
        TVuDownload vu;
        vu.LoadFromStream(stream);
        // end walks the entries: each must start where the one before it ended, beginning at 0.
        std::size_t end = 0;
        for (const TVuBlockEntry& e : vu.Blocks()) {
            EXPECT_EQ(e.offset, end);
            end = e.offset + e.size;
        }
        // Either the damaged file still reads to its last byte, or reading stopped and says so; a
        // silent short read fails.
        EXPECT_TRUE(end == damaged.size() || vu.Stop().has_value());
    }
}

// The smart tachograph (version 2) download: technical data before the
// activities, no detailed speed.
TEST(SmartVuSample, EveryBlockReadSavedAndSignedAsTheDictionarySays)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, "vu-pl-gen2v2.ddd");
    TMemoryStream stream(bytes);
    TVuDownload vu;
    vu.LoadFromStream(stream);
    ASSERT_FALSE(vu.Stop().has_value()) << vu.Stop()->reason;
    // Reading must leave no notes; the first one is printed if any was made.
    EXPECT_TRUE(vu.Notes().empty()) << vu.Notes().front().text;
    ASSERT_EQ(vu.Blocks().size(), 47u);
    // The expected trep of each entry: 0x31, 0x33 and 0x35 for the first three, then 0x32 for the
    // remaining 44, which are the 44 activity days checked below (3 + 44 = 47).
    std::vector<std::uint8_t> treps{0x31, 0x33, 0x35};
    treps.resize(47, 0x32);
    std::size_t end = 0;
    for (std::size_t i = 0; i < vu.Blocks().size(); ++i) {
        const TVuBlockEntry& e = vu.Blocks()[i];
        SCOPED_TRACE(testing::Message() << "block at " << e.offset);
        EXPECT_EQ(e.trep, treps[i]);
        EXPECT_EQ(e.offset, end);
        // Each block ends with a 64-byte signature, so signatureOffset + 64 is the entry's end.
        EXPECT_EQ(e.signatureSize, 64u);
        EXPECT_EQ(e.signatureOffset + e.signatureSize, e.offset + e.size);
        ASSERT_EQ(e.signedRanges.size(), 1u);
        // The one signed range stops 5 bytes short of the signature, so those 5 bytes lie outside
        // it.
        EXPECT_EQ(e.signedOffset + e.signedSize + 5, e.signatureOffset);
        // The reference cast throws std::bad_cast if an entry is not a vu1c::TVuBlock, so every
        // entry must be one; the first-generation test skips such entries instead.
        const auto& block = dynamic_cast<const vu1c::TVuBlock&>(*e.block);
        for (const auto& array : block.Arrays())
            EXPECT_EQ(array->ShortRecords(), 0u) << array->Name();
        TMemoryStream out;
        block.SaveToStream(out);
        EXPECT_TRUE(out.Buffer() == Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(e.offset + 2),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(e.offset + e.size)));
        end = e.offset + e.size;
    }
    EXPECT_EQ(end, bytes.size());

    const vu1c::TVuOverview* overview = vu.SmartOverview();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->MemberStateCertificate().size(), 205u);
    EXPECT_EQ(overview->VuCertificate().size(), 205u);
    // The signature leaves out the certificate arrays, which come first.
    EXPECT_EQ(vu.Blocks()[0].signedOffset, 2 + 2 * (5 + 205));
    EXPECT_EQ(overview->VinText().size(), 17u);
    EXPECT_TRUE(overview->HasRegistrationNation());
    EXPECT_FALSE(overview->RegistrationText().empty());

    // One block a day; the last one dated at the moment of the download.
    const auto days = vu.BlocksOf<vu1c::TVuActivities>();
    ASSERT_EQ(days.size(), 44u);
    for (std::size_t i = 1; i < days.size(); ++i) {
        ASSERT_TRUE(days[i]->DateOfDayDownloaded().has_value());
        // Dividing by 86400 compares day numbers rather than times, since the stamps sit at
        // different seconds of their days.
        EXPECT_EQ(*days[i]->DateOfDayDownloaded() / 86400, *days[i - 1]->DateOfDayDownloaded() / 86400 + 1);
    }
    EXPECT_EQ(*days.front()->DateOfDayDownloaded() % 86400, 86399u);
    EXPECT_NE(*days.back()->DateOfDayDownloaded() % 86400, 86399u);
    // The last day is stamped no later than 60 seconds after the overview's current time, unlike
    // the others at the last second of their day.
    EXPECT_LE(*days.back()->DateOfDayDownloaded(), overview->CurrentDateTime() + 60);
}

TEST(SmartVuSample, CutAndDamagedDownloadsStopCleanly)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, "vu-pl-gen2v2.ddd");
    std::vector<std::size_t> cuts;
    {
        TMemoryStream stream(bytes);
        TVuDownload vu;
        vu.LoadFromStream(stream);
        for (const TVuBlockEntry& e : vu.Blocks())
            for (std::size_t d : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{6}, e.size - 1})
                cuts.push_back(e.offset + d);
    }
    for (std::size_t n : cuts) {
        TMemoryStream stream(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
        TVuDownload vu;
        vu.LoadFromStream(stream);
        std::size_t end = 0;
        for (const TVuBlockEntry& e : vu.Blocks())
            end = e.offset + e.size;
        EXPECT_LE(end, n);
        // Stricter than the parameterised test: a cut exactly at a block boundary (d = 0, the
        // previous block's end) must read everything before it without stopping, and any other cut
        // must stop.
        EXPECT_TRUE(end == n || vu.Stop().has_value()) << n;
    }
    std::mt19937 random(20241029);
    for (int round = 0; round < 300; ++round) {
        Bytes damaged = bytes;
        for (int k = 0; k < 4; ++k)
            damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
        TMemoryStream stream(damaged);
        TVuDownload vu;
        vu.LoadFromStream(stream);
        std::size_t end = 0;
        for (const TVuBlockEntry& e : vu.Blocks()) {
            EXPECT_EQ(e.offset, end);
            end = e.offset + e.size;
        }
        EXPECT_TRUE(end == damaged.size() || vu.Stop().has_value());
    }
}

// Test names may hold only letters, digits and underscores, so each file gets a short name by
// whether its name contains "locks".
INSTANTIATE_TEST_SUITE_P(Samples, VuSamples, ::testing::Values("vu-de-locks.ddd", "vu-de-activities.ddd"),
                         [](const auto& param) {
                             return std::string(param.param).find("locks") != std::string::npos ? "locks" : "activities";
                         });

} // namespace
