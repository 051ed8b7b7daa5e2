/*
 * Turns driver-card and VU activity change words into per-day spans of time with minute totals per
 * activity, cuts the day on which the data ends, and lays recorded days on a calendar with its
 * gaps marked. Words are decoded into Change values, and Spans runs each change until the next one
 * or 24:00. Totals sums the spans, and EndAtReadOut then trims the last known day and rebuilds its
 * totals, so it must run after both exist. Card days come from the daily records of one
 * application's ring. VU days come from 76h activities blocks of either format, their distance
 * taken from consecutive midnight odometers.
 */
#include "uActivityView.h"

#include "uArchUtil.h"
#include "uCard1BFile.h"
#include "uCardView.h"
#include "uDriverCardImage.h"
#include "uTachy1BDownload.h"
#include "uTachy1CCommon.h"
#include "uViewText.h"

#include <algorithm>
#include <climits>
#include <map>

namespace views {

namespace {

constexpr int kMinutesPerDay = 1440;
constexpr std::uint32_t kSecondsPerDay = 86400;

// Minutes count from 00:00 of the record's day; VUs date their days by any
// time of the day (23:59:59 is common), cards by 00:00.
std::uint32_t Midnight(std::uint32_t timeReal) { return timeReal - timeReal % kSecondsPerDay; }

// One decoded change word. minute is clamped to 1440, so no span runs past 24:00 even when the
// word's minute field holds up to 2047.
struct Change {
    TSlot slot;
    bool crewBit;
    bool notInserted;
    int activity;
    int minute;
};

// Follows the header's 'scpaattttttttttt' layout: bit 15 slot, 14 crew, 13 not inserted, 12-11
// activity, 10-0 minute. Example: 0x1BC0 is the driver slot, single, card inserted, activity 3
// (driving), minute 960 (16:00).
Change Decode(std::uint16_t word)
{
    return {(word & 0x8000) ? TSlot::CoDriver : TSlot::Driver, (word & 0x4000) != 0, (word & 0x2000) != 0,
            (word >> 11) & 3, std::min<int>(word & 0x7FF, kMinutesPerDay)};
}

// Only card data with the card away from a VU gives the crew bit its other meaning. VU data and
// inserted-card data keep it as crew status, and manualEntry stays false for them.
TActivitySpan SpanOf(const Change& c, bool cardData)
{
    TActivitySpan span;
    span.slot = c.slot;
    span.activity = static_cast<TActivity>(c.activity);
    span.cardInserted = !c.notInserted;
    if (cardData && c.notInserted) {
        // Away from a VU the crew bit says whether the activity is known.
        span.manualEntry = c.crewBit;
        if (!c.crewBit)
            span.activity = TActivity::Unknown;
    } else {
        span.crew = c.crewBit;
    }
    return span;
}

// Each change lasts until the next one of the list, the last until 24:00.
std::vector<TActivitySpan> Spans(std::uint32_t date, const std::vector<Change>& changes, bool cardData)
{
    std::vector<TActivitySpan> spans;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const int from = changes[i].minute;
        // The next change of the same list: VuDaySpans filters by slot first, so a VU span ends at
        // the next change of its own slot.
        const int to = i + 1 < changes.size() ? changes[i + 1].minute : kMinutesPerDay;
        // A next change earlier than this one would give negative length, so that span is dropped.
        // Equal minutes give a zero-length span, which is kept.
        if (to < from)
            continue;
        TActivitySpan span = SpanOf(changes[i], cardData);
        // Example: minute 480 gives start date + 28800, that is 08:00 of the day.
        span.start = date + static_cast<std::uint32_t>(from) * 60;
        span.end = date + static_cast<std::uint32_t>(to) * 60;
        // A date near the end of time cannot carry a day after it.
        if (span.start < date || span.end < span.start)
            continue;
        spans.push_back(span);
    }
    return spans;
}

// The first overview's current date-time, when set.
std::optional<std::uint32_t> CurrentDateTime(const TVuDownload& download)
{
    for (const TVuBlockEntry& entry : download.Blocks()) {
        if (const auto* overview = dynamic_cast<const TF7601*>(entry.block))
            return TimeOrNone(overview->CurrentDateTime());
        if (const auto* smart = dynamic_cast<const vu1c::TVuOverview*>(entry.block))
            return TimeOrNone(smart->CurrentDateTime());
    }
    return std::nullopt;
}

TActivityTotals Totals(const std::vector<TActivitySpan>& spans)
{
    TActivityTotals totals;
    for (const TActivitySpan& span : spans)
        totals.Add(span);
    return totals;
}

// Nothing from at on: spans that begin there or later go, the one across it
// ends there.
void CutSpans(std::vector<TActivitySpan>& spans, std::uint32_t at)
{
    // Erasing before clamping removes a span that begins exactly at at, instead of keeping it with
    // zero length.
    std::erase_if(spans, [at](const TActivitySpan& s) { return s.start >= at; });
    for (TActivitySpan& span : spans)
        span.end = std::min(span.end, at);
}

// The day ends at at (a moment of the day); the rest is not recorded.
template <class Day> bool CutDay(Day& day, std::uint32_t at)
{
    // at must lie in [date, date + 86400). Otherwise the day is left untouched and false tells the
    // caller to skip its trim.
    if (at < day.date || at - day.date >= kSecondsPerDay)
        return false;
    day.notRecordedAfter = at - day.date;
    return true;
}

} // namespace

