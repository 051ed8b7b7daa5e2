// Working time as the tachograph shows it: the 60 h week, breaks within
// working time, 10 h in a period with night work.
#include "Scenario.h"

#include <gtest/gtest.h>

using namespace compliance;
using namespace compliance::test;

namespace {

TEST(ComplianceWorkingTime, Weekly)
{
    // Five days of two 5 h blocks (600 min each), a sixth day given by last, then a day off; the
    // sixth day as written gives exactly 3600 min.
    const auto week = [](const char* last) {
        return [last](TScenario& s) { s.Days(5, "06:00 W 11:00 R 11:45 W 16:45 R").Day(last).Day(""); };
    };
    // Ending the last block at 16:46 adds one minute, giving 3601; six days of 650 min give 3900.
    CheckCases({
        {"60 h", week("06:00 W 11:00 R 11:45 W 16:45 R"), {}},
        {"60 h 01", week("06:00 W 11:00 R 11:45 W 16:46 R"), {"working-time-weekly 3601/3600 below serious"}},
        {"65 h: SI", [](TScenario& s) { s.Days(6, "06:00 W 11:00 R 11:45 W 16:45 R 17:00 W 17:50 R").Day(""); },
         {"working-time-weekly 3900/3600 SI"}},
    });
}

TEST(ComplianceWorkingTime, Breaks)
{
    // A day off after it: a shift the data ends in may still take its break.
    const auto day = [](const char* changes) { return [changes](TScenario& s) { s.Day(changes).Day(""); }; };
    // "29 min over 6 h" works 180 + 181 = 361 min with a 29 min pause, so the measured break is 29
    // of 30.
    CheckCases({
        {"6 h without a break", day("06:00 W 12:00 R"), {}},
        {"6 h 01 without a break: VSI", day("06:00 W 12:01 R"), {"working-time-break 0/30 VSI"}},
        {"29 min over 6 h", day("06:00 W 09:00 R 09:29 W 12:30 R"), {"working-time-break 29/30 below serious"}},
        {"30 min over 6 h", day("06:00 W 09:00 R 09:30 W 12:31 R"), {}},
        {"30 min over 9 h: SI", day("06:00 W 10:30 R 11:00 W 15:31 R"), {"working-time-break 30/45 SI"}},
        {"45 min over 9 h in pieces of 15", day("06:00 W 09:00 R 09:15 W 12:00 R 12:15 W 15:00 R 15:15 W 16:00 R"),
         {}},
        {"a piece under 15 min is no break", day("06:00 W 09:00 R 09:14 W 12:31 R"), {"working-time-break 0/30 VSI"}},
        {"more than 6 h in a row", day("06:00 W 12:01 R 12:31 W 14:00 R"),
         {"working-time-break 361/360 below serious"}},
        {"availability is neither work nor break", day("06:00 W 09:00 A 10:00 W 13:01 R"),
         {"working-time-break 0/30 VSI"}},
    });
}

TEST(ComplianceWorkingTime, NightWork)
{
    // No day off follows, so the data ends at 24:00 of this day.
    const auto day = [](const char* changes) { return [changes](TScenario& s) { s.Day(changes); }; };
    // 02:00 to 06:30 and 07:15 to 12:45 are 270 + 330 = 600 min; the last case shows 601 min
    // starting at 05:00 gives no night-work line.
    CheckCases({
        {"10 h with work at night", day("02:00 W 06:30 R 07:15 W 12:45 R"), {}},
        {"10 h 01", day("02:00 W 06:30 R 07:15 W 12:46 R"), {"night-work 601/600 below serious"}},
        {"11 h: SI", day("02:00 W 06:30 R 07:15 W 12:45 R 13:00 W 14:00 R"), {"night-work 660/600 SI"}},
        {"10 h 01 by day", day("05:00 W 09:30 R 10:15 W 15:46 R"), {}},
    });
}

} // namespace
