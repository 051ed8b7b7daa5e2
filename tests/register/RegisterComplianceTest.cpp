// The register's count of a driver's recent infringements: the last days of
// the card's data over all its archives, never older ones, nothing for what
// is no card; cached so that an unchanged fleet is not read again.

#include "ArchiveFolderTest.h"
#include "DriverDaysBuilder.h"
#include "VuBlockBuilder.h"
#include "uRegisterCache.h"
#include "uRegisterCompliance.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using pellkit::test::Bytes;

namespace {

constexpr std::uint32_t kMon = 1706486400; // 2024-01-29 00:00 UTC, a Monday
constexpr std::uint32_t kDaySeconds = 86400;
constexpr std::uint32_t kToday = kMon + 60 * kDaySeconds;
const std::string kClean = "06:00 D 10:00 R";
// Twelve hours' driving without a break.
const std::string kLong = "06:00 D 18:00 R";

// A download of the card holding days from first on, read out an hour into the day after the last.
Bytes Card(const std::string& number, std::uint32_t first, const std::vector<std::string>& days)
{
    const std::uint32_t download = first + static_cast<std::uint32_t>(days.size()) * kDaySeconds + 3600;
    return pellkit::test::CardWithDays(
        pellkit::test::TCardFields{}.Nation(0x0D).Number(number).Holder("DRIVER", "A").LastDownload(download), first,
        days);
}

// Days of rest (empty) with chart on the day at index.
std::vector<std::string> Days(int count, int index, const std::string& chart)
{
    std::vector<std::string> days(static_cast<std::size_t>(count));
    days[static_cast<std::size_t>(index)] = chart;
    return days;
}

class RegisterCompliance : public TArchiveFolderTest {
protected:
    reg::TRegisterOptions Options() const
    {
        reg::TRegisterOptions options;
        options.cacheFile = Cache();
        options.today = kToday;
        options.countInfringements = true;
        return options;
    }
    reg::TRegister Run() const { return reg::BuildRegister({Folder()}, Options()); }

    static std::optional<reg::TInfringementCount> CountOf(const reg::TRegister& r, const std::string& card)
    {
        const auto it = std::find_if(r.rows.begin(), r.rows.end(),
                                     [&](const reg::TRegisterRow& row) { return row.cardNumber == card; });
        EXPECT_NE(it, r.rows.end()) << card;
        return it == r.rows.end() ? std::nullopt : it->recentInfringements;
    }
};

} // namespace

TEST_F(RegisterCompliance, CountsTheLastDaysOfTheCardsWholeHistory)
{
    const struct {
        const char* card;
        std::vector<Bytes> archives;
        std::optional<bool> infringing; // none: no count
    } cases[] = {
        {"DF000000000001", {Card("DF000000000001", kMon, {kLong, kClean})}, true},
        // Forty days after the long day: out of the days counted.
        {"DF000000000002", {Card("DF000000000002", kMon, Days(41, 0, kLong)), }, false},
        // The long day is only in the older download.
        {"DF000000000003",
         {Card("DF000000000003", kMon, {kLong}), Card("DF000000000003", kMon + kDaySeconds, {kClean, kClean})},
         true},
        // A day two downloads hold is the newer one's.
        {"DF000000000004",
         {Card("DF000000000004", kMon, {kLong}), Card("DF000000000004", kMon, {kClean, kClean})},
         false},
        // No day at all: no count rather than a clean one.
        {"DF000000000005", {Card("DF000000000005", kMon, {})}, std::nullopt},
    };
    for (const auto& c : cases)
        for (std::size_t a = 0; a < c.archives.size(); ++a)
            Write(std::string(c.card) + "_" + std::to_string(a) + ".DDD", c.archives[a]);
    Write("vu.DDD", pellkit::test::MakeOverviewResponse(0x0D, "B 1", "VIN00000000000001", kToday - kDaySeconds));

    const reg::TRegister r = Run();
    ASSERT_FALSE(r.cancelled);
    EXPECT_EQ(r.driversCounted, std::size(cases));
    for (const auto& c : cases) {
        const std::optional<reg::TInfringementCount> n = CountOf(r, c.card);
        ASSERT_EQ(n.has_value(), c.infringing.has_value()) << c.card;
        if (!n)
            continue;
        EXPECT_EQ(n->all > 0, *c.infringing) << c.card;
        EXPECT_LE(n->vsi + n->msi, n->all) << c.card;
    }
    for (const reg::TRegisterRow& row : r.rows) {
        if (row.kind == reg::TEntityKind::VehicleUnit) {
            EXPECT_FALSE(row.recentInfringements);
        }
    }

    // Without the column asked for, nothing is counted.
    reg::TRegisterOptions plain = Options();
    plain.countInfringements = false;
    const reg::TRegister without = reg::BuildRegister({Folder()}, plain);
    EXPECT_EQ(without.driversCounted + without.countsCached, 0u);
    EXPECT_TRUE(std::none_of(without.rows.begin(), without.rows.end(),
                             [](const reg::TRegisterRow& row) { return row.recentInfringements.has_value(); }));
}

