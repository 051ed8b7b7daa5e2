#pragma once
// The register's count of each driver's recent infringements of the driving,
// rest and working time rules, from the archive of the card's latest
// download. Run on the register's worker thread: it reads and analyses one
// archive per driver.

#include "uRegister.h"

#include <atomic>

namespace reg {

// The days counted: those before the end of the data, not before today, so
// that a card not downloaded lately is not shown clean for want of data.
inline constexpr int kRecentInfringementDays = 28;

// Sets recentInfringements of every driver card row whose latest archive
// holds days; the others keep none. Stops early when cancel is set.
void CountRecentInfringements(TRegister& r, const std::atomic<bool>* cancel = nullptr);

} // namespace reg
