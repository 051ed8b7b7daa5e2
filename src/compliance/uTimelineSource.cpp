/*
 * Builds a TTimeline from a card's or one VU slot's activity days. FromDays appends every day's
 * spans in day order, takes the earliest day date as the beginning and the latest RecordedUntil as
 * the end, cuts the end down to a whole minute, and keeps the specific conditions whose type
 * ConditionOfType maps. The two public functions differ only in the lambda that picks each day's
 * spans.
 */
#include "uTimelineSource.h"

#include <algorithm>

namespace compliance {
namespace {

template <class Day, class SpansOf>
TTimeline FromDays(const std::vector<Day>& days, const std::vector<views::TSpecificConditionView>& conditions,
                   SpansOf spansOf)
{
    TTimeline t;
    bool any = false;
    for (const Day& day : days) {
        const std::vector<views::TActivitySpan>& spans = spansOf(day);
        t.spans.insert(t.spans.end(), spans.begin(), spans.end());
        // Days need not come sorted: the first day seeds both bounds, and later days widen them by
        // min and max.
        t.begin = any ? std::min(t.begin, day.date) : day.date;
        t.end = any ? std::max(t.end, views::RecordedUntil(day)) : views::RecordedUntil(day);
        any = true;
    }
    // The analysis counts whole minutes; a read-out moment has seconds.
    t.end -= t.end % 60;
    // A day that records nothing leaves begin = end: the spans decide.
    if (t.end <= t.begin)
        t.begin = t.end = 0;
    for (const views::TSpecificConditionView& c : conditions)
        if (const auto condition = ConditionOfType(c.type))
            t.conditions.push_back({c.time, *condition});
    return t;
}

} // namespace

TTimeline CardTimeline(const views::TCardView& card)
{
    return FromDays(card.activities, card.specificConditions,
                    [](const views::TCardActivityDay& day) -> const std::vector<views::TActivitySpan>& { return day.spans; });
}

TTimeline VuSlotTimeline(const views::TVuView& vu, views::TSlot slot)
{
    // The slot's enum value indexes each day's perSlot array.
    const auto at = static_cast<std::size_t>(slot);
    return FromDays(vu.activities, vu.specificConditions,
                    [at](const views::TVuActivityDay& day) -> const std::vector<views::TActivitySpan>& {
                        return day.perSlot[at].spans;
                    });
}

} // namespace compliance