TEST_F(RegisterCompliance, AnUnchangedFleetIsNotReadAgainAndAChangedDriverIs)
{
    const fs::path a = Write("a.DDD", Card("DF000000000001", kMon, {kLong, kClean}));
    Write("b.DDD", Card("DF000000000002", kMon, {kClean}));
    Write("none.DDD", Card("DF000000000003", kMon, {}));

    const reg::TRegister first = Run();
    EXPECT_EQ(first.driversCounted, 3u);
    ASSERT_TRUE(CountOf(first, "DF000000000001"));
    ASSERT_GT(CountOf(first, "DF000000000001")->all, 0);

    // Another day, the same archives: every count, the "no count" too, comes from the cache.
    reg::TRegisterOptions later = Options();
    later.today = kToday + 100 * kDaySeconds;
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    later.countProgress = [&](std::size_t done, std::size_t total) { calls.emplace_back(done, total); };
    const reg::TRegister second = reg::BuildRegister({Folder()}, later);
    EXPECT_EQ(second.driversCounted, 0u);
    EXPECT_EQ(second.countsCached, 3u);
    for (const char* card : {"DF000000000001", "DF000000000002", "DF000000000003"})
        EXPECT_EQ(CountOf(second, card), CountOf(first, card)) << card;
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), (std::pair<std::size_t, std::size_t>{3, 3}));

    // The archive rewritten with a clean day: only its driver is counted again, with the new count.
    const auto stamp = fs::last_write_time(a);
    Write("a.DDD", Card("DF000000000001", kMon, {kClean, kClean}));
    fs::last_write_time(a, stamp + std::chrono::seconds(5));
    const reg::TRegister changed = Run();
    EXPECT_EQ(changed.driversCounted, 1u);
    EXPECT_EQ(CountOf(changed, "DF000000000001")->all, 0);

    // A new download of the driver counts the driver again; so does one gone.
    const fs::path added = Write("a2.DDD", Card("DF000000000001", kMon + 2 * kDaySeconds, {kLong}));
    reg::TRegister more = Run();
    EXPECT_EQ(more.driversCounted, 1u);
    EXPECT_GT(CountOf(more, "DF000000000001")->all, 0);
    fs::remove(added);
    more = Run();
    EXPECT_EQ(more.driversCounted, 1u);
    EXPECT_EQ(CountOf(more, "DF000000000001")->all, 0);
    EXPECT_EQ(Run().driversCounted, 0u);
}