std::uint32_t RecordedUntil(std::uint32_t date, const std::optional<std::uint32_t>& notRecordedAfter)
{
    // Summed in 64 bits and clamped, so a date within a day of the 32-bit limit gives UINT32_MAX
    // instead of wrapping.
    const std::uint64_t end = std::uint64_t{date} + (notRecordedAfter ? *notRecordedAfter : kSecondsPerDay);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, UINT32_MAX));
}

bool DrivenWithoutActivities(const TVuActivityDay& day)
{
    // distanceKm is only set when the day before was downloaded too, so a day without its
    // predecessor never counts here.
    return !day.hasActivityRecords && day.distanceKm && *day.distanceKm > 0;
}

void EndAtReadOut(std::vector<TCardActivityDay>& days, std::optional<std::uint32_t> readOut)
{
    if (days.empty())
        return;
    // The ring need not be in date order, so the newest day is searched for. On equal dates,
    // max_element keeps the first.
    const auto newest = std::max_element(days.begin(), days.end(),
                                         [](const TCardActivityDay& a, const TCardActivityDay& b) { return a.date < b.date; });
    TCardActivityDay& day = *newest;
    // A read-out on a later calendar day means the newest day was finished, so it stays whole.
    if (readOut && *readOut / kSecondsPerDay > day.date / kSecondsPerDay)
        return;
    // Starting at day.date makes a day without spans count its last change as 00:00.
    std::uint32_t lastChange = day.date;
    for (const TActivitySpan& span : day.spans)
        lastChange = std::max(lastChange, span.start);
    // Example: last change 18:00 and read-out 20:30 the same day cut at 20:30. A read-out at
    // 17:00, or none, cuts at 18:00, and CutSpans then removes the 18:00 span because its start is
    // not before the cut.
    const std::uint32_t at = readOut && *readOut >= lastChange ? *readOut : lastChange;
    // A cut at or past 24:00 (a last change at minute 1440) leaves the day as recorded.
    if (!CutDay(day, at))
        return;
    CutSpans(day.spans, at);
    day.totals = Totals(day.spans);
}

void EndAtReadOut(std::vector<TVuActivityDay>& days, std::uint32_t readOut)
{
    // Every day is tested, so a date held twice in a download is cut in both copies.
    for (TVuActivityDay& day : days) {
        if (!CutDay(day, readOut))
            continue;
        // Both slots end at the same moment, and each slot's totals are rebuilt from its trimmed
        // spans.
        for (TSlotActivity& slot : day.perSlot) {
            CutSpans(slot.spans, readOut);
            slot.totals = Totals(slot.spans);
        }
    }
}

