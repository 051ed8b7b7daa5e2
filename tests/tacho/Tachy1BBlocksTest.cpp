// The VU transfer responses after the overview (76h 02h to 05h) and the
// reader of a whole download: layouts, round trips, captions, and every way
// a block can be short or damaged.
#include "RecordChecks.h"
#include "VuBlockBuilder.h"
#include "uTachy1BDownload.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace pellkit::test;
using recordchecks::Captions;
using recordchecks::LoadAndSave;
using recordchecks::RoundTrip;

namespace {

// Each fixed-size VU record type paired with the exact byte count its loader must consume. run is
// LoadAndSave instantiated for that type, and it reports how many bytes the load consumed and what
// saving the loaded record wrote back.
const struct {
    const char* name;
    std::size_t size;
    RoundTrip (*run)(const Bytes&);
} kFixedLayouts[] = {
    {"TFullCardNumber", 18, LoadAndSave<TFullCardNumber>},
    {"TVehicleRegistrationIdentification", 15, LoadAndSave<TVehicleRegistrationIdentification>},
    {"TPreviousVehicleInfo", 19, LoadAndSave<TPreviousVehicleInfo>},
    {"THolderName", 72, LoadAndSave<THolderName>},
    {"TVuCardIWRecord", 129, LoadAndSave<TVuCardIWRecord>},
    {"TVuPlaceDailyWorkPeriodRecord", 28, LoadAndSave<TVuPlaceDailyWorkPeriodRecord>},
    {"TVuFaultRecord", 82, LoadAndSave<TVuFaultRecord>},
    {"TVuEventRecord", 83, LoadAndSave<TVuEventRecord>},
    {"TVuOverSpeedingControlData", 9, LoadAndSave<TVuOverSpeedingControlData>},
    {"TVuOverSpeedingEventRecord", 31, LoadAndSave<TVuOverSpeedingEventRecord>},
    {"TVuTimeAdjustmentRecord", 98, LoadAndSave<TVuTimeAdjustmentRecord>},
    {"TVuDetailedSpeedBlock", 64, LoadAndSave<TVuDetailedSpeedBlock>},
    {"TExtendedSerialNumber", 8, LoadAndSave<TExtendedSerialNumber>},
    {"TVuSoftwareIdentification", 8, LoadAndSave<TVuSoftwareIdentification>},
    {"TVuIdentification", 116, LoadAndSave<TVuIdentification>},
    {"TSensorPaired", 20, LoadAndSave<TSensorPaired>},
    {"TVuCalibrationRecord", 167, LoadAndSave<TVuCalibrationRecord>},
};

TEST(VuRecords, FixedLayoutsConsumeTheirSizeAndSaveTheSameBytes)
{
    for (const auto& c : kFixedLayouts) {
        SCOPED_TRACE(c.name);
        // The input is three bytes longer than the record, so a loader that reads past its layout
        // shows up in consumed rather than failing at the end of the data.
        const Bytes input = Pattern(c.size + 3, 0x81);
        const RoundTrip result = c.run(input);
        EXPECT_EQ(result.consumed, c.size);
        // Saving must give back exactly the bytes consumed, byte for byte, with none of the three
        // surplus bytes.
        EXPECT_EQ(result.saved, Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(c.size)));
    }
}

// The data of each block kind, as the builders make it, and a loader.
struct BlockCase {
    // Label used in SCOPED_TRACE.
    const char* name;
    // TREP byte the loaded block must report through Trep().
    std::uint8_t trep;
    // Block data as the builders make it, without the 76 TREP pair or the signature.
    Bytes data;
    // Factory for a fresh block of the type under test, so no load sees state left by an earlier
    // case.
    std::function<std::unique_ptr<TVuTransferBlock>()> make;
};

