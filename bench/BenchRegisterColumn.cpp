// The register's infringement column over a fleet: what counting every
// driver's recent infringements (the history of all the card's archives,
// analysed over its last 28 days) adds to the register's first run, and to
// its second, when the counts come from the cache. The goals: under 5 s more
// on the first run for 10,000 archives of 1,000 drivers, nothing measurable
// (under 50 ms) on the second.
//
//   register-column [--drivers N] [--archives N]
//
// The archives are made-up generation-1 driver cards of 28 days each (and 3
// of the download before), one driver's downloads following one another;
// every third driver drives a day too long now and then. The register alone
// and the register with the column each run twice over the same folder,
// each pair with a cache of its own.

#include "Bench.h"
#include "BenchSupport.h"

#include "DriverDaysBuilder.h"
#include "uRegister.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kDaySeconds = 86400;
constexpr std::uint32_t kMonday = 1704067200; // 2024-01-01
constexpr int kArchiveDays = 28;
constexpr int kOverlap = 3;

std::string At(int minute)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 100, minute % 60);
    return text;
}

// Working days that differ from one another, weekends off; now and then,
// for some drivers, eleven hours' driving without a break.
std::string DayChart(int driver, int day)
{
    if (day % 7 >= 5)
        return {};
    const int start = 300 + (driver * 17 + day * 29) % 180;
    if (driver % 3 == 0 && day % 11 == 3)
        return At(start) + " D " + At(start + 660) + " R";
    const int first = 180 + (driver + day * 7) % 90;
    const int second = 120 + (driver * 3 + day * 11) % 150;
    return At(start) + " W " + At(start + 15) + " D " + At(start + 15 + first) + " R " + At(start + 60 + first) +
           " D " + At(start + 60 + first + second) + " A " + At(start + 75 + first + second) + " R";
}

// The downloads of one driver's card, each read out at the end of its days.
std::vector<pellkit::test::Bytes> Archives(int driver, int archives)
{
    char number[17];
    std::snprintf(number, sizeof number, "C%015d", driver);
    std::vector<pellkit::test::Bytes> out;
    for (int a = 0; a < archives; ++a) {
        const int begin = std::max(0, a * kArchiveDays - kOverlap);
        const int end = (a + 1) * kArchiveDays;
        std::vector<std::string> charts;
        for (int d = begin; d < end; ++d)
            charts.push_back(DayChart(driver, d));
        const std::uint32_t download = kMonday + static_cast<std::uint32_t>(end) * kDaySeconds;
        out.push_back(pellkit::test::CardWithDays(
            pellkit::test::TCardFields{}.Nation(0x11).Number(number).Holder("FLEET", "DRIVER").LastDownload(download),
            kMonday + static_cast<std::uint32_t>(begin) * kDaySeconds, charts));
    }
    return out;
}

std::string Secs(double seconds) { return bench::Fixed(seconds, 2) + " s"; }
std::string Milli(double seconds) { return bench::Fixed(seconds * 1000, 1) + " ms"; }

} // namespace

int RunRegisterColumn(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const int drivers = static_cast<int>(std::clamp<long>(options.Number("drivers", 1000), 1, 100000));
    const int archives = static_cast<int>(std::clamp<long>(options.Number("archives", 10000), drivers, 1000000));
    const int each = std::max(1, archives / drivers);
    const bench::TempDir dir;
    const auto folder = dir.Path() / "archives";
    std::filesystem::create_directories(folder);
    std::uintmax_t bytes = 0;
    for (int d = 0; d < drivers; ++d) {
        const auto made = Archives(d, each);
        for (std::size_t a = 0; a < made.size(); ++a) {
            std::ofstream out(folder / ("D" + std::to_string(d) + "_" + std::to_string(a) + ".DDD"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(made[a].data()), static_cast<std::streamsize>(made[a].size()));
            bytes += made[a].size();
        }
    }
    const int files = drivers * each;
    std::fprintf(stderr, "register-column: %d archives of %d drivers, %.1f MB\n", files, drivers,
                 static_cast<double>(bytes) / 1e6);

    reg::TRegisterOptions run;
    run.today = kMonday + static_cast<std::uint32_t>(each * kArchiveDays + 1) * kDaySeconds;
    // The column's own phase: from its first report to the end of the run.
    bench::Clock::time_point countingFrom{};
    run.countProgress = [&](std::size_t, std::size_t) {
        if (countingFrom == bench::Clock::time_point{})
            countingFrom = bench::Clock::now();
    };
    struct TRun {
        double seconds = 0;
        double counting = 0; // the column's phase
        reg::TRegister result;
    };
    const auto timed = [&](const std::string& cache, bool column) {
        run.cacheFile = dir.Path() / cache / "register.db";
        run.countInfringements = column;
        countingFrom = {};
        TRun r;
        const auto start = bench::Clock::now();
        r.result = reg::BuildRegister({folder}, run);
        const auto end = bench::Clock::now();
        r.seconds = bench::Seconds(end - start);
        r.counting = countingFrom == bench::Clock::time_point{} ? 0 : bench::Seconds(end - countingFrom);
        return r;
    };
    const TRun aloneFirst = timed("alone", false);
    const TRun columnFirst = timed("column", true);
    const TRun aloneSecond = timed("alone", false);
    const TRun columnSecond = timed("column", true);

    std::size_t counted = 0;
    std::size_t infringing = 0;
    for (const reg::TRegisterRow& row : columnFirst.result.rows) {
        counted += row.recentInfringements ? 1 : 0;
        infringing += row.recentInfringements && row.recentInfringements->all > 0 ? 1 : 0;
    }
    if (columnFirst.result.rows.size() != static_cast<std::size_t>(drivers) || counted != columnFirst.result.rows.size()) {
        bench::Row("Register column", "first run", "not every driver was counted");
        return 1;
    }
    // The second run must take every count from the cache: no archive read for the column.
    if (columnSecond.result.driversCounted != 0 || columnSecond.result.countsCached != counted) {
        bench::Row("Register column", "second run", "the cache did not answer for every driver");
        return 1;
    }
    const std::string what = std::to_string(files) + " archives of " + std::to_string(drivers) + " drivers";
    const double addedFirst = columnFirst.seconds - aloneFirst.seconds;
    const double addedSecond = columnSecond.seconds - aloneSecond.seconds;
    constexpr double kFirstGoal = 5.0;
    constexpr double kSecondGoal = 0.05;
    bench::Row("Register column", what + ", the register alone: first run, second run",
               Secs(aloneFirst.seconds) + ", " + Secs(aloneSecond.seconds));
    bench::Row("Register column", what + ", with the column: first run, second run (" + std::to_string(infringing) +
                                      " drivers with infringements)",
               Secs(columnFirst.seconds) + ", " + Secs(columnSecond.seconds));
    // The phase is measured within one run; the difference between two runs also holds the machine's noise.
    bench::Row("Register column", what + ", first run: the column's phase (" +
                                      bench::Fixed(columnFirst.counting / kFirstGoal, 2) +
                                      " of the goal); with the column minus without",
               Secs(columnFirst.counting) + "; " + Secs(addedFirst), "< 5 s",
               bench::Verdict(columnFirst.counting < kFirstGoal));
    bench::Row("Register column", what + ", second run, from the cache: the column's phase (" +
                                      bench::Fixed(columnSecond.counting / kSecondGoal, 2) +
                                      " of the goal); with the column minus without",
               Milli(columnSecond.counting) + "; " + Milli(addedSecond), "< 50 ms",
               bench::Verdict(columnSecond.counting < kSecondGoal));
    return 0;
}
