// Daily and weekly rests: each at its limit and a minute past it, split and
// reduced rests, multi-manning, the six 24-hour periods, compensation of a
// reduced weekly rest, and rests interrupted by a ferry or train crossing.
#include "Scenario.h"

#include <gtest/gtest.h>

using namespace compliance;
using namespace compliance::test;

namespace {

using Lines = std::vector<std::string>;

// 9 h of driving from 06:00 to 15:45, then availability until the rest.
std::string DayRestingFrom(const char* hhmm)
{
    return DrivingDay(540) + "15:45 A " + hhmm + " R";
}

TEST(ComplianceRests, DailyRest)
{
    CheckCases({
        {"11 h", [](TScenario& s) { s.Day(DayRestingFrom("19:00")).Day("06:00 D 07:00 R"); }, {}},
        {"9 h: a reduced rest", [](TScenario& s) { s.Day(DayRestingFrom("21:00")).Day("06:00 D 07:00 R"); }, {}},
        // Not a daily rest: the shift goes on, but 10 h of driving is allowed.
        {"8 h 59",
         [](TScenario& s) { s.Day(DayRestingFrom("21:01")).Day("06:00 D 07:00 R"); },
         {"daily-rest 539/540 below serious"}},
        {"7 h: SI", [](TScenario& s) { s.Day(DayRestingFrom("23:00")).Day("06:00 D 07:00 R"); },
         {"daily-rest 420/540 SI"}},
        {"6 h 59: VSI", [](TScenario& s) { s.Day(DayRestingFrom("23:01")).Day("06:00 D 07:00 R"); },
         {"daily-rest 419/540 VSI"}},
        {"split: 3 h, then 9 h",
         [](TScenario& s) { s.Day("06:00 D 10:30 R 13:30 D 18:00 R").Day("03:00 D 07:30 R"); },
         {}},
        // The 9 h part a minute short: no daily rest, and the driving of both
        // days is one shift's, with work at night in it.
        {"split: 3 h, then 8 h 59",
         [](TScenario& s) { s.Day("06:00 D 10:30 R 13:30 D 18:00 R").Day("02:59 D 07:29 R"); },
         {"daily-driving 810/600 VSI", "daily-rest 539/540 below serious", "night-work 721/600 SI"}},
    });
}

TEST(ComplianceRests, OnlyThePartWithin24HoursCounts)
{
    TScenario s;
    s.Day(DayRestingFrom("21:00")).Day("09:00 D 10:00 R");
    const TAnalysis a = s.Analyse();
    ASSERT_FALSE(a.dailyRests.empty()) << Dump(a);
    EXPECT_EQ(a.dailyRests[0].minutes, 12 * 60);
    EXPECT_EQ(a.dailyRests[0].kind, TDailyRestKind::Reduced);
    EXPECT_TRUE(a.infringements.empty()) << Dump(a);

    TScenario split;
    split.Day("06:00 D 10:30 R 13:30 D 18:00 R").Day("03:00 D 07:30 R");
    const TAnalysis b = split.Analyse();
    ASSERT_FALSE(b.dailyRests.empty()) << Dump(b);
    EXPECT_EQ(b.dailyRests[0].kind, TDailyRestKind::Split);
    ASSERT_TRUE(b.dailyRests[0].firstPart);
    EXPECT_EQ(At(b.dailyRests[0].firstPart->start), "d0 10:30");
}

TEST(ComplianceRests, ReducedDailyRests)
{
    const auto week = [](int reduced) {
        return [reduced](TScenario& s) {
            for (int d = 0; d < 5; ++d)
                s.Day(d < reduced ? DayRestingFrom("21:00") : DrivingDay(540));
            s.Days(2, "");
        };
    };
    CheckCases({
        {"three between weekly rests", week(3), {}},
        {"a fourth: SI", week(4), {"reduced-daily-rests 540/660 SI"}},
        {"three again after a weekly rest",
         [&](TScenario& s) {
             week(3)(s);
             week(3)(s);
         },
         {}},
    });
}

TEST(ComplianceRests, MultiManning)
{
    // Two drivers: 9 h each at the wheel, the rest of the time beside it.
    const auto crew = [](const char* rest) {
        return [rest](TScenario& s) {
            s.Day("06:00 D* 10:30 A* 15:00 D* 19:30 A*").Day(std::string(rest) + " R 12:00 D* 13:00 R").Day("");
        };
    };
    CheckCases({
        {"9 h ending 30 h after the previous rest", crew("03:00"), {}},
        {"8 h 59", crew("03:01"), {"multi-manning-rest 539/540 below serious"}},
        {"6 h 59: VSI", crew("05:01"), {"multi-manning-rest 419/540 VSI"}},
    });
    TScenario s;
    crew("03:00")(s);
    const TAnalysis a = s.Analyse();
    ASSERT_FALSE(a.shifts.empty());
    EXPECT_TRUE(a.shifts[0].multiManning);
}

// From a weekly rest ending Monday 06:00: six shifts of 10 h with rests of
// 13 h, a seventh of `last` minutes, then a weekly rest of 46 h.
void SevenShifts(TScenario& s, int last)
{
    s.Then(30 * 60, 'R');
    for (int i = 0; i < 6; ++i)
        s.Then(270, 'D').Then(45, 'R').Then(240, 'D').Then(45, 'A').Then(13 * 60, 'R');
    s.Then(270, 'D').Then(45, 'R').Then(last - 315, 'A').Then(46 * 60, 'R');
}

TEST(ComplianceRests, WeeklyRestWithinSixPeriods)
{
    CheckCases({
        {"begun at the end of the six 24-hour periods", [](TScenario& s) { SevenShifts(s, 360); }, {}, 6},
        {"a minute later", [](TScenario& s) { SevenShifts(s, 361); }, {"weekly-rest 8641/8640 below serious"}, 6},
        {"3 h later: SI", [](TScenario& s) { SevenShifts(s, 540); }, {"weekly-rest 8820/8640 SI"}, 6},
        // None begun within a day after them: the longest rest taken within
        // them (the last of equals) stands for it, too short.
        {"none at all",
         [](TScenario& s) { s.Days(2, "").Days(10, "06:00 D 10:30 R 11:15 D 13:15 R"); },
         {"weekly-rest 1005/1440 VSI"},
         5},
        {"a reduced rest after a reduced one: SI",
         [](TScenario& s) {
             s.Days(2, "");
             for (int w = 0; w < 2; ++w)
                 s.Days(6, DrivingDay(420)).Day("");
             s.Day(DrivingDay(420));
         },
         {"weekly-rest 2415/2700 SI"},
         5},
    });
}

// Days off in the week are rests of 24 h too, but the week counts its
// regular weekend: nothing is owed for them, and two of them in a row are no
// two reduced weekly rests.
TEST(ComplianceRests, DaysOffBesideARegularWeekend)
{
    TScenario s;
    for (int w = 0; w < 2; ++w)
        s.Day(DrivingDay(540)).Day("").Day(DrivingDay(540)).Day("").Day(DrivingDay(540)).Days(2, "");
    const TAnalysis a = s.Analyse();
    EXPECT_EQ(Summary(a), Lines{}) << Dump(a);
    ASSERT_EQ(a.weeklyRests.size(), 6u);
    for (const TWeeklyRest& r : a.weeklyRests)
        EXPECT_EQ(r.compensationMinutes, 0);
    EXPECT_EQ(a.weeks.at(0).weeklyRest, std::optional<std::size_t>(2));

    // A reduced weekend, then a day off in a week the data ends inside: its
    // weekend may still come.
    TScenario open;
    open.Days(5, DrivingDay(540)).Day("").Day("12:00 W 13:00 R");
    open.Day(DrivingDay(540)).Day("").Day(DrivingDay(540));
    const TAnalysis b = open.Analyse();
    EXPECT_EQ(Summary(b), Lines{}) << Dump(b);
}

// A reduced weekly rest of 34 h in the first week (11 h owed), then three
// weeks with weekends of 62 h 45 or of exactly 45 h.
void ReducedThenThreeWeeks(TScenario& s, bool longWeekends)
{
    s.Days(2, "");
    s.Days(5, DrivingDay(510)).Day("").Day("01:15 D 05:45 R 06:30 W 10:15 R");
    for (int w = 0; w < 3; ++w) {
        s.Days(5, DrivingDay(510));
        if (longWeekends)
            s.Days(2, "");
        else
            s.Day("").Day("12:15 A 13:15 R");
    }
    s.Day(DrivingDay(510));
}

TEST(ComplianceRests, CompensationOfAReducedWeeklyRest)
{
    CheckCases({
        {"by a long weekend before the end of the third week following",
         [](TScenario& s) { ReducedThenThreeWeeks(s, true); },
         {},
         5},
        // The longest time past 9 h of a rest was 10 h 45, on the Sunday.
        {"never",
         [](TScenario& s) { ReducedThenThreeWeeks(s, false); },
         {"weekly-rest-compensation 645/660 below serious"},
         5},
    });
    TScenario s(5);
    ReducedThenThreeWeeks(s, true);
    const TAnalysis a = s.Analyse();
    ASSERT_GE(a.weeklyRests.size(), 3u) << Dump(a);
    const TWeeklyRest& reduced = a.weeklyRests[1];
    EXPECT_EQ(reduced.kind, TWeeklyRestKind::Reduced);
    EXPECT_EQ(reduced.compensationMinutes, 660);
    EXPECT_EQ(At(reduced.compensationDue), "d35 00:00");
    ASSERT_TRUE(reduced.compensatedBy);
    EXPECT_EQ(At(*reduced.compensatedBy), "d18 15:15");
}

// 2 h of rest, 30 min driving onto the ferry, 8 h aboard, 30 min of work off
// it, 2 h of rest: 12 h of rest, interrupted twice for an hour in all.
TScenario Crossing()
{
    TScenario s;
    s.Day("06:00 D 10:30 R 11:15 D 15:45 R 17:45 D 18:15 R").Day("02:15 W 02:45 R 04:45 D 09:15 R").Day("");
    return s;
}

TEST(ComplianceRests, FerryOrTrainCrossing)
{
    TScenario ferry = Crossing();
    ferry.Condition(0, "18:15", TCondition::FerryTrainBegin);
    const TAnalysis a = ferry.Analyse();
    EXPECT_EQ(Summary(a), Lines{}) << Dump(a);
    ASSERT_FALSE(a.dailyRests.empty());
    EXPECT_EQ(At(a.dailyRests[0].start), "d0 15:45");
    EXPECT_EQ(a.dailyRests[0].minutes, 12 * 60);
    EXPECT_TRUE(a.dailyRests[0].interrupted);
    EXPECT_EQ(a.dailyRests[0].kind, TDailyRestKind::Regular);
    // The driving onto the ferry counts for the week, not for either shift.
    ASSERT_EQ(a.shifts.size(), 2u);
    EXPECT_EQ(a.shifts[0].drivingMinutes + a.shifts[1].drivingMinutes, 540 + 270);
    EXPECT_EQ(a.weeks.at(0).drivingMinutes, 540 + 30 + 270);

    // The same with a generation-2 end record after the crossing.
    TScenario ended = Crossing();
    ended.Condition(0, "18:15", TCondition::FerryTrainBegin).Condition(1, "02:15", TCondition::FerryTrainEnd);
    EXPECT_EQ(Summary(ended.Analyse()), Lines{});

    // Without the record the parts are rests of their own and no daily rest.
    EXPECT_EQ(Summary(Crossing().Analyse()),
              (Lines{"daily-driving 840/600 VSI", "daily-rest 480/540 below serious", "night-work 675/600 SI"}));

    // A third interruption is one too many.
    TScenario thrice;
    thrice.Day("06:00 D 10:30 R 11:15 D 15:45 R 16:45 W 16:55 R 17:45 D 18:15 R")
        .Day("02:15 W 02:35 R 04:45 D 09:15 R")
        .Day("")
        .Condition(0, "18:15", TCondition::FerryTrainBegin);
    const TAnalysis t = thrice.Analyse();
    ASSERT_FALSE(t.dailyRests.empty());
    EXPECT_EQ(t.dailyRests[0].minutes, 50 + 8 * 60 + 130) << Dump(t);
    EXPECT_EQ(At(t.dailyRests[0].start), "d0 16:55");
}

} // namespace
