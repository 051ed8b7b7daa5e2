// Working time of a mobile worker, as far as the tachograph shows it: the
// 60 h week, breaks within working time, and 10 h of work in a period with
// night work. Availability is not working time; driving out of scope is.
// The 48 h average over four months is not checked: its reference period
// and what counts in it (leave, work for other employers) are set nationally
// and are not on the card.
#include "uChecks.h"

#include <algorithm>

namespace compliance {

namespace {

void WeeklyWorkingTime(TFindings& f)
{
    const TMinute first = WeekOf(f.timeline.Begin());
    for (std::size_t i = 0; i < f.out.weeks.size(); ++i) {
        const TMinute week = first + static_cast<TMinute>(i) * kWeek;
        const int working = f.out.weeks[i].workingMinutes;
        if (working > RowOf(TLimit::WorkingTimeWeekly).minutes)
            f.Infringe(TLimit::WorkingTimeWeekly, week, week + kWeek, working);
        else if (i == 0 && f.FirstWeekPartial())
            f.Note(TRule::WorkingTimeWeekly, TNoteReason::DataBefore, week, week + kWeek);
    }
}

bool AtNight(TMinute from, TMinute to)
{
    const TMinute day = from - from % 1440;
    const TMinute minute = from - day;
    return (minute >= rules::kNightBegin && minute < rules::kNightEnd) || day + 1440 + rules::kNightBegin < to;
}

// Breaks of 15 min and more count (when multi-manning, availability in the
// moving vehicle too, as for driving); 30 min in all over 6 h of work, 45
// over 9 h, and never more than 6 h of work without one. A shift the data ends
// inside may still take its break: only the 6 h are certain there.
void Shift(TFindings& f, const TShiftModel& s)
{
    const auto& segments = f.timeline.Segments();
    struct Stretch {
        TMinute from, to, work;
    };
    std::vector<Stretch> long6;
    Stretch stretch{0, 0, 0};
    const auto endStretch = [&] {
        if (stretch.work > rules::kWorkingFirstThreshold)
            long6.push_back(stretch);
        stretch = {0, 0, 0};
    };
    TMinute breaks = 0;
    TMinute pause = 0;
    bool night = false;
    for (std::size_t i = f.timeline.SegmentAfter(s.from); i < segments.size() && segments[i].from < s.to; ++i) {
        const TSegment& g = segments[i];
        const TMinute a = std::max(g.from, s.from);
        const TMinute b = std::min(g.to, s.to);
        if (g.count == TCount::Rest || (g.count == TCount::Availability && g.crew)) {
            pause += b - a;
            continue;
        }
        if (pause >= rules::kWorkingBreakPiece) {
            breaks += pause;
            endStretch();
        }
        pause = 0;
        if (g.count != TCount::Driving && g.count != TCount::Work)
            continue;
        night = night || AtNight(a, b);
        if (stretch.work == 0)
            stretch.from = a;
        stretch.work += b - a;
        stretch.to = b;
    }
    endStretch();

    const TMinute working = f.timeline.Sum(TMeasure::Working, s.from, s.to);
    bool breaksShort = false;
    if (s.rest && working > rules::kWorkingFirstThreshold) {
        const TLimit limit =
            working > rules::kWorkingSecondThreshold ? TLimit::WorkingTimeLongBreak : TLimit::WorkingTimeBreak;
        if (breaks < RowOf(limit).minutes) {
            f.Infringe(limit, s.from, s.to, breaks);
            breaksShort = true;
        }
    }
    if (!breaksShort)
        for (const Stretch& l : long6)
            f.Infringe(TLimit::WorkingTimeConsecutive, l.from, l.to, l.work);

    if (night) {
        const TMinute until = std::min(s.to, s.from + rules::kNightPeriod);
        const TMinute work = f.timeline.Sum(TMeasure::Working, s.from, until);
        if (work > RowOf(TLimit::NightWork).minutes)
            f.Infringe(TLimit::NightWork, s.from, until, work);
    }
}

} // namespace

void CheckWorkingTime(TFindings& f)
{
    WeeklyWorkingTime(f);
    for (const TShiftModel& s : f.periods.shifts)
        Shift(f, s);
}

} // namespace compliance
