#pragma once
// What the compliance analysis reads and what it gives back: plain structs,
// so that the command line, the viewer, the register's cache and a printed
// report serialize the same thing. Times are TimeReal (seconds since
// 1970-01-01 UTC) on whole minutes; durations are minutes.

#include "uActivityView.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace compliance {

// Specific conditions that change how activities count.
enum class TCondition : std::uint8_t { OutOfScopeBegin, OutOfScopeEnd, FerryTrainBegin, FerryTrainEnd };

// SpecificConditionType of either generation (a generation-1 crossing is a
// begin without an end); nullopt for reserved codes.
std::optional<TCondition> ConditionOfType(std::uint8_t type);

struct TConditionRecord {
    std::uint32_t time = 0;
    TCondition condition = TCondition::OutOfScopeBegin;
};

// One driver's history. Spans may come in any order and from several
// sources; where two overlap, the one that starts first keeps the overlap.
// Time inside [begin, end] that no span covers is unknown. The slot of a span
// is not looked at: every span is this driver's.
struct TTimeline {
    std::vector<views::TActivitySpan> spans;
    std::vector<TConditionRecord> conditions;
    std::uint32_t begin = 0; // first known moment; begin = end = 0: taken from the spans
    std::uint32_t end = 0;   // last known moment
};

enum class TRule : std::uint8_t {
    DailyDriving,
    WeeklyDriving,
    FortnightlyDriving,
    Break,
    DailyRest,
    ReducedDailyRests,
    MultiManningRest,
    WeeklyRest,
    WeeklyRestCompensation,
    WorkingTimeWeekly,
    WorkingTimeBreak,
    NightWork,
};

enum class TSeverity : std::uint8_t { BelowSerious, Serious, VerySerious, MostSerious };

// "daily-driving", "weekly-driving", ...
const char* RuleName(TRule rule);
// "below serious", "SI", "VSI", "MSI".
const char* SeverityName(TSeverity severity);

struct TPeriod {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    int Minutes() const { return static_cast<int>((end - start) / 60); }
    friend bool operator==(const TPeriod&, const TPeriod&) = default;
};

// From the end of a daily rest to the beginning of the next (RTM-shift).
struct TShift {
    std::uint32_t start = 0;
    std::uint32_t end = 0;      // where its daily rest begins, or the end of the data
    int drivingMinutes = 0;     // the daily driving time (driving out of scope left out)
    int workMinutes = 0;        // other work, with driving out of scope
    int availabilityMinutes = 0;
    bool multiManning = false;
    bool open = false; // no daily rest yet when the data ends
    std::optional<std::size_t> dailyRest; // into TAnalysis::dailyRests
};

enum class TDailyRestKind : std::uint8_t { Regular, Split, Reduced };

// The rest that ends a shift; for a split rest, its second part.
struct TDailyRest {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    int minutes = 0; // rest time; a crossing's interruptions left out
    // As it counts within 24 hours (30 when multi-manning) of the previous
    // rest's end: what lies beyond does not count, so a long rest begun late
    // is a reduced one. Where too little lay inside, by its whole length.
    TDailyRestKind kind = TDailyRestKind::Regular;
    std::optional<TPeriod> firstPart; // of a split rest
    bool interrupted = false;         // by a ferry or train crossing
    bool weekly = false;              // long enough for a weekly rest too
    bool open = false;                // still going when the data ends
};

// Short: under 24 h, the longest rest taken when a weekly rest was due.
enum class TWeeklyRestKind : std::uint8_t { Regular, Reduced, Short };

struct TWeeklyRest {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    int minutes = 0;
    TWeeklyRestKind kind = TWeeklyRestKind::Regular;
    bool open = false; // at the start or end of the data: at least this long
    int compensationMinutes = 0;              // owed for a reduction
    std::uint32_t compensationDue = 0;        // the end of the third week following
    std::optional<std::uint32_t> compensatedBy; // start of the rest that carries it
};

// Monday 00:00 to Sunday 24:00 UTC.
struct TWeek {
    std::uint32_t begin = 0;
    int drivingMinutes = 0; // driving out of scope left out
    int workingMinutes = 0; // driving and other work; availability is not working time
    std::optional<std::size_t> weeklyRest; // into TAnalysis::weeklyRests: the one counted for this week
    bool complete = false; // the data covers the whole week
};

struct TInfringement {
    TRule rule = TRule::DailyDriving;
    std::string article;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    int measuredMinutes = 0;
    int limitMinutes = 0;
    TSeverity severity = TSeverity::BelowSerious;
    friend bool operator==(const TInfringement&, const TInfringement&) = default;
};

// A rule that could not be decided for a period: it needs data from before
// the first day, or it falls due after the last.
enum class TNoteReason : std::uint8_t { DataBefore, DataAfter };

struct TNote {
    TRule rule = TRule::DailyDriving;
    TNoteReason reason = TNoteReason::DataBefore;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    friend bool operator==(const TNote&, const TNote&) = default;
};

struct TAnalysis {
    std::uint32_t begin = 0; // the period analysed
    std::uint32_t end = 0;
    std::vector<TShift> shifts;
    std::vector<TPeriod> breaks; // rests of 15 minutes or more inside shifts
    std::vector<TDailyRest> dailyRests;
    std::vector<TWeeklyRest> weeklyRests;
    std::vector<TWeek> weeks;
    std::vector<TPeriod> unknownPeriods; // counted as rest; the driver must account for them
    std::vector<TInfringement> infringements; // by start, then rule
    std::vector<TNote> notes;
};

} // namespace compliance
