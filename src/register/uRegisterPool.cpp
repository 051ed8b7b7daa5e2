#include "uRegisterPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace reg {

std::vector<bool> RunOnPool(std::size_t count, const std::function<void(std::size_t)>& job,
                            const TPoolOptions& options)
{
    std::vector<bool> done(count, false);
    if (count == 0)
        return done;
    const std::size_t wanted = options.threads ? options.threads : std::thread::hardware_concurrency();
    const std::size_t threads = std::clamp<std::size_t>(wanted, 1, std::min<std::size_t>(count, 16));
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable changed;  // a job ended, or a worker did
    std::condition_variable reported; // the calling thread caught up, or stopped
    bool stop = false;                // guarded by lock
    std::size_t finished = 0;         // guarded by lock
    std::size_t told = 0;             // guarded by lock: jobs the calling thread has reported
    std::size_t running = threads;    // guarded by lock
    const auto work = [&] {
        for (;;) {
            {
                // The workers stay at most one job each ahead of what is
                // reported: a cancel from the progress callback stops them
                // there (one worker: at the very next job).
                std::unique_lock guard(lock);
                reported.wait(guard, [&] { return stop || finished - told < threads; });
                if (stop)
                    break;
            }
            // A cancel from another thread stops the workers at once, without waiting for a report.
            if (options.cancel && options.cancel->load())
                break;
            const std::size_t i = next++;
            if (i >= count)
                break;
            bool ok = true;
            try {
                job(i);
            } catch (...) {
                ok = false;
            }
            const std::lock_guard guard(lock);
            done[i] = ok;
            ++finished;
            changed.notify_one();
        }
        const std::lock_guard guard(lock);
        --running;
        changed.notify_one();
    };
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(work);

    std::unique_lock guard(lock);
    while (running > 0) {
        // Woken by each job, and now and then to look at the cancel flag.
        changed.wait_for(guard, std::chrono::milliseconds(100));
        while (told < finished) {
            const std::size_t now = finished;
            if (options.progress) {
                guard.unlock();
                options.progress(now);
                guard.lock();
            }
            // Jobs already begun are finished and kept; no new one is begun.
            if (options.cancel && options.cancel->load())
                stop = true;
            told = now;
        }
        if (options.cancel && options.cancel->load())
            stop = true;
        reported.notify_all();
    }
    guard.unlock();
    pool.clear();
    return done;
}

} // namespace reg
