#pragma once
// The register's count of each driver's recent infringements of the driving,
// rest and working time rules, over the card's whole history: every archive
// of the card the register found, merged by day, the newest download winning
// a day two of them hold. The weeks before the days counted are read too, so
// that the fortnight and compensation rules see them.
//
// The count depends on the archives alone (their bytes and file times), never
// on today: it is cached under a key made of them, and a driver whose
// archives are unchanged is not read again. Run on the register's worker
// thread; the drivers are counted on the register's pool.

#include "uRegister.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace reg {

class TRegisterCache;

// The days counted: those before the end of the data, not before today, so
// that a card not downloaded lately is not shown clean for want of data.
inline constexpr int kRecentInfringementDays = 28;

struct TCountOptions {
    TRegisterCache* cache = nullptr; // null: every driver is counted from its archives
    unsigned threads = 0;            // 0: one per core
    // Drivers done (from the cache or counted), of all driver card rows; called from the calling thread.
    std::function<void(std::size_t done, std::size_t total)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

// Sets recentInfringements of every driver card row whose archives
// (archiveFiles) hold days; the others keep none. Counts the drivers the
// cache does not answer for, and keeps their counts in it. Stops early when
// cancel is set (r.cancelled): the rows counted keep their count, and so
// does the cache.
void CountRecentInfringements(TRegister& r, const TCountOptions& options = {});

// What a row's count is cached under: it changes with the card, with any of
// its archives (path, size, modification time), with the days counted and
// with the rules (compliance::kRuleSetVersion).
std::string CountKey(const TRegisterRow& row);

} // namespace reg
