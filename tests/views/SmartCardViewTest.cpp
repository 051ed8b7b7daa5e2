// The card view and the activity days of smart tachograph cards built here:
// which application a card is viewed from, what generation 2 adds (VINs,
// positions, vehicle units, border crossings, loads), empty records left out.
#include "SmartCardBuilder.h"
#include "uCardView.h"
#include "uDriverCardImage.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pellkit::test;

namespace {

// Reads the bytes through an in-memory stream into a new card object, so each test gets its own
// card and owns it; the tests check no load result, only the view built afterwards.
std::unique_ptr<TDriverCardImage> Load(const Bytes& image)
{
    auto card = std::make_unique<TDriverCardImage>();
    TMemoryStream stream(image);
    card->Load(stream);
    return card;
}

// 48 degrees and 30.5 minutes is 48 + 0.508333… = 48.508333 degrees; the longitude is negated, so
// it lies west, at −3.253333 degrees.
constexpr double kLatitude = 48 + 30.5 / 60;
constexpr double kLongitude = -(3 + 15.2 / 60);

// Every known position in the built card is expected at the same coordinates, within 1e-9 degrees,
// and with accuracy 12; only the time differs. The ASSERT leaves only this helper, so the caller
// goes on after a failure.
void ExpectKnownPosition(const views::TGnssPositionView& p, std::uint32_t time)
{
    EXPECT_EQ(p.time, time);
    ASSERT_TRUE(p.latitude && p.longitude);
    EXPECT_NEAR(*p.latitude, kLatitude, 1e-9);
    EXPECT_NEAR(*p.longitude, kLongitude, 1e-9);
    EXPECT_EQ(p.accuracy, 12);
}

TEST(SmartCardView, EverythingAVersion2CardAdds)
{
    SmartCard made;
    made.version = 2;
    const auto card = Load(MakeSmartCardImage(made));
    const views::TCardView v = views::ViewCard(*card);
    // Seconds since the epoch for a day offset and a minute of that day: at(2, 360) is firstDay +
    // 2 × 86400 + 360 × 60 = firstDay + 194400.
    const auto at = [&](std::uint32_t day, std::uint32_t minute) { return made.firstDay + day * 86400 + minute * 60; };

    // Version 2 is viewed as SecondV2, and the identity comes from the generation-2 card number.
    EXPECT_EQ(v.generation, views::TGeneration::SecondV2);
    ASSERT_TRUE(v.hasIdentification);
    EXPECT_EQ(v.identity.cardNumber, "G2000000000001");
    EXPECT_EQ(v.identity.issuingNationAlpha, "PL");
    EXPECT_EQ(v.identity.surname, "SMART");
    EXPECT_EQ(v.lastDownload, made.lastDownload);
    ASSERT_TRUE(v.licence.has_value());
    EXPECT_EQ(v.licence->number, "L0000002");

    // The lists are read oldest first, so index 2 is the third vehicle, first used on day 2 at
    // 06:00.
    ASSERT_EQ(v.vehicles.size(), 3u);
    EXPECT_EQ(v.vehicles[2].vin, "VIN00000000000002");
    EXPECT_EQ(v.vehicles[2].firstUse, at(2, 360));
    EXPECT_EQ(v.vehicles[2].odometerBeginKm, 100500u);
    EXPECT_EQ(v.vehicles[0].registration.number, "WX 12345");

    ASSERT_EQ(v.places.size(), 3u);
    EXPECT_EQ(v.places[0].time, at(0, 350));
    ASSERT_TRUE(v.places[0].gnss.has_value());
    ExpectKnownPosition(*v.places[0].gnss, at(0, 351));
    EXPECT_EQ(v.places[0].gnss->authenticationStatus, 1);
    // Unlike an empty place record, this record keeps a position block, with no coordinates and
    // authentication status 0.
    ASSERT_TRUE(v.places[1].gnss.has_value()); // recorded, at an unknown position
    EXPECT_FALSE(v.places[1].gnss->latitude.has_value());
    EXPECT_EQ(v.places[1].gnss->authenticationStatus, 0);

    ASSERT_EQ(v.gnssAccumulatedDriving.size(), 3u);
    ExpectKnownPosition(v.gnssAccumulatedDriving[2].position, at(2, 540));
    EXPECT_EQ(v.gnssAccumulatedDriving[2].odometerKm, 100650u);
    EXPECT_EQ(v.gnssAccumulatedDriving[2].position.authenticationStatus, 1);

    ASSERT_EQ(v.vehicleUnitsUsed.size(), 3u);
    EXPECT_EQ(v.vehicleUnitsUsed[1].time, at(1, 355));
    EXPECT_EQ(v.vehicleUnitsUsed[1].manufacturerCode, 0x21);
    EXPECT_EQ(v.vehicleUnitsUsed[1].deviceId, 1);
    EXPECT_EQ(v.vehicleUnitsUsed[1].softwareVersion, "01AB");

    ASSERT_EQ(v.borderCrossings.size(), 3u);
    EXPECT_EQ(v.borderCrossings[0].countryLeftAlpha, "PL");
    EXPECT_EQ(v.borderCrossings[0].countryEnteredAlpha, "D");
    ExpectKnownPosition(v.borderCrossings[0].position, at(0, 420));
    EXPECT_EQ(v.borderCrossings[0].position.authenticationStatus, 1);
    EXPECT_EQ(v.borderCrossings[1].position.authenticationStatus, 0);

    ASSERT_EQ(v.loadUnloadOperations.size(), 3u);
    EXPECT_EQ(v.loadUnloadOperations[2].operationType, 3);
    EXPECT_EQ(v.loadUnloadOperations[2].time, at(2, 400));
    EXPECT_EQ(v.loadUnloadOperations[2].odometerKm, 100520u);
    ASSERT_EQ(v.loadTypeEntries.size(), 3u);
    EXPECT_EQ(v.loadTypeEntries[1].loadType, 2);

    // Eleven events with the last of type 11 means the types run 1 to 11, in order.
    EXPECT_EQ(v.events.size(), 11u); // one of each type
    EXPECT_EQ(v.events[10].type, 11);
    EXPECT_EQ(v.faults.size(), 2u);
    EXPECT_EQ(v.specificConditions.size(), 3u);
    ASSERT_TRUE(v.lastControl.has_value());
    EXPECT_TRUE(v.lastControl->type.cardDownloaded);
    ASSERT_TRUE(v.currentUse.has_value());
    ASSERT_EQ(v.activities.size(), 2u);
    EXPECT_EQ(v.activities[1].date, at(1, 0));
    EXPECT_EQ(v.activities[1].totals.driving, 240);
}

TEST(SmartCardView, TheApplicationACardIsViewedFrom)
{
    // Builds a smart card of the given version, with or without the generation-1 application
    // beside it.
    const auto g2 = [](int version, bool generation1) {
        SmartCard made;
        made.version = version;
        made.generation1 = generation1;
        return MakeSmartCardImage(made);
    };
    SmartCard damaged;
    SmartCardFiles files = MakeSmartCardFiles(damaged);
    // The identification file is cut to 10 bytes, so the generation-2 application cannot be read
    // and the card is viewed from generation 1, as the last case expects.
    files.Find(0x0520)->resize(10);
    struct {
        const char* name;
        Bytes image;
        views::TGeneration generation;
        const char* number;
    } const cases[] = {
        {"generation 1 alone", MakeDriverCardImage({}), views::TGeneration::First, "F0000000000001"},
        {"both, version 1", g2(1, true), views::TGeneration::Second, "G2000000000001"},
        {"both, version 2", g2(2, true), views::TGeneration::SecondV2, "G2000000000001"},
        {"generation 2 alone", g2(1, false), views::TGeneration::Second, "G2000000000001"},
        {"both, the generation-2 identification damaged", AssembleSmartCardImage(damaged, files), views::TGeneration::First,
         "F0000000000001"},
    };
    // ViewedGeneration and the generation stored in the full view must agree for each kind of
    // card, and so must the card number read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto card = Load(c.image);
        EXPECT_EQ(views::ViewedGeneration(*card), c.generation);
        const views::TCardView v = views::ViewCard(*card);
        EXPECT_EQ(v.generation, c.generation);
        EXPECT_EQ(v.identity.cardNumber, c.number);
    }
}

