#pragma once
// The driving, rest and working time rules in one place: every number the
// analysis uses, with the article it comes from, and the grades of each
// infringement (SI, VSI, MSI; anything under the SI band is still an
// infringement, "below serious"). A legal change or a corrected grade is one
// line here, and a new kRuleSetVersion, which caches key on.
//
// Regulation (EC) No 561/2006 as amended ("561"), Directive 2002/15/EC
// ("2002/15"), grades of Regulation (EU) 2016/403 Annex I as amended.

#include "uComplianceTypes.h"

#include <cstdint>
#include <limits>

namespace compliance {

// Raised with every change to the tables below or to how the analysis reads
// the rules: an analysis cached under another version is stale.
inline constexpr int kRuleSetVersion = 1;

namespace rules {

// Periods (minutes).
inline constexpr int kRegularDailyRest = 660;       // 561 Art. 4(g)
inline constexpr int kReducedDailyRest = 540;       // 561 Art. 4(g)
inline constexpr int kSplitRestFirst = 180;         // 561 Art. 4(g)
inline constexpr int kSplitRestSecond = 540;        // 561 Art. 4(g)
inline constexpr int kRegularWeeklyRest = 2700;     // 561 Art. 4(h)
inline constexpr int kReducedWeeklyRest = 1440;     // 561 Art. 4(h)
inline constexpr int kMultiManningSoloDriving = 60; // 561 Art. 4(o): the first hour may be alone

// Limits without grades of their own.
inline constexpr int kDailyDrivingExtensions = 2;    // 561 Art. 6(1): 10 h twice a week
inline constexpr int kDrivingBeforeBreak = 270;      // 561 Art. 7
inline constexpr int kBreak = 45;                    // 561 Art. 7
inline constexpr int kSplitBreakFirst = 15;          // 561 Art. 7, in that order
inline constexpr int kSplitBreakSecond = 30;         // 561 Art. 7
inline constexpr int kDailyRestWithin = 1440;        // 561 Art. 8(2)
inline constexpr int kMultiManningRestWithin = 1800; // 561 Art. 8(5)
inline constexpr int kReducedDailyRestsMax = 3;      // 561 Art. 8(4)
inline constexpr int kCompensationWeeks = 3;         // 561 Art. 8(6): by the end of the third week following
inline constexpr int kCompensationAttachedTo = 540;  // 561 Art. 8(7): a rest of at least 9 h
inline constexpr int kCrossingInterruptions = 2;     // 561 Art. 9(1)
inline constexpr int kCrossingInterruptionMinutes = 60; // 561 Art. 9(1)
inline constexpr int kWorkingBreakPiece = 15;        // 2002/15 Art. 5(1)
inline constexpr int kWorkingFirstThreshold = 360;   // 2002/15 Art. 5(1): over 6 h, 30 min
inline constexpr int kWorkingSecondThreshold = 540;  // 2002/15 Art. 5(1): over 9 h, 45 min
// 2002/15 Art. 3(h): night time is four hours between 00:00 and 07:00 as
// national law sets it; 00:00 to 04:00 UTC lies inside 00:00 to 07:00 local
// time in every zone from UTC to UTC+3, summer time included.
inline constexpr int kNightBegin = 0;
inline constexpr int kNightEnd = 240;
inline constexpr int kNightPeriod = 1440; // 2002/15 Art. 7: in any 24 h with night work

} // namespace rules

// Each check the analysis makes, one row of the table.
enum class TLimit : std::uint8_t {
    DailyDriving,           // no extension left this week
    DailyDrivingExtended,   // one of the week's two extensions
    WeeklyDriving,
    FortnightlyDriving,
    DrivingBeforeBreak,
    DailyRest,              // no reduction left
    ReducedDailyRest,
    SplitDailyRest,         // the second part
    ReducedDailyRests,      // a fourth reduced rest between weekly rests
    MultiManningRest,
    ReducedWeeklyRest,      // under 24 h where a reduction was allowed
    WeeklyRest,             // under 45 h where no reduction was allowed
    WeeklyRestStart,        // graded by how late it started
    WeeklyRestCompensation, // the limit is the reduction owed
    WorkingTimeWeekly,
    WorkingTimeConsecutive,
    WorkingTimeBreak,       // over 6 h of work in the shift
    WorkingTimeLongBreak,   // over 9 h
    NightWork,
};

inline constexpr int kUnbounded = std::numeric_limits<int>::max();

// [from, to) in minutes; from == to grades nothing.
struct TBand {
    int from = 0;
    int to = 0;
};

struct TLimitRow {
    TLimit limit;
    TRule rule;
    const char* article;
    int minutes;      // the limit
    bool gradeExcess; // bands apply to measured - limit, not to measured
    TBand serious;
    TBand verySerious;
    TBand mostSerious;
};

const TLimitRow& RowOf(TLimit limit);
TSeverity Grade(const TLimitRow& row, int measuredMinutes);

} // namespace compliance
