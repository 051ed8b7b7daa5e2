/*
 * Splits the timeline's rest runs into shifts by scanning the runs from left to right, closing
 * each shift at the first daily rest that qualifies. A candidate rest is either one run (Single)
 * or several runs joined across crossing interruptions (Crossing). RegularFromLater uses Crossing
 * to test whether a later start would already make a full rest. A pending first part of a split
 * rest is held until a closing rest takes it into its shift, and multi-manning is worked out for
 * each shift as it is closed.
 */
#include "uPeriods.h"

#include "uRuleTable.h"

#include <algorithm>

namespace compliance {

namespace {

// Wraps rest run k as a unit with no interruptions, whose firstRun and lastRun are both k.
TRestUnit Single(const TTimelineModel& timeline, std::size_t k)
{
    const TRun& run = timeline.Rests()[k];
    TRestUnit unit;
    unit.from = run.from;
    unit.to = run.to;
    unit.rest = run.Length();
    unit.firstRun = unit.lastRun = k;
    unit.openEnd = run.to >= timeline.End();
    return unit;
}

// The longest rest from run k on that a crossing lets go on over the
// interruptions left: the crossing must be active during it.
std::optional<TRestUnit> Crossing(const TTimelineModel& timeline, std::size_t k, int interruptionsLeft,
                                  TMinute minutesLeft)
{
    const auto& runs = timeline.Rests();
    TRestUnit unit = Single(timeline, k);
    std::optional<TRestUnit> best;
    // Each step adds the next run and the gap before it. The loop stops once the interruption
    // count or the minute budget would be exceeded. Because the unit only grows, best ends as the
    // longest unit with a crossing in it, and stays empty when no crossing falls inside. Example:
    // runs [0,300) and [330,700) leave a gap of 30; with 2 interruptions and 60 minutes left, the
    // unit becomes [0,700) with 670 minutes of rest.
    for (std::size_t j = k + 1; j < runs.size() && unit.interruptions < interruptionsLeft; ++j) {
        const TMinute gap = runs[j].from - runs[j - 1].to;
        if (unit.interruptionMinutes + gap > minutesLeft)
            break;
        unit.to = runs[j].to;
        unit.rest += runs[j].Length();
        unit.lastRun = j;
        unit.openEnd = unit.to >= timeline.End();
        ++unit.interruptions;
        unit.interruptionMinutes += gap;
        if (timeline.CrossingDuring(unit.from, unit.to))
            best = unit;
    }
    return best;
}

// A crossing's parts taken from a later one make a regular rest, where
// taken from the first they make only a first part.
bool RegularFromLater(const TTimelineModel& timeline, const TRestUnit& unit)
{
    // Tries each later run of the unit as a start, with the full crossing allowance.
    for (std::size_t j = unit.firstRun + 1; j <= unit.lastRun; ++j) {
        const auto later =
            Crossing(timeline, j, rules::kCrossingInterruptions, rules::kCrossingInterruptionMinutes);
        if (later && later->rest >= rules::kRegularDailyRest)
            return true;
    }
    return false;
}

// At least two drivers throughout; the first hour of driving may be alone.
bool MultiManned(const TTimelineModel& timeline, TMinute from, TMinute to)
{
    // Solo driving before the first crew segment counts toward the hour. Solo driving after any
    // crew segment ends multi-manning at once. A span with no crew segment is never multi-manned,
    // and segments that are neither crew nor driving are ignored.
    const auto& segments = timeline.Segments();
    bool crew = false;
    TMinute alone = 0;
    for (std::size_t i = timeline.SegmentAfter(from); i < segments.size() && segments[i].from < to; ++i) {
        const TSegment& s = segments[i];
        if (s.crew) {
            crew = true;
        } else if (s.count == TCount::Driving) {
            if (crew)
                return false;
            alone += std::min(s.to, to) - std::max(s.from, from);
        }
    }
    return crew && alone <= rules::kMultiManningSoloDriving;
}

} // namespace

TMinute TRestUnit::RestWithin(const TTimelineModel& timeline, TMinute since, TMinute until) const
{
    const auto& runs = timeline.Rests();
    // Sums only each run's overlap with [since, until), so the interruption gaps inside a crossing
    // unit are not counted as rest.
    TMinute sum = 0;
    for (std::size_t j = firstRun; j <= lastRun && j < runs.size(); ++j)
        sum += std::max<TMinute>(0, std::min(runs[j].to, until) - std::max(runs[j].from, since));
    return sum;
}

TPeriodModel BuildPeriods(const TTimelineModel& timeline)
{
    TPeriodModel model;
    // An empty or reversed timeline gives no leading rest and no shifts.
    if (timeline.End() <= timeline.Begin())
        return model;
    const auto& runs = timeline.Rests();
    TMinute shiftFrom = timeline.Begin();
    std::size_t k = 0;
    // When the data begins in a rest, that run is the leading rest and belongs to no shift; the
    // first shift begins where it ends.
    if (!runs.empty() && runs[0].from <= timeline.Begin()) {
        model.leading = Single(timeline, 0);
        shiftFrom = runs[0].to;
        k = 1;
    }

    std::optional<TRestUnit> firstPart;
    // Closing a shift moves the scan past the rest's last run, so runs inside a crossing unit are
    // not looked at again.
    const auto close = [&](const TRestUnit& rest) {
        model.shifts.push_back({shiftFrom, rest.from, rest, firstPart, MultiManned(timeline, shiftFrom, rest.from)});
        shiftFrom = rest.to;
        firstPart.reset();
        k = rest.lastRun + 1;
    };
    while (k < runs.size()) {
        const TRestUnit single = Single(timeline, k);
        if (single.rest >= rules::kRegularDailyRest) {
            close(single);
            continue;
        }
        // The parts of a split rest share the crossing's interruptions.
        std::optional<TRestUnit> crossing;
        // The crossing test comes before the reduced-rest test, so a 9 h run that a crossing
        // lengthens to 11 h closes as the longer unit. With a first part pending, only what that
        // part left of the two interruptions and the hour is offered.
        if (timeline.HasCrossings()) {
            const int interruptions = firstPart ? firstPart->interruptions : 0;
            const TMinute minutes = firstPart ? firstPart->interruptionMinutes : 0;
            crossing = Crossing(timeline, k, rules::kCrossingInterruptions - interruptions,
                                rules::kCrossingInterruptionMinutes - minutes);
        }
        if (crossing && (crossing->rest >= rules::kRegularDailyRest ||
                         (firstPart && crossing->rest >= rules::kSplitRestSecond))) {
            close(*crossing);
            continue;
        }
        if (single.rest >= rules::kReducedDailyRest) {
            close(single);
            continue;
        }
        // A first part taken over a crossing skips its runs. One refused because a later start
        // makes a regular rest falls through to the single-run test.
        if (!firstPart && crossing && crossing->rest >= rules::kSplitRestFirst &&
            !RegularFromLater(timeline, *crossing)) {
            firstPart = crossing;
            k = crossing->lastRun + 1;
            continue;
        }
        // A run that reaches the end of the data is not taken as a first part.
        if (!firstPart && single.rest >= rules::kSplitRestFirst && !single.openEnd)
            firstPart = single;
        ++k;
    }
    // When the data ends inside a shift, that shift has no rest and keeps any pending first part.
    if (shiftFrom < timeline.End())
        model.shifts.push_back(
            {shiftFrom, timeline.End(), std::nullopt, firstPart, MultiManned(timeline, shiftFrom, timeline.End())});
    return model;
}

} // namespace compliance
