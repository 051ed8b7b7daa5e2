/*
 * Builds compliance test timelines from chart-like text and runs the analysis on them. TScenario
 * records activity changes as a minute, a code letter and a crew flag, starting with rest at
 * minute 0. Day, Days and Then append changes through Add and move now_ forward. Timeline then
 * turns each change into a span that lasts until the next one and sits at origin_. CheckCases
 * builds one scenario per case and compares Summary lines with the expected ones, adding Dump
 * output when they differ; At prints any time as a day number and clock.
 */
#include "Scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace compliance::test {

namespace {

// Accepts hours 0 to 24, so "24:00" gives 1440, the end of a day; "10:30" gives 630. Anything that
// does not scan as two numbers throws.
int MinuteOfDay(std::string_view hhmm)
{
    int h = 0;
    int m = 0;
    if (std::sscanf(std::string(hhmm).c_str(), "%d:%d", &h, &m) != 2 || h < 0 || h > 24 || m < 0 || m > 59)
        throw std::invalid_argument("not a time: " + std::string(hhmm));
    return h * 60 + m;
}

// Unknown letters throw, which lets Add validate a code before it is stored.
views::TActivity ActivityOf(char code)
{
    switch (code) {
    case 'R': return views::TActivity::BreakRest;
    case 'A': return views::TActivity::Availability;
    case 'W': return views::TActivity::Work;
    case 'D': return views::TActivity::Driving;
    case 'U': return views::TActivity::Unknown;
    default: throw std::invalid_argument(std::string("not an activity: ") + code);
    }
}

} // namespace

// origin_ is midnight of the first day in seconds; firstDay 3 gives kMonday + 259200.
TScenario::TScenario(int firstDay) : origin_(kMonday + static_cast<std::uint32_t>(firstDay) * 86400)
{
    // Data opens at rest, and changes_ is never empty, so Add can always read back().
    changes_.push_back({0, 'R', false});
}

void TScenario::Add(int minute, char code, bool crew)
{
    ActivityOf(code);
    // A change at the same minute as the last one replaces it rather than adding a zero-length
    // span.
    if (minute < changes_.back().minute)
        throw std::invalid_argument("changes must go forward in time");
    if (minute == changes_.back().minute)
        changes_.back() = {minute, code, crew};
    else
        changes_.push_back({minute, code, crew});
}

TScenario& TScenario::Day(std::string_view changes)
{
    // Rounds now_ up to a whole day, so the text lands on the next day not yet started: now_ 0
    // gives day 0, 1440 gives day 1, and 370 after a Then also gives day 1.
    const int day = (now_ + 1439) / 1440;
    std::istringstream in{std::string(changes)};
    std::string time;
    std::string code;
    // Reads time and code pairs; a code such as "D*" sets crew. An empty string adds nothing but
    // still uses up a day.
    while (in >> time >> code)
        Add(day * 1440 + MinuteOfDay(time), code[0], code.size() > 1 && code[1] == '*');
    // Data ends at midnight after this day, so the last activity runs to 24:00.
    now_ = (day + 1) * 1440;
    return *this;
}

TScenario& TScenario::Days(int count, std::string_view changes)
{
    for (int i = 0; i < count; ++i)
        Day(changes);
    return *this;
}

TScenario& TScenario::Then(int minutes, char code, bool crew)
{
    // The given activity begins at now_ and lasts minutes, until the next change.
    Add(now_, code, crew);
    now_ += minutes;
    return *this;
}

TScenario& TScenario::Condition(int day, std::string_view hhmm, TCondition condition)
{
    // Day 0 at "05:00" gives origin_ + 18000 seconds.
    conditions_.push_back({origin_ + static_cast<std::uint32_t>(day * 1440 + MinuteOfDay(hhmm)) * 60, condition});
    return *this;
}

