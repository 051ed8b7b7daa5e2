// Shifts, breaks, daily and weekly rests and weeks as the analysis finds them.
#include "Scenario.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace compliance;
using namespace compliance::test;

namespace {

// Monday to Friday 8 h 30 of driving with a 45 min break and 13 h or more
// of rest; on Tuesdays 9 h 30 with a break split 15 + 30, on Thursdays a
// reduced rest; weekends off.
TScenario CleanWeeks(int weeks)
{
    TScenario s;
    for (int w = 0; w < weeks; ++w) {
        s.Day("06:00 W 06:15 D 10:30 R 11:15 D 15:30 W 16:00 R");
        s.Day("05:00 W 05:15 D 07:45 R 08:00 D 10:00 R 10:30 D 14:00 R 14:45 D 16:15 W 16:30 R");
        s.Day("06:00 W 06:15 D 10:30 R 11:15 D 15:30 W 16:00 R");
        s.Day("06:00 W 06:15 D 10:30 R 11:15 D 15:30 W 16:00 A 20:00 R");
        s.Day("06:00 W 06:15 D 10:30 R 11:15 D 15:30 W 16:00 R");
        s.Days(2, "");
    }
    return s;
}

TEST(CompliancePeriods, CleanMonth)
{
    const TAnalysis a = CleanWeeks(5).Analyse();
    EXPECT_TRUE(a.infringements.empty()) << Dump(a);

    ASSERT_EQ(a.shifts.size(), 25u);
    EXPECT_EQ(At(a.shifts[1].start), "d1 05:00");
    EXPECT_EQ(At(a.shifts[1].end), "d1 16:30");
    EXPECT_EQ(a.shifts[1].drivingMinutes, 570);
    EXPECT_EQ(a.shifts[1].workMinutes, 30);
    EXPECT_EQ(a.shifts[3].availabilityMinutes, 240);

    ASSERT_EQ(a.dailyRests.size(), 25u);
    const auto count = [&](TDailyRestKind kind) {
        return std::count_if(a.dailyRests.begin(), a.dailyRests.end(),
                             [&](const TDailyRest& r) { return r.kind == kind; });
    };
    EXPECT_EQ(count(TDailyRestKind::Reduced), 5);
    EXPECT_EQ(count(TDailyRestKind::Regular), 20);
    EXPECT_EQ(a.shifts[3].dailyRest, std::optional<std::size_t>(3));

    ASSERT_EQ(a.weeklyRests.size(), 5u);
    EXPECT_EQ(At(a.weeklyRests[0].start), "d4 16:00");
    EXPECT_EQ(a.weeklyRests[0].minutes, 62 * 60);
    EXPECT_EQ(a.weeklyRests[0].kind, TWeeklyRestKind::Regular);
    EXPECT_TRUE(a.weeklyRests[4].open);

    ASSERT_EQ(a.weeks.size(), 5u);
    for (std::size_t w = 0; w < a.weeks.size(); ++w) {
        EXPECT_EQ(a.weeks[w].drivingMinutes, 4 * 510 + 570);
        EXPECT_EQ(a.weeks[w].workingMinutes, 4 * 555 + 600);
        EXPECT_TRUE(a.weeks[w].complete);
        EXPECT_EQ(a.weeks[w].weeklyRest, std::optional<std::size_t>(w));
    }
    // Tuesday's 15, 30 and 45, one 45 on every other day.
    EXPECT_EQ(a.breaks.size(), 5u * 7);
    EXPECT_TRUE(a.unknownPeriods.empty());
}

// A weekly rest across two weeks counts in either, not both: the second of
// a week goes to the next week when it reaches into it.
TEST(CompliancePeriods, WeeklyRestsCountedOncePerWeek)
{
    TScenario s;
    s.Day(DrivingDay(540)).Days(2, "").Day(DrivingDay(540)).Days(3, "").Days(3, DrivingDay(540)).Days(4, "");
    const TAnalysis a = s.Analyse();
    ASSERT_EQ(a.weeklyRests.size(), 3u) << Dump(a);
    ASSERT_EQ(a.weeks.size(), 2u);
    EXPECT_EQ(a.weeks[0].weeklyRest, std::optional<std::size_t>(0));
    EXPECT_EQ(a.weeks[1].weeklyRest, std::optional<std::size_t>(1));
}

} // namespace
