// Whole smart tachograph VU downloads through the one reader of both
// generations: where each block lies and what its signature covers, the
// overview's identification, the variants real VUs send, and every way a
// download can end short.
#include "RecordChecks.h"
#include "SmartVuBuilder.h"
#include "uTachy1BDownload.h"
#include "uTachy1CActivityRecords.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace pellkit::test;
using recordchecks::Captions;

namespace {

// Gives the TREP byte: high nibble 3 for version 2 and 2 for version 1, ORed with the kind in the
// low nibble, e.g. Trep(2, 1) = 0x31 and Trep(1, 5) = 0x25.
std::uint8_t Trep(int version, int kind) { return static_cast<std::uint8_t>((version == 2 ? 0x30 : 0x20) | kind); }

// Wraps the builder's default overview data in a response of kind 1 of the given version.
Bytes Overview(int version = 2) { return MakeSmartResponse(Trep(version, 1), SmartOverviewData({.version = version})); }

// One activities response of kind 2 for the given day, holding one card record, one driving change
// at minute 0 and one place.
Bytes Day(std::uint32_t day, int version = 2)
{
    return MakeSmartResponse(Trep(version, 2),
                             SmartActivitiesData({.version = version,
                                                  .day = day,
                                                  .cards = {CardIWFields{}},
                                                  .changes = {ActivityChange(0, false, false, kDriving, 0)},
                                                  .places = 1}));
}

// Nothing is returned; the test reads blocks, notes and the stop back from vu's accessors after
// the whole buffer has gone through one memory stream.
void Load(TVuDownload& vu, const Bytes& bytes)
{
    TMemoryStream stream(bytes);
    vu.LoadFromStream(stream);
}

// Copies the half-open range [from, to), so to must not exceed b.size() and from must not exceed
// to.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to)
{
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// Each version's full download is walked block by block, checking that the blocks follow one
// another from offset 0 with no gap and that each one's signed bytes and 64-byte signature sit
// where the layout puts them.
TEST(SmartDownload, EveryBlockWithWhatItsSignatureCovers)
{
    for (const int version : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        const Bytes bytes = MakeSmartVuDownload(version, 3);
        TVuDownload vu;
        Load(vu, bytes);
        // The streamed message is only evaluated when the assertion fails, that is when a stop
        // exists, so the dereference always has a value to read.
        ASSERT_FALSE(vu.Stop().has_value()) << DescribeStop(*vu.Stop());
        // As above, front() is only reached when the notes are not empty.
        EXPECT_TRUE(vu.Notes().empty()) << vu.Notes().front().text;
        std::vector<std::uint8_t> treps;
        // The end of the previous block, so each block must start exactly where the last one
        // stopped.
        std::size_t end = 0;
        for (const TVuBlockEntry& e : vu.Blocks()) {
            SCOPED_TRACE(testing::Message() << "block at " << e.offset);
            treps.push_back(e.trep);
            EXPECT_TRUE(e.Smart());
            EXPECT_EQ(e.offset, end);
            // Every smart block found with its header opens on the 76h service byte.
            EXPECT_EQ(bytes[e.offset], 0x76);
            EXPECT_FALSE(e.headerMissing);
            // The 76h TREP is never signed; the overview's certificates neither.
            const std::size_t firstSigned = (e.trep & 0x0F) == 1 ? e.offset + 2 + 2 * (5 + 205) : e.offset + 2;
            // For the overview the signed bytes start after the 2-byte header and two certificate
            // arrays of 5 + 205 bytes, so at offset + 422. Every other block starts at offset + 2.
            // In both cases one range runs up to the 5-byte signature array header.
            EXPECT_EQ(e.signedRanges, (std::vector<TByteRange>{{firstSigned, e.signatureOffset - 5 - firstSigned}}));
            EXPECT_EQ(e.signedOffset, firstSigned);
            // signedSize stops short of the signature array's 5-byte header.
            EXPECT_EQ(e.signedOffset + e.signedSize + 5, e.signatureOffset);
            EXPECT_EQ(e.signatureSize, 64u);
            EXPECT_EQ(e.signatureOffset + e.signatureSize, e.offset + e.size);
            // The signature array header: type 08, record size 0040h (64) and one record.
            EXPECT_EQ(Slice(bytes, e.signatureOffset - 5, e.signatureOffset), (Bytes{0x08, 0x00, 0x40, 0x00, 0x01}));
            // A reference dynamic_cast throws std::bad_cast when the block is not a vu1c block,
            // which fails the test.
            const auto& block = dynamic_cast<const vu1c::TVuBlock&>(*e.block);
            TMemoryStream saved;
            block.SaveToStream(saved);
            // Saving a block gives back its bytes without the two TREP header bytes.
            EXPECT_TRUE(saved.Buffer() == Slice(bytes, e.offset + 2, e.offset + e.size));
            end = e.offset + e.size;
        }
        // The blocks must reach the last byte of the download.
        EXPECT_EQ(end, bytes.size());
        // The expected order is the overview, three days, kind 3, the fixed 0x24 block (the same
        // in both versions), then kind 5.
        EXPECT_EQ(treps, (std::vector<std::uint8_t>{Trep(version, 1), Trep(version, 2), Trep(version, 2), Trep(version, 2),
                                                    Trep(version, 3), 0x24, Trep(version, 5)}));
        // A smart download leaves the generation-1 overview accessor empty and fills only the
        // smart one.
        EXPECT_EQ(vu.Overview(), nullptr);
        ASSERT_NE(vu.SmartOverview(), nullptr);
        // 205 bytes, the same certificate size counted into firstSigned above.
        EXPECT_EQ(vu.SmartOverview()->MemberStateCertificate().size(), 205u);
        EXPECT_EQ(vu.SmartOverview()->VuCertificate()[0], 0x80);
        // The third activities block (index 2) must carry kDay + 172800 + 86399, one second before
        // the fourth day starts.
        EXPECT_EQ(vu.BlocksOf<vu1c::TVuActivities>()[2]->DateOfDayDownloaded(), kDay + 2 * 86400 + 86399);
    }
}

// What names the archive, from a download that holds nothing but the overview.
TEST(SmartDownload, OverviewAloneNamesTheVehicle)
{
    // A version 2 overview reports the registration nation. Version 1 reports 0 and no nation,
    // even though 0x0D is passed to both.
    const struct {
        int version;
        std::uint8_t nation;
        bool hasNation;
    } cases[] = {{2, 0x0D, true}, {1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version);
        TVuDownload vu;
        Load(vu, MakeSmartResponse(
            Trep(c.version, 1), SmartOverviewData({.version = c.version, .vin = "VF1ABC0123456789X", .nation = 0x0D,
                                                   .registration = "WX 12345", .currentDateTime = kDay + 777})));
        ASSERT_FALSE(vu.Stop().has_value());
        const vu1c::TVuOverview* overview = vu.SmartOverview();
        ASSERT_NE(overview, nullptr);
        EXPECT_EQ(overview->RegistrationNation(), c.nation);
        EXPECT_EQ(overview->HasRegistrationNation(), c.hasNation);
        EXPECT_EQ(overview->RegistrationText(), "WX 12345");
        EXPECT_EQ(overview->VinText(), "VF1ABC0123456789X");
        EXPECT_EQ(overview->CurrentDateTime(), kDay + 777);
    }
    // Read alone from a part that holds it, as the storage pass does.
    const Bytes part = MakeSmartResponse(0x31, SmartOverviewData({.registration = "WX 1"}));
    // Position 2 skips the 76h and TREP bytes, and the TREP byte part[1] (0x31) goes to the
    // constructor instead.
    TMemoryStream stream(part);
    stream.SetPosition(2);
    vu1c::TVuOverview alone(part[1]);
    alone.LoadFromStream(stream);
    // The overview reads exactly to the end of the part and no further.
    EXPECT_EQ(stream.Position(), part.size());
    EXPECT_EQ(alone.RegistrationText(), "WX 1");
    // The nation 0x0D comes from the builder's default, since only the registration is given.
    EXPECT_EQ(alone.RegistrationNation(), 0x0D);

    // An overview without those arrays gives nothing rather than garbage.
    TVuDownload bare;
    // A response holding only its signature array: every getter must fall back to an empty string,
    // zero or an empty certificate.
    Load(bare, MakeSmartResponse(0x31, SignatureArray()));
    ASSERT_NE(bare.SmartOverview(), nullptr);
    EXPECT_EQ(bare.SmartOverview()->VinText(), "");
    EXPECT_EQ(bare.SmartOverview()->RegistrationText(), "");
    EXPECT_EQ(bare.SmartOverview()->CurrentDateTime(), 0u);
    EXPECT_TRUE(bare.SmartOverview()->MemberStateCertificate().empty());
}

// A day whose arrays are given one by one.
Bytes DayOf(std::initializer_list<Bytes> arrays)
{
    // A 0x32 response opens with the 0x06 array holding kDay, then the given arrays, then the
    // signature array.
    return MakeSmartResponse(0x32, Concat({RecordArray(0x06, {BE32(kDay)}), Concat(arrays), SignatureArray()}));
}

// A stop the case expects: the start of the block where reading ended, that block's TREP and the
// exact reason text.
struct Expected {
    std::size_t blockOffset;
    std::uint8_t trep;
    std::string reason;
};

TEST(SmartDownload, WhatRealVusSend)
{
    const Bytes overview = Overview();
    const Bytes day1 = Day(kDay);
    const Bytes day2 = Day(kDay + 86400);
    const Bytes events = MakeSmartResponse(0x33, SmartEventsFaultsData(1, 1, 0, 0));
    const Bytes technical = MakeSmartResponse(0x35, SmartTechnicalData({}));
    Bytes cutDay = day2;
    // Dropping 10 bytes leaves the 64-byte signature record with 54, the count quoted in the stop
    // reason below.
    cutDay.resize(cutDay.size() - 10);
    // day1 with its trailing signature array removed.
    const Bytes unsignedDay = Slice(day1, 0, day1.size() - SignatureArray().size());
    const std::size_t at = overview.size() + day1.size(); // where the third block starts
    // Empty notes and a nullopt stop mean the case must read through with nothing to report.
    const struct {
        const char* what;
        Bytes download;
        std::vector<std::uint8_t> treps;
        std::vector<std::string> notes;
        std::optional<Expected> stop;
    } cases[] = {
        {"responses out of order", MakeVuDownload({technical, day2, day1, overview, events}),
         {0x35, 0x32, 0x32, 0x31, 0x33}, {}, std::nullopt},
        {"a day without its 76 32", Concat({overview, day1, Slice(day2, 2, day2.size())}),
         {0x31, 0x32, 0x32},
         {"76 32 activities without its transfer response header (76 32): told by its first record array"},
         std::nullopt},
        {"card records shorter than the dictionary's",
         Concat({overview, day1, DayOf({RecordArray(0x0D, 129, {SmartCardIWRecord({})})})}),
         {0x31, 0x32, 0x32},
         {"VuCardIWRecord record array of the 76 32 activities block: 1 records of 129 bytes where the dictionary has "
          "131: kept as bytes"},
         std::nullopt},
        {"places longer than the dictionary's",
         Concat({overview, day1, DayOf({RecordArray(0x1C, 44, {SmartRecord(0x1C, 2), SmartRecord(0x1C, 2, 1)})})}),
         {0x31, 0x32, 0x32},
         {"VuPlaceDailyWorkPeriodRecord record array of the 76 32 activities block: 2 records of 44 bytes where the "
          "dictionary has 41: read as far as the dictionary goes"},
         std::nullopt},
        {"an unknown record type", Concat({overview, day1, DayOf({RecordArray(0x7E, 3, {Bytes{1, 2, 3}})})}),
         {0x31, 0x32, 0x32},
         {"record type 7Eh record array of the 76 32 activities block: 1 records of 3 bytes, a type this program does "
          "not read: kept as bytes"},
         std::nullopt},
        {"a generation-1 overview, then a smart day",
         Concat({MakeOverviewResponse(0x0D, "AB 1", "WDB9634031L123456", kDay), day1}), {0x01, 0x32}, {}, std::nullopt},
        {"signatures of 96 bytes",
         Concat({MakeSmartResponse(0x31, SmartOverviewData({.signatureSize = 96})), day1}), {0x31, 0x32}, {},
         std::nullopt},
        {"two signatures", Concat({overview, MakeSmartResponse(0x32, Concat({RecordArray(0x06, {BE32(kDay)}),
                                                                           RecordArray(0x08, 64, {Bytes(64, 1), Bytes(64, 2)})}))}),
         {0x31, 0x32},
         {"Signature record array of the 76 32 activities block: 2 records of 64 bytes where there is one signature: "
          "the first is taken"},
         std::nullopt},
        {"a response cut short", Concat({overview, day1, cutDay}), {0x31, 0x32}, {},
         Expected{at, 0x32, "Signature record array: 1 records of 64 bytes, 54 bytes left"}},
        {"a response without its signature array", Concat({overview, day1, unsignedDay, day2}), {0x31, 0x32}, {},
         Expected{at, 0x32, "signature record array of the 76 32 block: the transfer response 76 32 comes first"}},
        {"a response ending without its signature array", Concat({overview, day1, unsignedDay}), {0x31, 0x32}, {},
         Expected{at, 0x32, "signature record array of the 76 32 block: the data ends before it"}},
        {"bytes that open no response", Concat({overview, day1, Bytes{0x00, 0x00, 0x01, 0x00, 0x00}}), {0x31, 0x32}, {},
         Expected{at, 0x00, "no transfer response here: 00h, not 76h"}},
        {"an unknown smart response", Concat({overview, day1, MakeSmartResponse(0x36, SignatureArray())}),
         {0x31, 0x32}, {}, Expected{at, 0x36, "unknown transfer response 76 36"}},
    };
    // Each case checks the TREPs in order, the note texts in order and then the stop, so an extra
    // or missing note fails as surely as a wrong one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TVuDownload vu;
        Load(vu, c.download);
        std::vector<std::uint8_t> treps;
        for (const TVuBlockEntry& e : vu.Blocks())
            treps.push_back(e.trep);
        EXPECT_EQ(treps, c.treps);
        std::vector<std::string> notes;
        for (const TVuReadNote& note : vu.Notes())
            notes.push_back(note.text);
        EXPECT_EQ(notes, c.notes);
        // The stop is only described when one exists, guarded by the ternary.
        ASSERT_EQ(vu.Stop().has_value(), c.stop.has_value()) << (vu.Stop() ? DescribeStop(*vu.Stop()) : "");
        if (c.stop) {
            EXPECT_EQ(vu.Stop()->blockOffset, c.stop->blockOffset);
            EXPECT_EQ(vu.Stop()->trep, c.stop->trep);
            EXPECT_EQ(vu.Stop()->reason, c.stop->reason);
            // Wherever the stop lands inside the block, its offset must not pass the end of the
            // download.
            EXPECT_LE(vu.Stop()->offset, c.download.size());
        }
    }
}

TEST(SmartDownload, TheVariantsReadInPlace)
{
    {
        SCOPED_TRACE("a response found without its header starts at its first array");
        const Bytes day2 = Day(kDay + 86400);
        // The third day loses its two header bytes, so the reader must recognise it by its first
        // record array alone.
        const Bytes bytes = Concat({Overview(), Day(kDay), Slice(day2, 2, day2.size())});
        TVuDownload vu;
        Load(vu, bytes);
        ASSERT_EQ(vu.Blocks().size(), 3u);
        const TVuBlockEntry& e = vu.Blocks()[2];
        EXPECT_TRUE(e.headerMissing);
        EXPECT_EQ(e.offset + e.size, bytes.size());
        // With no header to skip, the signed bytes start at the block's own offset.
        EXPECT_EQ(e.signedOffset, e.offset);
        EXPECT_EQ(vu.Notes()[0].offset, e.offset);
        // Index 1 is the headerless day, and its date still comes through.
        EXPECT_EQ(vu.BlocksOf<vu1c::TVuActivities>()[1]->DateOfDayDownloaded(), kDay + 86400);
    }
    {
        SCOPED_TRACE("records of other sizes keep their bytes, and the longer ones their fields");
        TVuDownload vu;
        // The card array claims 129-byte records where the dictionary has 131, and the place array
        // claims 44 where it has 41.
        Load(vu, Concat({Overview(), DayOf({RecordArray(0x0D, 129, {SmartCardIWRecord({})}),
                                                               RecordArray(0x1C, 44, {SmartRecord(0x1C, 2)})})}));
        const auto& day = *vu.BlocksOf<vu1c::TVuActivities>()[0];
        // A card record shorter than its layout is not offered as a typed record; it stays raw in
        // its array.
        EXPECT_TRUE(day.Records<vu1c::TVuCardIWRecord>().empty());
        // Arrays()[1] is the card array, because DayOf puts the 0x06 date array at index 0.
        EXPECT_EQ(day.Arrays()[1]->ShortRecords(), 1u);
        EXPECT_EQ(day.Arrays()[1]->Records()[0]->Raw().size(), 129u);
        ASSERT_EQ(day.Records<vu1c::TVuPlaceDailyWorkPeriodRecord>().size(), 1u);
        // The 44-byte place record is decoded over its first 41 bytes, so its fields are still
        // there.
        EXPECT_EQ(day.Records<vu1c::TVuPlaceDailyWorkPeriodRecord>()[0]->placeRecord->entryTime, kDay + 6 * 3600);
        // The first note points at the card array it concerns, not at the block.
        EXPECT_EQ(vu.Notes()[0].offset, day.Arrays()[1]->Offset());
    }
    {
        SCOPED_TRACE("a certificate between signed arrays");
        // The certificate array (0x0F) sits between two signed arrays and must be left out of the
        // ranges.
        const Bytes cert = RecordArray(0x0F, {Pattern(205, 0x80)});
        const Bytes vin = RecordArray(0x0A, {Padded("WDB9634031L123456", 17)});
        const Bytes now = RecordArray(0x03, {BE32(kDay)});
        TVuDownload vu;
        Load(vu, MakeSmartResponse(0x31, Concat({vin, cert, now, SignatureArray()})));
        ASSERT_EQ(vu.Blocks().size(), 1u);
        // Two ranges: the VIN array from offset 2, then the date array after VIN and certificate,
        // e.g. 2 + vin.size() + cert.size().
        EXPECT_EQ(vu.Blocks()[0].signedRanges,
                  (std::vector<TByteRange>{{2, vin.size()}, {2 + vin.size() + cert.size(), now.size()}}));
        // Unlike the ranges, signedSize spans from the first signed byte to the signature header,
        // so the certificate is counted in it.
        EXPECT_EQ(vu.Blocks()[0].signedSize, vin.size() + cert.size() + now.size());
    }
}

// However a download is cut, the blocks before the cut stay and the walk says where it stopped.
TEST(SmartDownload, EveryPrefixStopsCleanly)
{
    // A version 2 download with one day, read whole first to learn where each block ends.
    const Bytes bytes = MakeSmartVuDownload(2, 1);
    TVuDownload whole;
    Load(whole, bytes);
    std::vector<std::size_t> ends;
    for (const TVuBlockEntry& e : whole.Blocks())
        ends.push_back(e.offset + e.size);
    // Every length from 0 up to one byte short of the whole is tried.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TVuDownload vu;
        Load(vu, Slice(bytes, 0, n));
        std::size_t complete = 0;
        // complete counts the blocks whose end fits within the first n bytes, the number that must
        // survive the cut.
        while (complete < ends.size() && ends[complete] <= n)
            ++complete;
        ASSERT_EQ(vu.Blocks().size(), complete) << n;
        // No stop is expected when the cut is at zero or falls exactly on a block end.
        const bool atBoundary = n == 0 || (complete > 0 && ends[complete - 1] == n);
        EXPECT_EQ(vu.Stop().has_value(), !atBoundary) << n;
        if (vu.Stop()) {
            // The stop names the start of the block the cut fell inside, 0 when it was the first
            // block.
            EXPECT_EQ(vu.Stop()->blockOffset, complete == 0 ? 0 : ends[complete - 1]) << n;
            EXPECT_LE(vu.Stop()->offset, n);
        }
    }
}

