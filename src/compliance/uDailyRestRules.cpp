// Daily rests: within 24 hours of the end of the previous daily or weekly
// rest (30 hours when multi-manning) a new one, of which only the part inside
// those hours counts; at most three reduced ones between weekly rests.
#include "uChecks.h"

#include <algorithm>

namespace compliance {

namespace {

// The longest rest inside [from, to), the rest that ends the shift counted
// with its parts, and where it ends.
struct TLongest {
    TMinute minutes = 0;
    TMinute end = 0;
};

TLongest LongestRest(const TTimelineModel& t, const TShiftModel& s, TMinute from, TMinute to)
{
    TLongest best{0, to};
    const auto& runs = t.Rests();
    auto run = std::upper_bound(runs.begin(), runs.end(), from, [](TMinute v, const TRun& r) { return v < r.to; });
    for (; run != runs.end() && run->from < to; ++run) {
        const TMinute inside = std::min(run->to, to) - std::max(run->from, from);
        if (inside > best.minutes)
            best = {inside, run->to};
    }
    if (s.rest && s.rest->from < to) {
        const TMinute inside = s.rest->RestWithin(t, from, to);
        if (inside > best.minutes)
            best = {inside, s.rest->to};
    }
    return best;
}

// A split reading of a period without a daily rest: the first rest of 3 h
// inside it, and the longest after that.
std::optional<TMinute> SplitSecondPart(const TTimelineModel& t, const TShiftModel& s, TMinute from, TMinute to)
{
    const auto& runs = t.Rests();
    auto run = std::lower_bound(runs.begin(), runs.end(), from, [](const TRun& r, TMinute v) { return r.from < v; });
    for (; run != runs.end() && run->to <= to; ++run)
        if (run->Length() >= rules::kSplitRestFirst && run->Length() < rules::kSplitRestSecond)
            break;
    if (run == runs.end() || run->to > to)
        return std::nullopt;
    const TMinute afterFirst = run->to;
    TLongest second = LongestRest(t, s, afterFirst, to);
    return second.minutes;
}

class TDailyRestCheck {
public:
    explicit TDailyRestCheck(TFindings& f) : f_(f) {}

    void Run()
    {
        const auto& leading = f_.periods.leading;
        sawWeekly_ = leading && leading->rest >= rules::kReducedWeeklyRest;
        for (std::size_t i = 0; i < f_.periods.shifts.size(); ++i)
            Shift(f_.periods.shifts[i], f_.out.shifts[i]);
        if (reducedBeforeWeekly_)
            f_.Note(TRule::ReducedDailyRests, TNoteReason::DataBefore, f_.timeline.Begin(),
                    sawWeekly_ ? firstWeekly_ : f_.timeline.End());
    }

private:
    void Shift(const TShiftModel& s, TShift& shift)
    {
        const TMinute within = s.multiManning ? rules::kMultiManningRestWithin : rules::kDailyRestWithin;
        const TRestUnit* rest = s.rest ? &*s.rest : nullptr;
        std::optional<TDailyRestKind> counted;
        for (TMinute anchor = s.from;;) {
            const TMinute until = anchor + within;
            if (rest && rest->from >= anchor) {
                const TMinute inside = rest->RestWithin(f_.timeline, anchor, until);
                if (inside >= rules::kReducedDailyRest) {
                    const bool split = s.firstPart && s.firstPart->from >= anchor;
                    counted = inside >= rules::kRegularDailyRest ? TDailyRestKind::Regular
                              : split                           ? TDailyRestKind::Split
                                                                : TDailyRestKind::Reduced;
                    Count(s, *rest, *counted, inside);
                    break;
                }
            }
            // Not decided until the data holds the whole period.
            if (until > f_.timeline.End() && (!rest || rest->openEnd))
                break;
            const TLongest longest = LongestRest(f_.timeline, s, anchor, until);
            TooShort(s, anchor, until, longest.minutes);
            // The next period counts from the end of the rest taken instead.
            const TMinute next = longest.minutes > 0 ? longest.end : until;
            if (rest && next > rest->from)
                break;
            anchor = next;
        }
        if (!rest)
            return;
        if (rest->rest >= rules::kReducedWeeklyRest) {
            if (!sawWeekly_)
                firstWeekly_ = rest->from;
            sawWeekly_ = true;
            reduced_ = 0;
        }
        TDailyRest out;
        out.start = TimeOf(rest->from);
        out.end = TimeOf(rest->to);
        out.minutes = static_cast<int>(rest->rest);
        out.kind = counted ? *counted
                   : rest->rest >= rules::kRegularDailyRest ? TDailyRestKind::Regular
                   : s.firstPart                            ? TDailyRestKind::Split
                                                            : TDailyRestKind::Reduced;
        if (out.kind == TDailyRestKind::Split && s.firstPart)
            out.firstPart = TPeriod{TimeOf(s.firstPart->from), TimeOf(s.firstPart->to)};
        out.interrupted = rest->interruptions > 0 || (s.firstPart && s.firstPart->interruptions > 0 && out.firstPart);
        out.weekly = rest->rest >= rules::kReducedWeeklyRest;
        out.open = rest->openEnd;
        shift.dailyRest = f_.out.dailyRests.size();
        f_.out.dailyRests.push_back(out);
    }

    void Count(const TShiftModel& s, const TRestUnit& rest, TDailyRestKind kind, TMinute inside)
    {
        // A reduction is the rule's own minimum when multi-manning.
        if (kind != TDailyRestKind::Reduced || s.multiManning)
            return;
        if (!sawWeekly_)
            reducedBeforeWeekly_ = true;
        if (++reduced_ > rules::kReducedDailyRestsMax)
            f_.Infringe(TLimit::ReducedDailyRests, rest.from, rest.to, inside);
    }

    // Of the readings of a period without its rest (reduced where one is
    // left, regular where none is, split), the least serious.
    void TooShort(const TShiftModel& s, TMinute from, TMinute until, TMinute longest)
    {
        if (s.multiManning) {
            f_.Infringe(TLimit::MultiManningRest, from, until, longest);
            return;
        }
        TLimit limit = reduced_ < rules::kReducedDailyRestsMax ? TLimit::ReducedDailyRest : TLimit::DailyRest;
        TMinute measured = longest;
        if (const auto second = SplitSecondPart(f_.timeline, s, from, until)) {
            const TLimitRow& split = RowOf(TLimit::SplitDailyRest);
            if (Grade(split, static_cast<int>(*second)) < Grade(RowOf(limit), static_cast<int>(longest))) {
                limit = TLimit::SplitDailyRest;
                measured = *second;
            }
        }
        f_.Infringe(limit, from, until, measured);
    }

    TFindings& f_;
    int reduced_ = 0;
    bool sawWeekly_ = false;
    bool reducedBeforeWeekly_ = false;
    TMinute firstWeekly_ = 0;
};

} // namespace

void CheckDailyRests(TFindings& f)
{
    TDailyRestCheck(f).Run();
}

} // namespace compliance
