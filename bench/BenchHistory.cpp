// A driver's history from archives, then its analysis, as pellkit-cli
// compliance and the viewer run it: a year of one driver's days held by
// card downloads every 28 days that overlap by a few days (the goal is under
// 50 ms from the archives' bytes to the analysis), and a fleet of drivers
// with many archives each, the history a register column would build on its
// first run.
//
//   history [--days N] [--drivers N] [--archives N] [--runs N]
//
// The archives are made up with the test kit and held in memory, so that
// only the reading, the merge and the analysis are timed.

#include "Bench.h"
#include "BenchSupport.h"

#include "DriverDaysBuilder.h"
#include "uDriverHistory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kGoalSeconds = 0.05;
constexpr std::uint32_t kDaySeconds = 86400;
constexpr std::uint32_t kMonday = 1704067200; // 2024-01-01
constexpr int kArchiveDays = 28;
constexpr int kOverlap = 3;

// Working days that differ from one another, weekends off.
std::string DayChart(int driver, int day)
{
    if (day % 7 >= 5)
        return {};
    const int start = 300 + (driver * 17 + day * 29) % 180;
    const int first = 180 + (driver + day * 7) % 90;
    const int second = 120 + (driver * 3 + day * 11) % 150;
    const auto at = [](int minute) {
        char text[8];
        std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 100, minute % 60);
        return std::string(text);
    };
    char chart[96];
    std::snprintf(chart, sizeof chart, "%s W %s D %s R %s D %s A %s R", at(start).c_str(), at(start + 15).c_str(),
                  at(start + 15 + first).c_str(), at(start + 60 + first).c_str(),
                  at(start + 60 + first + second).c_str(), at(start + 75 + first + second).c_str());
    return chart;
}

// The downloads of one driver's card over days, each holding the 28 days
// before it and a few of the previous download's.
std::vector<pellkit::test::Bytes> Archives(int driver, int days, int archives)
{
    char number[17];
    std::snprintf(number, sizeof number, "B%015d", driver);
    std::vector<pellkit::test::Bytes> out;
    const int step = archives > 0 ? std::max(1, (days + archives - 1) / archives) : kArchiveDays;
    for (int first = 0; first < days; first += step) {
        const int begin = std::max(0, first - kOverlap);
        const int end = std::min(days, first + step);
        std::vector<std::string> charts;
        for (int d = begin; d < end; ++d)
            charts.push_back(DayChart(driver, d));
        const std::uint32_t download = kMonday + static_cast<std::uint32_t>(end) * kDaySeconds;
        out.push_back(pellkit::test::CardWithDays(
            pellkit::test::TCardFields{}.Nation(0x11).Number(number).Holder("BENCH", "DRIVER").LastDownload(download),
            kMonday + static_cast<std::uint32_t>(begin) * kDaySeconds, charts));
    }
    return out;
}

std::string Milli(double seconds) { return bench::Fixed(seconds * 1000, 2) + " ms"; }

} // namespace

int RunHistory(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const int days = static_cast<int>(std::clamp<long>(options.Number("days", 365), 1, 3000));
    const int drivers = static_cast<int>(std::clamp<long>(options.Number("drivers", 1000), 1, 100000));
    const int archives = static_cast<int>(std::clamp<long>(options.Number("archives", 10000), drivers, 1000000));
    const int runs = static_cast<int>(std::clamp<long>(options.Number("runs", 20), 1, 1000));

    // One driver's year: every archive read, the days merged, the history analysed.
    const auto year = Archives(1, days, (days + kArchiveDays - 1) / kArchiveDays);
    std::vector<double> times;
    std::size_t infringements = 0;
    for (int i = 0; i <= runs; ++i) {
        const auto t0 = bench::Clock::now();
        compliance::THistoryBuilder builder;
        for (std::size_t a = 0; a < year.size(); ++a)
            builder.Add("card-" + std::to_string(a) + ".ddd", year[a]);
        const compliance::THistories histories = builder.Finish();
        const compliance::TAnalysis analysis =
            histories.drivers.empty() ? compliance::TAnalysis{} : compliance::AnalyseHistory(histories.drivers[0]);
        times.push_back(bench::Seconds(bench::Clock::now() - t0));
        infringements = analysis.infringements.size();
    }
    const double first = times.front();
    times.erase(times.begin());
    const double median = bench::Quantile(times, 0.5);
    const std::string what = "one driver, " + std::to_string(days) + " days in " + std::to_string(year.size()) +
                             " card archives (" + std::to_string(infringements) + " infringements), history and analysis";
    bench::Row("History", what + ", first run", Milli(first));
    bench::Row("History", what + ", median of " + std::to_string(runs),
               Milli(median) + " (" + bench::Fixed(median / kGoalSeconds, 3) + " of the goal)", "< 50 ms",
               bench::Verdict(median < kGoalSeconds));

    // A fleet: the archives spread over the drivers, each driver's of the period before.
    const int each = std::max(1, archives / drivers);
    std::vector<pellkit::test::Bytes> fleet;
    fleet.reserve(static_cast<std::size_t>(drivers) * static_cast<std::size_t>(each));
    for (int d = 0; d < drivers; ++d)
        for (auto& bytes : Archives(1000 + d, each * kArchiveDays, each))
            fleet.push_back(std::move(bytes));
    const auto t0 = bench::Clock::now();
    compliance::THistoryBuilder builder;
    for (std::size_t a = 0; a < fleet.size(); ++a)
        builder.Add("a" + std::to_string(a), fleet[a]);
    const compliance::THistories histories = builder.Finish();
    const double built = bench::Seconds(bench::Clock::now() - t0);
    const auto t1 = bench::Clock::now();
    for (const compliance::TDriverHistory& h : histories.drivers)
        compliance::AnalyseHistory(h);
    const double analysed = bench::Seconds(bench::Clock::now() - t1);
    const std::string fleetText = std::to_string(histories.drivers.size()) + " drivers, " +
                                  std::to_string(fleet.size()) + " card archives of 28 days";
    bench::Row("History", fleetText + ", histories built", Milli(built));
    bench::Row("History", fleetText + ", each history analysed",
               Milli(analysed) + " (" + bench::Fixed(analysed * 1e6 / std::max<std::size_t>(histories.drivers.size(), 1), 0) +
                   " µs a driver)");
    return 0;
}