TEST(SmartDownload, DisplayTree)
{
    TVuDownload vu;
    Load(vu, Concat({Overview(), Day(kDay)}));
    // Captions ending in " >" are nodes that open onto children.
    EXPECT_EQ(Captions(vu), (std::vector<std::string>{"76 31 overview >", "76 32 activities >"}));
    const auto& overview = *vu.SmartOverview();
    EXPECT_EQ(Captions(overview),
              (std::vector<std::string>{
                  "MemberStateCertificate record array >", "VuCertificate record array >",
                  "VehicleIdentificationNumber record array >", "VehicleRegistrationIdentification record array >",
                  "CurrentDateTime record array >", "VuDownloadablePeriod record array >",
                  "CardSlotsStatus record array >", "VuDownloadActivityData record array >",
                  "VuCompanyLocksRecord record array >", "VuControlActivityRecord record array >",
                  "Signature record array >"}));
    // Arrays()[4] is the CurrentDateTime array, fifth in the list above; its value is shown as
    // eight hex digits.
    EXPECT_EQ(Captions(*overview.Arrays()[4]->Records()[0]), (std::vector<std::string>{"CurrentDateTime : 5F012610"}));
    const auto& place = *vu.BlocksOf<vu1c::TVuActivities>()[0]->Records<vu1c::TVuPlaceDailyWorkPeriodRecord>()[0];
    EXPECT_EQ(Captions(place), (std::vector<std::string>{"fullCardNumberAndGeneration >", "placeRecord >",
                                                         "entryGNSSPlaceRecord >"}));
    // Each field is shown as hex at its own width, e.g. 24-bit latitude and longitude as six
    // digits.
    EXPECT_EQ(Captions(*place.entryGnssPlaceRecord),
              (std::vector<std::string>{"timeStamp : 5F001ADD", "gnssAccuracy : 07", "latitude : 00CBA7",
                                        "longitude : FFFB2E", "authenticationStatus : 01"}));
}

} // namespace
