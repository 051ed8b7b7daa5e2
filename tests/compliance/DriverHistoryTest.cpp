// A driver's history from several archives: the newest download wins a day
// two of them hold, a day's pieces from two downloads make one whole, VU
// downloads complete a card's missing days, and files that cannot be used
// are named without stopping the rest.
#include "DriverDaysBuilder.h"
#include "VuBlockBuilder.h"
#include "uDriverHistory.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace compliance;
using namespace pellkit::test;

namespace {

constexpr std::uint32_t kDaySeconds = 86400;
constexpr std::uint32_t kMonday = 1704067200; // 2024-01-01 00:00 UTC

TCardFields Card(std::uint32_t lastDownload)
{
    return TCardFields{}.Nation(0x0D).Number("D000000000000100").Holder("DOE", "JANE").LastDownload(lastDownload);
}

int Minutes(const TTimeline& t, views::TActivity activity, std::uint32_t from, std::uint32_t to)
{
    int minutes = 0;
    for (const auto& s : t.spans)
        if (s.activity == activity && s.end > from && s.start < to)
            minutes += static_cast<int>((std::min(s.end, to) - std::max(s.start, from)) / 60);
    return minutes;
}

THistories Build(const std::vector<std::pair<const char*, Bytes>>& files, THistoryOptions options = {})
{
    THistoryBuilder builder(options);
    for (const auto& [name, bytes] : files)
        builder.Add(name, bytes);
    return builder.Finish();
}

TEST(ComplianceHistory, TheNewestDownloadWinsADayTwoHold)
{
    const std::uint32_t day2 = kMonday + kDaySeconds;
    // Added newest first: the order of the files does not decide.
    const Bytes newer = CardWithDays(Card(kMonday + 3 * kDaySeconds), kMonday,
                                     {"06:00 D 10:00 R", "06:00 D 08:00 R", "06:00 W 07:00 R"});
    const Bytes older = CardWithDays(Card(kMonday + 2 * kDaySeconds), kMonday, {"06:00 D 10:00 R", "06:00 D 17:00 R"});
    const THistories h = Build({{"newer.ddd", newer}, {"older.ddd", older}});
    ASSERT_EQ(h.drivers.size(), 1U);
    const TDriverHistory& d = h.drivers[0];
    EXPECT_EQ(d.cardNumber, "D000000000000100");
    EXPECT_EQ(d.surname, "DOE");
    EXPECT_EQ(d.cardDays, 3);
    EXPECT_EQ(Minutes(d.timeline, views::TActivity::Driving, day2, day2 + kDaySeconds), 120);
    // The older one lost every day it held to the newer.
    EXPECT_EQ(h.files[0].daysUsed, 3);
    EXPECT_EQ(h.files[1].daysUsed, 0);
    EXPECT_EQ(d.files, (std::vector<std::size_t>{0}));
}

TEST(ComplianceHistory, ADaySpanningTwoDownloadsIsCheckedWhole)
{
    // The first download was read out at 10:00 of day 2; the second holds day 2 whole.
    const Bytes first = CardWithDays(Card(kMonday + kDaySeconds + 10 * 3600), kMonday, {"", "06:00 D 10:00 R"});
    const Bytes second = CardWithDays(Card(kMonday + 4 * kDaySeconds), kMonday + kDaySeconds,
                                      {"06:00 D 10:00 R 10:45 D 15:15 R 16:00 D 17:45 R", "", ""});
    const THistories h = Build({{"a.ddd", first}, {"b.ddd", second}});
    ASSERT_EQ(h.drivers.size(), 1U);
    const TAnalysis a = Analyse(h.drivers[0].timeline);
    EXPECT_TRUE(a.unknownPeriods.empty());
    ASSERT_EQ(a.infringements.size(), 1U);
    EXPECT_EQ(a.infringements[0].rule, TRule::DailyDriving);
    EXPECT_EQ(a.infringements[0].measuredMinutes, 615);
    EXPECT_EQ(h.drivers[0].files, (std::vector<std::size_t>{0, 1}));
}

TEST(ComplianceHistory, AVuCompletesTheCardAndNamesDrivingWithoutCard)
{
    // The card holds the two days before kDay; the VU holds the second of them and kDay.
    const Bytes card = CardWithDays(Card(kDay), kDay - 2 * kDaySeconds, {"", "06:00 W 07:00 R"});
    const auto change = [](bool inserted, int activity, int minute) {
        return ActivityChange(0, false, !inserted, activity, minute);
    };
    const Bytes vu = MakeVuDownload(
        {MakeOverviewResponse(0x0D, "AB 123", "VIN00000000000001", kDay + kDaySeconds),
         MakeTransferResponse(0x02, ActivitiesData({.day = kDay - kDaySeconds,
                                                    .changes = {change(false, kBreakRest, 0), change(false, kDriving, 300),
                                                                change(false, kBreakRest, 360)}})),
         // Card in from 06:00 to 18:00 (the builder's default stay).
         MakeTransferResponse(0x02, ActivitiesData({.day = kDay,
                                                    .cards = {CardIWFields{}},
                                                    .changes = {change(false, kBreakRest, 0), change(true, kBreakRest, 360),
                                                                change(true, kDriving, 480), change(true, kWork, 720),
                                                                change(true, kBreakRest, 780), change(false, kBreakRest, 1080),
                                                                change(false, kDriving, 1140), change(false, kBreakRest, 1200)}}))});
    const THistories h = Build({{"card.ddd", card}, {"vu.ddd", vu}});
    ASSERT_EQ(h.drivers.size(), 1U);
    const TDriverHistory& d = h.drivers[0];
    EXPECT_EQ(d.cardDays, 2);
    EXPECT_EQ(d.vuDays, 1);
    EXPECT_EQ(Minutes(d.timeline, views::TActivity::Driving, kDay, kDay + kDaySeconds), 240);
    EXPECT_EQ(Minutes(d.timeline, views::TActivity::Work, kDay, kDay + kDaySeconds), 60);
    // Nothing of the VU outside the card's stay is the driver's.
    for (const auto& s : d.timeline.spans)
        if (s.start >= kDay) {
            EXPECT_GE(s.start, kDay + 6 * 3600);
            EXPECT_LE(s.end, kDay + 18 * 3600);
        }
    EXPECT_EQ(d.files, (std::vector<std::size_t>{0, 1}));

    // Without a card: 05:00-06:00 of the day before, 19:00-20:00 of kDay.
    ASSERT_EQ(h.drivingWithoutCard.size(), 2U);
    EXPECT_EQ(h.drivingWithoutCard[0].period, (TPeriod{kDay - kDaySeconds + 5 * 3600, kDay - kDaySeconds + 6 * 3600}));
    EXPECT_EQ(h.drivingWithoutCard[1].period, (TPeriod{kDay + 19 * 3600, kDay + 20 * 3600}));
    EXPECT_EQ(h.drivingWithoutCard[1].registration, "AB 123");
    EXPECT_EQ(h.drivingWithoutCard[1].file, 1U);
}

TEST(ComplianceHistory, AVuDownloadedLaterHoldsTheRestOfTheDayTheCardWasReadOutIn)
{
    // The card was read out at 10:00; the VU, the next day, holds the whole day
    // with the card in the slot from 06:00 to 18:00.
    const Bytes card = CardWithDays(Card(kDay + 10 * 3600), kDay, {"06:00 D 09:00 W"});
    const auto change = [](int activity, int minute) { return ActivityChange(0, false, false, activity, minute); };
    const Bytes vu = MakeVuDownload(
        {MakeOverviewResponse(0x0D, "AB 123", "VIN00000000000001", kDay + kDaySeconds),
         MakeTransferResponse(0x02, ActivitiesData({.day = kDay,
                                                    .cards = {CardIWFields{}},
                                                    .changes = {change(kBreakRest, 0), change(kDriving, 360),
                                                                change(kWork, 540), change(kBreakRest, 600),
                                                                change(kDriving, 645), change(kBreakRest, 885)}}))});
    const THistories h = Build({{"card.ddd", card}, {"vu.ddd", vu}});
    ASSERT_EQ(h.drivers.size(), 1U);
    const TDriverHistory& d = h.drivers[0];
    const std::uint32_t tenOClock = kDay + 10 * 3600;
    // The morning once, from the card; the afternoon from the VU.
    EXPECT_EQ(Minutes(d.timeline, views::TActivity::Driving, kDay, tenOClock), 180);
    EXPECT_EQ(Minutes(d.timeline, views::TActivity::Work, kDay, tenOClock), 60);
    EXPECT_EQ(Minutes(d.timeline, views::TActivity::Driving, tenOClock, kDay + kDaySeconds), 240);
    EXPECT_EQ(d.cardDays, 1);
    EXPECT_EQ(h.files[1].daysUsed, 1);
    EXPECT_EQ(d.files, (std::vector<std::size_t>{0, 1}));
    const TAnalysis a = Analyse(d.timeline);
    ASSERT_EQ(a.shifts.size(), 1U);
    EXPECT_EQ(a.shifts[0].drivingMinutes, 420);
}

TEST(ComplianceHistory, FilesThatCannotBeUsedAreNamedAndTheRestIsRead)
{
    THistoryBuilder builder;
    builder.Add("notes.txt", Bytes{'h', 'e', 'l', 'l', 'o'});
    builder.AddUnreadable("gone.ddd", "No such file or directory");
    builder.Add("anonymous.ddd", CardWithDays(TCardFields{}.NoIdentification(), kMonday, {"06:00 D 08:00 R"}));
    builder.Add("good.ddd", CardWithDays(Card(kMonday + kDaySeconds), kMonday, {"06:00 D 08:00 R"}));
    builder.Add("empty.ddd", Bytes{});
    // Read, but without a day: its driver is listed with nothing to analyse.
    builder.Add("nodays.ddd", CardWithDays(Card(kMonday).Number("D000000000000200"), kMonday, {}));
    const THistories h = builder.Finish();
    ASSERT_EQ(h.files.size(), 6U);
    EXPECT_EQ(h.files[0].error, "neither a driver card image nor a VU download");
    EXPECT_EQ(h.files[1].error, "No such file or directory");
    EXPECT_NE(h.files[2].error.find("no identification"), std::string::npos);
    EXPECT_TRUE(h.files[3].Read());
    EXPECT_EQ(h.files[3].kind, TArchiveKind::DriverCard);
    EXPECT_FALSE(h.files[4].Read());
    ASSERT_EQ(h.drivers.size(), 2U);
    EXPECT_EQ(h.drivers[0].files, (std::vector<std::size_t>{3}));
    EXPECT_TRUE(h.files[5].Read());
    EXPECT_TRUE(h.drivers[1].timeline.spans.empty());
    const TAnalysis none = AnalyseHistory(h.drivers[1]);
    EXPECT_EQ(none.begin, none.end);
    EXPECT_TRUE(none.infringements.empty());
}

TEST(ComplianceHistory, DaysOutsideTheBoundsAreNotKeptAndThePeriodIsAnalysedInContext)
{
    // Four weeks of 9 h 01 days Monday to Wednesday: the third of each week infringes.
    std::vector<std::string> days;
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 7; ++d)
            days.push_back(d < 3 ? "06:00 D 10:30 R 11:15 D 15:45 R 16:30 D 16:31 R" : "");
    const Bytes card = CardWithDays(Card(kMonday + 28 * kDaySeconds), kMonday, days);

