// Activity spans and totals from change words, on cards and on VUs.
#include "CardImageBuilder.h"
#include "SmartVuBuilder.h"
#include "VuBlockBuilder.h"
#include "uActivityView.h"
#include "uCard1BFile.h"
#include "uTachy1BDownload.h"

#include <gtest/gtest.h>

using namespace pellkit::test;
using views::TActivity;
using views::TSlot;

namespace {

// D is the day every test here counts from. Minutes() subtracts it, and later days are whole
// multiples of 86400 seconds past it.
constexpr std::uint32_t D = kDay;

// A flat copy of views::TActivitySpan that gtest can compare and print. from and to count minutes
// from D, not from each day's own midnight, so a span on the fourth day reads 3*1440+600 and not
// 600.
struct Span {
    int from, to; // minutes of the day
    TActivity activity;
    TSlot slot;
    // crew, inserted and manual come from the span's crew, cardInserted and manualEntry, in that
    // order. Keep the brace order of every expected Span in step with them.
    bool crew, inserted, manual;
    // The defaulted == compares every field. An expected span therefore fails on a wrong flag or
    // slot as well as on a wrong time.
    friend bool operator==(const Span&, const Span&) = default;
};

// Lets gtest print a mismatching Span. The three flags are written only when set, so a plain
// inserted driver span reads like "0-360 <activity> <slot> inserted".
std::ostream& operator<<(std::ostream& os, const Span& s)
{
    return os << s.from << "-" << s.to << " " << views::ActivityName(s.activity) << " " << views::SlotName(s.slot)
              << (s.crew ? " crew" : "") << (s.inserted ? " inserted" : "") << (s.manual ? " manual" : "");
}

// Integer division drops leftover seconds. A span ending at D+13*3600+20 gives to = 780, so spans
// cut at a time with seconds still compare as whole minutes.
std::vector<Span> Minutes(const std::vector<views::TActivitySpan>& spans)
{
    std::vector<Span> out;
    for (const auto& s : spans)
        out.push_back({static_cast<int>((s.start - D) / 60), static_cast<int>((s.end - D) / 60), s.activity, s.slot,
                       s.crew, s.cardInserted, s.manualEntry});
    return out;
}

// Short name for the builder's ActivityChange, with its arguments unchanged. In these tests slot 0
// yields driver spans and slot 1 co-driver spans, and the minute is counted from the day's
// midnight.
std::uint16_t W(int slot, bool crew, bool notInserted, int activity, int minute)
{
    return ActivityChange(slot, crew, notInserted, activity, minute);
}

// Each case feeds a day's change words to CardDaySpans and expects the spans in minutes. Each span
// runs from one change to the next, and the last one runs to 1440. In the not-inserted case the
// crew bit changes the meaning: without it the span is Unknown, with it the recorded Work is kept
// as a manual entry, yet the expected span's crew is false.
TEST(ActivitySpans, CardDays)
{
    const auto A = TActivity::Availability, R = TActivity::BreakRest, K = TActivity::Work, Dr = TActivity::Driving,
               U = TActivity::Unknown;
    const auto d = TSlot::Driver, c = TSlot::CoDriver;
    const struct {
        const char* what;
        std::vector<std::uint16_t> words;
        std::vector<Span> spans;
    } cases[] = {
        {"no change, no span", {}, {}},
        {"the last change lasts until 24:00",
         {W(0, false, false, kBreakRest, 0), W(0, false, false, kDriving, 360), W(0, false, false, kWork, 600)},
         {{0, 360, R, d, false, true, false}, {360, 600, Dr, d, false, true, false}, {600, 1440, K, d, false, true, false}}},
        {"the slot and the crew come with each change, every change counts",
         {W(1, true, false, kAvailability, 0), W(0, true, false, kDriving, 60)},
         {{0, 60, A, c, true, true, false}, {60, 1440, Dr, d, true, true, false}}},
        {"card not inserted: unknown, or entered by hand",
         {W(0, false, true, kWork, 0), W(0, true, true, kWork, 100), W(0, false, false, kBreakRest, 200)},
         {{0, 100, U, d, false, false, false}, {100, 200, K, d, false, false, true}, {200, 1440, R, d, false, true, false}}},
        {"a change before the one it follows: the negative span is left out",
         {W(0, false, false, kDriving, 500), W(0, false, false, kWork, 400), W(0, false, false, kBreakRest, 700)},
         {{400, 700, K, d, false, true, false}, {700, 1440, R, d, false, true, false}}},
        {"minutes past 24:00 count as 24:00",
         {W(0, false, false, kDriving, 1430), W(0, false, false, kWork, 2000)},
         {{1430, 1440, Dr, d, false, true, false}, {1440, 1440, K, d, false, true, false}}},
        {"two changes in one minute give an empty span",
         {W(0, false, false, kWork, 10), W(0, false, false, kDriving, 10)},
         {{10, 10, K, d, false, true, false}, {10, 1440, Dr, d, false, true, false}}},
    };
    for (const auto& t : cases) {
        // SCOPED_TRACE adds the case text to any failure inside this loop, so a mismatch names the
        // rule it broke.
        SCOPED_TRACE(t.what);
        EXPECT_EQ(Minutes(views::CardDaySpans(D, t.words)), t.spans);
    }
}

// VuDaySpans picks out one slot's words from a list that mixes both. The co-driver's work runs 310
// to 900 straight through the driver's change at 600, so a span ends only at the next change of
// the same slot.
TEST(ActivitySpans, VuDaysPerSlot)
{
    const auto R = TActivity::BreakRest, Dr = TActivity::Driving, K = TActivity::Work;
    const auto d = TSlot::Driver, c = TSlot::CoDriver;
    // Both slots at 00:00 first, then the changes of either in the order they came.
    const std::vector<std::uint16_t> words = {W(0, false, true, kBreakRest, 0), W(1, false, true, kBreakRest, 0),
                                              W(0, true, false, kDriving, 300), W(1, true, false, kWork, 310),
                                              W(0, true, false, kBreakRest, 600), W(1, false, true, kBreakRest, 900)};
    // Driver: rest from 00:00 until driving at 300, which sets crew and inserted. Rest again from
    // 600 lasts to 24:00.
    EXPECT_EQ(Minutes(views::VuDaySpans(D, words, d)),
              (std::vector<Span>{{0, 300, R, d, false, false, false}, {300, 600, Dr, d, true, true, false},
                                 {600, 1440, R, d, true, true, false}}));
    // Co-driver: rest with no card until 310, work until 900, then rest with no card again to
    // 24:00.
    EXPECT_EQ(Minutes(views::VuDaySpans(D, words, c)),
              (std::vector<Span>{{0, 310, R, c, false, false, false}, {310, 900, K, c, true, true, false},
                                 {900, 1440, R, c, false, false, false}}));
}

// Two card days in one ring. Totals are minutes per activity, traced for day1 as rest 0 to 480 =
// 480, driving 480 to 600 = 120, and work with the card out from 600 to 1440 = 840 counted as
// unknown.
TEST(ActivityDays, CardRingToDaysWithTotals)
{
    const Bytes day1 = DailyRecord(0, 18, D, {W(0, false, false, kBreakRest, 0), W(0, false, false, kDriving, 480), W(0, false, true, kWork, 600)});
    Bytes day2 = DailyRecord(18, 14, D + 86400, {W(0, false, false, kWork, 0)});
    day2[10] = 0x01; // distance 300 km
    day2[11] = 0x2C;
    Bytes ring = Concat({day1, day2});
    // Pads the ring to the 64 bytes that activityStructureLength declares in the application
    // identification.
    ring.resize(64, 0);
    // Downloaded the day after: the newest day is whole.
    const Bytes image = MakeCardImage()
                            .AddApplicationIdentification({.activityStructureLength = 64})
                            .AddDriverActivity(0, static_cast<std::uint16_t>(day1.size()), ring)
                            .AddCardDownload(D + 2 * 86400 + 600)
                            .Image();
    TMemoryStream stream(image);
    T1BDriverCard card;
    card.LoadImage(stream);
    const auto days = views::CardActivityDays(card);
    ASSERT_EQ(days.size(), 2u);
    // The download falls on a day after the newest record, so no end of recording is set and day2
    // stays whole.
    EXPECT_FALSE(days[1].notRecordedAfter.has_value());
    EXPECT_EQ(days[0].date, D);
    EXPECT_EQ(days[0].totals, (views::TActivityTotals{.breakRest = 480, .driving = 120, .unknown = 840}));
    EXPECT_EQ(days[1].date, D + 86400);
    EXPECT_EQ(days[1].distanceKm, 300);
    // A single work change at minute 0 with the card inserted covers the whole day, 1440 minutes.
    EXPECT_EQ(days[1].totals.work, 1440);
}

// A card's newest day ends where its data ends; the day before stays whole.
// Its last change is driving at 08:00, after work from 00:00.
TEST(ActivityDays, CardNewestDayEndsWhereTheDataEnds)
{
    // D1 is the newest day. Its changes put work at 00:00 and driving from 08:00 (minute 480).
    constexpr std::uint32_t D1 = D + 86400;
    const struct {
        const char* what;
        std::optional<std::uint32_t> download;
        std::optional<std::uint32_t> notRecordedAfter;
        int work, driving;
    } cases[] = {
        {"read out on the day after its last change: ends then", D1 + 10 * 3600 + 30, 10 * 3600 + 30, 480, 120},
        {"read out on a later day: whole", D1 + 86400 + 5 * 3600, std::nullopt, 480, 960},
        {"never read out: ends at its last change", std::nullopt, 8 * 3600, 480, 0},
        {"read out not set: as never", 0xFFFFFFFFu, 8 * 3600, 480, 0},
        {"read out before its last change: ends there too", D1 + 7 * 3600, 8 * 3600, 480, 0},
        {"read out a day before: ends there too", D + 3600, 8 * 3600, 480, 0},
        {"read out at its last change: ends there", D1 + 8 * 3600, 8 * 3600, 480, 0},
    };
    // day1 is rest all day. The cases only vary day2's end, and the assertions check that day1
    // stays at 1440 in every one.
    const Bytes day1 = DailyRecord(0, 14, D, {W(0, false, false, kBreakRest, 0)});
    const Bytes day2 = DailyRecord(14, 16, D1, {W(0, false, false, kWork, 0), W(0, false, false, kDriving, 480)});
    Bytes ring = Concat({day1, day2});
    ring.resize(64, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto builder = MakeCardImage()
                           .AddApplicationIdentification({.activityStructureLength = 64})
                           .AddDriverActivity(0, static_cast<std::uint16_t>(day1.size()), ring);
        // With no download time the card gets no download record at all, unlike the 0xFFFFFFFF
        // case, which writes one that is not set.
        if (c.download)
            builder.AddCardDownload(*c.download);
        TMemoryStream stream(builder.Image());
        T1BDriverCard card;
        card.LoadImage(stream);
        const auto days = views::CardActivityDays(card);
        ASSERT_EQ(days.size(), 2u);
        EXPECT_FALSE(days[0].notRecordedAfter.has_value());
        EXPECT_EQ(days[0].totals.breakRest, 1440);
        // notRecordedAfter is seconds after D1's midnight. A read-out during D1 later than 08:00
        // ends the day there, traced as 10:00:30 minus 08:00 = 120 minutes of driving. Any other
        // read-out, or none, ends it at the last change.
        EXPECT_EQ(days[1].notRecordedAfter, c.notRecordedAfter);
        EXPECT_EQ(days[1].totals, (views::TActivityTotals{.work = c.work, .driving = c.driving}));
        // RecordedUntil turns notRecordedAfter into an absolute bound that every span of the
        // newest day must respect.
        for (const auto& span : days[1].spans)
            EXPECT_LE(span.end, views::RecordedUntil(days[1]));
    }
}

// A VU's day ends at the overview's current date-time, both slots; a day
// without activity records but with distance says so.
TEST(ActivityDays, VuDayEndsAtTheDownload)
{
    // Wraps one day's activities, its midnight odometer and its change words into a VU transfer
    // response.
    auto day = [](std::uint32_t date, std::uint32_t km, std::vector<std::uint16_t> words) {
        return MakeTransferResponse(0x02, ActivitiesData({.day = date, .odometerMidnight = km, .changes = words}));
    };
    // The overview's current date-time is 13:00:20 on the third day. That day is dated at its last
    // second, 86399, yet still counts as D+2.
    const Bytes download = MakeVuDownload(
        {MakeOverviewResponse(0x0D, "AB 123", "WDB9634031L123456", D + 2 * 86400 + 13 * 3600 + 20),
         day(D, 1000, {W(0, false, false, kDriving, 0), W(1, false, true, kBreakRest, 0)}),
         day(D + 86400, 1250, {}),
         day(D + 2 * 86400 + 86399, 1300, {W(0, false, false, kWork, 0), W(1, false, true, kBreakRest, 0), W(0, false, false, kDriving, 840)})});
    TMemoryStream stream(download);
    TVuDownload vu;
    vu.LoadFromStream(stream);
    const auto days = views::VuActivityDays(vu);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_FALSE(days[0].notRecordedAfter.has_value());
    // The first day is older than the download, so the driver's driving from 00:00 fills all 1440
    // minutes.
    EXPECT_EQ(days[0].perSlot[0].totals.driving, 1440);
    // days[1] has no change words, but a distance follows from the odometers 1000 and 1250.
    // days[0] has changes, so it is not flagged.
    EXPECT_TRUE(views::DrivenWithoutActivities(days[1]));
    EXPECT_FALSE(views::DrivenWithoutActivities(days[0]));
    // The third day is cut at 13:00:20 for both slots. Work runs 0 to 780 after minute truncation,
    // and the driving change at 840 lies past the end and adds nothing.
    EXPECT_EQ(days[2].notRecordedAfter, 13u * 3600 + 20);
    EXPECT_EQ(days[2].perSlot[0].totals, (views::TActivityTotals{.work = 780}));
    EXPECT_EQ(days[2].perSlot[1].totals, (views::TActivityTotals{.breakRest = 780}));
    // The one remaining driver span ends exactly on the overview's current date-time, seconds
    // included, rather than at a whole minute.
    EXPECT_TRUE(days[2].perSlot[0].spans.size() == 1u && days[2].perSlot[0].spans[0].end == D + 2 * 86400 + 13 * 3600 + 20);
}

// The calendar of recorded days: every day between the first and the last,
// the gaps marked, months without data kept.
TEST(ActivityDays, CalendarMarksDaysAndMonthsWithoutData)
{
    // 2020-07-04, 2020-07-06 (twice), then 2020-10-01.
    const std::uint32_t dates[] = {D, D + 2 * 86400, D + 2 * 86400, D + 89 * 86400};
    // Dates may repeat and need not be distinct. The calendar spans the first to the last date
    // inclusive, so D to D+89 is 90 entries.
    const auto calendar = views::CalendarOfDates(dates);
    ASSERT_EQ(calendar.size(), 90u);
    EXPECT_EQ(calendar[0].recorded, 0u);
    EXPECT_FALSE(calendar[1].recorded.has_value());
    EXPECT_EQ(calendar[1].date, D + 86400);
    // recorded is an index into the input dates. The duplicate D+2 days yield index 1, the first
    // of the pair.
    EXPECT_EQ(calendar[2].recorded, 1u);
    EXPECT_EQ(calendar[89].recorded, 3u);
    const auto months = views::CalendarMonths(calendar);
    ASSERT_EQ(months.size(), 4u);
    EXPECT_EQ(months[0].year, 2020);
    EXPECT_EQ(months[0].month, 7);
    // recordedDays counts calendar days with data, so July's two input dates on D+2 count as one
    // day, plus D.
    EXPECT_EQ(months[0].recordedDays, 2);
    EXPECT_EQ(months[1].recordedDays, 0); // August
    EXPECT_EQ(months[2].recordedDays, 0); // September
    EXPECT_EQ(months[3].month, 10);
    EXPECT_EQ(months[3].recordedDays, 1);
    EXPECT_TRUE(views::CalendarOfDates({}).empty());
}

// A day dated "not set" (0, or FFFFFFFFh taken to its midnight) lies decades
// from the others: it would fill the calendar with tens of thousands of
// empty days, so it is left out of it.
TEST(ActivityDays, CalendarLeavesOutDaysWhoseDateIsNotSet)
{
    // Rounds 0xFFFFFFFF down to its own midnight, the date a day stamped "not set" is filed under.
    constexpr std::uint32_t kUnknownDay = 0xFFFFFFFFu - 0xFFFFFFFFu % 86400;
    const struct {
        const char* what;
        std::vector<std::uint32_t> dates;
        std::vector<std::optional<std::size_t>> calendar; // recorded index, day by day from D
    } cases[] = {
        {"dated 0 first", {0, D, D + 2 * 86400}, {1u, std::nullopt, 2u}},
        {"dated FFFFFFFFh in between", {D, kUnknownDay, D + 86400}, {0u, 2u}},
        {"both", {kUnknownDay, D, 0}, {1u}},
        {"none set", {0, kUnknownDay}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The indices stay positions in the unfiltered input. With 0 first, D is index 1 and D+2
        // is index 2, and the unset dates only drop out of the calendar's range.
        const auto calendar = views::CalendarOfDates(c.dates);
        ASSERT_EQ(calendar.size(), c.calendar.size());
        for (std::size_t i = 0; i < calendar.size(); ++i) {
            // The calendar starts at the first set date, here always D, and steps one day per
            // entry.
            EXPECT_EQ(calendar[i].date, D + i * 86400);
            EXPECT_EQ(calendar[i].recorded, c.calendar[i]);
        }
    }
}

TEST(ActivityDays, VuDaysAndTheirDistance)
{
    auto day = [](std::uint32_t date, std::uint32_t km, std::vector<std::uint16_t> words) {
        return MakeTransferResponse(0x02, ActivitiesData({.day = date, .odometerMidnight = km, .changes = words}));
    };
    // Four day blocks dated D, D+1, D+3 and D+5-1. The last one is dated a second before midnight,
    // so it falls on D+4.
    const Bytes download = MakeVuDownload(
        {Concat({Bytes{0x76, 0x01}, MakeOverview(0, 0)}),
         day(D, 1000, {W(0, false, false, kDriving, 0), W(1, false, true, kBreakRest, 0), W(0, false, false, kBreakRest, 90)}),
         day(D + 86400, 1250, {W(0, false, false, kWork, 0), W(1, false, true, kBreakRest, 0)}),
         day(D + 3 * 86400, 1400, {}), day(D + 5 * 86400 - 1, 900, {})});
    TMemoryStream stream(download);
    TVuDownload vu;
    vu.LoadFromStream(stream);
    const auto days = views::VuActivityDays(vu);
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0].perSlot[0].spans[0].start, D);
    // Driver: driving 0 to 90, rest 90 to 1440 = 1350. The co-driver, with no card, rests all 1440
    // minutes.
    EXPECT_EQ(days[0].perSlot[0].totals, (views::TActivityTotals{.breakRest = 1350, .driving = 90}));
    EXPECT_EQ(days[0].perSlot[1].totals, (views::TActivityTotals{.breakRest = 1440}));
    EXPECT_FALSE(days[0].distanceKm.has_value()); // the day before was not downloaded
    // A day's distance is its midnight odometer minus the previous calendar day's, 1250 - 1000 =
    // 250. It is given only when that previous day is in the download and the odometer did not go
    // down (900 after 1400 gives none).
    EXPECT_EQ(days[1].distanceKm, 250u);
    EXPECT_FALSE(days[2].distanceKm.has_value()); // a gap of a day
    EXPECT_FALSE(days[3].distanceKm.has_value()); // the odometer went back
    EXPECT_EQ(days[3].date, D + 4 * 86400);       // dated 23:59:59, the day begins at 00:00
    // blockOffset ties each day to its block in vu.Blocks(). The overview is block 0, so the
    // second day is block 2.
    EXPECT_EQ(days[1].blockOffset, vu.Blocks()[2].offset);
}