std::vector<BlockCase> BlockCases()
{
    // One day with two card records (slots 0 and 1), three activity changes, two places and one
    // specific condition, so every array of the 76 02 block is non-empty.
    const ActivitiesFields day{.cards = {CardIWFields{}, CardIWFields{.slot = 1}},
                             .changes = {ActivityChange(0, false, false, kBreakRest, 0),
                                         ActivityChange(1, false, true, kBreakRest, 0),
                                         ActivityChange(0, false, false, kDriving, 360)},
                             .places = 2,
                             .conditions = 1};
    // The empty variants of 76 02 and 76 03 cover blocks whose record counts are all zero.
    return {
        {"76 02", 0x02, ActivitiesData(day), [] { return std::make_unique<TF7602>(); }},
        {"76 02 empty", 0x02, ActivitiesData({}), [] { return std::make_unique<TF7602>(); }},
        {"76 03", 0x03, EventsFaultsData(2, 3, 1, 2), [] { return std::make_unique<TF7603>(); }},
        {"76 03 empty", 0x03, EventsFaultsData(0, 0, 0, 0), [] { return std::make_unique<TF7603>(); }},
        {"76 04", 0x04, DetailedSpeedData(kDay, 3), [] { return std::make_unique<TF7604>(); }},
        {"76 05", 0x05, TechnicalData(2), [] { return std::make_unique<TF7605>(); }},
    };
}

TEST(VuBlocks, LoadEverythingSaveTheSameBytes)
{
    for (const BlockCase& c : BlockCases()) {
        SCOPED_TRACE(c.name);
        // Filled with 0x5A throughout, so Signature()[0] shows the signature was read from the
        // right place.
        const SignatureBlock signature = [] { SignatureBlock s; s.fill(0x5A); return s; }();
        // Two 0xEE bytes stand in front of the block, and a 0x76 follows it as the start of a next
        // response. The load must begin at position 2 and must stop before that 0x76.
        Bytes bytes = Concat({Bytes{0xEE, 0xEE}, c.data, Bytes(signature.begin(), signature.end()), Bytes{0x76}});
        TMemoryStream stream(bytes);
        stream.SetPosition(2);
        auto block = c.make();
        block->LoadFromStream(stream);
        // The load ends right after the signature, leaving the trailing 0x76 unread.
        EXPECT_EQ(stream.Position(), bytes.size() - 1);
        EXPECT_EQ(block->Trep(), c.trep);
        // SignedStart is the stream position where the data began (2 here), not zero.
        EXPECT_EQ(block->SignedStart(), 2u);
        EXPECT_EQ(block->RawData(), c.data);
        EXPECT_EQ(block->Signature()[0], 0x5A);
        TMemoryStream out;
        block->SaveToStream(out);
        // Saving writes only the data and the signature, without the 0xEE prefix or the trailing
        // byte.
        EXPECT_EQ(out.Buffer(), Concat({c.data, Bytes(signature.begin(), signature.end())}));
    }
}

