// pellkit-cli inspect --json over many files: each file's part of the
// document is written as it is done, so the peak memory must not grow with
// the number of files. The verdict is the ratio of the peak resident memory
// for N files to that for one, both measured in this run (goal: <= 1.5).
//
//   inspect [--files N] [--file FILE]
//
// Without --file the card is made up: a year of working days and weekends.
// The same file is named N times: each naming is read, decoded and
// verified anew.

#include "Bench.h"
#include "BenchSupport.h"

#include "CardImageBuilder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kMB = 1024.0 * 1024.0;
constexpr double kGoalRatio = 1.5;

} // namespace

int RunInspect(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const long files = std::max(2L, options.Number("files", 1000));
    const bench::TempDir work;
    std::string path = options.Text("file");
    std::string what = std::filesystem::path(path).filename().string();
    if (path.empty()) {
        path = (work.Path() / "card.ddd").string();
        // 2024-01-01: a year of days before it.
        const pellkit::test::Bytes card = pellkit::test::SyntheticWorkingCardImage(1, 365, 1704067200);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(card.data()),
                                                    static_cast<std::streamsize>(card.size()));
        what = "a made-up card of 365 days";
    }

    const auto peak = [&](long count, double& seconds) -> double {
        std::vector<std::string> args{"inspect", "--json"};
        args.insert(args.end(), static_cast<std::size_t>(count), path);
        const bench::RunOutcome run = bench::RunToEnd(bench::BinDir() / "pellkit-cli", args);
        seconds = run.wallSeconds;
        if (run.status != 0 && run.status != 4) {
            std::fprintf(stderr, "inspect: pellkit-cli inspect --json ended with %d\n", run.status);
            return -1;
        }
        return static_cast<double>(run.usage.ru_maxrss) * 1024.0; // KiB on Linux
    };
    double oneSeconds = 0;
    double manySeconds = 0;
    const double one = peak(1, oneSeconds);
    const double many = peak(files, manySeconds);
    if (one <= 0 || many <= 0) {
        bench::Row("pellkit-cli inspect --json peak RSS", what, "pellkit-cli failed");
        return 1;
    }
    const std::string n = std::to_string(files);
    bench::Row("pellkit-cli inspect --json peak RSS", what + ", 1 file",
               bench::Fixed(one / kMB, 1) + " MB (" + bench::Fixed(oneSeconds, 2) + " s)");
    bench::Row("pellkit-cli inspect --json peak RSS", what + ", " + n + " files",
               bench::Fixed(many / kMB, 1) + " MB (" + bench::Fixed(manySeconds, 1) + " s)");
    bench::Row("pellkit-cli inspect --json memory growth", "peak RSS for " + n + " files / for 1 file",
               bench::Fixed(many / one, 2), "bounded (<= " + bench::Fixed(kGoalRatio, 1) + ")",
               bench::Verdict(many / one <= kGoalRatio));
    return 0;
}
