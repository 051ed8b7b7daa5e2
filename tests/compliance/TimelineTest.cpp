// What the analysis makes of its input: unknown time, out-of-scope driving,
// the edges of the data, and timelines as damaged files give them.
#include "Scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <thread>

using namespace compliance;
using namespace compliance::test;

namespace {

using Lines = std::vector<std::string>;

TEST(ComplianceTimeline, UnknownTimeIsRestAndListed)
{
    TScenario s;
    s.Day("06:00 D 10:30 U 14:30 D 19:00 R").Day("06:00 D 10:00 R").Day("");
    TTimeline t = s.Timeline();
    // A day the card has nothing for.
    std::erase_if(t.spans, [](const views::TActivitySpan& span) { return span.start >= kMonday + 86400; });
    t.spans.push_back({kMonday + 2 * 86400 + 6 * 3600, kMonday + 2 * 86400 + 10 * 3600, views::TActivity::Driving,
                       views::TSlot::Driver, false, true, false});
    const TAnalysis a = Analyse(t);
    EXPECT_EQ(Summary(a), Lines{}) << Dump(a);
    ASSERT_EQ(a.unknownPeriods.size(), 3u);
    EXPECT_EQ(At(a.unknownPeriods[0].start), "d0 10:30");
    EXPECT_EQ(At(a.unknownPeriods[0].end), "d0 14:30");
    EXPECT_EQ(At(a.unknownPeriods[1].start), "d1 06:00"); // where the first day's last activity ends
    EXPECT_EQ(At(a.unknownPeriods[1].end), "d2 06:00");
    EXPECT_EQ(At(a.unknownPeriods[2].start), "d2 10:00");
}

TEST(ComplianceTimeline, OutOfScope)
{
    const auto day = "06:00 D 10:30 R 11:15 D 15:45 R 16:30 D 18:30 R";
    TScenario in;
    in.Day(day).Day("");
    EXPECT_EQ(Summary(in.Analyse()), Lines{"daily-driving 660/600 SI"});

    TScenario out;
    out.Day(day).Day("").Condition(0, "05:00", TCondition::OutOfScopeBegin).Condition(0, "19:00", TCondition::OutOfScopeEnd);
    const TAnalysis a = out.Analyse();
    EXPECT_EQ(Summary(a), Lines{}) << Dump(a);
    ASSERT_FALSE(a.shifts.empty());
    EXPECT_EQ(a.shifts[0].drivingMinutes, 0);
    EXPECT_EQ(a.shifts[0].workMinutes, 660);
    EXPECT_EQ(a.weeks.at(0).workingMinutes, 660);

    // Without its end record it lasts until the card is withdrawn.
    TScenario open;
    open.Day("06:00 D 10:30 R 11:15 D 15:45 R 16:30 D 18:30 U").Day("06:00 D 10:31 R 11:00 U").Day("");
    open.Condition(0, "05:00", TCondition::OutOfScopeBegin);
    EXPECT_EQ(Summary(open.Analyse()), Lines{"break 271/270 below serious"});
}

// Where a rule needs data from before the first day it says so, and the
// first day is taken to follow a daily rest.
TEST(ComplianceTimeline, EdgesOfTheData)
{
    TScenario s(3); // Thursday
    s.Days(3, DrivingDay(540)).Day("");
    const TAnalysis a = s.Analyse();
    EXPECT_EQ(Summary(a), Lines{}) << Dump(a);
    const auto noted = [&](TRule rule, TNoteReason reason) {
        return std::any_of(a.notes.begin(), a.notes.end(),
                           [&](const TNote& n) { return n.rule == rule && n.reason == reason; });
    };
    EXPECT_TRUE(noted(TRule::WeeklyDriving, TNoteReason::DataBefore)) << Dump(a);
    EXPECT_TRUE(noted(TRule::FortnightlyDriving, TNoteReason::DataBefore));
    EXPECT_TRUE(noted(TRule::WorkingTimeWeekly, TNoteReason::DataBefore));
    EXPECT_TRUE(noted(TRule::WeeklyRest, TNoteReason::DataBefore));
    ASSERT_EQ(a.weeks.size(), 1u);
    EXPECT_FALSE(a.weeks[0].complete);
    EXPECT_EQ(At(a.begin), "d3 00:00");
    EXPECT_EQ(At(a.shifts.at(0).start), "d3 06:00");

    // The data ends inside a shift: a break may still come, but 7 h of work
    // without one are certain.
    TScenario end;
    end.Then(6 * 60, 'R').Then(180, 'W').Then(10, 'R').Then(240, 'W');
    const TAnalysis e = end.Analyse();
    ASSERT_FALSE(e.shifts.empty());
    EXPECT_TRUE(e.shifts.back().open);
    EXPECT_EQ(Summary(e), Lines{"working-time-break 420/360 below serious"}) << Dump(e);
}

// Damaged or merged data: out of order, overlapping, backwards, empty, at
// the ends of time. Nothing may throw, hang or leave the data's bounds.
TEST(ComplianceTimeline, HostileInput)
{
    using views::TActivity;
    const auto span = [](std::uint32_t start, std::uint32_t end, TActivity a) {
        return views::TActivitySpan{start, end, a, views::TSlot::Driver, false, true, false};
    };
    constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t m = kMonday;
    const struct {
        const char* what;
        TTimeline timeline;
    } cases[] = {
        {"nothing", {}},
        {"a span backwards", {{span(m + 7200, m, TActivity::Driving)}, {}, 0, 0}},
        {"begin after end", {{span(m, m + 7200, TActivity::Driving)}, {}, m + 86400, m}},
        {"overlapping and out of order",
         {{span(m + 36000, m + 72000, TActivity::Driving), span(m, m + 50000, TActivity::Work),
           span(m + 20000, m + 30000, TActivity::Driving)},
          {},
          0,
          0}},
        {"spans outside the data", {{span(m - 86400, m + 200000, TActivity::Driving)}, {}, m, m + 86400}},
        {"the ends of time", {{span(0, 3600, TActivity::Driving), span(kMax - 3600, kMax, TActivity::Driving)}, {}, 0, kMax}},
        {"conditions everywhere",
         {{span(m, m + 40000, TActivity::Driving)},
          {{kMax, TCondition::OutOfScopeEnd}, {m + 100, TCondition::FerryTrainBegin}, {0, TCondition::OutOfScopeBegin},
           {m + 100, TCondition::FerryTrainBegin}, {m + 50, TCondition::FerryTrainEnd}},
          0,
          0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TAnalysis a = Analyse(c.timeline);
        EXPECT_LE(a.begin, a.end);
        for (const TShift& s : a.shifts) {
            EXPECT_LE(a.begin, s.start);
            EXPECT_LE(s.start, s.end);
            EXPECT_LE(s.end, a.end);
        }
        for (const TPeriod& u : a.unknownPeriods)
            EXPECT_LT(u.start, u.end);
        for (const TInfringement& i : a.infringements)
            EXPECT_LE(i.start, i.end);
    }
}

// The same days in any order and through any thread give the same analysis.
TEST(ComplianceTimeline, Deterministic)
{
    TScenario s;
    for (int w = 0; w < 3; ++w)
        s.Days(5, "06:00 D 10:45 R 11:15 D 16:00 W 17:00 R").Day("07:00 D 12:00 R").Day("");
    TTimeline t = s.Timeline();
    const std::string expected = Dump(Analyse(t));
    std::mt19937 random(7);
    std::shuffle(t.spans.begin(), t.spans.end(), random);
    EXPECT_EQ(Dump(Analyse(t)), expected);

    std::vector<std::string> dumps(4);
    std::vector<std::thread> threads;
    for (auto& dump : dumps)
        threads.emplace_back([&t, &dump] { dump = Dump(Analyse(t)); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& dump : dumps)
        EXPECT_EQ(dump, expected);
}

} // namespace
