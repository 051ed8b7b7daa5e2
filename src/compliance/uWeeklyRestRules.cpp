// Weekly rests: one begun at the latest at the end of six 24-hour periods
// from the end of the previous; a reduced one only after a regular one; each
// reduction made up en bloc, attached to a rest of at least 9 h, before the
// end of the third week following.
#include "uChecks.h"

#include <algorithm>

namespace compliance {

namespace {

constexpr TMinute kSixPeriods = 6 * 1440;

TWeeklyRestKind KindOf(TMinute minutes)
{
    return minutes >= rules::kRegularWeeklyRest ? TWeeklyRestKind::Regular : TWeeklyRestKind::Reduced;
}

class TWeeklyRestCheck {
public:
    explicit TWeeklyRestCheck(TFindings& f) : f_(f) {}

    void Run()
    {
        const auto& leading = f_.periods.leading;
        const bool known = leading && leading->rest >= rules::kReducedWeeklyRest;
        if (known) {
            // At least this long: its kind is given the benefit of the doubt.
            Add(leading->from, leading->to, leading->rest, KindOf(leading->rest), true);
            previousEnd_ = leading->to;
        } else {
            // The previous one ended before the data: its deadline lies no
            // later than six periods from the beginning.
            previousEnd_ = f_.timeline.Begin();
        }
        bool first = true;
        for (const TShiftModel& s : f_.periods.shifts) {
            if (!s.rest || s.rest->rest < rules::kReducedWeeklyRest)
                continue;
            if (first && !known)
                f_.Note(TRule::WeeklyRest, TNoteReason::DataBefore, f_.timeline.Begin(), s.rest->from);
            first = false;
            Next(*s.rest);
        }
        Tail();
        Assign();
        Compensation();
    }

private:
    // The weekly rest w, after any that were due before it.
    void Next(const TRestUnit& w)
    {
        while (w.from > previousEnd_ + kSixPeriods) {
            if (!Missed(w.from))
                break;
        }
        const TWeeklyRestKind kind = KindOf(w.rest);
        if (kind == TWeeklyRestKind::Reduced && !previousRegular_ && !w.openEnd)
            f_.Infringe(TLimit::WeeklyRest, w.from, w.to, w.rest);
        Add(w.from, w.to, w.rest, kind, w.openEnd);
        if (kind == TWeeklyRestKind::Reduced && !w.openEnd)
            f_.out.weeklyRests.back().compensationMinutes = static_cast<int>(rules::kRegularWeeklyRest - w.rest);
        previousEnd_ = w.to;
        previousRegular_ = kind == TWeeklyRestKind::Regular || w.openEnd;
    }

    // No weekly rest began within six periods of previousEnd_; the next one
    // begins at next. Begun within the seventh, it was late; otherwise the
    // longest rest begun within the six (the last of equals) stands for it,
    // too short. Returns
    // true when that rest was taken and the periods count again from its end.
    bool Missed(TMinute next)
    {
        const TMinute due = previousEnd_ + kSixPeriods;
        if (next - due < 1440) {
            f_.Infringe(TLimit::WeeklyRestStart, previousEnd_, next, next - previousEnd_);
            return false;
        }
        const auto& runs = f_.timeline.Rests();
        auto run = std::upper_bound(runs.begin(), runs.end(), previousEnd_,
                                    [](TMinute v, const TRun& r) { return v < r.to; });
        const TRun* longest = nullptr;
        for (; run != runs.end() && run->from <= due; ++run)
            if (run->from >= previousEnd_ && (!longest || run->Length() >= longest->Length()))
                longest = &*run;
        if (!longest) {
            f_.Infringe(TLimit::WeeklyRestStart, previousEnd_, next, next - previousEnd_);
            return false;
        }
        f_.Infringe(previousRegular_ ? TLimit::ReducedWeeklyRest : TLimit::WeeklyRest, longest->from, longest->to,
                    longest->Length());
        Add(longest->from, longest->to, longest->Length(), TWeeklyRestKind::Short, false);
        previousEnd_ = longest->to;
        previousRegular_ = false;
        return true;
    }

