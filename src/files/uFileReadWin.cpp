// Whole-file reads on Windows, over the C runtime's descriptors.
#include "uFileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace {

// The most bytes that one _read asks for.
constexpr std::size_t kChunk = 64 * 1024;

// Closes the descriptor on every return path of ReadWholeFile.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor()
    {
        if (fd_ >= 0)
            _close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;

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

// Reads to the end or to one byte past limit; want never exceeds kChunk, so the cast to unsigned
// keeps its value.
TFileContent ReadDescriptor(int fd, std::size_t limit, std::size_t headBytes, std::size_t expected)
{
    TFileContent content;
    content.bytes.reserve(std::min(expected, limit) + 1);
    for (;;) {
        // Never asks beyond limit + 1 in total: with limit 100 and 60 bytes held, want is 41.
        const std::size_t want = std::min(kChunk, limit + 1 - content.bytes.size());
        const std::size_t had = content.bytes.size();
        content.bytes.resize(had + want);
        const int n = _read(fd, content.bytes.data() + had, static_cast<unsigned>(want));
        content.bytes.resize(had + static_cast<std::size_t>(std::max(n, 0)));
        if (n > 0) {
            // One byte past limit proves the input too large, and reading stops there.
            if (content.bytes.size() > limit)
                break;
            continue;
        }
        if (n == 0)
            break;
        // Any negative _read result is reported as CannotRead with its errno; nothing is retried
        // here.
        return Failed(TReadFailure::CannotRead, errno);
    }
    // On overflow size is limit + 1, and only the first headBytes are kept.
    content.size = content.bytes.size();
    if (content.bytes.size() > limit) {
        content.failure = TReadFailure::TooLarge;
        content.bytes.resize(std::min(headBytes, content.bytes.size()));
        content.bytes.shrink_to_fit();
    }
    return content;
}

} // namespace

TFileContent ReadWholeFile(const std::filesystem::path& path, std::size_t limit, TOpenRule rule, std::size_t headBytes)
{
    // Binary mode keeps bytes unchanged, and _O_NOINHERIT keeps the descriptor out of child
    // processes.
    const int fd = _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    // Opening a folder fails with EACCES, so is_directory tells a folder apart from a refused
    // permission.
    if (fd < 0)
        return Failed(errno == EACCES && std::filesystem::is_directory(path) ? TReadFailure::IsFolder
                                                                            : TReadFailure::CannotOpen,
                      errno);
    const TDescriptor file(fd);
    struct _stat64 status = {};
    if (_fstat64(fd, &status) != 0)
        return Failed(TReadFailure::CannotRead, errno);
    if ((status.st_mode & _S_IFMT) == _S_IFDIR)
        return Failed(TReadFailure::IsFolder, EISDIR);
    const bool regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    if (!regular && rule == TOpenRule::RegularOnly)
        return Failed(TReadFailure::NotRegular);
    // For a regular file over the limit, only min(headBytes, limit) bytes are asked for, and size
    // becomes the whole file's st_size.
    if (regular && static_cast<std::uintmax_t>(status.st_size) > limit) {
        TFileContent head = ReadDescriptor(fd, std::min(headBytes, limit), headBytes, headBytes);
        if (head.failure == TReadFailure::CannotRead)
            return head;
        head.failure = TReadFailure::TooLarge;
        head.size = static_cast<std::uintmax_t>(status.st_size);
        return head;
    }
    return ReadDescriptor(fd, limit, headBytes, regular ? static_cast<std::size_t>(status.st_size) : kChunk);
}

TFileContent ReadStandardInput(std::size_t limit, std::size_t headBytes)
{
    // Text mode would turn CR LF into LF inside the data.
    _setmode(_fileno(stdin), _O_BINARY);
    // No size is known for standard input, so one chunk is reserved, and no folder check is made.
    return ReadDescriptor(_fileno(stdin), limit, headBytes, kChunk);
}
