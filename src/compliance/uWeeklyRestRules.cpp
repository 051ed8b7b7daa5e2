// Weekly rests: one begun at the latest at the end of six 24-hour periods
// from the end of the previous; in any two consecutive weeks a regular one;
// each reduction made up en bloc, attached to a rest of at least 9 h, before
// the end of the third week following. Every rest of 24 h counts for the six
// periods; each week counts one of them (a regular one where it has one) for
// the two weeks and the compensation, so that a driver's extra long rests
// never count against them.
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
        TwoWeeks();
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
        Add(w.from, w.to, w.rest, kind, w.openEnd);
        previousEnd_ = w.to;
        previousRegular_ = kind == TWeeklyRestKind::Regular || w.openEnd;
    }

    // No weekly rest began within six periods of previousEnd_; the next one
    // begins at next. Begun within the seventh, it was late. Otherwise the
    // rest taken where it was due stands for it, too short: the longest (the
    // last of equals) begun in the last three periods, or in all six if none
    // did; the periods count again from its end. Returns whether one was.
    bool Missed(TMinute next)
    {
        const TMinute due = previousEnd_ + kSixPeriods;
        if (next - due < 1440) {
            f_.Infringe(TLimit::WeeklyRestStart, previousEnd_, next, next - previousEnd_);
            return false;
        }
        const TRun* taken = LongestRest(previousEnd_ + kSixPeriods / 2, due);
        if (!taken)
            taken = LongestRest(previousEnd_, due);
        if (!taken) {
            f_.Infringe(TLimit::WeeklyRestStart, previousEnd_, next, next - previousEnd_);
            return false;
        }
        f_.Infringe(previousRegular_ ? TLimit::ReducedWeeklyRest : TLimit::WeeklyRest, taken->from, taken->to,
                    taken->Length());
        Add(taken->from, taken->to, taken->Length(), TWeeklyRestKind::Short, false);
        previousEnd_ = taken->to;
        previousRegular_ = false;
        return true;
    }

    const TRun* LongestRest(TMinute from, TMinute until) const
    {
        const auto& runs = f_.timeline.Rests();
        auto run = std::lower_bound(runs.begin(), runs.end(), from, [](const TRun& r, TMinute v) { return r.from < v; });
        const TRun* longest = nullptr;
        for (; run != runs.end() && run->from <= until; ++run)
            if (!longest || run->Length() >= longest->Length())
                longest = &*run;
        return longest;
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
        due_.push_back(0);
    }

    // A weekly rest across two weeks counts in either, not both: in the week
    // it begins in, or in the next when that one has a better one. A week
    // counts a regular rest before a reduced one, either before one too short.
    void Assign()
    {
        const auto rank = [&](std::optional<std::size_t> r) {
            if (!r)
                return -1;
            const TWeeklyRest& w = f_.out.weeklyRests[*r];
            return w.kind == TWeeklyRestKind::Short ? 0 : w.kind == TWeeklyRestKind::Reduced && !w.open ? 1 : 2;
        };
        for (std::size_t r = 0; r < minutes_.size(); ++r) {
            const auto [from, to] = minutes_[r];
            const TMinute own = WeekOf(from);
            if (const auto week = f_.WeekIndex(own); week && rank(r) > rank(f_.out.weeks[*week].weeklyRest)) {
                f_.out.weeks[*week].weeklyRest = r;
            } else if (const auto next = f_.WeekIndex(own + kWeek);
                       next && to > own + kWeek && rank(r) > rank(f_.out.weeks[*next].weeklyRest)) {
                f_.out.weeks[*next].weeklyRest = r;
            }
        }
        for (std::size_t w = 0; w < f_.out.weeks.size(); ++w) {
            const auto r = f_.out.weeks[w].weeklyRest;
            if (!r || rank(r) != 1)
                continue;
            TWeeklyRest& reduced = f_.out.weeklyRests[*r];
            reduced.compensationMinutes = rules::kRegularWeeklyRest - reduced.minutes;
            const TMinute due = WeekOf(f_.timeline.Begin()) + static_cast<TMinute>(w + 1 + rules::kCompensationWeeks) * kWeek;
            reduced.compensationDue = TimeOf(due);
            due_[*r] = due;
        }
    }

    // Two weeks that each count a weekly rest, neither regular: the longer
    // should have been. A week before the data may have had a regular one,
    // a week the data ends inside may still have one.
    void TwoWeeks()
    {
        const auto& weeks = f_.out.weeks;
        std::vector<bool> reported(minutes_.size(), false);
        for (std::size_t w = 0; w + 1 < weeks.size(); ++w) {
            const auto a = weeks[w].weeklyRest;
            const auto b = weeks[w + 1].weeklyRest;
            if (!a || !b || (w + 2 == weeks.size() && !weeks[w + 1].complete))
                continue;
            const TWeeklyRest& first = f_.out.weeklyRests[*a];
            const TWeeklyRest& second = f_.out.weeklyRests[*b];
            const auto reduced = [](const TWeeklyRest& r) { return r.kind == TWeeklyRestKind::Reduced && !r.open; };
            if (!reduced(first) || !reduced(second))
                continue;
            const std::size_t longer = first.minutes > second.minutes ? *a : *b;
            const TMinute week = WeekOf(f_.timeline.Begin()) + static_cast<TMinute>(w) * kWeek;
            if (w == 0 && f_.FirstWeekPartial()) {
                f_.Note(TRule::WeeklyRest, TNoteReason::DataBefore, week, week + 2 * kWeek);
            } else if (!reported[longer]) {
                reported[longer] = true;
                const auto [from, to] = minutes_[longer];
                f_.Infringe(TLimit::WeeklyRest, from, to, f_.out.weeklyRests[longer].minutes);
            }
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
    std::vector<TMinute> due_; // of a reduction counted for its week
};

} // namespace

void CheckWeeklyRests(TFindings& f)
{
    TWeeklyRestCheck(f).Run();
}

} // namespace compliance
