// Whole-file reads on Linux and other POSIX systems.
#include "uFileRead.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most bytes that one read asks for.
constexpr std::size_t kChunk = 64 * 1024;

// Closes the descriptor on every return path of ReadWholeFile, including the early failures after
// the open.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// A result carrying only a failure and its errno, with no bytes.
TFileContent Failed(TReadFailure failure, int error = 0)
{
    TFileContent content;
    content.failure = failure;
    content.systemError = error;
    return content;
}

// Reads to the end or to one byte past limit.
TFileContent ReadDescriptor(int fd, std::size_t limit, std::size_t headBytes, std::size_t expected)
{
    // Reserving min(expected, limit) + 1 lets a regular file fill without regrowth; the extra byte
    // holds the one that proves overflow.
    TFileContent content;
    content.bytes.reserve(std::min(expected, limit) + 1);
    for (;;) {
        // Never asks beyond limit + 1 in total: with limit 100 and 60 bytes held, want is
        // min(65536, 41) = 41.
        const std::size_t want = std::min(kChunk, limit + 1 - content.bytes.size());
        const std::size_t had = content.bytes.size();
        content.bytes.resize(had + want);
        const ssize_t n = ::read(fd, content.bytes.data() + had, want);
        // Shrinks back to what actually arrived; a negative n adds nothing.
        content.bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0) {
            // One byte past limit proves the input too large, so the rest is never read.
            if (content.bytes.size() > limit)
                break;
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor left non-blocking by whoever handed it over: wait for it.
            pollfd wait{fd, POLLIN, 0};
            // An infinite poll waits until data or end of input arrives; a poll interrupted by a
            // signal retries too, and any other poll failure is reported with its errno.
            if (::poll(&wait, 1, -1) >= 0 || errno == EINTR)
                continue;
        }
        return Failed(TReadFailure::CannotRead, errno);
    }
    // On overflow size is limit + 1, the bytes read before stopping.
    content.size = content.bytes.size();
    if (content.bytes.size() > limit) {
        content.failure = TReadFailure::TooLarge;
        // Only the head is kept: with headBytes 16 and 101 bytes read, 16 remain.
        content.bytes.resize(std::min(headBytes, content.bytes.size()));
        content.bytes.shrink_to_fit();
    }
    return content;
}

} // namespace

TFileContent ReadWholeFile(const std::filesystem::path& path, std::size_t limit, TOpenRule rule, std::size_t headBytes)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (rule == TOpenRule::RegularOnly ? O_NONBLOCK : 0);
    // An open interrupted by a signal is retried, not reported.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Failed(TReadFailure::CannotOpen, errno);
    const TDescriptor file(fd);
    struct stat status = {};
    // fstat on the open descriptor checks the file actually opened, not whatever the path names
    // afterwards.
    if (::fstat(fd, &status) != 0)
        return Failed(TReadFailure::CannotRead, errno);
    if (S_ISDIR(status.st_mode))
        return Failed(TReadFailure::IsFolder, EISDIR);
    const bool regular = S_ISREG(status.st_mode);
    if (!regular && rule == TOpenRule::RegularOnly)
        return Failed(TReadFailure::NotRegular);
    // For a regular file over the limit, ReadDescriptor runs with limit min(headBytes, limit):
    // with headBytes 16 it reads 17 bytes and keeps 16, and size is then replaced by the whole
    // file's st_size.
    if (regular && static_cast<std::uintmax_t>(status.st_size) > limit) {
        // Only the head is wanted: the rest is never read.
        TFileContent head = ReadDescriptor(fd, std::min(headBytes, limit), headBytes, headBytes);
        if (head.failure == TReadFailure::CannotRead)
            return head;
        head.failure = TReadFailure::TooLarge;
        head.size = static_cast<std::uintmax_t>(status.st_size);
        return head;
    }
    // A pipe or device has no size to plan by, so one chunk is reserved.
    return ReadDescriptor(fd, limit, headBytes, regular ? static_cast<std::size_t>(status.st_size) : kChunk);
}

TFileContent ReadStandardInput(std::size_t limit, std::size_t headBytes)
{
    struct stat status = {};
    // Standard input is already open, so its fstat failure is reported as CannotOpen; anything but
    // a folder is read.
    if (::fstat(STDIN_FILENO, &status) != 0)
        return Failed(TReadFailure::CannotOpen, errno);
    if (S_ISDIR(status.st_mode))
        return Failed(TReadFailure::IsFolder, EISDIR);
    const bool regular = S_ISREG(status.st_mode);
    return ReadDescriptor(STDIN_FILENO, limit, headBytes, regular ? static_cast<std::size_t>(status.st_size) : kChunk);
}
