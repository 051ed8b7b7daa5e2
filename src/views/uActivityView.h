#pragma once
// Driver activities as spans of time, per day, from a driver card and from a
// VU download, with each day's totals.
//
// An ActivityChangeInfo word is 'scpaattttttttttt': slot (0 driver, 1
// co-driver), driving status (0 single, 1 crew), card status (0 inserted, 1
// not inserted), activity (0 break/rest, 1 availability, 2 work, 3 driving)
// and the minute of the day the activity begins. A span lasts until the next
// change (on a VU, the next change of the same slot); the day's last one
// until 24:00, except on the day the data ends (see notRecordedAfter).
// Minutes past 1440 count as 24:00. A change that lies before
// the one it follows would give a span of negative length: that span is left
// out, as the driving time rules leave such periods out.
//
// On a card, a change with the card not inserted says what the driver did
// away from any VU: with c = 0 nothing is known (the span is unknown), with
// c = 1 the activity was entered by hand. On a VU every span has its
// activity; card inserted or not tells whether a card was in that slot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class T1BDriverCard;
class TCardDriverActivity;
class TDriverCardImage;
class T1CDriverCard;
class TVuDownload;

namespace views {

enum class TActivity : std::uint8_t { BreakRest, Availability, Work, Driving, Unknown };
enum class TSlot : std::uint8_t { Driver, CoDriver };

// "break/rest", "availability", "work", "driving", "unknown".
const char* ActivityName(TActivity activity);
// "driver", "co-driver".
const char* SlotName(TSlot slot);

struct TActivitySpan {
    std::uint32_t start = 0; // TimeReal, seconds since 1970-01-01 UTC
    std::uint32_t end = 0;   // start <= end
    TActivity activity = TActivity::Unknown;
    TSlot slot = TSlot::Driver;
    bool crew = false;         // driving status crew (else single)
    bool cardInserted = false; // the card was in a VU (card data) / a card was in the slot (VU data)
    bool manualEntry = false;  // card data only: entered by hand while the card was not inserted

    int Minutes() const { return static_cast<int>((end - start) / 60); }
};

// Minutes per activity.
struct TActivityTotals {
    int breakRest = 0;
    int availability = 0;
    int work = 0;
    int driving = 0;
    int unknown = 0;

