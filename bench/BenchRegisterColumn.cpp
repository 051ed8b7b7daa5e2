// The register's infringement column over a fleet: what counting every
// driver's recent infringements (the history of all the card's archives,
// analysed over its last 28 days) adds to the register's first run, and to
// its second, when the counts come from the cache. The goals: under 5 s more
// on the first run for 10,000 archives of 1,000 drivers, nothing measurable
// (under 50 ms) on the second.
//
//   register-column [--drivers N] [--archives N] [--small] [--samples DIR]
//
// The archives are made-up generation-1 driver cards of 28 days each (and 3
// of the download before), one driver's downloads following one another;
// every third driver drives a day too long now and then. Each card is as full
// as one in service (events, faults, 200 vehicles, 112 places, control and
// specific conditions, signature blocks; 13 KB): the column reads the
// whole image, so a card of activities alone would make it look cheaper than
// it is (--small: activities only). The register alone
// and the register with the column each run twice over the same folder,
// each pair with a cache of its own. With --samples, the column's first run
// is also taken over as many copies of the real generation-2 card samples
// there (few drivers, each with thousands of archives): what reading real
// smart cards costs, which made-up ones can only approach.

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

using pellkit::test::Bytes;

// VehicleRegistrationIdentification: nation, code page, 13 characters.
Bytes Registration(int vehicle)
{
    std::string number = "AB" + std::to_string(1000 + vehicle % 9000) + "CD";
    number.resize(13, ' ');
    Bytes out = pellkit::test::Concat({Bytes{0x11}, Bytes{0x01}});
    for (const char c : number)
        out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// The files a card in service holds besides its days, each record filled in
// (so that the reader decodes what it would decode on a real card), times
// within the days of the download.
Bytes FullCard(const pellkit::test::TCardFields& fields, std::uint32_t firstDate, const std::vector<std::string>& days)
{
    using namespace pellkit::test;
    constexpr std::uint8_t kEventsPerType = 12;
    constexpr std::uint8_t kFaultsPerType = 24;
    constexpr std::uint16_t kVehicles = 200;
    constexpr std::uint8_t kPlaces = 112;
    std::uint16_t newest = 0;
    const Bytes ring = CardActivityRing(firstDate, days, newest);
    const auto at = [&](std::size_t i) { return firstDate + static_cast<std::uint32_t>(i * 5437 % (days.size() * kDaySeconds)); };
    const auto incident = [&](std::uint8_t type, std::size_t i) {
        return Concat({Bytes{type}, BE32(at(i)), BE32(at(i) + 600), Registration(static_cast<int>(i))});
    };
    Bytes events;
    for (std::uint8_t type = 1; type <= 6; ++type)
        for (std::size_t i = 0; i < kEventsPerType; ++i)
            Append(events, incident(type, i));
    Bytes faults;
    for (std::uint8_t type : {std::uint8_t{0x31}, std::uint8_t{0x35}})
        for (std::size_t i = 0; i < kFaultsPerType; ++i)
            Append(faults, incident(type, i));
    Bytes vehicles = BE16(kVehicles - 1);
    for (std::size_t i = 0; i < kVehicles; ++i) {
        const auto km = static_cast<std::uint32_t>(100000 + i * 350);
        Bytes record;
        AppendBE(record, km, 3);
        AppendBE(record, km + 340, 3);
        Append(record, Concat({BE32(at(i)), BE32(at(i) + 3600), Registration(static_cast<int>(i % 7)), BE16(0)}));
        Append(vehicles, record);
    }
    Bytes places{static_cast<std::uint8_t>(kPlaces - 1)};
    for (std::size_t i = 0; i < kPlaces; ++i) {
        Bytes record = Concat({BE32(at(i)), Bytes{static_cast<std::uint8_t>(i % 2), 0x11, 0x00}});
        AppendBE(record, static_cast<std::uint32_t>(100000 + i * 700), 3);
        Append(places, record);
    }
    CardImageBuilder card;
    card.AddFile(0x0002, 0, Bytes(25, 0x01)).AddFile(0x0005, 0, Bytes(8, 0x02));
    card.AddSigned(0x0501, CardImageBuilder::ApplicationIdentificationBody(
                               {.noOfEventsPerType = kEventsPerType,
                                .noOfFaultsPerType = kFaultsPerType,
                                .activityStructureLength = static_cast<std::uint16_t>(ring.size()),
                                .noOfCardVehicleRecords = kVehicles,
                                .noOfCardPlaceRecords = kPlaces}));
    card.AddFile(0xC100, 0, Bytes(194, 0x5A)).AddFile(0xC108, 0, Bytes(194, 0x5A));
    card.AddSigned(0x0520, CardImageBuilder::IdentificationBody(fields.nation, fields.cardNumber, fields.surname,
                                                                fields.firstNames));
    card.AddCardDownload(*fields.lastDownload);
    card.AddSigned(0x0502, events).AddSigned(0x0503, faults);
    card.AddSigned(0x0504, Concat({BE16(0), BE16(newest), ring}));
    card.AddSigned(0x0505, vehicles).AddSigned(0x0506, places);
    card.AddSigned(0x0507, Concat({BE32(at(0)), Registration(1)}));
    card.AddSigned(0x0508, Bytes(46, 0x00)).AddSigned(0x0522, Bytes(56 * 5, 0x00));
    return card.Image();
}

// The downloads of one driver's card, each read out at the end of its days.
std::vector<pellkit::test::Bytes> Archives(int driver, int archives, bool full)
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
        const auto fields =
            pellkit::test::TCardFields{}.Nation(0x11).Number(number).Holder("FLEET", "DRIVER").LastDownload(download);
        const std::uint32_t first = kMonday + static_cast<std::uint32_t>(begin) * kDaySeconds;
        out.push_back(full ? FullCard(fields, first, charts) : pellkit::test::CardWithDays(fields, first, charts));
    }
    return out;
}

