#include "uRegisterCompliance.h"

#include "uDriverHistory.h"
#include "uFileRead.h"
#include "uRegisterCache.h"
#include "uRegisterFile.h"
#include "uRegisterPool.h"
#include "uTrustAnchors.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace reg {

namespace {

// Raised when the way the register counts changes (which archives, which
// days), as compliance::kRuleSetVersion is when the rules do.
constexpr int kCountVersion = 1;

// Thrown out of a count to stop it between two archives.
struct TCancelled {};

std::string DriverKey(const TRegisterRow& row) { return std::to_string(row.nationCode) + '\n' + row.cardNumber; }

struct TCounted {
    std::optional<TInfringementCount> count;
    // false when an archive could not be read: the count is shown, not kept, so that the next run reads it.
    bool lasting = true;
};

// The card's history from its archives, analysed over the last days of its
// data. No count when no archive holds a day of it.
TCounted CountOf(const TRegisterRow& row, const std::atomic<bool>* cancel)
{
    TCounted counted;
    compliance::THistoryBuilder builder;
    for (const TRowArchive& archive : row.archiveFiles) {
        if (cancel && cancel->load())
            throw TCancelled();
        // Only the register's size limit: anything larger is no download it listed for this card.
        const TFileContent content = ReadWholeFile(archive.path, kMaxRegisterFileSize, TOpenRule::RegularOnly);
        if (!content.Ok()) {
            counted.lasting = false;
            continue;
        }
        const std::uint32_t fileTime =
            archive.modified > 0 && archive.modified <= UINT32_MAX ? static_cast<std::uint32_t>(archive.modified) : 0;
        builder.Add(archive.path, content.bytes, fileTime);
    }
    const compliance::THistories histories = builder.Finish();
    const compliance::TDriverHistory* driver = nullptr;
    for (const compliance::TDriverHistory& h : histories.drivers)
        if (h.cardNumber == row.cardNumber && h.nation == row.nationCode)
            driver = &h;
    if (!driver)
        return counted;
    // The end of the data, not today: the same archives give the same count on any day.
    std::uint32_t end = 0;
    for (const views::TActivitySpan& span : driver->timeline.spans)
        end = std::max(end, span.end);
    const std::uint32_t window = kRecentInfringementDays * kSecondsPerDay;
    const std::uint32_t from = end > window ? end - window : 0;
    const compliance::TAnalysis a = compliance::AnalyseHistory(*driver, from, 0);
    // No days read: no count, rather than a clean one.
    if (a.end <= a.begin)
        return counted;
    TInfringementCount count;
    for (const compliance::TInfringement& i : a.infringements) {
        ++count.all;
        count.vsi += i.severity == compliance::TSeverity::VerySerious;
        count.msi += i.severity == compliance::TSeverity::MostSerious;
    }
    counted.count = count;
    return counted;
}

} // namespace

std::string CountKey(const TRegisterRow& row)
{
    std::string text = "count " + std::to_string(kCountVersion) + "\nrules " +
                       std::to_string(compliance::kRuleSetVersion) + "\ndays " +
                       std::to_string(kRecentInfringementDays) + '\n' + DriverKey(row) + '\n';
    for (const TRowArchive& archive : row.archiveFiles) {
        const std::u8string path = archive.path.u8string();
        text.append(path.begin(), path.end());
        text += '\t' + std::to_string(archive.size) + '\t' + std::to_string(archive.mtime) + '\n';
    }
    const std::string hash = Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // Without a hash the text itself tells the sets apart.
    return hash.empty() ? text : hash;
}

void CountRecentInfringements(TRegister& r, const TCountOptions& options)
{
    std::vector<TRegisterRow*> drivers;
    for (TRegisterRow& row : r.rows)
        if (row.kind == TEntityKind::DriverCard)
            drivers.push_back(&row);
    const std::size_t total = drivers.size();
    if (options.progress)
        options.progress(0, total);
    // What the cache answers for first; the rest on the pool.
    const auto known = options.cache ? options.cache->Counts()
                                     : std::unordered_map<std::string, std::optional<TInfringementCount>>();
    std::vector<TRegisterRow*> toCount;
    std::vector<std::string> keys;
    for (TRegisterRow* row : drivers) {
        std::string key = CountKey(*row);
        if (const auto hit = known.find(key); hit != known.end()) {
            row->recentInfringements = hit->second;
            ++r.countsCached;
            continue;
        }
        toCount.push_back(row);
        keys.push_back(std::move(key));
    }
    if (options.progress && r.countsCached > 0)
        options.progress(r.countsCached, total);

    std::vector<TCounted> counts(toCount.size());
    std::vector<bool> done(toCount.size(), false);
    if (!(options.cancel && options.cancel->load())) {
        TPoolOptions pool;
        pool.threads = options.threads;
        pool.cancel = options.cancel;
        if (options.progress)
            pool.progress = [&](std::size_t n) { options.progress(r.countsCached + n, total); };
        const auto count = [&](std::size_t i) {
            try {
                counts[i] = CountOf(*toCount[i], options.cancel);
            } catch (const TCancelled&) {
                throw; // not done
            } catch (const std::exception&) {
                // The column stays empty for this driver, and the next run tries again.
                counts[i] = {std::nullopt, false};
            }
        };
        done = RunOnPool(toCount.size(), count, pool);
    }
    // The SQLite cache is written from this thread alone.
    std::vector<TCountEntry> learnt;
    for (std::size_t i = 0; i < toCount.size(); ++i) {
        if (!done[i]) {
            r.cancelled = true;
            continue;
        }
        toCount[i]->recentInfringements = counts[i].count;
        ++r.driversCounted;
        if (counts[i].lasting)
            learnt.push_back({keys[i], DriverKey(*toCount[i]), counts[i].count});
    }
    if (options.cache)
        options.cache->UpdateCounts(learnt);
}

} // namespace reg
