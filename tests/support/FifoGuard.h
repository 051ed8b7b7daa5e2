#pragma once
// A FIFO for the tests of code that must never wait on one. If the code
// under test still waits on it after a few seconds, the guard opens the
// other end and closes it again, which ends the wait: the test then fails
// on Released() instead of hanging until the test runner kills it.

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellkit::test {

class TFifoGuard {
public:
    explicit TFifoGuard(std::filesystem::path path, std::chrono::seconds patience = std::chrono::seconds(5))
        : path_(std::move(path)), made_(::mkfifo(path_.c_str(), 0600) == 0),
          guard_([this, patience] { Watch(patience); })
    {
    }
    ~TFifoGuard()
    {
        Done();
        guard_.join();
        std::filesystem::remove(path_);
    }
    TFifoGuard(const TFifoGuard&) = delete;
    TFifoGuard& operator=(const TFifoGuard&) = delete;

    bool Made() const { return made_; }
    // The code under test is done with the FIFO.
    void Done()
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        wake_.notify_all();
    }
    // Whether the guard had to end a wait.
    bool Released() const
    {
        std::lock_guard lock(mutex_);
        return released_;
    }

private:
    void Watch(std::chrono::seconds patience)
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, patience, [this] { return done_; }))
            return;
        // Until Done: a reader that opens it again is let go again.
        while (!done_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                released_ = true;
                ::close(fd);
            }
            wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
        }
    }

    std::filesystem::path path_;
    bool made_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool released_ = false;
    std::thread guard_;
};

} // namespace pellkit::test