TEST(SmartCardView, TheActivityDaysComeFromTheGeneration2File)
{
    SmartCard made;
    made.activityDays = 3;
    const auto card = Load(MakeSmartCardImage(made));
    // The generation-1 file of this card holds two other days, in 2024-01-15 and -16.
    ASSERT_EQ(views::CardActivityDays(card->Generation1()).size(), 2u);
    // Read from the whole card, the days come from the generation-2 file, which holds the three
    // days built; the two generation-1 days are not merged in.
    const auto days = views::CardActivityDays(*card);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].date, made.firstDay);
    EXPECT_EQ(days[2].date, made.firstDay + 2 * 86400);
    EXPECT_EQ(days[0].totals.driving, 240);
    // A day with 240 minutes of driving counts the other 1440 − 240 = 1200 minutes as break or
    // rest.
    EXPECT_EQ(days[0].totals.breakRest, 1440 - 240);
}

TEST(SmartCardView, EmptyRecordsAreLeftOut)
{
    SmartCard made;
    made.version = 2;
    SmartCardFiles files = MakeSmartCardFiles(made);
    // The only place record left in the lists below, built with eleven zero bytes, for which the
    // view must keep the place but report no position.
    const Bytes place = SmartPlaceRecord(1705000000, 0, 0x28, 0, 5, Bytes(11, 0));
    *files.Find(0x0505) = RecordList(0, {}, 3, 48);
    *files.Find(0x0506) = RecordList(0, {place}, 3, 21);
    *files.Find(0x0523) = RecordList(0, {}, 3, 10);
    *files.Find(0x0524) = RecordList(0, {}, 3, 18);
    *files.Find(0x0528) = RecordList(0, {}, 3, 17);
    *files.Find(0x0529) = RecordList(0, {}, 3, 20);
    *files.Find(0x0530) = RecordList(0, {}, 3, 5);
    // Each of these files is replaced by a list without records, except the places file, which
    // keeps the one record above.
    const views::TCardView v = views::ViewCard(*Load(AssembleSmartCardImage(made, files)));
    EXPECT_TRUE(v.vehicles.empty());
    ASSERT_EQ(v.places.size(), 1u);
    EXPECT_FALSE(v.places[0].gnss.has_value()); // no position recorded with it
    EXPECT_TRUE(v.vehicleUnitsUsed.empty());
    EXPECT_TRUE(v.gnssAccumulatedDriving.empty());
    EXPECT_TRUE(v.borderCrossings.empty());
    EXPECT_TRUE(v.loadUnloadOperations.empty());
    EXPECT_TRUE(v.loadTypeEntries.empty());
}

TEST(SmartCardView, ListsRunFromTheOldestEntry)
{
    SmartCard made;
    SmartCardFiles files = MakeSmartCardFiles(made);
    // A vehicle record whose last use is one minute after its first.
    const auto vehicle = [](std::uint32_t firstUse) { return SmartVehicleRecord(firstUse, firstUse + 60, 1, 2, 0x28, "A", "V"); };
    // A ring whose newest record is in the middle.
    *files.Find(0x0505) = RecordList(1, {vehicle(300), vehicle(400), vehicle(200)}, 3, 48);
    // Stored as 300, 400, 200 with the newest, 400, at index 1, the ring is turned so the oldest
    // comes first: 200, 300, 400.
    const views::TCardView v = views::ViewCard(*Load(AssembleSmartCardImage(made, files)));
    ASSERT_EQ(v.vehicles.size(), 3u);
    EXPECT_EQ(v.vehicles[0].firstUse, 200u);
    EXPECT_EQ(v.vehicles[2].firstUse, 400u);
}

} // namespace