std::string Secs(double seconds) { return bench::Fixed(seconds, 2) + " s"; }
std::string Milli(double seconds) { return bench::Fixed(seconds * 1000, 1) + " ms"; }

// The column's first run over copies of the generation-2 card samples.
int SamplesRun(const std::string& samplesDir, int files, const bench::TempDir& dir)
{
    std::vector<Bytes> samples;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(samplesDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".ddd" && name.rfind("card-", 0) == 0 && name.find("gen2") != std::string::npos)
            samples.push_back(bench::ReadFile(entry.path()));
    }
    if (samples.empty()) {
        std::fprintf(stderr, "register-column: no generation-2 card samples in %s\n", samplesDir.c_str());
        return 0;
    }
    const auto folder = dir.Path() / "samples";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < files; ++i) {
        const Bytes& data = samples[static_cast<std::size_t>(i) % samples.size()];
        std::ofstream(folder / ("S" + std::to_string(i) + ".DDD"), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    reg::TRegisterOptions run;
    run.today = kMonday;
    bench::Clock::time_point countingFrom{};
    run.countProgress = [&](std::size_t, std::size_t) {
        if (countingFrom == bench::Clock::time_point{})
            countingFrom = bench::Clock::now();
    };
    run.cacheFile = dir.Path() / "samples-cache" / "register.db";
    run.countInfringements = true;
    const reg::TRegister result = reg::BuildRegister({folder}, run);
    const auto end = bench::Clock::now();
    const double counting = countingFrom == bench::Clock::time_point{} ? 0 : bench::Seconds(end - countingFrom);
    bench::Row("Register column",
               std::to_string(files) + " copies of the " + std::to_string(samples.size()) +
                   " generation-2 card samples (" + std::to_string(result.rows.size()) +
                   " drivers), first run: the column's phase",
               Secs(counting));
    return 0;
}


} // namespace

int RunRegisterColumn(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const int drivers = static_cast<int>(std::clamp<long>(options.Number("drivers", 1000), 1, 100000));
    const int archives = static_cast<int>(std::clamp<long>(options.Number("archives", 10000), drivers, 1000000));
    const int each = std::max(1, archives / drivers);
    const bool full = !options.Has("small");
    const bench::TempDir dir;
    const auto folder = dir.Path() / "archives";
    std::filesystem::create_directories(folder);
    std::uintmax_t bytes = 0;
    for (int d = 0; d < drivers; ++d) {
        const auto made = Archives(d, each, full);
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
    if (options.Has("samples"))
        return SamplesRun(options.Text("samples"), files, dir);
    return 0;
}
