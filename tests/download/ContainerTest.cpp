/*
 * Tests ValidateContainer, which walks a container from a stream, writes its log lines to an
 * IDebugLog and returns 0 or -1. Tests also use FindUnreadableEntries to find the entries that
 * fail to read. A local recorder keeps the log lines so that each test can check the messages,
 * including the "PRT n : length" line for every part. Cases cover broken tags, lengths that run
 * past the data or fall short of it, a file that does not match its declared outer length, and
 * smart VU and card images.
 */
#include "ContainerBuilder.h"
#include "SmartCardBuilder.h"
#include "SmartVuBuilder.h"
#include "u1bUtils.h"
#include "uContainer.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace pellkit::test;

namespace {

// Keeps every debug line in order so the walk can be compared whole.
struct TLogRecorder : IDebugLog {
    QStringList lines;
    void DebugLog(const QString& line) override { lines << line; }
};

struct TValidation {
    int result;
    QStringList lines;
};

// Each call gets a fresh stream and recorder and returns the result together with all log lines.
TValidation Validate(const Bytes& bytes)
{
    TMemoryStream stream(bytes);
    TLogRecorder log;
    const int result = ValidateContainer(log, stream);
    return {result, log.lines};
}

} // namespace

TEST(ValidateContainer, AcceptsAVuEntryAndLogsTheWalk)
{
    const TValidation v = Validate({0xF0, 0x0A, 0xF1, 0x08, 0xA2, 0x06, 0x76, 0x02, 1, 2, 3, 4});
    EXPECT_EQ(v.result, 0);
    // The same bytes as the smallest store test. Here the entry line uses the LogEntry text
    // instead of StatusEntry.
    EXPECT_EQ(v.lines, (QStringList{"F0 : 10", MessageText(msg::LogEntry) + "8", "PRT 2 : 6"}));
}

TEST(ValidateContainer, ReadsTheOverviewAndWalksPastAnOuterLengthOfZero)
{
    const Bytes overview = MakeOverviewResponse(0x0D, "AB 123 CD", "XYZ12345678901234", 1706715720);
    // The outer length says 0: it ends nothing.
    Bytes data{0xF0, 0x00};
    Append(data, MakeEntry({{0xA1, overview}, {0xA2, MakeResponse(0x02, 20)}}));
    Append(data, MakeEntry({{0xA8, {9, 9}}}));
    const TValidation v = Validate(data);
    EXPECT_EQ(v.result, 0) << v.lines.join('\n').toStdString();
    EXPECT_EQ(v.lines.first(), "F0 : 0");
    // The A1 overview part is 623 bytes and the A8 part 2.
    EXPECT_TRUE(v.lines.contains("PRT 1 : 623"));
    EXPECT_TRUE(v.lines.contains("PRT 8 : 2"));
}

TEST(ValidateContainer, FailsOnBrokenGrammar)
{
    const QString noF0 = MessageText(msg::NoF0Tag);
    const QString noF1 = MessageText(msg::NoF1Tag);
    const QString badPart = MessageText(msg::PartTagInvalid);
    const struct {
        const char* what;
        Bytes bytes;
        QString expectedLine;
    } cases[] = {
        {"empty data file", {}, noF0},
        {"first tag not F0", {0xF1, 0x00}, noF0},
        {"F0 00 alone", {0xF0, 0x00}, noF1},
        {"entry tag not F1", {0xF0, 0x03, 0xF2, 0x01, 0xA0}, noF1},
        {"part tag outside A0..AF", {0xF0, 0x04, 0xF1, 0x02, 0xB2, 0x00}, badPart},
        {"trailing bytes after the last entry", {0xF0, 0x05, 0xF1, 0x02, 0xA0, 0x00, 0x00}, noF1},
    };
    for (const auto& c : cases) {
        const TValidation v = Validate(c.bytes);
        EXPECT_EQ(v.result, -1) << c.what;
        EXPECT_TRUE(v.lines.contains(c.expectedLine)) << c.what << ": " << v.lines.join(" | ").toStdString();
    }
}

TEST(ValidateContainer, FailsOnTruncatedOrEmptyEntriesWithoutStopping)
{
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"part longer than the data left", {0xF0, 0x07, 0xF1, 0x05, 0xA2, 0x84, 0xFF, 0xFF, 0xFF, 0xF0, 0x00}},
        {"entry longer than its parts and the data", {0xF0, 0x06, 0xF1, 0x10, 0xA0, 0x01, 0x00}},
        {"entry of length 0", {0xF0, 0x02, 0xF1, 0x00}},
    };
    for (const auto& c : cases) {
        const TValidation v = Validate(c.bytes);
        EXPECT_EQ(v.result, -1) << c.what;
    }
    // An empty entry fails, but the entry after it is still walked.
    const TValidation v = Validate({0xF0, 0x07, 0xF1, 0x00, 0xF1, 0x03, 0xA5, 0x01, 0x00});
    EXPECT_EQ(v.result, -1);
    EXPECT_TRUE(v.lines.contains("PRT 5 : 1"));
}

