// Reading a smart tachograph VU download and building its views (ViewVu,
// with its activity days), against a generation-1 download of as many days
// of the same content read the same way in the same run: the ratio per
// megabyte is the figure, the times (CPU of the thread) only illustrate.
//
//   vu [--file FILE] [--days N] [--repeats N]
//
// Without --file the smart download is made up: version 2, N days (default
// 90) each with a card, activities, places, GNSS positions, a border
// crossing and a load; with --file that download (a sample), against a
// generation-1 download of as many days as it has.

#include "Bench.h"
#include "BenchSupport.h"

#include "SmartVuBuilder.h"
#include "uTachy1BDownload.h"
#include "uVuView.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace pellkit::test;

// The median CPU time of the thread over repeats runs of work, in seconds:
// on a machine shared with compilers, wall time measures them.
double Median(int repeats, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const double t0 = bench::ThreadCpuSeconds();
        work();
        times.push_back(bench::ThreadCpuSeconds() - t0);
    }
    return bench::Quantile(times, 0.5);
}

// Blocks read and views built, kept so that nothing is optimised away.
std::size_t ReadAndView(const Bytes& bytes, bool view)
{
    TMemoryStream stream = TMemoryStream::Borrow(bytes);
    TVuDownload download;
    download.LoadFromStream(stream);
    if (!view)
        return download.Blocks().size();
    return download.Blocks().size() + views::ViewVu(download).activities.size();
}

Bytes SmartDownload(int days)
{
    Bytes b = MakeSmartResponse(0x31, SmartOverviewData({.locks = 1, .controls = 2}));
    for (int d = 0; d < days; ++d) {
        const std::uint32_t day = kDay + 86400 * static_cast<std::uint32_t>(d);
        Append(b, MakeSmartResponse(
                      0x32, SmartActivitiesData({.day = day + 86399,
                                                 .odometerMidnight = 1000 + 250 * static_cast<std::uint32_t>(d),
                                                 .cards = {CardIWFields{.insertion = day + 6 * 3600,
                                                                        .withdrawal = day + 18 * 3600}},
                                                 .changes = {ActivityChange(0, false, false, kBreakRest, 0),
                                                             ActivityChange(1, false, true, kBreakRest, 0),
                                                             ActivityChange(0, false, false, kDriving, 360),
                                                             ActivityChange(0, false, false, kWork, 600),
                                                             ActivityChange(0, false, false, kDriving, 660),
                                                             ActivityChange(0, false, false, kBreakRest, 900)},
                                                 .places = 2,
                                                 .gnssAccumulatedDriving = 1,
                                                 .conditions = 1,
                                                 .borderCrossings = 1,
                                                 .loadUnloadOperations = 1})));
    }
    Append(b, Concat({MakeSmartResponse(0x33, SmartEventsFaultsData(5, 10, 3, 2)),
                      MakeSmartResponse(0x35, SmartTechnicalData({.calibrations = 4, .cards = 3, .consents = 2}))}));
    return b;
}

// A generation-1 download of as many days of the same activities.
Bytes FirstGenerationDownload(int days)
{
    Bytes b = MakeOverviewResponse(0x0D, "AB 123 CD", "WDB9634031L123456", kDay);
    for (int d = 0; d < days; ++d) {
        const std::uint32_t day = kDay + 86400 * static_cast<std::uint32_t>(d);
        Append(b, MakeTransferResponse(
                      0x02, ActivitiesData({.day = day + 86399,
                                            .odometerMidnight = 1000 + 250 * static_cast<std::uint32_t>(d),
                                            .cards = {CardIWFields{.insertion = day + 6 * 3600, .withdrawal = day + 18 * 3600}},
                                            .changes = {ActivityChange(0, false, false, kBreakRest, 0),
                                                        ActivityChange(1, false, true, kBreakRest, 0),
                                                        ActivityChange(0, false, false, kDriving, 360),
                                                        ActivityChange(0, false, false, kWork, 600),
                                                        ActivityChange(0, false, false, kDriving, 660),
                                                        ActivityChange(0, false, false, kBreakRest, 900)},
                                            .places = 2,
                                            .conditions = 1})));
    }
    Append(b, Concat({MakeTransferResponse(0x03, EventsFaultsData(5, 10, 3, 2)),
                      MakeTransferResponse(0x05, TechnicalData(4))}));
    return b;
}

std::string Kb(std::size_t bytes) { return std::to_string((bytes + 512) / 1024) + " KB"; }
std::string Milli(double seconds) { return bench::Fixed(seconds * 1000, 2) + " ms"; }
std::string PerMb(double seconds, std::size_t bytes) { return bench::Fixed(seconds * 1e3 * 1048576.0 / bytes, 1) + " ms/MB"; }

} // namespace

int RunVu(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const int repeats = static_cast<int>(options.Number("repeats", 50));
    const std::string file = options.Text("file");
    Bytes smart;
    std::string what;
    int days = static_cast<int>(options.Number("days", 90));
    if (!file.empty()) {
        smart = bench::ReadFile(file);
        TMemoryStream stream = TMemoryStream::Borrow(smart);
        TVuDownload download;
        download.LoadFromStream(stream);
        if (download.Blocks().empty() || !download.Blocks().front().Smart()) {
            bench::Row("VU reader", std::filesystem::path(file).filename().string(), "no smart tachograph download");
            return 1;
        }
        days = static_cast<int>(download.BlocksOf<vu1c::TVuActivities>().size());
        what = std::filesystem::path(file).filename().string() + " (" + std::to_string(days) + " days, " +
               Kb(smart.size()) + ")";
    } else {
        smart = SmartDownload(days);
        what = "a made-up smart download of " + std::to_string(days) + " days (" + Kb(smart.size()) + ")";
    }
    const Bytes first = FirstGenerationDownload(days);

    std::size_t sink = 0;
    ReadAndView(smart, true); // warm
    const double smartRead = Median(repeats, [&] { sink += ReadAndView(smart, false); });
    const double smartAll = Median(repeats, [&] { sink += ReadAndView(smart, true); });
    const double firstRead = Median(repeats, [&] { sink += ReadAndView(first, false); });
    const double firstAll = Median(repeats, [&] { sink += ReadAndView(first, true); });
    std::fprintf(stderr, "%zu blocks and days read\n", sink);

    const std::string median = " (median of " + std::to_string(repeats) + ")";
    bench::Row("VU reader", "read " + what + median, Milli(smartRead) + ", " + PerMb(smartRead, smart.size()));
    bench::Row("VU reader", "read and view " + what + median, Milli(smartAll) + ", " + PerMb(smartAll, smart.size()));
    bench::Row("VU reader", "read and view a generation-1 download of as many days (" + Kb(first.size()) + ")" + median,
               Milli(firstAll) + ", " + PerMb(firstAll, first.size()));
    bench::Row("VU reader", "smart over generation 1, per MB: read; read and view",
               bench::Fixed((smartRead / smart.size()) / (firstRead / first.size()), 2) + "; " +
                   bench::Fixed((smartAll / smart.size()) / (firstAll / first.size()), 2));
    return 0;
}
