#pragma once
// A whole file in memory, read as files that are hostile input must be:
// never more than a bound, to the end of a pipe however it arrives, and
// never blocking on a FIFO where a regular file was expected.
//
// One read of a pipe returns what has arrived, not the whole input, and a
// FIFO opened for reading waits for a writer for good: a reader that lists a
// folder and then opens what it found must not meet either.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class TOpenRule : std::uint8_t {
    // A file found in a folder or in a fixed place: anything but a regular
    // file (a FIFO, a device, a socket, a folder) is refused before it can block.
    RegularOnly,
    // A file a user names: a pipe or a device is read to its end as well
    // (process substitution hands one over); a folder is refused.
    AnyReadable,
};

enum class TReadFailure : std::uint8_t {
    None,
    CannotOpen,  // systemError tells why
    IsFolder,
    NotRegular,  // RegularOnly met something else
    CannotRead,  // systemError tells why
    TooLarge,    // more than the limit; bytes holds the head asked for
};

struct TFileContent {
    TReadFailure failure = TReadFailure::None;
    int systemError = 0;
    std::vector<std::uint8_t> bytes; // all of it; TooLarge: the first headBytes
    // The size seen: the whole file's; TooLarge on a pipe: the bytes read
    // before it stopped (one past the limit).
    std::uintmax_t size = 0;

    bool Ok() const { return failure == TReadFailure::None; }
    // Why it failed, in English: the system's text, or what was found.
    std::string Reason() const;
};

// At most limit bytes of the file. When it holds more, the result is
// TooLarge with only its first headBytes read.
TFileContent ReadWholeFile(const std::filesystem::path& path, std::size_t limit, TOpenRule rule,
                           std::size_t headBytes = 0);
// Standard input to its end, at most limit bytes, as ReadWholeFile reads.
TFileContent ReadStandardInput(std::size_t limit, std::size_t headBytes = 0);