TTimeline TScenario::Timeline() const
{
    TTimeline timeline;
    timeline.begin = origin_;
    timeline.end = origin_ + static_cast<std::uint32_t>(now_) * 60;
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        // The last change runs to now_; a change at or after that end yields no span.
        const int to = i + 1 < changes_.size() ? changes_[i + 1].minute : now_;
        if (to <= changes_[i].minute)
            continue;
        views::TActivitySpan span;
        span.start = origin_ + static_cast<std::uint32_t>(changes_[i].minute) * 60;
        span.end = origin_ + static_cast<std::uint32_t>(to) * 60;
        span.activity = ActivityOf(changes_[i].code);
        span.crew = changes_[i].crew;
        // Only 'U' marks the card as withdrawn.
        span.cardInserted = changes_[i].code != 'U';
        timeline.spans.push_back(span);
    }
    timeline.conditions = conditions_;
    return timeline;
}

std::string DrivingDay(int driving)
{
    const auto clock = [](int m) {
        char t[16];
        // The hours are kept to two digits.
        std::snprintf(t, sizeof t, "%02d:%02d", m / 60 % 100, m % 60);
        return std::string(t);
    };
    std::string day;
    // Splits driving into stretches of at most 270 min from 06:00, each followed by 45 min rest;
    // 540 gives "06:00 D 10:30 R 11:15 D 15:45 R ".
    for (int at = 6 * 60; driving > 0;) {
        const int stretch = std::min(driving, 270);
        day += clock(at) + " D " + clock(at + stretch) + " R ";
        at += stretch + 45;
        driving -= stretch;
    }
    return day;
}

void CheckCases(const std::vector<TCase>& cases)
{
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TScenario s(c.firstDay);
        c.days(s);
        const TAnalysis a = s.Analyse();
        EXPECT_EQ(Summary(a), c.expected) << Dump(a);
    }
}

std::vector<std::string> Summary(const TAnalysis& analysis)
{
    std::vector<std::string> lines;
    for (const TInfringement& i : analysis.infringements)
        lines.push_back(std::string(RuleName(i.rule)) + " " + std::to_string(i.measuredMinutes) + "/" +
                        std::to_string(i.limitMinutes) + " " + SeverityName(i.severity));
    return lines;
}

std::string Dump(const TAnalysis& a)
{
    // Names are indexed by the underlying value of each rest kind.
    static const char* const kDaily[] = {"regular", "split", "reduced"};
    static const char* const kWeekly[] = {"regular", "reduced", "short"};
    std::ostringstream out;
    out << "\n";
    for (const TShift& s : a.shifts)
        out << "shift " << At(s.start) << " - " << At(s.end) << " driving " << s.drivingMinutes << " work "
            << s.workMinutes << (s.multiManning ? " crew" : "") << (s.open ? " open" : "") << "\n";
    for (const TDailyRest& r : a.dailyRests)
        out << "daily rest " << At(r.start) << " - " << At(r.end) << " " << r.minutes << " "
            << kDaily[static_cast<int>(r.kind)] << (r.weekly ? " weekly" : "") << (r.interrupted ? " interrupted" : "")
            << "\n";
    for (const TWeeklyRest& r : a.weeklyRests)
        out << "weekly rest " << At(r.start) << " - " << At(r.end) << " " << r.minutes << " "
            << kWeekly[static_cast<int>(r.kind)] << (r.open ? " open" : "") << " owed " << r.compensationMinutes
            << "\n";
    for (const TWeek& w : a.weeks)
        out << "week " << At(w.begin) << " driving " << w.drivingMinutes << " working " << w.workingMinutes
            << (w.complete ? "" : " partial") << "\n";
    for (const TInfringement& i : a.infringements)
        out << RuleName(i.rule) << " " << At(i.start) << " - " << At(i.end) << " " << i.measuredMinutes << "/"
            << i.limitMinutes << " " << SeverityName(i.severity) << "\n";
    for (const TNote& n : a.notes)
        out << "note " << RuleName(n.rule) << (n.reason == TNoteReason::DataBefore ? " before " : " after ")
            << At(n.start) << " - " << At(n.end) << "\n";
    return out.str();
}

std::string At(std::uint32_t time)
{
    // kMonday + 3*86400 + 6*3600 gives 4680 minutes, printed "d3 06:00".
    const long minutes = (static_cast<long>(time) - static_cast<long>(kMonday)) / 60;
    char text[32];
    std::snprintf(text, sizeof text, "d%ld %02ld:%02ld", minutes / 1440, minutes % 1440 / 60, minutes % 60);
    return text;
}

} // namespace compliance::test
