// Reading a driver card image and building its views, as the viewer and the
// command line do: the image read through both applications, the card view
// with its activity days, then the verification. The first reading, then the
// median and p90 of more (warm); the viewer's goal for the whole opening of a
// smart tachograph card is under 200 ms warm, and these steps must leave it
// most of that.
//
//   card [--file FILE] [--readings N]
//
// Without --file the card is made up: a smart tachograph card of version 2
// with both applications and every list full, the largest a card holds.

#include "Bench.h"
#include "BenchSupport.h"

#include "SmartCardBuilder.h"
#include "uCardView.h"
#include "uCertificates.h"
#include "uDriverCardImage.h"
#include "uVerifyView.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using pellkit::test::Bytes;

constexpr double kGoalSeconds = 0.2;

std::string Milli(double seconds) { return bench::Fixed(seconds * 1000, 2) + " ms"; }

} // namespace

int RunCard(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const int readings = static_cast<int>(options.Number("readings", 50));
    const std::string path = options.Text("file");
    Bytes image;
    std::string what;
    if (path.empty()) {
        pellkit::test::SmartCard made;
        made.version = 2;
        made.counts = pellkit::test::SmartCardCounts::Full();
        made.activityDays = 365;
        image = pellkit::test::MakeSmartCardImage(made);
        what = "a made-up full smart card, version 2, both applications (" + std::to_string(image.size()) + " bytes)";
    } else {
        std::ifstream in(path, std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        what = "the card " + std::filesystem::path(path).filename().string();
        if (image.empty()) {
            bench::Row("Card", "read " + what, "the file cannot be read");
            return 1;
        }
    }

    std::size_t days = 0;
    const auto view = [&]() -> double {
        const auto t0 = bench::Clock::now();
        TMemoryStream stream = TMemoryStream::Borrow(image);
        TDriverCardImage card;
        card.Load(stream);
        days = views::ViewCard(card).activities.size();
        return bench::Seconds(bench::Clock::now() - t0);
    };
    const auto verify = [&]() -> double {
        const auto t0 = bench::Clock::now();
        TCertificateStore store;
        (void)views::VerifyCardImage(image, store).Overall();
        return bench::Seconds(bench::Clock::now() - t0);
    };

    const double first = view();
    const double firstVerify = verify();
    std::vector<double> warm;
    std::vector<double> warmVerify;
    for (int i = 0; i < readings; ++i) {
        warm.push_back(view());
        warmVerify.push_back(verify());
    }
    const double median = bench::Quantile(warm, 0.5);
    const std::string n = std::to_string(readings);
    std::fprintf(stderr, "  %zu days of activities\n", days);
    bench::Row("Card", "read and view " + what + ", first time", Milli(first));
    bench::Row("Card", "read and view " + what + ", warm (median of " + n + ")",
               Milli(median) + " (" + bench::Fixed(median / kGoalSeconds, 3) + " of the viewer's goal); p90 " +
                   Milli(bench::Quantile(warm, 0.9)),
               "< 200 ms", bench::Verdict(median < kGoalSeconds));
    bench::Row("Card", "verify " + what + ", first time; warm (median of " + n + ")",
               Milli(firstVerify) + "; " + Milli(bench::Quantile(warmVerify, 0.5)));
    return 0;
}
