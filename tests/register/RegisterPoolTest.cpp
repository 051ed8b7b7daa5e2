// The register's worker pool: every job once, its results seen by the caller,
// progress and cancel on the calling thread, a job that throws never taking
// the pool down; with the register's own work (drivers' histories analysed)
// on several threads at once, so that ThreadSanitizer sees it.

#include "DriverDaysBuilder.h"
#include "uDriverHistory.h"
#include "uRegisterPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kMon = 1706486400; // 2024-01-29 00:00 UTC, a Monday
constexpr std::uint32_t kDaySeconds = 86400;

std::size_t Done(const std::vector<bool>& done)
{
    std::size_t n = 0;
    for (const bool d : done)
        n += d ? 1 : 0;
    return n;
}

// The infringements of one made-up driver's two days, the first too long when long.
std::size_t Infringements(int driver, bool longDay)
{
    char number[17];
    std::snprintf(number, sizeof number, "C%015d", driver);
    const pellkit::test::Bytes card = pellkit::test::CardWithDays(
        pellkit::test::TCardFields{}.Nation(0x11).Number(number).LastDownload(kMon + 2 * kDaySeconds + 3600), kMon,
        {longDay ? "06:00 D 18:00 R" : "06:00 D 10:00 R", "06:00 D 10:00 R"});
    compliance::THistoryBuilder builder;
    builder.Add("card", card);
    const compliance::THistories histories = builder.Finish();
    return histories.drivers.empty() ? 0 : compliance::AnalyseHistory(histories.drivers[0]).infringements.size();
}

} // namespace

TEST(RegisterPool, EveryJobOnceItsResultSeenAndProgressOnTheCallingThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (const unsigned threads : {1u, 4u}) {
        constexpr std::size_t kJobs = 24;
        std::vector<std::size_t> found(kJobs, 0);
        std::vector<std::size_t> reports;
        bool elsewhere = false;
        reg::TPoolOptions options;
        options.threads = threads;
        options.progress = [&](std::size_t done) {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            reports.push_back(done);
        };
        const std::vector<bool> done = reg::RunOnPool(
            kJobs, [&](std::size_t i) { found[i] = Infringements(static_cast<int>(i), i % 3 == 0); }, options);
        EXPECT_EQ(Done(done), kJobs) << threads;
        for (std::size_t i = 0; i < kJobs; ++i)
            EXPECT_EQ(found[i] > 0, i % 3 == 0) << threads << " job " << i;
        EXPECT_FALSE(elsewhere);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), kJobs);
    }
    EXPECT_TRUE(reg::RunOnPool(0, [](std::size_t) {}, {}).empty());
}

TEST(RegisterPool, ACancelBeginsNoNewJobAndAThrowingJobIsNotDone)
{
    // One worker begins no job before the last one is reported: the cancel stops it there.
    std::atomic<bool> cancel{false};
    std::atomic<int> begun{0};
    reg::TPoolOptions options;
    options.threads = 1;
    options.cancel = &cancel;
    options.progress = [&](std::size_t done) {
        if (done >= 3)
            cancel = true;
    };
    std::vector<bool> done = reg::RunOnPool(10, [&](std::size_t) { ++begun; }, options);
    EXPECT_EQ(begun.load(), 3);
    EXPECT_EQ(Done(done), 3u);
    EXPECT_TRUE(done[0] && done[1] && done[2]);

    // Several workers run ahead of what is reported by less than a job each
    // and finish what they began: a few jobs past the cancel, never the rest.
    cancel = false;
    begun = 0;
    options.threads = 4;
    done = reg::RunOnPool(100, [&](std::size_t) { ++begun; }, options);
    EXPECT_LE(begun.load(), 2 + 2 * 4 - 1);
    EXPECT_EQ(Done(done), static_cast<std::size_t>(begun.load()));

    // Set before: nothing begun.
    begun = 0;
    options.progress = nullptr;
    done = reg::RunOnPool(10, [&](std::size_t) { ++begun; }, options);
    EXPECT_EQ(begun.load(), 0);
    EXPECT_EQ(Done(done), 0u);

    cancel = false;
    done = reg::RunOnPool(
        8,
        [](std::size_t i) {
            if (i == 5)
                throw std::runtime_error("job 5");
        },
        options);
    EXPECT_EQ(Done(done), 7u);
    EXPECT_FALSE(done[5]);
}