std::vector<TCalendarDay> CalendarOfDates(std::span<const std::uint32_t> dates)
{
    // try_emplace keeps the first index when a day number repeats.
    std::map<std::uint32_t, std::size_t> recorded; // day number -> first index
    for (std::size_t i = 0; i < dates.size(); ++i)
        // A day dated by a no-value code lies decades away: its gap is no gap.
        if (IsTimeSet(dates[i]) && dates[i] / kSecondsPerDay != UINT32_MAX / kSecondsPerDay)
            recorded.try_emplace(dates[i] / kSecondsPerDay, i);
    if (recorded.empty())
        return {};
    const std::uint32_t first = recorded.begin()->first;
    const std::uint32_t last = recorded.rbegin()->first;
    std::vector<TCalendarDay> calendar;
    calendar.reserve(last - first + 1);
    // Day numbers of 32-bit times stay under 50,000: the loop is bounded.
    for (std::uint32_t n = first; n <= last; ++n) {
        const auto it = recorded.find(n);
        // Example: day numbers 100, 102 and 100 again give 100 with index 0, 101 with none, and
        // 102 with index 1.
        calendar.push_back({n * kSecondsPerDay, it != recorded.end() ? std::optional<std::size_t>(it->second) : std::nullopt});
    }
    return calendar;
}

std::vector<TCalendarMonth> CalendarMonths(const std::vector<TCalendarDay>& calendar)
{
    std::vector<TCalendarMonth> months;
    for (const TCalendarDay& day : calendar) {
        const TArchiveTime t = ArchiveTimeFromTimeReal(day.date);
        // The calendar is contiguous, so each month appears once and in order. A month with no
        // recorded day still gets an entry with 0.
        if (months.empty() || months.back().year != t.year || months.back().month != t.month)
            months.push_back({t.year, t.month, 0});
        if (day.recorded)
            ++months.back().recordedDays;
    }
    return months;
}

const char* ActivityName(TActivity activity)
{
    switch (activity) {
    case TActivity::BreakRest: return "break/rest";
    case TActivity::Availability: return "availability";
    case TActivity::Work: return "work";
    case TActivity::Driving: return "driving";
    case TActivity::Unknown: break;
    }
    // Unknown, and any value outside the enum, falls through to "unknown".
    return "unknown";
}

const char* SlotName(TSlot slot) { return slot == TSlot::Driver ? "driver" : "co-driver"; }

void TActivityTotals::Add(const TActivitySpan& span)
{
    // Minutes truncate: a span cut at 20:30:45 that began at 20:00 counts 30.
    const int minutes = span.Minutes();
    switch (span.activity) {
    case TActivity::BreakRest: breakRest += minutes; break;
    case TActivity::Availability: availability += minutes; break;
    case TActivity::Work: work += minutes; break;
    case TActivity::Driving: driving += minutes; break;
    case TActivity::Unknown: unknown += minutes; break;
    }
}

int TActivityTotals::Of(TActivity activity) const
{
    switch (activity) {
    case TActivity::BreakRest: return breakRest;
    case TActivity::Availability: return availability;
    case TActivity::Work: return work;
    case TActivity::Driving: return driving;
    case TActivity::Unknown: break;
    }
    // Unknown and values outside the enum both read the unknown counter.
    return unknown;
}

std::vector<TActivitySpan> CardDaySpans(std::uint32_t date, std::span<const std::uint16_t> words)
{
    std::vector<Change> changes;
    // Card data keeps every word whatever its slot bit says.
    changes.reserve(words.size());
    for (std::uint16_t word : words)
        changes.push_back(Decode(word));
    return Spans(date, changes, true);
}

std::vector<TActivitySpan> VuDaySpans(std::uint32_t date, std::span<const std::uint16_t> words, TSlot slot)
{
    std::vector<Change> changes;
    for (std::uint16_t word : words)
        if (Decode(word).slot == slot)
            changes.push_back(Decode(word));
    return Spans(date, changes, false);
}

std::vector<TCardActivityDay> CardActivityDays(const TDriverCardImage& card)
{
    // Picks the same application that ViewCard shows for the image.
    return ViewedGeneration(card) == TGeneration::First ? CardActivityDays(card.Generation1())
                                                        : CardActivityDays(card.Generation2());
}

// The card download of the application read, when set.
template <class Card> std::vector<TCardActivityDay> EndedDays(const Card& card)
{
    // A card without an activity file gives no days.
    const auto* file = card.DriverActivityData();
    if (!file)
        return {};
    std::vector<TCardActivityDay> days = CardActivityDays(file->Data());
    const auto last = card.LastDownloadTime();
    // An unset download time becomes none, so the newest day is cut at its last change.
    EndAtReadOut(days, last ? TimeOrNone(*last) : std::nullopt);
    return days;
}

