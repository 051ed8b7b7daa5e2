// Card and VU views over images built here: the fields a window shows,
// decoded, the empty records of the card's files left out, the records a VU
// repeats across midnight listed once.
#include "CardImageBuilder.h"
#include "SmartVuBuilder.h"
#include "VuBlockBuilder.h"
#include "uCard1BFile.h"
#include "uCodeNames.h"
#include "uTachy1BDownload.h"
#include "uVuView.h"

#include <gtest/gtest.h>

using namespace pellkit::test;

namespace {

TEST(CardView, EveryFileDecoded)
{
    // One event and one fault per type give six event records and two fault records in the view.
    // The vehicle and place counts are asked for directly.
    const Bytes image = MakeDriverCardImage({.noOfEventsPerType = 1,
                                             .noOfFaultsPerType = 1,
                                             .activityStructureLength = 64,
                                             .noOfCardVehicleRecords = 2,
                                             .noOfCardPlaceRecords = 3});
    TMemoryStream stream(image);
    T1BDriverCard card;
    card.LoadImage(stream);
    const views::TCardView v = views::ViewCard(card);

    ASSERT_TRUE(v.hasIdentification);
    EXPECT_EQ(v.identity.issuingNation, 0x11);
    // The numeric nation code is kept next to its letter form, as decoded from the same field.
    EXPECT_EQ(v.identity.issuingNationAlpha, "F");
    EXPECT_EQ(v.identity.cardNumber, "F0000000000001");
    EXPECT_EQ(v.identity.issuingAuthority, "FUZZ CARD AUTHORITY");
    EXPECT_EQ(v.identity.expiryDate, 1830297600u);
    EXPECT_EQ(v.identity.surname, "EXAMPLE");
    EXPECT_EQ(v.identity.firstNames, "SAMPLE HOLDER");
    // The birth date comes out as text in year-month-day form, not as a time value like
    // expiryDate.
    EXPECT_EQ(v.identity.birthDate, "1970-01-01");
    EXPECT_EQ(v.identity.preferredLanguage, "en");
    EXPECT_EQ(v.lastDownload, 1705307400u);
    ASSERT_TRUE(v.licence.has_value());
    EXPECT_EQ(v.licence->issuingAuthority, "LICENCE AUTHORITY");
    EXPECT_EQ(v.licence->number, "L0000001");

    ASSERT_EQ(v.events.size(), 6u);
    EXPECT_EQ(v.events[0].type, 1);
    EXPECT_EQ(v.events[5].begin, 1705000005u);
    EXPECT_EQ(v.events[0].vehicle.number, "AB123");
    EXPECT_EQ(v.faults.size(), 2u);
    ASSERT_EQ(v.vehicles.size(), 2u);
    // A three-byte odometer read as one big number: 0x010203 is kept whole, not split into bytes.
    EXPECT_EQ(v.vehicles[1].odometerBeginKm, 0x010203u);
    EXPECT_EQ(v.vehicles[1].registration.number, "AB 123 CD");
    EXPECT_EQ(v.vehicles[1].registration.nationAlpha, "F");
    ASSERT_EQ(v.places.size(), 3u);
    EXPECT_EQ(v.places[2].time, 1705000002u);
    EXPECT_EQ(v.places[0].entryType, 1);
    EXPECT_EQ(v.places[0].odometerKm, 0x1000u);
    // 56 condition slots, two in use.
    EXPECT_EQ(v.specificConditions.size(), 2u);
    ASSERT_TRUE(v.currentUse.has_value());
    EXPECT_EQ(v.currentUse->sessionOpenTime, 1705300000u);
    EXPECT_FALSE(v.lastControl.has_value()); // a control record without a time is none
    // Two activity days, matching the two-day ring the full image holds.
    EXPECT_EQ(v.activities.size(), 2u);
}

TEST(CardView, AnEmptyCardGivesEmptyLists)
{
    // Only the application identification is written. Its declared three events per type do not
    // create records, so every list stays empty and no identification or download is reported.
    const Bytes image = MakeCardImage().AddApplicationIdentification({.noOfEventsPerType = 3}).Image();
    TMemoryStream stream(image);
    T1BDriverCard card;
    card.LoadImage(stream);
    const views::TCardView v = views::ViewCard(card);
    EXPECT_FALSE(v.hasIdentification);
    EXPECT_FALSE(v.lastDownload.has_value());
    EXPECT_TRUE(v.events.empty());
    EXPECT_TRUE(v.activities.empty());
}

TEST(VuView, EveryBlockDecoded)
{
    CardIWFields acrossMidnight{.surname = "M\xDCLLER", .insertion = kDay + 20 * 3600, .withdrawal = kDay + 86400 + 3600};
    const Bytes download = MakeVuDownload(
        {Concat({Bytes{0x76, 0x01}, MakeOverview(1, 2)}),
         MakeTransferResponse(0x02, ActivitiesData({.cards = {CardIWFields{}, acrossMidnight}, .places = 2, .conditions = 1})),
         MakeTransferResponse(0x02, ActivitiesData({.day = kDay + 86400, .cards = {acrossMidnight}, .conditions = 1})),
         MakeTransferResponse(0x03, EventsFaultsData(1, 2, 1, 1)), MakeTransferResponse(0x04, DetailedSpeedData(kDay, 2)),
         MakeTransferResponse(0x05, TechnicalData(2))});
    TMemoryStream stream(download);
    TVuDownload vu;
    vu.LoadFromStream(stream);
    // Parsing reached the end of the stream, so the six blocks below are all present.
    ASSERT_FALSE(vu.Stop().has_value());
    const views::TVuView v = views::ViewVu(vu);

    ASSERT_TRUE(v.hasOverview);
    EXPECT_EQ(v.vin, "WDB9634031L123456");
    EXPECT_EQ(v.registration.number, "AB 123 CD");
    EXPECT_EQ(v.registration.nationAlpha, "D");
    EXPECT_EQ(v.driverSlotCard, 1);
    EXPECT_EQ(v.coDriverSlotCard, 2);
    EXPECT_EQ(v.lastDownload.companyOrWorkshop, "WORKSHOP");
    ASSERT_TRUE(v.lastDownload.card.has_value());
    EXPECT_EQ(views::CardTypeName(v.lastDownload.card->cardType), "company card");
    ASSERT_EQ(v.companyLocks.size(), 1u);
    EXPECT_EQ(v.companyLocks[0].companyName, "COMPANY");
    ASSERT_EQ(v.controls.size(), 2u);
    EXPECT_TRUE(v.controls[0].type.cardDownloaded);
    EXPECT_FALSE(v.controls[0].type.vuDownloaded);

    // The first insertion is the default CardIWFields{} record. The second is the one stored by
    // both days.
    ASSERT_EQ(v.cardInsertions.size(), 2u); // the one across midnight once
    EXPECT_EQ(v.cardInsertions[1].surname, "M\u00DCLLER");
    EXPECT_EQ(v.cardInsertions[1].cardExpiry, "2030-12-31");
    EXPECT_EQ(v.cardInsertions[1].previousVehicle.number, "PREV 1");
    EXPECT_EQ(v.places.size(), 2u);
    // Each day block adds one specific condition, giving two in total.
    EXPECT_EQ(v.specificConditions.size(), 2u);
    EXPECT_EQ(v.activities.size(), 2u);

    EXPECT_EQ(v.faults.size(), 1u);
    ASSERT_EQ(v.events.size(), 2u);
    EXPECT_EQ(views::EventFaultTypeName(v.events[0].type), "power supply interruption");
    // similarEvents keeps the record's own count. cards holds an optional per card slot, present
    // only where a card was recorded.
    EXPECT_EQ(v.events[0].similarEvents, 2);
    EXPECT_TRUE(v.events[0].cards[0].has_value());
    EXPECT_FALSE(v.events[0].cards[1].has_value());
    ASSERT_TRUE(v.overSpeedingControl.has_value());
    ASSERT_EQ(v.overSpeedingEvents.size(), 1u);
    EXPECT_EQ(v.overSpeedingEvents[0].maxSpeedKmh, 97);
    ASSERT_EQ(v.timeAdjustments.size(), 1u);
    EXPECT_EQ(v.timeAdjustments[0].workshopName, "WORKSHOP");
    ASSERT_EQ(v.detailedSpeed.size(), 2u);
    // The second detailed-speed block begins one minute after kDay. speedsKmh holds the per-second
    // speeds of that minute.
    EXPECT_EQ(v.detailedSpeed[1].begin, kDay + 60);
    EXPECT_EQ(v.detailedSpeed[1].speedsKmh[0], 1);
    ASSERT_TRUE(v.technical.has_value());
    EXPECT_EQ(v.technical->manufacturerName, "MAKER");
    EXPECT_EQ(v.technical->partNumber, "PART-0001");
    EXPECT_EQ(v.technical->serialNumber.serialNumber, 123456u);
    EXPECT_EQ(v.technical->softwareVersion, "0102");
    ASSERT_EQ(v.technical->calibrations.size(), 2u);
    EXPECT_EQ(v.technical->calibrations[1].tyreCircumferenceMm, 3125.0);
    EXPECT_EQ(v.technical->calibrations[1].tyreSize, "315/80 R 22.5");
    EXPECT_EQ(views::CalibrationPurposeName(v.technical->calibrations[1].purpose), "first installation");

    // Six blocks in download order: overview, two activity days, events and faults, detailed
    // speed, technical data. blocks[2].day is the second activity day.
    ASSERT_EQ(v.blocks.size(), 6u);
    EXPECT_EQ(v.blocks[1].name, "activities");
    EXPECT_EQ(v.blocks[2].day, kDay + 86400);
    EXPECT_EQ(v.blocks[3].offset, vu.Blocks()[3].offset);
}

// One view over a smart download, what generation 2 adds filled; version 1
// carries no nation in its overview, no border crossings and no loads.
TEST(VuView, SmartDownloadOfEitherVersion)
{
    // Both versions go through the same checks. Every difference is written as a v2 ternary, so a
    // field that only version 2 carries is expected empty or absent for version 1.
    for (const int version : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        TMemoryStream stream(MakeSmartVuDownload(version, 2));
        TVuDownload vu;
        vu.LoadFromStream(stream);
        ASSERT_FALSE(vu.Stop().has_value());
        const views::TVuView v = views::ViewVu(vu);
        const bool v2 = version == 2;

        EXPECT_EQ(views::GenerationName(v.generation), std::string(v2 ? "2.2" : "2"));
        ASSERT_TRUE(v.hasOverview);
        EXPECT_EQ(v.vin, "WDB9634031L123456");
        EXPECT_EQ(v.registration.number, "AB 123 CD");
        EXPECT_EQ(v.registration.nationAlpha, v2 ? "D" : "");
        EXPECT_EQ(v.currentDateTime, kDay + 86400 + 3600);
        EXPECT_EQ(v.downloadableBegin, kDay - 86400 * 30);
        EXPECT_EQ(v.driverSlotCard, 1);
        EXPECT_EQ(v.coDriverSlotCard, 2);
        ASSERT_TRUE(v.lastDownload.card.has_value());
        EXPECT_EQ(v.lastDownload.card->generation, 2);
        EXPECT_EQ(v.lastDownload.companyOrWorkshop, "WORKSHOP");
        ASSERT_EQ(v.companyLocks.size(), 1u);
        EXPECT_EQ(v.companyLocks[0].companyCard->number, "K0000000000000");
        ASSERT_EQ(v.controls.size(), 1u);
        EXPECT_TRUE(v.controls[0].type.cardDownloaded);

        ASSERT_EQ(v.cardInsertions.size(), 2u);
        EXPECT_EQ(v.cardInsertions[1].insertion, kDay + 86400 + 6 * 3600);
        EXPECT_EQ(v.cardInsertions[0].card->generation, 2);
        EXPECT_EQ(v.cardInsertions[0].previousVehicle.number, "PREV 1");
        ASSERT_EQ(v.places.size(), 4u);
        ASSERT_TRUE(v.places[0].place.gnss.has_value());
        EXPECT_NEAR(*v.places[0].place.gnss->latitude, 52.225, 1e-9);
        // Positions come out in signed decimal degrees: 52135 gives 52 degrees 13.5 minutes =
        // 52.225, and a west longitude is negative.
        EXPECT_NEAR(*v.places[0].place.gnss->longitude, -(1 + 23.4 / 60), 1e-9);
        EXPECT_EQ(v.places[0].place.gnss->time, kDay + 6 * 3600 - 3);
        // Only version 2 positions carry an authentication status.
        EXPECT_EQ(v.places[0].place.gnss->authenticationStatus.has_value(), v2);
        EXPECT_EQ(v.specificConditions.size(), 2u);
        ASSERT_EQ(v.gnssAccumulatedDriving.size(), 2u);
        EXPECT_EQ(v.gnssAccumulatedDriving[1].time, kDay + 86400 + 9 * 3600);
        EXPECT_NEAR(*v.gnssAccumulatedDriving[0].position.latitude, 48.5 + 1.0 / 3, 1e-9);
        EXPECT_TRUE(v.gnssAccumulatedDriving[0].driverCard.has_value());
        EXPECT_FALSE(v.gnssAccumulatedDriving[0].coDriverCard.has_value());
        ASSERT_EQ(v.borderCrossings.size(), v2 ? 2u : 0u);
        ASSERT_EQ(v.loadUnloadOperations.size(), v2 ? 2u : 0u);
        if (v2) {
            EXPECT_EQ(v.borderCrossings[0].countryLeftAlpha, "D");
            EXPECT_EQ(v.borderCrossings[0].countryEnteredAlpha, "F");
            EXPECT_EQ(v.borderCrossings[0].odometerKm, 1150u);
            EXPECT_EQ(v.loadUnloadOperations[1].operation, 1);
            EXPECT_NEAR(*v.loadUnloadOperations[0].position.latitude, -(33 + 52.0 / 60), 1e-9);
            EXPECT_NEAR(*v.loadUnloadOperations[0].position.longitude, 151.2, 1e-9);
        }
        ASSERT_EQ(v.activities.size(), 2u);
        EXPECT_EQ(v.activities[1].date, kDay + 86400);
        // 200 km is the second day's midnight odometer minus the first day's.
        EXPECT_EQ(v.activities[1].distanceKm, 200u);
        EXPECT_EQ(v.activities[0].perSlot[0].totals.driving, 240);

        EXPECT_EQ(v.faults.size(), 1u);
        ASSERT_EQ(v.events.size(), 2u);
        EXPECT_EQ(v.events[0].similarEvents, 2);
        // Smart event records hold four card slots. Here slot 2 is filled and slot 3 is empty.
        EXPECT_TRUE(v.events[0].cards[2].has_value());
        EXPECT_FALSE(v.events[0].cards[3].has_value());
        ASSERT_TRUE(v.overSpeedingControl.has_value());
        EXPECT_EQ(v.overSpeedingEvents.size(), 1u);
        EXPECT_EQ(v.timeAdjustments[0].workshopCard->number, "W000000000000001");
        EXPECT_EQ(v.detailedSpeed.size(), 3u);
        ASSERT_EQ(v.powerSupplyInterruptions.size(), 1u);
        // Shown in the order of every incident: driver, co-driver at begin, then at end.
        EXPECT_TRUE(v.powerSupplyInterruptions[0].cards[0].has_value());
        EXPECT_FALSE(v.powerSupplyInterruptions[0].cards[1].has_value());
        EXPECT_FALSE(v.powerSupplyInterruptions[0].cards[2].has_value());
        EXPECT_TRUE(v.powerSupplyInterruptions[0].cards[3].has_value());

        ASSERT_TRUE(v.technical.has_value());
        const views::TVuTechnicalView& t = *v.technical;
        EXPECT_EQ(t.manufacturerName, "MAKER");
        EXPECT_EQ(t.approvalNumber, "e1-0001");
        EXPECT_EQ(t.vuGeneration, 2);
        EXPECT_EQ(t.generation1CardsSupported, true);
        // The digital map version exists only in version 2 and is an empty string otherwise.
        EXPECT_EQ(t.digitalMapVersion, v2 ? "N21-20220901" : "");
        ASSERT_EQ(t.sensorsPaired.size(), 1u);
        EXPECT_EQ(t.sensorSerialNumber.serialNumber, 654321u);
        EXPECT_EQ(t.sensorApprovalNumber, "e1-0002");
        ASSERT_EQ(t.cardsUsed.size(), 1u);
        EXPECT_EQ(t.cardsUsed[0].structureVersion, "0101");
        EXPECT_EQ(t.cardsUsed[0].serialNumber.serialNumber, 4242u);
        ASSERT_EQ(t.itsConsents.size(), 1u);
        EXPECT_FALSE(t.itsConsents[0].consent);
        ASSERT_EQ(t.calibrations.size(), 1u);
        EXPECT_EQ(t.calibrations[0].tyreSize, "315/80 R 22.5");
        ASSERT_EQ(t.calibrations[0].seals.size(), 1u);
        EXPECT_EQ(t.calibrations[0].seals[0].identifier, "SEAL0001");
        EXPECT_EQ(t.calibrations[0].calibrationCountryAlpha, v2 ? "D" : "");
        // rcmSerialNumber and the calibration country are present only for version 2.
        EXPECT_EQ(t.calibrations[0].rcmSerialNumber.has_value(), v2);

        ASSERT_EQ(v.blocks.size(), 6u);
        EXPECT_EQ(v.blocks[2].name, "activities");
        EXPECT_EQ(v.blocks[2].day, kDay + 86400 + 86399);
        EXPECT_EQ(v.blocks[4].name, "detailed speed");
        // A well-formed download yields no notes.
        EXPECT_TRUE(v.notes.empty());
    }
}

// A record of another size than the dictionary's reaches the view as a note.
TEST(VuView, NotesOfWhatTheDictionaryDoesNotHave)
{
    // One day with a date, a card insertion array declaring 129-byte records, and an array of type
    // 90h that the view has no entry for.
    const Bytes day = MakeSmartResponse(0x32, Concat({RecordArray(0x06, {BE32(kDay)}),
                                                      RecordArray(0x0D, 129, {SmartCardIWRecord({})}),
                                                      RecordArray(0x90, {Bytes(4, 0x01)}), SignatureArray()}));
    TMemoryStream stream(Concat({MakeSmartResponse(0x31, SmartOverviewData({})), day}));
    TVuDownload vu;
    vu.LoadFromStream(stream);
    const views::TVuView v = views::ViewVu(vu);
    // The mis-sized insertion array is reported instead of decoded, so no insertions appear.
    EXPECT_TRUE(v.cardInsertions.empty());
    ASSERT_EQ(v.notes.size(), 2u);
    // Notes follow the order of the arrays in the block: the size mismatch first, then the unknown
    // type.
    EXPECT_NE(v.notes[0].text.find("129 bytes where the dictionary has 131"), std::string::npos);
    EXPECT_NE(v.notes[1].text.find("record type 90h"), std::string::npos);
    // The date array alone is enough for the day to appear among the activities.
    EXPECT_EQ(v.activities.size(), 1u);
}

TEST(CodeNames, SomeCodes)
{
    EXPECT_EQ(views::EventFaultTypeName(0x02), "card conflict");
    EXPECT_EQ(views::EventFaultTypeName(0x35), "sensor fault");
    EXPECT_EQ(views::EventFaultTypeName(0x0F), "GNSS anomaly");
    EXPECT_EQ(views::EventFaultTypeName(0x1C), "inconsistency between motion data and stored driver activity data");
    EXPECT_EQ(views::EventFaultTypeName(0x3A), "internal sensor fault");
    // Reserved codes give an empty name here. The interface text then shows only the code, such as
    // "1Dh".
    EXPECT_EQ(views::EventFaultTypeName(0x1D), "");
    EXPECT_EQ(views::EventFaultTypeName(0x26), "");
    EXPECT_EQ(views::EventFaultTypeName(0x3B), "");
    EXPECT_EQ(views::EventFaultTypeName(0x41), "");
    EXPECT_EQ(views::EventFaultTypeName(0x90), "manufacturer specific");
    EXPECT_EQ(views::SpecificConditionName(3), "ferry/train crossing");
    EXPECT_EQ(views::SlotCardName(3), "control card");
}

// GeoCoordinates are ten times +-DDMM.M: 52 deg 13.5 min north is 52135.
TEST(RecordView, GeoCoordinatesInDegrees)
{
    struct Case {
        // 0x1000000 - n is the 24-bit two's complement of -n, which Signed24 turns back into a
        // negative number.
        std::uint32_t raw; // as the 3 bytes hold it
        // Upper bound on the degrees. 180000 with bound 180 gives exactly 180.0, so the bound
        // itself is accepted.
        int maxDegrees;
        std::optional<double> degrees;
    };
    const Case cases[] = {
        {52135, 90, 52.225},
        {0x1000000 - 52135, 90, -52.225}, // south
        {180000, 180, 180.0},
        {0x1000000 - 123456, 180, -123.76},
        {0, 90, 0.0},
        {0x7FFFFF, 90, std::nullopt},     // unknown position
        {90001, 90, std::nullopt},        // beyond the pole
        {52600, 90, std::nullopt},        // 60 minutes
    };
    for (const auto& c : cases) {
        const auto degrees = views::GeoCoordinateDegrees(views::Signed24(c.raw), c.maxDegrees);
        // Invalid inputs must give no value at all rather than a clamped one. has_value is
        // compared before any degrees are read.
        ASSERT_EQ(degrees.has_value(), c.degrees.has_value()) << c.raw;
        if (degrees) {
            EXPECT_NEAR(*degrees, *c.degrees, 1e-9) << c.raw;
        }
    }
}

} // namespace
