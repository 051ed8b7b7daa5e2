/*
 * Holds the rule table as one constant array indexed by TLimit, checked at compile time. RowOf
 * looks up a row and Grade grades a measured value against that row's bands. Other functions map
 * rules and severities to their report names, and condition record types to TCondition.
 */
#include "uRuleTable.h"

#include <array>
#include <cstddef>

namespace compliance {

namespace {

// kMax leaves a band open upwards. kNone has from == to, so it grades nothing.
constexpr int kMax = kUnbounded;
constexpr TBand kNone{};

// Grades: Annex I of 2016/403; the rest rows and 2002/15 rows as the member
// states' lists that implement it give them. Lower is worse for rests and
// breaks, so their bands start at 0.
constexpr std::array<TLimitRow, 19> kRows{{
    {TLimit::DailyDriving, TRule::DailyDriving, "561/2006 Art. 6(1)", 540, false, {600, 660}, {660, 810}, {810, kMax}},
    {TLimit::DailyDrivingExtended, TRule::DailyDriving, "561/2006 Art. 6(1)", 600, false, {660, 720}, {720, 900}, {900, kMax}},
    {TLimit::WeeklyDriving, TRule::WeeklyDriving, "561/2006 Art. 6(2)", 3360, false, {3600, 3900}, {3900, 4200}, {4200, kMax}},
    {TLimit::FortnightlyDriving, TRule::FortnightlyDriving, "561/2006 Art. 6(3)", 5400, false, {6000, 6300}, {6300, 6750}, {6750, kMax}},
    {TLimit::DrivingBeforeBreak, TRule::Break, "561/2006 Art. 7", 270, false, {300, 360}, {360, kMax}, kNone},
    {TLimit::DailyRest, TRule::DailyRest, "561/2006 Art. 8(2)", 660, false, {510, 600}, {0, 510}, kNone},
    {TLimit::ReducedDailyRest, TRule::DailyRest, "561/2006 Art. 8(2)", 540, false, {420, 480}, {0, 420}, kNone},
    {TLimit::SplitDailyRest, TRule::DailyRest, "561/2006 Art. 8(2)", 540, false, {420, 480}, {0, 420}, kNone},
    // Graded as a daily rest under 11 h where no reduction is left.
    {TLimit::ReducedDailyRests, TRule::ReducedDailyRests, "561/2006 Art. 8(4)", 660, false, {510, 600}, {0, 510}, kNone},
    {TLimit::MultiManningRest, TRule::MultiManningRest, "561/2006 Art. 8(5)", 540, false, {420, 480}, {0, 420}, kNone},
    {TLimit::ReducedWeeklyRest, TRule::WeeklyRest, "561/2006 Art. 8(6)", 1440, false, {1200, 1320}, {0, 1200}, kNone},
    {TLimit::WeeklyRest, TRule::WeeklyRest, "561/2006 Art. 8(6)", 2700, false, {2160, 2520}, {0, 2160}, kNone},
    {TLimit::WeeklyRestStart, TRule::WeeklyRest, "561/2006 Art. 8(6)", 8640, true, {180, 720}, {720, kMax}, kNone},
    {TLimit::WeeklyRestCompensation, TRule::WeeklyRestCompensation, "561/2006 Art. 8(6)", 0, false, kNone, kNone, kNone},
    {TLimit::WorkingTimeWeekly, TRule::WorkingTimeWeekly, "2002/15/EC Art. 4", 3600, false, {3900, 4200}, {4200, kMax}, kNone},
    {TLimit::WorkingTimeConsecutive, TRule::WorkingTimeBreak, "2002/15/EC Art. 5", 360, false, kNone, kNone, kNone},
    // SI for a break of more than 10 and up to 20 minutes, VSI up to 10.
    {TLimit::WorkingTimeBreak, TRule::WorkingTimeBreak, "2002/15/EC Art. 5", 30, false, {11, 21}, {0, 11}, kNone},
    // SI for more than 20 and up to 30 minutes, VSI up to 20.
    {TLimit::WorkingTimeLongBreak, TRule::WorkingTimeBreak, "2002/15/EC Art. 5", 45, false, {21, 31}, {0, 21}, kNone},
    {TLimit::NightWork, TRule::NightWork, "2002/15/EC Art. 7", 600, false, {660, 780}, {780, kMax}, kNone},
}};

constexpr bool InOrder()
{
    // RowOf indexes the array by the enum's value, so row i must hold limit i and the size must
    // reach NightWork, the last enumerator.
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (kRows[i].limit != static_cast<TLimit>(i))
            return false;
    return kRows.size() == static_cast<std::size_t>(TLimit::NightWork) + 1;
}
static_assert(InOrder(), "one row per TLimit, in its order");

// A band with from >= to never matches, which is how kNone and unused grades stay silent.
bool In(const TBand& band, long long value) { return band.from < band.to && value >= band.from && value < band.to; }

} // namespace

const TLimitRow& RowOf(TLimit limit)
{
    // limit must be one of the enumerators the table lists.
    return kRows[static_cast<std::size_t>(limit)];
}

// Bands are tried from the most serious down, and the first match wins. Example: DailyDriving at
// 700 misses [810, max) and falls in [660, 810), VerySerious. DailyRest at 480 falls in [0, 510),
// VerySerious; at 620 it falls in no band, BelowSerious.
TSeverity Grade(const TLimitRow& row, int measuredMinutes)
{
    // With gradeExcess the bands apply to the excess over the limit: WeeklyRestStart measured at
    // 8900 gives 260, inside [180, 720), Serious. Using long long keeps the subtraction from
    // overflowing int.
    const long long value = row.gradeExcess ? static_cast<long long>(measuredMinutes) - row.minutes : measuredMinutes;
    if (In(row.mostSerious, value))
        return TSeverity::MostSerious;
    if (In(row.verySerious, value))
        return TSeverity::VerySerious;
    if (In(row.serious, value))
        return TSeverity::Serious;
    return TSeverity::BelowSerious;
}

const char* RuleName(TRule rule)
{
    // These are the names used in reports; a value outside the enum gives an empty string.
    switch (rule) {
    case TRule::DailyDriving: return "daily-driving";
    case TRule::WeeklyDriving: return "weekly-driving";
    case TRule::FortnightlyDriving: return "fortnightly-driving";
    case TRule::Break: return "break";
    case TRule::DailyRest: return "daily-rest";
    case TRule::ReducedDailyRests: return "reduced-daily-rests";
    case TRule::MultiManningRest: return "multi-manning-rest";
    case TRule::WeeklyRest: return "weekly-rest";
    case TRule::WeeklyRestCompensation: return "weekly-rest-compensation";
    case TRule::WorkingTimeWeekly: return "working-time-weekly";
    case TRule::WorkingTimeBreak: return "working-time-break";
    case TRule::NightWork: return "night-work";
    }
    return "";
}

const char* SeverityName(TSeverity severity)
{
    // Each value outside the four listed grades gives an empty string.
    switch (severity) {
    case TSeverity::BelowSerious: return "below serious";
    case TSeverity::Serious: return "SI";
    case TSeverity::VerySerious: return "VSI";
    case TSeverity::MostSerious: return "MSI";
    }
    return "";
}

std::optional<TCondition> ConditionOfType(std::uint8_t type)
{
    // Record types 1 to 4 map to the out-of-scope and ferry/train begin and end conditions; any
    // other type gives no condition.
    switch (type) {
    case 1: return TCondition::OutOfScopeBegin;
    case 2: return TCondition::OutOfScopeEnd;
    case 3: return TCondition::FerryTrainBegin;
    case 4: return TCondition::FerryTrainEnd;
    default: return std::nullopt;
    }
}

} // namespace compliance