std::vector<TCardActivityDay> CardActivityDays(const T1BDriverCard& card) { return EndedDays(card); }

std::vector<TCardActivityDay> CardActivityDays(const T1CDriverCard& card) { return EndedDays(card); }

std::vector<TCardActivityDay> CardActivityDays(const TCardDriverActivity& activity)
{
    std::vector<TCardActivityDay> days;
    // Days come in the order DailyRecord returns them, unsorted.
    for (std::size_t i = 0; i < activity.DailyRecordCount(); ++i) {
        const TCardActivityDailyRecord& record = activity.DailyRecord(i);
        std::vector<std::uint16_t> words;
        for (const TActivityChangeInfo& change : record.Changes())
            words.push_back(change.data);
        TCardActivityDay day;
        day.date = Midnight(record.activityRecordDate);
        day.presenceCounter = record.activityDailyPresenceCounter;
        day.distanceKm = record.activityDayDistance;
        day.spans = CardDaySpans(day.date, words);
        day.totals = Totals(day.spans);
        days.push_back(std::move(day));
    }
    return days;
}

std::vector<TVuActivityDay> VuActivityDays(const TVuDownload& download)
{
    std::vector<TVuActivityDay> days;
    // Date to midnight odometer. emplace keeps the first block's value when a date repeats.
    std::map<std::uint32_t, std::uint32_t> odometers; // date -> km at its end
    // Parallel to days: it is pushed only where a day is pushed, so indexes stay aligned for the
    // second pass.
    std::vector<bool> hasOdometer;
    for (const TVuBlockEntry& entry : download.Blocks()) {
        std::vector<std::uint16_t> words;
        TVuActivityDay day;
        bool odometer = true;
        if (const auto* block = dynamic_cast<const TF7602*>(entry.block)) {
            for (const auto& change : block->vuActivityDailyData->records)
                words.push_back(change->data);
            day.date = Midnight(block->dateOfDayDownloaded);
            day.odometerMidnightKm = OdometerKm(block->odometerValueMidnight);
            odometer = day.odometerMidnightKm.has_value();
        } else if (const auto* smart = dynamic_cast<const vu1c::TVuActivities*>(entry.block)) {
            // A day without its date cannot be placed.
            const auto date = smart->DateOfDayDownloaded();
            // A smart-tachograph block without a date is skipped entirely, odometer included.
            if (!date)
                continue;
            for (const auto* change : smart->Records<vu1c::TActivityChangeInfo>())
                words.push_back(change->Value().data);
            day.date = Midnight(*date);
            if (const auto* midnight = smart->First<vu1c::TOdometerValueMidnight>())
                day.odometerMidnightKm = OdometerKm(midnight->value);
            odometer = day.odometerMidnightKm.has_value();
        } else {
            continue;
        }
        day.blockOffset = entry.offset;
        day.hasActivityRecords = !words.empty();
        for (TSlotActivity& slot : day.perSlot) {
            slot.spans = VuDaySpans(day.date, words, slot.slot);
            slot.totals = Totals(slot.spans);
        }
        if (odometer)
            odometers.emplace(day.date, *day.odometerMidnightKm);
        hasOdometer.push_back(odometer);
        days.push_back(std::move(day));
    }
    // The distance pass runs after all blocks are read, so the day before is found whatever the
    // block order.
    for (std::size_t i = 0; i < days.size(); ++i) {
        TVuActivityDay& day = days[i];
        if (!hasOdometer[i])
            continue;
        // Guarded so a date below one day does not wrap when the day before is looked up.
        const auto previous = day.date >= kSecondsPerDay ? odometers.find(day.date - kSecondsPerDay) : odometers.end();
        // Example: 120500 km at this midnight and 120180 km the midnight before give 320 km. A
        // smaller current value leaves the distance unset.
        if (previous != odometers.end() && previous->second <= *day.odometerMidnightKm)
            day.distanceKm = *day.odometerMidnightKm - previous->second;
    }
    // Trimmed last, because the cut rewrites spans and totals built above.
    if (const auto readOut = CurrentDateTime(download))
        EndAtReadOut(days, *readOut);
    return days;
}

} // namespace views
