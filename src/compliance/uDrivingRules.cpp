// Driving: per shift (10 h twice a week, else 9 h), per week, per two
// weeks, and a break after 4 h 30.
#include "uChecks.h"

#include <algorithm>
#include <map>

namespace compliance {

namespace {

void DailyDriving(TFindings& f)
{
    // The shift counts in the week it begins in; each one over 9 h uses one
    // of that week's extensions while any is left.
    std::map<TMinute, int> extensions;
    bool extendedInFirstWeek = false;
    for (const TShiftModel& s : f.periods.shifts) {
        const TMinute driving = f.timeline.Sum(TMeasure::Driving, s.from, s.to);
        if (driving <= RowOf(TLimit::DailyDriving).minutes)
            continue;
        int& used = extensions[WeekOf(s.from)];
        if (used < rules::kDailyDrivingExtensions) {
            ++used;
            extendedInFirstWeek = extendedInFirstWeek || WeekOf(s.from) == WeekOf(f.timeline.Begin());
            if (driving > RowOf(TLimit::DailyDrivingExtended).minutes)
                f.Infringe(TLimit::DailyDrivingExtended, s.from, s.to, driving);
        } else {
            f.Infringe(TLimit::DailyDriving, s.from, s.to, driving);
        }
    }
    // Extensions taken that week before the data are not known.
    if (extendedInFirstWeek && f.FirstWeekPartial()) {
        const TMinute week = WeekOf(f.timeline.Begin());
        f.Note(TRule::DailyDriving, TNoteReason::DataBefore, week, week + kWeek);
    }
}

// A week the data begins inside: driving before the data is not known, so
// only an excess already reached is certain.
void WeeklyDriving(TFindings& f)
{
    const auto& weeks = f.out.weeks;
    const TMinute first = WeekOf(f.timeline.Begin());
    // The fortnight the first week ends needs the week before it.
    if (!weeks.empty() && weeks[0].drivingMinutes <= RowOf(TLimit::FortnightlyDriving).minutes)
        f.Note(TRule::FortnightlyDriving, TNoteReason::DataBefore, first - kWeek, first + kWeek);
    for (std::size_t i = 0; i < weeks.size(); ++i) {
        const TMinute week = first + static_cast<TMinute>(i) * kWeek;
        const bool partial = i == 0 && f.FirstWeekPartial();
        if (weeks[i].drivingMinutes > RowOf(TLimit::WeeklyDriving).minutes)
            f.Infringe(TLimit::WeeklyDriving, week, week + kWeek, weeks[i].drivingMinutes);
        else if (partial)
            f.Note(TRule::WeeklyDriving, TNoteReason::DataBefore, week, week + kWeek);
        if (i + 1 >= weeks.size())
            continue;
        const TMinute fortnight = weeks[i].drivingMinutes + weeks[i + 1].drivingMinutes;
        if (fortnight > RowOf(TLimit::FortnightlyDriving).minutes)
            f.Infringe(TLimit::FortnightlyDriving, week, week + 2 * kWeek, fortnight);
        else if (partial)
            f.Note(TRule::FortnightlyDriving, TNoteReason::DataBefore, week, week + 2 * kWeek);
    }
}

// Breaks: 45 min, or 15 then 30; a daily rest ends the count too. When
// multi-manning, availability in the moving vehicle is a break.
void Breaks(TFindings& f, const TShiftModel& s)
{
    const auto& segments = f.timeline.Segments();
    TMinute driving = 0;
    TMinute drivingFrom = 0;
    TMinute drivingTo = 0;
    bool firstPart = false;
    const auto endCount = [&] {
        if (driving > rules::kDrivingBeforeBreak)
            f.Infringe(TLimit::DrivingBeforeBreak, drivingFrom, drivingTo, driving);
        driving = 0;
        firstPart = false;
    };
    const auto paused = [&](TMinute minutes) {
        if (minutes >= rules::kBreak || (firstPart && minutes >= rules::kSplitBreakSecond))
            endCount();
        else if (minutes >= rules::kSplitBreakFirst)
            firstPart = true;
    };
    TMinute pause = 0;
    for (std::size_t i = f.timeline.SegmentAfter(s.from); i < segments.size() && segments[i].from < s.to; ++i) {
        const TSegment& g = segments[i];
        const TMinute a = std::max(g.from, s.from);
        const TMinute b = std::min(g.to, s.to);
        if (g.count == TCount::Rest || (g.count == TCount::Availability && g.crew)) {
            pause += b - a;
            continue;
        }
        if (pause > 0)
            paused(pause);
        pause = 0;
        if (g.count != TCount::Driving)
            continue;
        if (driving == 0)
            drivingFrom = a;
        driving += b - a;
        drivingTo = b;
    }
    // The daily rest, or the end of the data: what was driven is certain.
    endCount();
}

} // namespace

void CheckDriving(TFindings& f)
{
    DailyDriving(f);
    WeeklyDriving(f);
    for (const TShiftModel& s : f.periods.shifts)
        Breaks(f, s);
}

} // namespace compliance