// Every prefix of every block is refused, where it ends, never read as zeros.
TEST(VuBlocks, EveryShortBlockIsAnErrorAtItsEnd)
{
    for (const BlockCase& c : BlockCases()) {
        SCOPED_TRACE(c.name);
        // 128 signature bytes follow the data, so every length n from 0 to whole.size() - 1 cuts
        // the block somewhere, including inside its signature.
        const Bytes whole = Concat({c.data, Bytes(128, 0x5A)});
        for (std::size_t n = 0; n < whole.size(); ++n) {
            TMemoryStream stream(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
            auto block = c.make();
            try {
                block->LoadFromStream(stream);
                ADD_FAILURE() << "a block cut to " << n << " bytes was accepted";
            } catch (const ETachoError& e) {
                // The error must be reported at or before the point where the bytes ran out.
                EXPECT_LE(e.Offset(), n);
                EXPECT_NE(std::string(e.what()).find(" at offset "), std::string::npos);
            }
        }
    }
}

TEST(VuBlocks, ErrorsNameWhatWasReadAndWhere)
{
    // The count claims more than the bytes hold: nothing is allocated for it.
    Bytes cards = ActivitiesData({.cards = {CardIWFields{}}});
    // Bytes 7 and 8 hold the card record count, and 0xFFFF makes it 65535. That asks for 65535 ×
    // 129 bytes with only 134 left after the count at offset 9, so the check must fail before any
    // record is read.
    cards[7] = 0xFF;
    cards[8] = 0xFF;
    Bytes speed = DetailedSpeedData(kDay, 1);
    // The first byte of the speed block count turns a count of 1 into 0xFF01 = 65281. This is
    // reported at offset 2, right after the count, with only the one real 64-byte block left.
    speed[0] = 0xFF;
    const struct {
        const char* what;
        Bytes data;
        std::unique_ptr<TVuTransferBlock> block;
        std::size_t offset;
        const char* reason;
    } cases[] = {
        {"card records", cards, std::make_unique<TF7602>(), 9,
         "VuCardIWData: 65535 records of 129 bytes, 134 bytes left"},
        {"speed blocks", speed, std::make_unique<TF7604>(), 2,
         "VuDetailedSpeedData: 65281 records of 64 bytes, 64 bytes left"},
        {"no signature", EventsFaultsData(0, 0, 0, 0), std::make_unique<TF7603>(), 13,
         "signature of the 76 03 block: 128 bytes needed, 0 left"},
        {"no overspeeding control", Bytes{0, 0, 1, 2, 3}, std::make_unique<TF7603>(), 2,
         "VuOverSpeedingControlData: 9 bytes needed, 3 left"},
        {"technical data cut", Bytes(100, 0x20), std::make_unique<TF7605>(), 0,
         "VuIdentification: 116 bytes needed, 100 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream stream(c.data);
        try {
            c.block->LoadFromStream(stream);
            ADD_FAILURE() << "accepted";
        } catch (const ETachoError& e) {
            EXPECT_EQ(e.Offset(), c.offset);
            // Reason() is the text without its position: the offset is checked on its own through
            // Offset(), while what() carries " at offset ".
            EXPECT_EQ(e.Reason(), c.reason);
        }
    }
}

TEST(VuBlocks, ActivitiesFieldsAndCaptions)
{
    // A three-byte odometer value, captioned below as the bytes "01 23 45 ".
    const ActivitiesFields fields{.odometerMidnight = 0x012345,
                              .cards = {CardIWFields{.surname = "M\xDCLLER", .slot = 1}},
                              .changes = {ActivityChange(0, false, false, kWork, 0), ActivityChange(1, true, true, kDriving, 75)},
                              .places = 1,
                              .conditions = 2};
    // 128 zero bytes stand for the signature, which is why the signature caption starts with "00
    // ".
    TMemoryStream stream(Concat({ActivitiesData(fields), Bytes(128, 0)}));
    TF7602 day;
    day.LoadFromStream(stream);
    EXPECT_EQ(day.dateOfDayDownloaded, kDay);
    ASSERT_EQ(day.vuCardIWData->Size(), 1u);
    EXPECT_EQ((*day.vuCardIWData)[0].cardSlotNumber, 1);
    EXPECT_EQ((*day.vuCardIWData)[0].cardInsertionTime, kDay + 6 * 3600);
    EXPECT_EQ(BytesToText((*day.vuCardIWData)[0].fullCardNumber->cardNumber), "D000000000000100");
    ASSERT_EQ(day.vuActivityDailyData->Size(), 2u);
    // ActivityChange(1, true, true, kDriving, 75) packs into one word. The top three flag bits
    // give 0xE000, the activity value 3 sits at bit 11, and 75 minutes fills the low bits.
    EXPECT_EQ((*day.vuActivityDailyData)[1].data, 0xE000 | (3 << 11) | 75);
    EXPECT_EQ(day.vuPlaceDailyWorkPeriodData->Size(), 1u);
    EXPECT_EQ(day.vuSpecificConditionData->Size(), 2u);

    // A named field is captioned as "name : hex", and a nested record as "name >". The seventh
    // caption is compared with itself because only its start is fixed (checked on the next line).
    const auto top = Captions(day);
    EXPECT_EQ(top, (std::vector<std::string>{"DateOfDayDownloaded : 5EFFC680", "OdometerValueMidnight : 01 23 45 ",
                                             "VuCardIWData >", "VuActivityDailyData >", "VuPlaceDailyWorkPeriodData >",
                                             "VuSpecificConditionData >", top[6]}));
    EXPECT_EQ(top[6].substr(0, 15), "Signature : 00 ");
    EXPECT_EQ(Captions(*day.vuActivityDailyData),
              (std::vector<std::string>{"noOfActivityChanges : 0002", "ActivityChangeInfo >", "ActivityChangeInfo >"}));
    const auto card = Captions((*day.vuCardIWData)[0]);
    // A card record gives ten captions; only the nested holder name, the slot and the previous
    // vehicle info are pinned.
    ASSERT_EQ(card.size(), 10u);
    EXPECT_EQ(card[0], "cardHolderName >");
    EXPECT_EQ(card[5], "cardSlotNumber : 01");
    EXPECT_EQ(card[8], "previousVehicleInfo >");
    EXPECT_EQ(Captions(*(*day.vuCardIWData)[0].cardHolderName)[0].substr(0, 20), "holderSurname : 01 4");
}

TEST(VuBlocks, OtherBlocksFields)
{
    // The sizes checked below follow from the builder's arguments here: one fault and two events.
    TMemoryStream events(Concat({EventsFaultsData(1, 2, 1, 1), Bytes(128, 0)}));
    TF7603 incidents;
    incidents.LoadFromStream(events);
    EXPECT_EQ(incidents.vuFaultData->Size(), 1u);
    ASSERT_EQ(incidents.vuEventData->Size(), 2u);
    EXPECT_EQ((*incidents.vuEventData)[1].type, 0x08);
    EXPECT_EQ((*incidents.vuEventData)[1].similarEventsNumber, 2);
    EXPECT_EQ(incidents.vuOverSpeedingControlData->numberOfOverspeedSince, 1);
    EXPECT_EQ((*incidents.vuOverSpeedingEventData)[0].maxSpeedValue, 97);
    EXPECT_EQ((*incidents.vuTimeAdjustmentData)[0].newTimeValue, kDay + 30);
    EXPECT_EQ(Captions((*incidents.vuEventData)[0]).back(), "similarEventsNumber : 02");
    EXPECT_EQ(Captions((*incidents.vuFaultData)[0])[0], "faultType : 35");

    TMemoryStream speedStream(Concat({DetailedSpeedData(kDay, 2), Bytes(128, 0)}));
    TF7604 speed;
    speed.LoadFromStream(speedStream);
    ASSERT_EQ(speed.vuDetailedSpeedData->Size(), 2u);
    // Consecutive speed blocks start 60 seconds apart, so the second begins at kDay + 60.
    EXPECT_EQ((*speed.vuDetailedSpeedData)[1].speedBlockBeginDate, kDay + 60);
    EXPECT_EQ((*speed.vuDetailedSpeedData)[1].speedsPerSecond[59], 60);

    TMemoryStream technicalStream(Concat({TechnicalData(1), Bytes(128, 0)}));
    TF7605 technical;
    technical.LoadFromStream(technicalStream);
    EXPECT_EQ(technical.vuIdentification->vuSerialNumber->serialNumber, 123456u);
    EXPECT_EQ(technical.sensorPaired->sensorSerialNumber->serialNumber, 654321u);
    ASSERT_EQ(technical.vuCalibrationData->Size(), 1u);
    EXPECT_EQ((*technical.vuCalibrationData)[0].lTyreCircumference, 25000);
    EXPECT_EQ((*technical.vuCalibrationData)[0].authorisedSpeed, 90);
    // The fourth caption is compared with itself, because only the three nested records' captions
    // are fixed.
    EXPECT_EQ(Captions(technical), (std::vector<std::string>{"VuIdentification >", "SensorPaired >",
                                                             "VuCalibrationData >", Captions(technical)[3]}));
}

// A 76 01 pair followed by an overview body; with these arguments it holds two control records, as
// the cut-short case below reports.
Bytes Overview() { return Concat({Bytes{0x76, 0x01}, MakeOverview(1, 2)}); }

TEST(VuDownload, SplitsEveryBlockWithItsOffsets)
{
    const Bytes day1 = MakeTransferResponse(0x02, ActivitiesData({}));
    const Bytes day2 = MakeTransferResponse(0x02, ActivitiesData({.day = kDay + 86400, .changes = {0x0000}}));
    const Bytes events = MakeTransferResponse(0x03, EventsFaultsData(1, 1, 0, 0));
    const Bytes speed = MakeTransferResponse(0x04, DetailedSpeedData(kDay, 2));
    const Bytes technical = MakeTransferResponse(0x05, TechnicalData(1));
    // The responses are laid end to end, so each block's offset is the running sum of the sizes
    // before it.
    const Bytes download = MakeVuDownload({Overview(), day1, day2, events, speed, technical});

    TMemoryStream stream(download);
    TVuDownload vu;
    vu.LoadFromStream(stream);
    EXPECT_FALSE(vu.Stop().has_value());
    ASSERT_EQ(vu.Blocks().size(), 6u);
    std::size_t at = 0;
    // nullptr marks the overview, whose size comes from calling Overview() again, since it builds
    // the same bytes each time.
    const Bytes* parts[] = {nullptr, &day1, &day2, &events, &speed, &technical};
    const std::uint8_t treps[] = {1, 2, 2, 3, 4, 5};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TVuBlockEntry& e = vu.Blocks()[i];
        const std::size_t size = parts[i] ? parts[i]->size() : Overview().size();
        EXPECT_EQ(e.trep, treps[i]);
        EXPECT_EQ(e.offset, at);
        EXPECT_EQ(e.size, size);
        // The signed part of a block starts 2 bytes after its offset, past the 76 TREP pair. For
        // the overview it starts a further 388 bytes in.
        EXPECT_EQ(e.signedOffset, at + (i == 0 ? 2 + 388 : 2));
        // The signed data must end exactly where the signature begins.
        EXPECT_EQ(e.signedOffset + e.signedSize, e.SignatureOffset());
        at += size;
    }
    // The overview accessor returns the same object as the first entry's block.
    EXPECT_EQ(vu.Overview(), vu.Blocks()[0].block);
    // BlocksOf keeps download order: the second 76 02 block is day2, dated one day later.
    EXPECT_EQ(vu.BlocksOf<TF7602>().size(), 2u);
    EXPECT_EQ(vu.BlocksOf<TF7602>()[1]->dateOfDayDownloaded, kDay + 86400);
    EXPECT_EQ(Captions(vu), (std::vector<std::string>{"76 01 overview >", "76 02 activities >", "76 02 activities >",
                                                      "76 03 events and faults >", "76 04 detailed speed >",
                                                      "76 05 technical data >"}));
}

TEST(VuDownload, StopsAtWhatItCannotReadAndKeepsWhatCameBefore)
{
    const Bytes day = MakeTransferResponse(0x02, ActivitiesData({}));
    Bytes cutDay = day;
    // Dropping the last byte leaves 127 of the 128 signature bytes.
    cutDay.resize(day.size() - 1);
    Bytes overviewCut = Overview();
    // 600 bytes minus the two TREP bytes leaves the 598 that the overview's error reports.
    overviewCut.resize(600);
    const struct {
        const char* what;
        Bytes download;
        std::size_t blocks;
        std::size_t blockOffset;
        std::uint8_t trep;
        std::string reason;
    } cases[] = {
        {"a day without its last signature byte", MakeVuDownload({Overview(), day, cutDay}), 2,
         Overview().size() + day.size(), 0x02,
         "signature of the 76 02 block: 128 bytes needed, 127 left"},
        {"a smart tachograph block of no record arrays", MakeVuDownload({Overview(), MakeResponse(0x22, 300)}), 1,
         Overview().size(), 0x22, "record type 5Ah record array: 23130 records of 23130 bytes, 295 bytes left"},
        {"an unknown block", MakeVuDownload({Overview(), day, MakeResponse(0x07, 10)}), 2,
         Overview().size() + day.size(), 0x07, "unknown transfer response 76 07"},
        {"no response byte", MakeVuDownload({Overview(), Bytes{0x00, 0x01}}), 1, Overview().size(), 0x00,
         "no transfer response here: 00h, not 76h"},
        {"one byte left", MakeVuDownload({Overview(), Bytes{0x76}}), 1, Overview().size(), 0x00,
         "a single byte where a transfer response (76h TREP) should start"},
        {"an overview cut short", overviewCut, 0, 0, 0x01,
         "VuControlActivityData of 2 controls: the block needs 653 bytes, 598 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryStream stream(c.download);
        TVuDownload vu;
        vu.LoadFromStream(stream);
        // Blocks read before the failure are kept, and the failing block is not counted.
        EXPECT_EQ(vu.Blocks().size(), c.blocks);
        ASSERT_TRUE(vu.Stop().has_value());
        // blockOffset is where the failing block starts, not where inside it the read broke off. A
        // cut overview stops at 0.
        EXPECT_EQ(vu.Stop()->blockOffset, c.blockOffset);
        EXPECT_EQ(vu.Stop()->trep, c.trep);
        EXPECT_EQ(vu.Stop()->reason, c.reason);
    }
}

} // namespace
