// Driving per shift, week and fortnight, and the break after 4 h 30: each at
// its limit and a minute past it, and the grades of larger excesses.
#include "Scenario.h"

#include <gtest/gtest.h>


using namespace compliance;
using namespace compliance::test;

namespace {

using Lines = std::vector<std::string>;

TEST(ComplianceDriving, DailyDriving)
{
    // Each case is a name, a scenario builder and the expected infringement summary. A summary
    // reads rule, measured/limit and grade: 541/540 is one minute over the 9 h limit once the
    // week's two 10 h extensions are spent. For the VSI case, two 600-minute days use both
    // extensions, so 660 is measured against 540, 120 minutes over.
    CheckCases({
        {"9 h", [](TScenario& s) { s.Days(3, DrivingDay(540)); }, {}},
        {"9 h 01 twice: the week's two extensions", [](TScenario& s) { s.Days(2, DrivingDay(541)); }, {}},
        {"9 h 01 a third time in the week",
         [](TScenario& s) { s.Days(3, DrivingDay(541)); },
         {"daily-driving 541/540 below serious"}},
        {"10 h", [](TScenario& s) { s.Day(DrivingDay(600)); }, {}},
        {"10 h 01", [](TScenario& s) { s.Day(DrivingDay(601)); }, {"daily-driving 601/600 below serious"}},
        {"11 h where the extension is allowed: SI", [](TScenario& s) { s.Day(DrivingDay(660)); },
         {"daily-driving 660/600 SI"}},
        {"15 h: MSI", [](TScenario& s) { s.Day(DrivingDay(900)); }, {"daily-driving 900/600 MSI"}},
        {"11 h with no extension left: VSI",
         [](TScenario& s) { s.Days(2, DrivingDay(600)).Day(DrivingDay(660)); },
         {"daily-driving 660/540 VSI"}},
        {"the extensions of a new week",
         [](TScenario& s) { s.Days(2, DrivingDay(600)).Days(5, "").Days(2, DrivingDay(600)); },
         {}},
    });
}

// Seven shifts in a week of 11 h rests, each of `driving` minutes, and a
// weekly rest after them.
void ShortRestWeek(TScenario& s, int driving, int last)
{
    for (int i = 0; i < 7; ++i) {
        // The seventh shift alone takes `last`, so a single extra minute lands in one week: 6 ×
        // 480 + 481 = 3361.
        const int d = i == 6 ? last : driving;
        // Driving is halved around a 45 min break, so no break rule fires, e.g. 481 splits into
        // 240 and 241. The seventh shift is followed by 60 h of rest instead of 11 h.
        s.Then(d / 2, 'D').Then(45, 'R').Then(d - d / 2, 'D').Then(i == 6 ? 60 * 60 : 11 * 60, 'R');
    }
}

TEST(ComplianceDriving, WeeklyAndFortnightlyDriving)
{
    CheckCases({
        {"56 h in a week", [](TScenario& s) { ShortRestWeek(s, 480, 480); }, {}},
        {"56 h 01",
         [](TScenario& s) { ShortRestWeek(s, 480, 481); },
         {"weekly-driving 3361/3360 below serious"}},
        // Also over the 60 h of working time.
        {"a 63 h week: SI",
         [](TScenario& s) { ShortRestWeek(s, 540, 540); },
         {"weekly-driving 3780/3360 SI", "working-time-weekly 3780/3600 below serious"}},
        {"90 h in two weeks",
         [](TScenario& s) {
             // Two weeks of 5 × 540 = 2700 make 5400, exactly the fortnight's limit.
             for (int w = 0; w < 2; ++w)
                 s.Days(5, DrivingDay(540)).Days(2, "");
         },
         {}},
        {"90 h 01",
         [](TScenario& s) {
             // 5 × 540 + 4 × 540 + 541 = 5401, one minute past the fortnight's limit with no
             // single week over 56 h.
             s.Days(5, DrivingDay(540)).Days(2, "").Days(4, DrivingDay(540)).Day(DrivingDay(541)).Days(2, "");
         },
         {"fortnightly-driving 5401/5400 below serious"}},
        {"108 h in two weeks: VSI",
         [](TScenario& s) {
             // 2 × 6 × 540 = 6480, 1080 minutes over 5400.
             for (int w = 0; w < 2; ++w)
                 s.Days(6, DrivingDay(540)).Day("");
         },
         {"fortnightly-driving 6480/5400 VSI"}},
    });
}

TEST(ComplianceDriving, Breaks)
{
    CheckCases({
        {"4 h 30, then 45 min", [](TScenario& s) { s.Day("06:00 D 10:30 R 11:15 D 15:45 R"); }, {}},
        {"4 h 31", [](TScenario& s) { s.Day("06:00 D 10:31 R 11:16 D 15:46 R"); }, {"break 271/270 below serious"}},
        {"a break of 44 min does not count: 9 h without one, VSI",
         [](TScenario& s) { s.Day("06:00 D 10:30 R 11:14 D 15:44 R"); },
         {"break 540/270 VSI"}},
        {"15 min then 30 min", [](TScenario& s) { s.Day("06:00 D 08:00 R 08:15 D 10:30 R 11:00 D 15:30 R"); }, {}},
        {"30 min then 15 min is no break: 5 h 15, SI",
         [](TScenario& s) { s.Day("06:00 D 08:00 R 08:30 D 10:30 R 10:45 D 12:00 R"); },
         {"break 315/270 SI"}},
        {"work and availability are no break",
         [](TScenario& s) { s.Day("06:00 D 08:00 W 09:00 A 10:00 D 12:31 R"); },
         {"break 271/270 below serious"}},
        {"multi-manning: availability in the moving vehicle is a break",
         [](TScenario& s) { s.Day("06:00 D* 10:30 A* 11:15 D* 15:45 R"); },
         {}},
        {"alone, availability is no break, for working time either",
         [](TScenario& s) { s.Day("06:00 D 10:30 A 11:15 D 15:45 R"); },
         {"break 540/270 VSI", "working-time-break 540/360 below serious"}},
    });
}

TEST(ComplianceDriving, InfringementTimes)
{
    TScenario s;
    // 2 h of driving, a 30 min rest, 2 h of driving, a 15 min rest, then 1 h 15. Since 30 then 15
    // is no valid split break, this is one 5 h 15 stretch.
    s.Day("06:00 D 08:00 R 08:30 D 10:30 R 10:45 D 12:00 R");
    const TAnalysis a = s.Analyse();
    ASSERT_EQ(a.infringements.size(), 1u) << Dump(a);
    const TInfringement& i = a.infringements[0];
    EXPECT_EQ(At(i.start), "d0 06:00");
    // The infringement spans the whole shift, from the first driving to the last rest.
    EXPECT_EQ(At(i.end), "d0 12:00");
    EXPECT_EQ(i.article, "561/2006 Art. 7");
}

// A shift across Sunday midnight counts its driving in each week by the
// clock, and its extension in the week it begins in.
TEST(ComplianceDriving, ShiftAcrossTheWeekBoundary)
{
    TScenario s(2); // Wednesday
    // The Sunday 20:00 driving runs to Monday 00:30, giving 240 minutes to the first week and 30
    // to the second.
    s.Days(2, DrivingDay(600)).Days(2, "").Day("20:00 D").Day("00:30 R 01:15 D 05:45 R 06:30 D 07:30 R");
    s.Days(2, DrivingDay(600));
    const TAnalysis a = s.Analyse();
    ASSERT_EQ(a.weeks.size(), 2u) << Dump(a);
    EXPECT_EQ(a.weeks[0].drivingMinutes, 600 + 600 + 240);
    EXPECT_EQ(a.weeks[1].drivingMinutes, 30 + 270 + 60 + 600 + 600);
    // The Sunday shift drives 270 + 270 + 60 = 600 minutes. Wednesday and Thursday already used
    // the first week's two extensions, so the limit is 540.
    EXPECT_EQ(Summary(a), Lines{"daily-driving 600/540 SI"}) << Dump(a);
    EXPECT_EQ(At(a.infringements.at(0).start), "d6 20:00");
}

} // namespace