// A smart VU's days: dated by any time of the day, the last one by the
// moment of the download; a day without its odometer has no distance, one
// without its date is left out.
TEST(ActivityDays, SmartVuDays)
{
    auto day = [](std::uint32_t date, std::uint32_t km, std::vector<std::uint16_t> words) {
        return MakeSmartResponse(0x32, SmartActivitiesData({.day = date, .odometerMidnight = km, .changes = words}));
    };
    // A day response with a date and one work change but no odometer array. It still becomes a
    // day, but neither it nor the day after gets a distance.
    const Bytes noOdometer = MakeSmartResponse(
        0x22, Concat({RecordArray(0x06, {BE32(D + 2 * 86400 + 86399)}),
                      RecordArray(0x01, {BE16(W(0, false, false, kWork, 0))}), SignatureArray()}));
    // Carries no date array, so VuActivityDays drops it: six responses give five day blocks and
    // four days.
    const Bytes noDate = MakeSmartResponse(0x32, Concat({RecordArray(0x05, {Bytes{0, 0, 1}}), SignatureArray()}));
    const Bytes download = MakeVuDownload(
        {MakeSmartResponse(0x31, SmartOverviewData({})),
         day(D + 86399, 1000, {W(0, false, false, kDriving, 0), W(1, false, true, kBreakRest, 0), W(0, false, false, kBreakRest, 90)}),
         day(D + 86400 + 86399, 1250, {W(0, false, false, kWork, 0), W(1, false, true, kBreakRest, 0)}), noOdometer, noDate,
         day(D + 3 * 86400 + 13 * 3600 + 37 * 60, 1400, {W(0, false, false, kDriving, 600)})});
    TMemoryStream stream(download);
    TVuDownload vu;
    vu.LoadFromStream(stream);
    // The stream was read to its end without stopping, so every block below was parsed.
    ASSERT_FALSE(vu.Stop().has_value());
    const auto days = views::VuActivityDays(vu);
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0].perSlot[0].totals, (views::TActivityTotals{.breakRest = 1350, .driving = 90}));
    EXPECT_EQ(days[0].perSlot[1].totals, (views::TActivityTotals{.breakRest = 1440}));
    EXPECT_EQ(days[1].distanceKm, 250u);
    // Dated at its last second, the day is filed under its own midnight, D+2.
    EXPECT_EQ(days[2].date, D + 2 * 86400);
    EXPECT_EQ(days[2].perSlot[0].totals.work, 1440);
    EXPECT_FALSE(days[2].distanceKm.has_value());
    EXPECT_EQ(days[3].date, D + 3 * 86400); // dated 13:37, the moment of the download
    EXPECT_FALSE(days[3].distanceKm.has_value()); // the day before has no odometer
    // Driving from minute 600 of the fourth day runs to 4*1440, that day's 24:00, in minutes from
    // D.
    EXPECT_EQ(Minutes(days[3].perSlot[0].spans),
              (std::vector<Span>{{3 * 1440 + 600, 4 * 1440, TActivity::Driving, TSlot::Driver, false, true, false}}));
    // The noDate block keeps its place in vu.Blocks(), so the last day still points at block 5.
    EXPECT_EQ(days[3].blockOffset, vu.Blocks()[5].offset);
}

} // namespace