    const THistories bounded = Build({{"c.ddd", card}}, {kMonday + 7 * kDaySeconds, kMonday + 14 * kDaySeconds});
    ASSERT_EQ(bounded.drivers.size(), 1U);
    EXPECT_EQ(bounded.drivers[0].cardDays, 7);

    const THistories whole = Build({{"c.ddd", card}});
    ASSERT_EQ(whole.drivers.size(), 1U);
    EXPECT_EQ(Analyse(whole.drivers[0].timeline).infringements.size(), 4U);
    const TAnalysis week2 = AnalyseHistory(whole.drivers[0], kMonday + 7 * kDaySeconds, kMonday + 14 * kDaySeconds);
    EXPECT_EQ(week2.begin, kMonday + 7 * kDaySeconds);
    EXPECT_EQ(week2.end, kMonday + 14 * kDaySeconds);
    ASSERT_EQ(week2.infringements.size(), 1U);
    EXPECT_EQ(week2.infringements[0].start / kDaySeconds, (kMonday + 9 * kDaySeconds) / kDaySeconds);
    ASSERT_EQ(week2.weeks.size(), 1U);
    EXPECT_EQ(week2.weeks[0].begin, kMonday + 7 * kDaySeconds);
    // A period without data analyses nothing.
    EXPECT_TRUE(AnalyseHistory(whole.drivers[0], kMonday + 60 * kDaySeconds, 0).weeks.empty());
}

} // namespace