TEST(ValidateContainer, EntryEndsOnceItsLengthIsReachedEvenIfTheLastPartRunsPast)
{
    // L = 2 but the only part is 5 bytes long: no error, and the next entry follows.
    const TValidation v = Validate({0xF0, 0x00, 0xF1, 0x02, 0xA0, 0x03, 1, 2, 3, 0xF1, 0x02, 0xA3, 0x00});
    // The entry ends after its declared 2 bytes even though A0 claims 3. The next entry's A3 part
    // is still logged.
    EXPECT_EQ(v.result, 0) << v.lines.join(" | ").toStdString();
    EXPECT_TRUE(v.lines.contains("PRT 3 : 0"));
}

// Whole entries and nothing broken, yet not the file the Vexa declared: the
// downloads after a cut would be deleted unseen.
TEST(ValidateContainer, FailsOnADataFileThatDoesNotMatchItsDeclaredLength)
{
    const Bytes entry = MakeEntry({{0xA2, MakeResponse(0x02, 20)}});
    // Builds an outer length of one byte followed by the given number of identical entries.
    const auto file = [&](std::uint8_t declared, int entries) {
        Bytes b{0xF0, declared};
        for (int i = 0; i < entries; ++i)
            Append(b, entry);
        return b;
    };
    const auto size = static_cast<std::uint8_t>(entry.size());
    const struct {
        const char* what;
        Bytes bytes;
        int result;
        const char* line;
    } cases[] = {
        {"as declared", file(static_cast<std::uint8_t>(2 * size), 2), 0, nullptr},
        {"cut between two entries", file(static_cast<std::uint8_t>(2 * size), 1), -1, "cut short"},
        {"an entry past the declared end", file(size, 2), -1, "longer than declared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TValidation v = Validate(c.bytes);
        EXPECT_EQ(v.result, c.result) << v.lines.join(" | ").toStdString();
        if (c.line) {
            EXPECT_TRUE(v.lines.last().contains(QLatin1String(c.line))) << v.lines.join(" | ").toStdString();
        }
    }
}

// Smart images are read with their own readers: what they cannot read fails
// the entry, what reads whole passes.
TEST(ValidateContainer, ReadsSmartOverviewsAndCards)
{
    const Bytes overview = MakeSmartResponse(0x31, SmartOverviewData({}));
    Bytes overviewWithoutSignature = overview;
    overviewWithoutSignature.resize(overview.size() - 64 - 5);
    const Bytes smartOnly = MakeSmartCardImage({.generation1 = false, .counts = {}});
    const Bytes activities = MakeSmartResponse(0x32, SmartActivitiesData({}));
    const struct {
        const char* what;
        Bytes data;
        int result;
    } cases[] = {
        {"a smart overview and a day", MakeContainer({{{0xA1, overview}, {0xA2, activities}}}), 0},
        {"a version 1 overview", MakeContainer({{{0xA1, MakeSmartResponse(0x21, SmartOverviewData({.version = 1}))}}}), 0},
        {"a smart day without its overview", MakeContainer({{{0xA2, activities}}}), 0},
        {"a smart overview without its signature array", MakeContainer({{{0xA1, overviewWithoutSignature}}}), -1},
        {"a card of both applications", MakeContainer({CardEntry(MakeSmartCardImage({}))}), 0},
        {"a card of the smart application only", MakeContainer({CardEntry(smartOnly)}), 0},
        {"through a VU", MakeContainer({CardViaVuEntry(smartOnly)}), 0},
        {"a smart card cut inside a file",
         MakeContainer({CardEntry(Bytes(smartOnly.begin(), smartOnly.end() - 30))}), -1},
    };
    for (const auto& c : cases) {
        const TValidation v = Validate(c.data);
        EXPECT_EQ(v.result, c.result) << c.what << '\n' << v.lines.join('\n').toStdString();
        // FindUnreadableEntries agrees with validation: no entry when it passes, exactly one when
        // it fails.
        EXPECT_EQ(FindUnreadableEntries(c.data).size(), c.result == 0 ? 0u : 1u) << c.what;
    }
}
