// The compliance analysis of one driver's history, as the viewer, the
// command line and the register run it: a year of days (the goal is under
// 50 ms), and 1,000 drivers of 28 days each, a register's first run.
//
//   compliance [--days N] [--drivers N] [--runs N]
//
// The days are made up: working weeks of driving in stretches with breaks,
// work and availability, some crew days, some nights with the card out
// (unknown), the rest of the day off, weekends off but now and then.

#include "Bench.h"
#include "BenchSupport.h"

#include "uCompliance.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using views::TActivity;

constexpr double kGoalSeconds = 0.05;
// 2024-01-01, a Monday.
constexpr std::uint32_t kMonday = 1704067200;

class TDays {
public:
    explicit TDays(unsigned seed) : random_(seed) {}

    compliance::TTimeline Make(int days)
    {
        compliance::TTimeline t;
        t.begin = kMonday;
        t.end = kMonday + static_cast<std::uint32_t>(days) * 86400;
        std::uint32_t at = kMonday;
        for (int d = 0; d < days; ++d) {
            const std::uint32_t day = kMonday + static_cast<std::uint32_t>(d) * 86400;
            const bool weekend = d % 7 >= 5 && Between(0, 9) > 1;
            if (weekend)
                continue;
            const bool crew = Between(0, 9) == 0;
            // The night before: rest, or the card out.
            const std::uint32_t start = day + static_cast<std::uint32_t>(Between(4 * 60, 8 * 60)) * 60;
            Add(t, at, start, Between(0, 3) == 0 ? TActivity::Unknown : TActivity::BreakRest, false);
            Add(t, at, at + Minutes(10, 30), TActivity::Work, crew);
            for (int stretch = 0, count = Between(2, 3); stretch < count; ++stretch) {
                Add(t, at, at + Minutes(90, 240), TActivity::Driving, crew);
                if (Between(0, 2) == 0)
                    Add(t, at, at + Minutes(5, 30), TActivity::Availability, crew);
                Add(t, at, at + Minutes(15, 50), crew ? TActivity::Availability : TActivity::BreakRest, crew);
                if (Between(0, 1) == 0)
                    Add(t, at, at + Minutes(10, 60), TActivity::Work, crew);
            }
        }
        Add(t, at, t.end > at ? t.end : at, TActivity::BreakRest, false);
        if (days > 30)
            t.conditions.push_back({kMonday + 40 * 86400 + 20 * 3600, compliance::TCondition::FerryTrainBegin});
        return t;
    }

private:
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::uint32_t Minutes(int low, int high) { return static_cast<std::uint32_t>(Between(low, high)) * 60; }

    static void Add(compliance::TTimeline& t, std::uint32_t& at, std::uint32_t end, TActivity activity, bool crew)
    {
        if (end <= at)
            return;
        views::TActivitySpan span;
        span.start = at;
        span.end = end;
        span.activity = activity;
        span.crew = crew;
        span.cardInserted = activity != TActivity::Unknown;
        t.spans.push_back(span);
        at = end;
    }

    std::mt19937 random_;
};

std::string Milli(double seconds) { return bench::Fixed(seconds * 1000, 2) + " ms"; }

} // namespace

int RunCompliance(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const int days = static_cast<int>(options.Number("days", 365));
    const int drivers = static_cast<int>(options.Number("drivers", 1000));
    const int runs = static_cast<int>(options.Number("runs", 20));

    // One driver's year, analysed again and again: the first run and the median.
    const compliance::TTimeline year = TDays(1).Make(days);
    std::vector<double> times;
    std::size_t infringements = 0;
    for (int i = 0; i <= runs; ++i) {
        const auto t0 = bench::Clock::now();
        const compliance::TAnalysis a = compliance::Analyse(year);
        times.push_back(bench::Seconds(bench::Clock::now() - t0));
        infringements = a.infringements.size();
    }
    const double first = times.front();
    times.erase(times.begin());
    const double median = bench::Quantile(times, 0.5);
    const std::string what = "one driver, " + std::to_string(days) + " days (" + std::to_string(year.spans.size()) +
                             " spans, " + std::to_string(infringements) + " infringements)";
    bench::Row("Compliance", what + ", first run", Milli(first));
    bench::Row("Compliance", what + ", median of " + std::to_string(runs),
               Milli(median) + " (" + bench::Fixed(median / kGoalSeconds, 3) + " of the goal)", "< 50 ms",
               bench::Verdict(median < kGoalSeconds));

    // Many drivers of a download period each, every one analysed once.
    std::vector<compliance::TTimeline> fleet;
    fleet.reserve(static_cast<std::size_t>(drivers));
    for (int d = 0; d < drivers; ++d)
        fleet.push_back(TDays(100 + static_cast<unsigned>(d)).Make(28));
    const auto t0 = bench::Clock::now();
    for (const auto& t : fleet)
        compliance::Analyse(t);
    const double all = bench::Seconds(bench::Clock::now() - t0);
    bench::Row("Compliance", std::to_string(drivers) + " drivers of 28 days, each once",
               Milli(all) + " (" + bench::Fixed(all * 1e6 / std::max(drivers, 1), 0) + " µs a driver)");
    return 0;
}
