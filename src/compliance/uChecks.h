#pragma once
// The checks over the periods, one function per group of articles; each adds
// what it finds to the analysis. Called in this order by Analyse: the daily
// rests first (they fill dailyRests), then the weekly rests (weeklyRests and
// the weeks' weekly rest), then driving and working time.

#include "uPeriods.h"
#include "uRuleTable.h"

#include <cstdint>
#include <optional>

namespace compliance {

inline constexpr TMinute kWeek = 7 * 1440;

std::uint32_t TimeOf(TMinute minute);
// Monday 00:00 UTC of the minute's week.
TMinute WeekOf(TMinute minute);

// What the checks read and where they write.
struct TFindings {
    const TTimelineModel& timeline;
    const TPeriodModel& periods;
    TAnalysis& out;

    // limit: the row's own unless given.
    void Infringe(TLimit limit, TMinute from, TMinute to, TMinute measured, std::optional<TMinute> limitMinutes = {});
    void Note(TRule rule, TNoteReason reason, TMinute from, TMinute to);
    // The data begins after the Monday of its first week.
    bool FirstWeekPartial() const { return timeline.Begin() > WeekOf(timeline.Begin()); }
    // Index into out.weeks of the week holding the minute, if the data has it.
    std::optional<std::size_t> WeekIndex(TMinute minute) const;
};

void CheckDailyRests(TFindings& f);  // 561 Art. 8(2), 8(4), 8(5)
void CheckWeeklyRests(TFindings& f); // 561 Art. 8(6)
void CheckDriving(TFindings& f);     // 561 Art. 6, 7
void CheckWorkingTime(TFindings& f); // 2002/15 Art. 4, 5, 7

} // namespace compliance
