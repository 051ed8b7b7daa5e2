// Whole-file reads: all of a pipe however it arrives, the bound, and no wait
// on a FIFO where a regular file was expected.

#include "FifoGuard.h"
#include "uFileRead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each test works in a folder named after the process id, and TearDown removes it afterwards.
class FileRead : public testing::Test {
protected:
    void SetUp() override
    {
        // A reader that stops at its bound closes the pipe under the writer.
        std::signal(SIGPIPE, SIG_IGN);
        dir_ = fs::temp_directory_path() / ("pellkit-files-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary ofstream is closed at the end of the statement, so the file is complete before
    // its path is returned.
    fs::path Write(const std::string& name, const std::vector<std::uint8_t>& bytes)
    {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    fs::path dir_;
};

std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Writes bytes into the FIFO in pieces, with pauses between them, as a
// pipe from a slow producer delivers them.
std::thread SlowWriter(const fs::path& fifo, std::vector<std::uint8_t> bytes, std::size_t piece)
{
    return std::thread([fifo, bytes = std::move(bytes), piece] {
        // Opening a FIFO for writing blocks until a reader opens it. If the open fails, the thread
        // simply ends.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0)
            return;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::size_t n = std::min(piece, bytes.size() - at);
            // A short or failed write stops the writer. Because SIGPIPE is ignored, a reader that
            // has closed its end shows up here as a failed write.
            if (::write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fd);
    });
}

} // namespace

TEST_F(FileRead, ARegularFileWholeAndTheBoundWithItsHead)
{
    const auto bytes = Pattern(100000);
    const fs::path path = Write("data.bin", bytes);

    const TFileContent all = ReadWholeFile(path, bytes.size(), TOpenRule::RegularOnly);
    ASSERT_TRUE(all.Ok()) << all.Reason();
    EXPECT_EQ(all.bytes, bytes);
    EXPECT_EQ(all.size, bytes.size());

    // With the bound one byte below the file size, the result is TooLarge. size still reports the
    // real length, and bytes keep only the first 16 (the last argument).
    const TFileContent large = ReadWholeFile(path, bytes.size() - 1, TOpenRule::AnyReadable, 16);
    EXPECT_EQ(large.failure, TReadFailure::TooLarge);
    EXPECT_EQ(large.size, bytes.size());
    EXPECT_EQ(large.bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16));

    // An empty file within its bound reads as Ok.
    EXPECT_TRUE(ReadWholeFile(Write("empty", {}), 10, TOpenRule::RegularOnly).Ok());
}

TEST_F(FileRead, WhatCannotBeReadSaysWhy)
{
    const TFileContent missing = ReadWholeFile(dir_ / "missing", 10, TOpenRule::AnyReadable);
    EXPECT_EQ(missing.failure, TReadFailure::CannotOpen);
    EXPECT_EQ(missing.Reason(), "No such file or directory");
    EXPECT_EQ(ReadWholeFile(dir_, 10, TOpenRule::AnyReadable).failure, TReadFailure::IsFolder);
    // /dev/null exists and can be read, but it is not a regular file.
    EXPECT_EQ(ReadWholeFile("/dev/null", 10, TOpenRule::RegularOnly).failure, TReadFailure::NotRegular);
}

TEST_F(FileRead, AFifoWhereARegularFileWasExpectedIsRefusedAtOnce)
{
    pellkit::test::TFifoGuard fifo(dir_ / "TK_PK.bin");
    ASSERT_TRUE(fifo.Made());
    const TFileContent content = ReadWholeFile(dir_ / "TK_PK.bin", 1000, TOpenRule::RegularOnly);
    fifo.Done();
    // Done is called only after the read has returned. A set Released flag would mean the open had
    // been waiting for a writer.
    EXPECT_FALSE(fifo.Released()) << "the open waited for a writer";
    EXPECT_EQ(content.failure, TReadFailure::NotRegular);
}

TEST_F(FileRead, APipeIsReadToItsEndHoweverItArrives)
{
    pellkit::test::TFifoGuard fifo(dir_ / "pipe");
    ASSERT_TRUE(fifo.Made());
    const auto bytes = Pattern(30000);
    // 30000 bytes go out in pieces of 7000, four full and one of 2000, with pauses between them.
    // The read must collect all of them within its 64 KiB bound.
    std::thread writer = SlowWriter(dir_ / "pipe", bytes, 7000);
    const TFileContent content = ReadWholeFile(dir_ / "pipe", 64 * 1024, TOpenRule::AnyReadable);
    writer.join();
    ASSERT_TRUE(content.Ok()) << content.Reason();
    EXPECT_EQ(content.bytes, bytes);
}

TEST_F(FileRead, APipeLongerThanTheBoundIsTooLargeNotCut)
{
    pellkit::test::TFifoGuard fifo(dir_ / "pipe");
    ASSERT_TRUE(fifo.Made());
    // 300000 zero bytes go out in three pieces of 100000 against a bound of 150000. The writer can
    // finish because its write fails once the reader closes.
    std::thread writer = SlowWriter(dir_ / "pipe", std::vector<std::uint8_t>(300000), 100000);
    const TFileContent content = ReadWholeFile(dir_ / "pipe", 150000, TOpenRule::AnyReadable, 4);
    writer.join();
    EXPECT_EQ(content.failure, TReadFailure::TooLarge);
    EXPECT_EQ(content.bytes, std::vector<std::uint8_t>(4));
    // size must go past the bound rather than stop at it.
    EXPECT_GT(content.size, 150000u);
}
