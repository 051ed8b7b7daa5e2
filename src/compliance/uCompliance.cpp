/*
 * Turns one timeline into a TAnalysis: it builds the minute model and its periods, fills in the
 * weeks, shifts, breaks and unknown periods, runs the four checks, and then sorts the
 * infringements and notes. Weeks and shifts must already be in out when the checks run, because
 * WeekIndex reads out.weeks and the daily rest check writes into out.shifts at the same index as
 * periods.shifts.
 */
#include "uCompliance.h"

#include "uChecks.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace compliance {

std::uint32_t TimeOf(TMinute minute)
{
    // Clamps to the last minute whose seconds still fit in 32 bits (71582788 × 60 = 4294967280),
    // so a negative or too-late minute saturates instead of wrapping.
    constexpr TMinute kLast = std::numeric_limits<std::uint32_t>::max() / 60;
    return static_cast<std::uint32_t>(std::clamp<TMinute>(minute, 0, kLast) * 60);
}

TMinute WeekOf(TMinute minute)
{
    // 1970-01-01 was a Thursday, three days after a Monday.
    const TMinute day = minute / 1440;
    // (day + 3) % 7 is the number of days since Monday: minute 0 is day 0, a Thursday, which gives
    // 0 - 3 = -3 days, or -4320 minutes, Monday 1969-12-29.
    return (day - (day + 3) % 7) * 1440;
}

void TFindings::Infringe(TLimit limit, TMinute from, TMinute to, TMinute measured, std::optional<TMinute> limitMinutes)
{
    const TLimitRow& row = RowOf(limit);
    const auto minutes = [](TMinute m) { return static_cast<int>(std::clamp<TMinute>(m, 0, kUnbounded)); };
    TInfringement i;
    i.rule = row.rule;
    i.article = row.article;
    i.start = TimeOf(from);
    i.end = TimeOf(to);
    i.measuredMinutes = minutes(measured);
    // The measured minutes and any given limit are clamped to [0, kUnbounded] before narrowing to
    // int, and the severity is graded on the clamped measurement.
    i.limitMinutes = limitMinutes ? minutes(*limitMinutes) : row.minutes;
    i.severity = Grade(row, i.measuredMinutes);
    out.infringements.push_back(std::move(i));
}

void TFindings::Note(TRule rule, TNoteReason reason, TMinute from, TMinute to)
{
    out.notes.push_back({rule, reason, TimeOf(from), TimeOf(to)});
}

std::optional<std::size_t> TFindings::WeekIndex(TMinute minute) const
{
    if (out.weeks.empty())
        return std::nullopt;
    const TMinute first = WeekOf(timeline.Begin());
    // Whole weeks are counted from the Monday of the data's first week, so index 0 is the first
    // week AddWeeks pushed.
    const TMinute i = (WeekOf(minute) - first) / kWeek;
    if (minute < first || i >= static_cast<TMinute>(out.weeks.size()))
        return std::nullopt;
    return static_cast<std::size_t>(i);
}

namespace {

void AddWeeks(const TTimelineModel& t, TAnalysis& out)
{
    for (TMinute w = WeekOf(t.Begin()); w < t.End(); w += kWeek) {
        TWeek week;
        week.begin = TimeOf(w);
        week.drivingMinutes = static_cast<int>(t.Sum(TMeasure::Driving, w, w + kWeek));
        week.workingMinutes = static_cast<int>(t.Sum(TMeasure::Working, w, w + kWeek));
        // The first week is complete only when the data begins on its Monday 00:00, and the last
        // only when the data reaches its end.
        week.complete = t.Begin() <= w && w + kWeek <= t.End();
        out.weeks.push_back(week);
    }
}

void AddShifts(const TTimelineModel& t, const TPeriodModel& periods, TAnalysis& out)
{
    const auto& rests = t.Rests();
    auto run = rests.begin();
    for (const TShiftModel& s : periods.shifts) {
        TShift shift;
        shift.start = TimeOf(s.from);
        shift.end = TimeOf(s.to);
        const TMinute driving = t.Sum(TMeasure::Driving, s.from, s.to);
        shift.drivingMinutes = static_cast<int>(driving);
        // Working time includes driving, so other work is the difference.
        shift.workMinutes = static_cast<int>(t.Sum(TMeasure::Working, s.from, s.to) - driving);
        shift.availabilityMinutes = static_cast<int>(t.Sum(TMeasure::Availability, s.from, s.to));
        shift.multiManning = s.multiManning;
        shift.open = !s.rest;
        out.shifts.push_back(shift);

        // Rests and shifts are each walked once in time order. Rests that start before the shift
        // are skipped, and each rest of at least kSplitBreakFirst that ends inside the shift is
        // recorded as a break.
        while (run != rests.end() && run->from < s.from)
            ++run;
        for (; run != rests.end() && run->to <= s.to; ++run)
            if (run->Length() >= rules::kSplitBreakFirst)
                out.breaks.push_back({TimeOf(run->from), TimeOf(run->to)});
    }
}

} // namespace

TAnalysis Analyse(const TTimeline& timeline)
{
    const TTimelineModel model(timeline);
    const TPeriodModel periods = BuildPeriods(model);
    TAnalysis out;
    out.begin = TimeOf(model.Begin());
    out.end = TimeOf(model.End());
    // An empty or inverted range gives only its bounds, with no weeks, shifts or findings.
    if (model.End() <= model.Begin())
        return out;

    AddWeeks(model, out);
    AddShifts(model, periods, out);
    for (const TRun& u : model.Unknowns())
        out.unknownPeriods.push_back({TimeOf(u.from), TimeOf(u.to)});

    TFindings findings{model, periods, out};
    CheckDailyRests(findings);
    CheckWeeklyRests(findings);
    CheckDriving(findings);
    CheckWorkingTime(findings);

    // Stable, so findings with equal start, rule and end keep the order in which the checks added
    // them.
    std::stable_sort(out.infringements.begin(), out.infringements.end(),
                     [](const TInfringement& a, const TInfringement& b) {
                         return std::tie(a.start, a.rule, a.end) < std::tie(b.start, b.rule, b.end);
                     });
    std::stable_sort(out.notes.begin(), out.notes.end(), [](const TNote& a, const TNote& b) {
        return std::tie(a.start, a.rule, a.end) < std::tie(b.start, b.rule, b.end);
    });
    return out;
}

} // namespace compliance