    void Add(const TActivitySpan& span);
    int Of(TActivity activity) const;
    friend bool operator==(const TActivityTotals&, const TActivityTotals&) = default;
};

struct TCardActivityDay {
    std::uint32_t date = 0;             // 00:00 UTC of the day (of activityRecordDate)
    std::uint16_t presenceCounter = 0;  // activityDailyPresenceCounter, BCD as read
    std::uint16_t distanceKm = 0;       // activityDayDistance
    std::vector<TActivitySpan> spans;
    TActivityTotals totals;
    // Seconds after 00:00 from which nothing is known: the data was read out
    // then, or the day's last change is the last thing known. The spans end
    // there and the totals leave the rest of the day out. None: the whole day
    // is recorded.
    std::optional<std::uint32_t> notRecordedAfter;
};

struct TSlotActivity {
    TSlot slot = TSlot::Driver;
    std::vector<TActivitySpan> spans;
    TActivityTotals totals;
};

struct TVuActivityDay {
    // 00:00 UTC of the downloaded day (its block may date it 23:59:59, or the
    // moment of the download on the last day)
    std::uint32_t date = 0;
    std::optional<std::uint32_t> odometerMidnightKm; // none when not set
    // This day's odometer at midnight less the day before's, when that day was
    // downloaded too and the odometer did not go back.
    std::optional<std::uint32_t> distanceKm;
    std::array<TSlotActivity, 2> perSlot{TSlotActivity{TSlot::Driver, {}, {}}, TSlotActivity{TSlot::CoDriver, {}, {}}};
    std::size_t blockOffset = 0; // the 76h of its block, from the download start
    // The block held change words: a day without them has no spans even
    // though the vehicle may have been driven (see DrivenWithoutActivities).
    bool hasActivityRecords = false;
    // As on a card day: the VU's current date-time of the download falls on
    // this day, and nothing after it is known. Both slots end there.
    std::optional<std::uint32_t> notRecordedAfter;
};

// The moment a day's record ends: 24:00, or where it is not recorded any more.
std::uint32_t RecordedUntil(std::uint32_t date, const std::optional<std::uint32_t>& notRecordedAfter);
inline std::uint32_t RecordedUntil(const TCardActivityDay& day) { return RecordedUntil(day.date, day.notRecordedAfter); }
inline std::uint32_t RecordedUntil(const TVuActivityDay& day) { return RecordedUntil(day.date, day.notRecordedAfter); }

// A VU day with distance driven (odometer) but no activity records.
bool DrivenWithoutActivities(const TVuActivityDay& day);

// Ends a card's newest day where its data ends, from readOut (the last card
// download, EF_Card_Download): on the newest day at or after its last change,
// the day ends at readOut; on a later day, the newest day is whole; missing
// or before the last change, the day ends at its last change.
void EndAtReadOut(std::vector<TCardActivityDay>& days, std::optional<std::uint32_t> readOut);
// Ends the VU day that holds readOut (the overview's current date-time) there.
void EndAtReadOut(std::vector<TVuActivityDay>& days, std::uint32_t readOut);

// One day of a calendar from the oldest recorded day to the newest: the
// index of its recorded day (the first, when a download holds a day twice),
// or none for a day without data between them.
struct TCalendarDay {
    std::uint32_t date = 0; // 00:00 UTC
    std::optional<std::size_t> recorded;
};

// One month of that calendar; recordedDays 0 marks a month without data.
struct TCalendarMonth {
    int year = 0;
    int month = 0; // 1..12
    int recordedDays = 0;
};

// Every day from the oldest to the newest of dates (each 00:00 UTC, in any
// order), the gaps marked. Dates that are not set (0, or the day of
// FFFFFFFFh) are left out.
std::vector<TCalendarDay> CalendarOfDates(std::span<const std::uint32_t> dates);
template <class Day> std::vector<TCalendarDay> Calendar(const std::vector<Day>& days)
{
    std::vector<std::uint32_t> dates;
    dates.reserve(days.size());
    for (const Day& day : days)
        dates.push_back(day.date);
    return CalendarOfDates(dates);
}
// The months of a calendar, oldest first, those without data kept.
std::vector<TCalendarMonth> CalendarMonths(const std::vector<TCalendarDay>& calendar);

// The spans of one day from its change words; date is 00:00 of the day. Card
// data: every word is the driver's; VU data: only the words of slot.
std::vector<TActivitySpan> CardDaySpans(std::uint32_t date, std::span<const std::uint16_t> changes);
std::vector<TActivitySpan> VuDaySpans(std::uint32_t date, std::span<const std::uint16_t> changes, TSlot slot);

// The days of a card image's activity ring, oldest first: the ring of the
// application its views read (ViewedGeneration in uCardView.h), the newest
// ended at that application's last download (EndAtReadOut).
std::vector<TCardActivityDay> CardActivityDays(const TDriverCardImage& card);
std::vector<TCardActivityDay> CardActivityDays(const T1CDriverCard& card);
// The ring as recorded, every day to 24:00.
std::vector<TCardActivityDay> CardActivityDays(const TCardDriverActivity& activity);

// The days of the card's activity ring, oldest first, ended as above.
std::vector<TCardActivityDay> CardActivityDays(const T1BDriverCard& card);
// The days of the download's activities blocks (76h 02h, 22h, 32h), in
// download order; a smart tachograph's day without its date is left out.
// The day of the first overview's current date-time ends there.
std::vector<TVuActivityDay> VuActivityDays(const TVuDownload& download);

} // namespace views