    // After the last weekly rest: one due within the data and never taken.
    void Tail()
    {
        const TMinute end = f_.timeline.End();
        while (previousEnd_ + kSixPeriods < end) {
            const TMinute due = previousEnd_ + kSixPeriods;
            if (end - due < 1440) {
                f_.Note(TRule::WeeklyRest, TNoteReason::DataAfter, due, end);
                return;
            }
            if (!Missed(end))
                return;
        }
    }

    void Add(TMinute from, TMinute to, TMinute minutes, TWeeklyRestKind kind, bool open)
    {
        TWeeklyRest r;
        r.start = TimeOf(from);
        r.end = TimeOf(to);
        r.minutes = static_cast<int>(minutes);
        r.kind = kind;
        r.open = open;
        f_.out.weeklyRests.push_back(r);
        minutes_.push_back({from, to});
    }

    // A weekly rest across two weeks counts in either, not both: in the
    // week it begins in, or in the next when that one is taken.
    void Assign()
    {
        for (std::size_t r = 0; r < minutes_.size(); ++r) {
            const auto [from, to] = minutes_[r];
            TMinute counted = WeekOf(from);
            std::optional<std::size_t> week = f_.WeekIndex(counted);
            if (week && f_.out.weeks[*week].weeklyRest) {
                const auto next = f_.WeekIndex(counted + kWeek);
                if (next && to > counted + kWeek && !f_.out.weeks[*next].weeklyRest) {
                    week = next;
                    counted += kWeek;
                } else {
                    week.reset();
                }
            }
            if (week)
                f_.out.weeks[*week].weeklyRest = r;
            due_.push_back(counted + (1 + rules::kCompensationWeeks) * kWeek);
            if (f_.out.weeklyRests[r].compensationMinutes > 0)
                f_.out.weeklyRests[r].compensationDue = TimeOf(due_.back());
        }
    }

    // Oldest reduction first; a rest may carry several, each whole.
    void Compensation()
    {
        std::vector<const TRestUnit*> carriers;
        for (const TShiftModel& s : f_.periods.shifts)
            if (s.rest)
                carriers.push_back(&*s.rest);
        std::vector<TMinute> used(carriers.size(), 0);
        for (std::size_t r = 0; r < f_.out.weeklyRests.size(); ++r) {
            TWeeklyRest& owed = f_.out.weeklyRests[r];
            if (owed.compensationMinutes <= 0)
                continue;
            const auto [from, to] = minutes_[r];
            TMinute best = 0;
            for (std::size_t c = 0; c < carriers.size() && carriers[c]->from < due_[r]; ++c) {
                if (carriers[c]->from < to)
                    continue;
                const TMinute rest = carriers[c]->rest;
                const TMinute base = rest >= rules::kRegularWeeklyRest ? rules::kRegularWeeklyRest
                                     : rest < rules::kReducedWeeklyRest ? rules::kCompensationAttachedTo
                                                                        : rest;
                const TMinute spare = rest - base - used[c];
                if (spare >= owed.compensationMinutes) {
                    used[c] += owed.compensationMinutes;
                    owed.compensatedBy = TimeOf(carriers[c]->from);
                    break;
                }
                best = std::max(best, spare);
            }
            if (owed.compensatedBy)
                continue;
            if (due_[r] <= f_.timeline.End())
                f_.Infringe(TLimit::WeeklyRestCompensation, from, due_[r], best, owed.compensationMinutes);
            else
                f_.Note(TRule::WeeklyRestCompensation, TNoteReason::DataAfter, from, due_[r]);
        }
    }

    TFindings& f_;
    TMinute previousEnd_ = 0;
    bool previousRegular_ = true; // unknown before the data: taken as regular
    std::vector<std::pair<TMinute, TMinute>> minutes_; // of out.weeklyRests
    std::vector<TMinute> due_;
};

} // namespace

void CheckWeeklyRests(TFindings& f)
{
    TWeeklyRestCheck(f).Run();
}

} // namespace compliance
