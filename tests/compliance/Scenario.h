#pragma once
// A driver's days written as a chart reads them, for the compliance tests:
//
//   TScenario s;                       // day 0 is Monday 2024-01-01, at rest
//   s.Day("06:00 D 10:30 R 11:15 D 15:45 R");   // the next day
//   s.Then(270, 'D').Then(45, 'R');    // or durations, from where it stands
//
// Codes: R break/rest, A availability, W work, D driving, U unknown (card
// not inserted); a '*' after the code marks crew (multi-manning). Each
// activity lasts until the next change, across midnight; the data ends at
// 24:00 of the last day written (or at the last change, if later).
#include "uCompliance.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace compliance::test {

inline constexpr std::uint32_t kMonday = 1704067200; // 2024-01-01 00:00 UTC

class TScenario {
public:
    // firstDay: days after Monday 2024-01-01 that the data begins.
    explicit TScenario(int firstDay = 0);

    TScenario& Day(std::string_view changes);
    TScenario& Days(int count, std::string_view changes);
    // The current activity goes on for minutes, then this one begins.
    TScenario& Then(int minutes, char code, bool crew = false);
    // At minute of day (counted from the first day written).
    TScenario& Condition(int day, std::string_view hhmm, TCondition condition);

    // Minutes since the first day's 00:00 at the end of what is written.
    int Now() const { return now_; }
    TTimeline Timeline() const;
    TAnalysis Analyse() const { return compliance::Analyse(Timeline()); }

private:
    struct Change {
        int minute;
        char code;
        bool crew;
    };
    void Add(int minute, char code, bool crew);

    std::uint32_t origin_;
    int days_ = 0;
    int now_ = 0;
    std::vector<Change> changes_;
    std::vector<TConditionRecord> conditions_;
};

// A shift from 06:00 of `driving` minutes in stretches of 4 h 30 with 45 min
// breaks, then rest.
std::string DrivingDay(int driving);

// One scenario of a table: its days, and the infringements it must give.
struct TCase {
    const char* what;
    std::function<void(TScenario&)> days;
    std::vector<std::string> expected;
    int firstDay = 0;
};
void CheckCases(const std::vector<TCase>& cases);

// "daily-driving 601/600 below serious", one per infringement, in order.
std::vector<std::string> Summary(const TAnalysis& analysis);
// Everything the analysis found, one line each, for failure messages.
std::string Dump(const TAnalysis& analysis);
// Minutes since 2024-01-01 00:00 written as "d3 06:00" (day 3 = Thursday).
std::string At(std::uint32_t time);

} // namespace compliance::test
