#pragma once
// The register's pool of worker threads: jobs run on up to one thread per
// core while the calling thread reports progress and watches the cancel
// flag. Reading the archives and counting the drivers' infringements share it.

#include <atomic>
#include <cstddef>
#include <functional>
#include <vector>

namespace reg {

struct TPoolOptions {
    unsigned threads = 0; // 0: one per core
    // Jobs finished so far; called from the calling thread. May be empty.
    std::function<void(std::size_t done)> progress;
    const std::atomic<bool>* cancel = nullptr;
};

// Runs job(0) to job(count - 1), each once, on the pool. A job writes only
// what belongs to its index; what it wrote is visible to the caller on
// return. After a cancel, the jobs begun are finished and no new one is
// begun. A job that throws counts as not done. Returns which jobs were done.
std::vector<bool> RunOnPool(std::size_t count, const std::function<void(std::size_t)>& job,
                            const TPoolOptions& options);

} // namespace reg