TEST_F(RegisterCompliance, ABrokenCacheCostsTimeNeverTheCount)
{
    Write("a.DDD", Card("DF000000000001", kMon, {kLong}));
    Write("b.DDD", Card("DF000000000002", kMon, {kClean}));
    const reg::TRegister first = Run();
    ASSERT_EQ(first.driversCounted, 2u);

    // A row no build writes (a negative count) is no answer.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Cache().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE counts SET vsi = -1 WHERE counted = 1 AND all_count > 0", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    reg::TRegister r = Run();
    EXPECT_EQ(r.driversCounted, 1u);
    EXPECT_EQ(CountOf(r, "DF000000000001"), CountOf(first, "DF000000000001"));

    // Not a database at all: rebuilt, every driver counted again, then cached.
    {
        std::ofstream junk(Cache(), std::ios::binary | std::ios::trunc);
        junk << std::string(4096, 'J');
    }
    r = Run();
    EXPECT_EQ(r.driversCounted, 2u);
    EXPECT_EQ(CountOf(r, "DF000000000001"), CountOf(first, "DF000000000001"));
    EXPECT_EQ(Run().driversCounted, 0u);

    // A cache that cannot be written: every run counts, none fails.
    reg::TRegisterOptions options = Options();
    options.cacheFile = Folder() / "a.DDD" / "register.db"; // below a file
    for (int run = 0; run < 2; ++run) {
        r = reg::BuildRegister({Folder()}, options);
        EXPECT_EQ(r.driversCounted, 2u);
        EXPECT_EQ(CountOf(r, "DF000000000002"), CountOf(first, "DF000000000002"));
    }
}

TEST_F(RegisterCompliance, ACancelOrAnUnreadableArchiveLeavesTheRestForTheNextRun)
{
    for (int i = 0; i < 5; ++i)
        Write("card" + std::to_string(i), Card("DF00000000000" + std::to_string(i), kMon, {kLong}));
    std::atomic<bool> cancel{false};
    reg::TRegisterOptions options = Options();
    options.cancel = &cancel;
    // One worker, which begins no driver before the last one is reported: the cancel stops it there.
    options.threads = 1;
    options.countProgress = [&](std::size_t done, std::size_t) {
        if (done == 2)
            cancel = true;
    };
    const reg::TRegister stopped = reg::BuildRegister({Folder()}, options);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.driversCounted, 2u);
    EXPECT_EQ(stopped.rows.size(), 5u);
    EXPECT_EQ(std::count_if(stopped.rows.begin(), stopped.rows.end(),
                            [](const reg::TRegisterRow& row) { return row.recentInfringements.has_value(); }),
              2);

    cancel = false;
    options.threads = 0;
    options.countProgress = nullptr;
    const reg::TRegister rest = reg::BuildRegister({Folder()}, options);
    EXPECT_FALSE(rest.cancelled);
    EXPECT_EQ(rest.countsCached, 2u);
    EXPECT_EQ(rest.driversCounted, 3u);

    // An archive gone after the listing: the others are counted and shown, and
    // the count is not kept, so that the next run reads the card again.
    const fs::path kept = Write("kept", Card("DF000000000009", kMon, {kLong}));
    reg::TRegisterRow row;
    row.cardNumber = "DF000000000009";
    row.nationCode = 0x0D;
    row.archiveFiles = {{kept, 1, 1, 1}, {Folder() / "gone", 1, 1, 1}};
    reg::TRegisterCache cache(Cache(), "trust");
    reg::TCountOptions withCache;
    withCache.cache = &cache;
    for (int run = 0; run < 2; ++run) {
        reg::TRegister r;
        r.rows = {row};
        reg::CountRecentInfringements(r, withCache);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.driversCounted, 1u) << run;
        ASSERT_TRUE(r.rows[0].recentInfringements);
        EXPECT_GT(r.rows[0].recentInfringements->all, 0);
    }
    // Every archive there: kept.
    row.archiveFiles.pop_back();
    for (const std::size_t counted : {1u, 0u}) {
        reg::TRegister r;
        r.rows = {row};
        reg::CountRecentInfringements(r, withCache);
        EXPECT_EQ(r.driversCounted, counted);
    }
}
