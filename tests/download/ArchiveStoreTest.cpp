/*
 * Tests StoreContainer, which reads a tagged container from a memory stream and writes archive
 * files into a destination directory. The fixture builds options from a fresh temporary directory,
 * a clock fixed at kNow, the card and vehicle format numbers and a content writer that tests can
 * replace. A TStoreRecorder collects status lines, per-archive outcomes and notes, not-archived
 * parts and messages. Each test builds container bytes with the builder helpers, calls Store, and
 * checks file names made by the same naming functions, file contents, the returned summary
 * counters and the recorder. Files from earlier Store calls in one test stay in the directory, and
 * the duplicate-name tests rely on that.
 */
#include "ContainerBuilder.h"
#include "SmartCardBuilder.h"
#include "SmartVuBuilder.h"
#include "StoreRecorder.h"
#include "uArchiveStore.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pellkit::test;

namespace {

// Time returned by the options' clock. Archives that are not named from device data carry this
// time, so their names can be predicted.
const TArchiveTime kNow{2024, 1, 31, 15, 42, 7};
// Written into overview responses and card last-download fields. Through ArchiveTimeFromTimeReal
// it gives the time in names taken from an overview. Both this and kNow show the same minute in
// the literal names asserted below, so a test that must tell the two apart builds its expected
// name from the one it means.
constexpr std::uint32_t kOverviewTime = 1706715720;  // 2024-01-31 15:42:00 UTC
const std::string kVin = "XYZ12345678901234";

// Turns the 8-bit name from a naming function into a QString through Latin1Name, so it compares
// with the QStrings the directory listing returns.
QString Name(const std::string& name8) { return Latin1Name(name8); }

// Each test gets a new temporary destination and recorder. The format numbers and writer are plain
// fields that a test sets before it calls Store.
class StoreTest : public ::testing::Test {
protected:
    // Built fresh on every call from the current fields, so changes to cardFormat_, vehicleFormat_
    // or writer_ made earlier in a test are seen. Tests that need another destination copy these
    // options and override only that field.
    TStoreOptions Options() const
    {
        TStoreOptions o;
        o.destination = dest_.path();
        o.cardFormat = cardFormat_;
        o.vehicleFormat = vehicleFormat_;
        o.now = [] { return kNow; };
        o.contentWriter = writer_;
        return o;
    }
    // Wraps the bytes in a memory stream and stores them with the fixture's recorder, so recorder
    // entries pile up across calls within one test.
    TStoreSummary Store(const Bytes& data)
    {
        TMemoryStream stream(data);
        return StoreContainer(stream, Options(), rec_);
    }
    QStringList Files() const { return FilesIn(dest_.path()); }
    QByteArray Content(const QString& name) const { return FileBytes(dest_.filePath(name)); }

    QTemporaryDir dest_;
    int cardFormat_ = 0;
    int vehicleFormat_ = 0;
    // Left default-constructed unless a test assigns it. The failed-write test installs one that
    // writes part of the bytes and reports failure.
    TContentWriter writer_;
    TStoreRecorder rec_;
};

} // namespace

// The smallest VU container: an outer F0 of length 10, one F1 entry of 8 bytes, and one A2 part of
// 6 bytes holding a 76 02 response with four data bytes. With no overview, the name takes nation
// 0, an empty registration and VIN, and kNow.
TEST_F(StoreTest, VuResponseHasNoMinimumSize)
{
    const TStoreSummary s = Store({0xF0, 0x0A, 0xF1, 0x08, 0xA2, 0x06, 0x76, 0x02, 1, 2, 3, 4});
    const QString name = Name(VehicleArchiveName(0, "", "", kNow, 0));
    EXPECT_EQ(Files(), QStringList{name});
    // The archive holds only the part's content, without the F0, F1 and A2 tags and lengths.
    EXPECT_EQ(Content(name), AsArray({0x76, 0x02, 1, 2, 3, 4}));
    EXPECT_TRUE(s.allSafe);
    EXPECT_EQ(s.written, 1);
    // One status line for each level of the walk, with its length: outer 10, entry 8, part 6. "PRT
    // 2" is the part with tag A2.
    EXPECT_EQ(rec_.status, (QStringList{"F0 : 10", MessageText(msg::StatusEntry) + "8", "PRT 2 : 6"}));
    ASSERT_EQ(rec_.archives.size(), 1u);
    EXPECT_EQ(rec_.archives[0].outcome, TArchiveOutcome::Written);
    EXPECT_EQ(rec_.archives[0].bytes, 6);
    EXPECT_TRUE(rec_.information.isEmpty() && rec_.messages.isEmpty());
}

// The archive joins the A1, A2 and A3 parts in the order they came. Its name takes nation,
// registration, VIN and time from the overview, with vehicleFormat_ 2 passed to
// VehicleArchiveName.
TEST_F(StoreTest, VuArchiveHoldsItsResponsesInOrderAndIsNamedFromTheOverview)
{
    vehicleFormat_ = 2;
    cardFormat_ = 1;  // must not matter for a VU
    const Bytes overview = MakeOverviewResponse(0x0D, "AB 123 CD", kVin, kOverviewTime);
    const Bytes activities = MakeResponse(0x02, 300);
    const Bytes events = MakeResponse(0x03, 10);
    const TStoreSummary s = Store(MakeContainer({{{0xA1, overview}, {0xA2, activities}, {0xA3, events}}}));
    const QString name = Name(VehicleArchiveName(0x0D, "AB 123 CD", kVin, ArchiveTimeFromTimeReal(kOverviewTime), 2));
    EXPECT_EQ(name, "V_AB 123 CD_D__20240131_1542.TGD");
    EXPECT_EQ(Files(), QStringList{name});
    EXPECT_EQ(Content(name), AsArray(Concat({overview, activities, events})));
    EXPECT_TRUE(s.allSafe);
    // The A2 part reports 302 bytes, so MakeResponse with 300 gives two more bytes than that
    // count.
    EXPECT_TRUE(rec_.status.contains("PRT 2 : 302"));
}

// An overview on its own makes no file. Once an A8 part is added, the overview and that part go to
// an archive named by SpeedArchiveName instead of the vehicle archive.
TEST_F(StoreTest, OverviewAloneWritesNothingButWithA8hGoesToTheSeparateArchive)
{
    const Bytes overview = MakeOverviewResponse(0x0D, "AB 123 CD", kVin, kOverviewTime);
    TStoreSummary s = Store(MakeContainer({{{0xA1, overview}}}));
    EXPECT_EQ(Files(), QStringList{});
    EXPECT_TRUE(s.allSafe);

    const Bytes speed{0x76, 0x04, 7, 7, 7};
    s = Store(MakeContainer({{{0xA1, overview}, {0xA8, speed}}}));
    const QString name = Name(SpeedArchiveName("AB 123 CD", kVin, ArchiveTimeFromTimeReal(kOverviewTime)));
    // The second Store writes into the same directory. The single name listed shows that the first
    // call left nothing behind.
    EXPECT_EQ(Files(), QStringList{name});
    EXPECT_EQ(Content(name), AsArray(Concat({overview, speed})));
    EXPECT_TRUE(s.allSafe);
}

// An A6 part is a 76 06 response wrapping a card image. Only the image is archived, and the name
// is stamped with kNow instead of the card's last download.
TEST_F(StoreTest, CardReadThroughAVuLosesItsHeaderAndIsStampedNow)
{
    const Bytes image = MakeCardImage(
        TCardFields().Nation(0x11).Number("ABC1234567890001").Holder("MARTIN", "PAUL").LastDownload(kOverviewTime));
    const Bytes overview = MakeOverviewResponse(0x0D, "AB 123 CD", kVin, kOverviewTime);
    // The overview before the card neither names nor joins the card archive.
    const TStoreSummary s = Store(MakeContainer({{{0xA1, overview}, {0xA6, Concat({{0x76, 0x06}, image})}}}));
    const QString name = Name(CardArchiveName(0x11, "ABC1234567890001", "MARTIN", "PAUL", kNow, 0));
    EXPECT_EQ(name, "C_20240131_1542_P_MARTIN_ABC1234567890001.DDD");
    EXPECT_EQ(Files(), QStringList{name});
    EXPECT_EQ(Content(name), AsArray(image));
    EXPECT_TRUE(s.allSafe);
}

// A direct A7 card is archived whole. The name uses card format 1 and the last-download time 0,
// and the literal shows how an empty holder and that time make up the name.
TEST_F(StoreTest, DirectCardIsStoredWholeAndNamedFromItsLastDownload)
{
    cardFormat_ = 1;
    const Bytes image = MakeCardImage(TCardFields().Nation(0x11).Number("ABC1234567890001").Holder("", "").LastDownload(0));
    Store(MakeContainer({{{0xA7, image}}}));
    const QString name = Name(CardArchiveName(0x11, "ABC1234567890001", "", "", ArchiveTimeFromTimeReal(0), 1));
    EXPECT_EQ(name, "F__ABC123456789007001010000.C1B");
    EXPECT_EQ(Files(), QStringList{name});
    EXPECT_EQ(Content(name), AsArray(image));
}

// Without identification, the number and both holder names come from the NoIdentificationNumber
// and NoIdentificationName message texts, and the nation is 0. The assertion requires a non-empty
// number text before names are compared.
TEST_F(StoreTest, CardWithoutIdentificationIsNamedWithTheStandInTexts)
{
    const Bytes image = MakeCardImage(TCardFields().NoIdentification());
    const TStoreSummary s = Store(MakeContainer({{{0xA7, image}}}));
    const std::string number = MessageText(msg::NoIdentificationNumber).toLatin1().toStdString();
    const std::string holder = MessageText(msg::NoIdentificationName).toLatin1().toStdString();
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(Files(), QStringList{Name(CardArchiveName(0, number, holder, holder, kNow, 0))});
    EXPECT_TRUE(s.allSafe);
}

// A blank number is replaced by the NoIdentificationNumber text. The builder's default nation 0x0F
// and default holder are kept, and the part is still archived as a card.
TEST_F(StoreTest, CardWithABlankNumberIsStoredNotTakenForAVu)
{
    const Bytes image = MakeCardImage(TCardFields().Number(""));
    const TStoreSummary s = Store(MakeContainer({{{0xA7, image}}}));
    const std::string number = MessageText(msg::NoIdentificationNumber).toLatin1().toStdString();
    EXPECT_EQ(Files(), QStringList{Name(CardArchiveName(0x0F, number, "SURNAME", "FIRST", kNow, 0))});
    EXPECT_TRUE(s.allSafe);
}

// Two F1 entries, each with one card. Each archive carries its own number and holder, so the
// second does not reuse the first one's identification.
TEST_F(StoreTest, EveryCardIsNamedFromItsOwnIdentification)
{
    const Bytes first = MakeCardImage(TCardFields().Number("A000000000000001").Holder("ONE", "X"));
    const Bytes second = MakeCardImage(TCardFields().Number("A000000000000002").Holder("TWO", "Y"));
    Store(MakeContainer({{{0xA7, first}}, {{0xA7, second}}}));
    EXPECT_EQ(Files(), (QStringList{Name(CardArchiveName(0x0F, "A000000000000001", "ONE", "X", kNow, 0)),
                                    Name(CardArchiveName(0x0F, "A000000000000002", "TWO", "Y", kNow, 0))}));
}

// A card image padded to 0 with no identification, a three-byte card through a VU, and an empty
// entry. None of them writes a file, yet all three count as entries and the run stays safe.
TEST_F(StoreTest, SmallCardArchivesAndEmptyEntriesWriteNothingAndAreSafe)
{
    const Bytes tiny = MakeCardImage(TCardFields().NoIdentification().LastDownload(5).PadTo(0));
    const Bytes tinyViaVu{0x76, 0x06, 1, 2, 3};
    const TStoreSummary s = Store(MakeContainer({{{0xA7, tiny}},
                                                 {{0xA6, tinyViaVu}},
                                                 {}}));
    EXPECT_EQ(Files(), QStringList{});
    EXPECT_TRUE(s.allSafe);
    EXPECT_EQ(s.entries, 3);
}

// Each case uses its own recorder on the shared destination. The expected code's message text must
// appear among the information lines. Tag 52 sits outside the A0..AF part range.
TEST_F(StoreTest, BrokenGrammarIsReportedAndNotSafe)
{
    const struct {
        const char* what;
        Bytes bytes;
        int code;
    } cases[] = {
        {"first tag not F0", {0xF1, 0x02, 0xA2, 0x00}, msg::NoF0Tag},
        {"F0 00 alone", {0xF0, 0x00}, msg::NoF1Tag},
        {"part tag outside A0..AF", {0xF0, 0x04, 0xF1, 0x02, 0x52, 0x00}, msg::PartTagInvalid},
    };
    for (const auto& c : cases) {
        TStoreRecorder rec;
        TMemoryStream stream(c.bytes);
        const TStoreSummary s = StoreContainer(stream, Options(), rec);
        EXPECT_FALSE(s.allSafe) << c.what;
        EXPECT_TRUE(rec.information.contains(MessageText(c.code))) << c.what;
    }
    EXPECT_EQ(Files(), QStringList{});
}

// In each case, the bytes after a part tag or an entry tag give a length far beyond the data left.
// The walk must report it once and store nothing.
TEST_F(StoreTest, HostileLengthsNeitherCrashNorStoreAnything)
{
    const Bytes vu = MakeResponse(0x02, 60);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"part longer than the data", {0xF0, 0x00, 0xF1, 0x08, 0xA2, 0x84, 0xFF, 0xFF, 0xFF, 0xF0, 0x76, 0x02}},
        {"entry longer than the data", Concat({{0xF0, 0x00, 0xF1, 0x84, 0x7F, 0xFF, 0xFF, 0xFF, 0xA2, 62}, vu})},
    };
    for (const auto& c : cases) {
        TStoreRecorder rec;
        TMemoryStream stream(c.bytes);
        const TStoreSummary s = StoreContainer(stream, Options(), rec);
        EXPECT_FALSE(s.allSafe) << c.what;
        ASSERT_EQ(rec.messages.size(), 1) << c.what;
        // section("%1", 0, 0) keeps the message text up to its first %1. The check therefore
        // ignores whatever the code puts in place of the placeholder.
        EXPECT_TRUE(rec.messages[0].startsWith(MessageText(msg::EntryUnreadable).section("%1", 0, 0))) << c.what;
    }
    EXPECT_EQ(Files(), QStringList{});
}

// A surname, card number or registration can carry anything.
TEST_F(StoreTest, NamesFromDeviceDataStayInTheDestination)
{
    // dest is made inside root, so a file that escaped dest by way of ".." would show up in root's
    // listing.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir("dest"));
    const QString dest = root.filePath("dest");
    TStoreOptions o = Options();
    o.destination = dest;
    const Bytes overview = MakeOverviewResponse(0x0D, "../..\\x", kVin, kOverviewTime);
    // The std::string length of 5 keeps the embedded NUL byte in the card number.
    const Bytes card = MakeCardImage(TCardFields().Number(std::string("../\x01\0", 5) + "9").Holder("A/B", "FIRST"));
    TMemoryStream stream(MakeContainer({{{0xA1, overview}, {0xA2, MakeResponse(0x02, 4)}, {0xA9, {1}}},
                                        {{0xA7, card}}}));
    const TStoreSummary s = StoreContainer(stream, o, rec_);
    EXPECT_TRUE(s.allSafe);
    EXPECT_EQ(FilesIn(root.path()), QStringList{});
    // Per the expected names, each slash, backslash, control byte and NUL in the device texts
    // becomes an underscore while dots stay. No name can then reach above dest.
    EXPECT_EQ(FilesIn(dest), (QStringList{"C_20240131_1542_F_A_B_..___9.DDD",
                                          "M_20240131_1542_.._.._x_XYZ12345678901234.DDD",
                                          "S_20240131_1542_.._.._x_XYZ12345678901234.DDD"}));
}

TEST_F(StoreTest, EightBitTextsBecomeLatin1Names)
{
    // The literal is split so that the escape \xD1 ends at that byte; written as one literal, the
    // hex escape would swallow the following A.
    const Bytes overview = MakeOverviewResponse(0x0F, "MI\xD1" "ANO", kVin, kOverviewTime);
    Store(MakeContainer({{{0xA1, overview}, {0xA2, MakeResponse(0x02, 4)}}}));
    // The single byte appears in the file name as the Latin-1 character that this UTF-8 literal
    // spells.
    EXPECT_EQ(Files(), QStringList{QString::fromUtf8("M_20240131_1542_MIÑANO_XYZ12345678901234.DDD")});
}

// Two downloads of one card through a VU in the same minute get the same name.
TEST_F(StoreTest, ArchivesUnderATakenNameAreNeverDropped)
{
    // The two images differ only in last download. Through a VU both are named from kNow and the
    // builder's default identity, so their names clash.
    const Bytes morning = MakeCardImage(TCardFields().LastDownload(1));
    const Bytes evening = MakeCardImage(TCardFields().LastDownload(2));
    // Wraps an image as the 76 06 response of an A6 part.
    const auto viaVu = [](const Bytes& image) { return Concat({{0x76, 0x06}, image}); };
    const QString name = Name(CardArchiveName(0x0F, "ES00000000000001", "SURNAME", "FIRST", kNow, 0));
    const QString second = NumberedArchiveName(name, 2);

    const TStoreSummary s =
        Store(MakeContainer({{{0xA6, viaVu(morning)}}, {{0xA6, viaVu(evening)}}, {{0xA6, viaVu(morning)}}}));
    // The second, different archive goes to NumberedArchiveName(name, 2). The third is byte for
    // byte the first, so it is skipped and makes no third file.
    EXPECT_EQ(Files(), (QStringList{name, second}));
    EXPECT_EQ(Content(name), AsArray(morning));
    EXPECT_EQ(Content(second), AsArray(evening));
    EXPECT_TRUE(s.allSafe);
    EXPECT_EQ(s.written, 1);
    EXPECT_EQ(s.writtenUnderOtherName, 1);
    EXPECT_EQ(s.skippedIdentical, 1);
    ASSERT_EQ(rec_.archives.size(), 3u);
    // The recorder keeps both the intended name and the file name actually used.
    EXPECT_EQ(rec_.archives[1].outcome, TArchiveOutcome::WrittenUnderOtherName);
    EXPECT_EQ(rec_.archives[1].name, name);
    EXPECT_EQ(rec_.archives[1].fileName, second);
    EXPECT_EQ(rec_.archives[2].outcome, TArchiveOutcome::SkippedIdentical);

    // A second download of the same data leaves the first one's archives as they are.
    const TStoreSummary again = Store(MakeContainer({{{0xA6, viaVu(morning)}}, {{0xA6, viaVu(evening)}}}));
    EXPECT_TRUE(again.allSafe);
    // Both match files already present, including the one under the numbered name, so nothing new
    // is written.
    EXPECT_EQ(again.skippedIdentical, 2);
    EXPECT_EQ(Files(), (QStringList{name, second}));
}

TEST_F(StoreTest, ManyEntriesOfOneNameAreAllKeptAndRecognisedOnTheNextDownload)
{
    // Tiny VU responses all named alike: each search goes on from the last.
    std::vector<TEntryParts> entries;
    // i is a byte so that it can go straight into each response as the last data byte.
    for (std::uint8_t i = 0; i < 40; ++i)
        entries.push_back({{0xA2, {0x76, 0x02, i}}});
    const Bytes data = MakeContainer(entries);
    const QString name = Name(VehicleArchiveName(0, "", "", kNow, 0));

    const TStoreSummary s = Store(data);
    EXPECT_TRUE(s.allSafe);
    // The first archive takes the plain name and every later one a numbered name.
    EXPECT_EQ(s.written + s.writtenUnderOtherName, 40);
    ASSERT_EQ(Files().size(), 40);
    EXPECT_EQ(Content(name), AsArray({0x76, 0x02, 0}));
    // The fortieth response sits under number 40, so numbering keeps climbing past every name
    // already taken.
    EXPECT_EQ(Content(NumberedArchiveName(name, 40)), AsArray({0x76, 0x02, 39}));

    const TStoreSummary again = Store(data);
    EXPECT_TRUE(again.allSafe);
    // All 40 are recognised, numbered names included, so nothing is added.
    EXPECT_EQ(again.skippedIdentical, 40);
    EXPECT_EQ(Files().size(), 40);
}

TEST_F(StoreTest, MissingDestinationIsReportedAndNotSafe)
{
    const Bytes data = MakeContainer({{{0xA7, MakeCardImage(TCardFields())}}, {{0xA2, MakeResponse(0x02, 4)}}});
    // One destination is a subdirectory that does not exist, the other an empty path. Both entries
    // must fail for each.
    for (const QString& missing : {dest_.filePath("gone"), QString()}) {
        TStoreRecorder rec;
        TStoreOptions o = Options();
        o.destination = missing;
        TMemoryStream stream(data);
        const TStoreSummary s = StoreContainer(stream, o, rec);
        EXPECT_FALSE(s.allSafe);
        EXPECT_EQ(s.failed, 2);
        const QString card = Name(CardArchiveName(0x0F, "ES00000000000001", "SURNAME", "FIRST", kNow, 0));
        // The name, then the system's reason.
        EXPECT_EQ(rec.messages.first(),
                  MessageText(msg::ArchiveWriteFailed) + " " + card + ": the destination directory does not exist");
        // One message per failed entry.
        EXPECT_EQ(rec.messages.size(), 2);
    }
}

TEST_F(StoreTest, FailedWriteIsReportedLeavesNoHalfArchiveAndTheNextEntryFollows)
{
    int calls = 0;
    // On the first call it writes only 10 bytes and reports failure. Later calls write everything
    // and succeed only when the whole count was written.
    writer_ = [&](QFileDevice& file, std::span<const std::uint8_t> bytes) {
        if (++calls > 1)
            return file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
                   static_cast<qint64>(bytes.size());
        file.write(reinterpret_cast<const char*>(bytes.data()), 10);
        return false;
    };
    const TStoreSummary s = Store(MakeContainer({{{0xA7, MakeCardImage(TCardFields())}}, {{0xA2, MakeResponse(0x02, 4)}}}));
    const QString card = Name(CardArchiveName(0x0F, "ES00000000000001", "SURNAME", "FIRST", kNow, 0));
    EXPECT_FALSE(s.allSafe);
    // Only the card fails. The VU entry after it still goes through the writer.
    ASSERT_EQ(rec_.messages.size(), 1);
    EXPECT_TRUE(rec_.messages.first().startsWith(MessageText(msg::ArchiveWriteFailed) + " " + card + ": "))
        << rec_.messages.first().toStdString();
    // The partly written card file is gone and only the VU archive is left.
    EXPECT_EQ(Files(), QStringList{Name(VehicleArchiveName(0, "", "", kNow, 0))});
}

TEST_F(StoreTest, CardEntryWithSeparatePartsKeepsTheCardAndReportsTheRest)
{
    // The extra parts have no archive of their own: they are named as not
    // archived (the data file keeps them), and the card archive is written.
    const Bytes image = MakeCardImage(TCardFields());
    // An A8 part placed beside the A7 card in the same entry.
    const TStoreSummary s = Store(MakeContainer({{{0xA7, image}, {0xA8, {1, 2, 3}}}}));
    const QString card = Name(CardArchiveName(0x0F, "ES00000000000001", "SURNAME", "FIRST", kNow, 0));
    EXPECT_EQ(Files(), QStringList{card});
    EXPECT_EQ(Content(card), AsArray(image));
    EXPECT_TRUE(s.allSafe);
    EXPECT_TRUE(rec_.messages.isEmpty());
    ASSERT_EQ(rec_.notArchived.size(), 1u);
    EXPECT_EQ(rec_.notArchived.front().why, TNotArchived::PartsNotArchived);
}

// A smart VU's overview names its archive, which holds the download byte for
// byte; a version-1 overview has no nation, and a download without its
// overview is named as a VU entry without one.
TEST_F(StoreTest, SmartVuNamedFromItsOverview)
{
    // The header byte of each smart response is base | n. A version-2 overview starts with 31, and
    // the same overview in version 1 starts with 21.
    const auto download = [](int version, bool withOverview) {
        const std::uint8_t base = version == 2 ? 0x30 : 0x20;
        Bytes d = withOverview ? MakeSmartResponse(base | 1, SmartOverviewData({.version = version,
                                                                                  .vin = kVin,
                                                                                  .nation = 0x0D,
                                                                                  .registration = "AB 123 CD",
                                                                                  .currentDateTime = kOverviewTime}))
                               : Bytes{};
        Append(d, MakeSmartResponse(base | 5, SmartTechnicalData({.version = version})));
        Append(d, MakeSmartResponse(base | 2, SmartActivitiesData({.version = version, .places = 1})));
        return d;
    };
    const TArchiveTime when = ArchiveTimeFromTimeReal(kOverviewTime);
    const struct {
        const char* what;
        Bytes download;
        std::string name;
    } cases[] = {
        {"version 2", download(2, true), VehicleArchiveName(0x0D, "AB 123 CD", kVin, when, 0)},
        {"version 1: no nation", download(1, true), VehicleArchiveName(0, "AB 123 CD", kVin, when, 0)},
        {"no overview", download(2, false), VehicleArchiveName(0, "", "", kNow, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dest;
        TStoreOptions options = Options();
        options.destination = dest.path();
        TStoreRecorder rec;
        TMemoryStream stream(MakeContainer({VuEntry(c.download)}));
        const TStoreSummary s = StoreContainer(stream, options, rec);
        EXPECT_TRUE(s.allSafe);
        EXPECT_EQ(FilesIn(dest.path()), QStringList{Name(c.name)});
        // The archive is the download's bytes unchanged.
        EXPECT_EQ(FileBytes(dest.filePath(Name(c.name))), AsArray(c.download));
        EXPECT_TRUE(rec.information.isEmpty() && rec.messages.isEmpty()) << rec.messages.join("; ").toStdString();
    }
    // Spells out the name for the version-2 case as a literal.
    EXPECT_EQ(Name(cases[0].name), "M_20240131_1542_AB 123 CD_XYZ12345678901234.DDD");
}

// A smart card is named from the application that holds its identification:
// a card of both as before from its generation-1 one (the builder's holds
// another, made-up identity), a card of the smart application alone from that.
TEST_F(StoreTest, SmartCardNamedFromItsIdentification)
{
    SmartCard both;
    // A copy of the default card with its generation-1 application switched off.
    SmartCard smartOnly = both;
    smartOnly.generation1 = false;
    // Both variants share lastDownload, which gives the expected time in the final check.
    const TArchiveTime downloaded = ArchiveTimeFromTimeReal(both.lastDownload);
    const struct {
        const char* what;
        Bytes image;
        std::string number; // in the name
    } cases[] = {
        {"both applications", MakeSmartCardImage(both), "F0000000000001"},
        {"only the smart application", MakeSmartCardImage(smartOnly), "G2000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dest;
        TStoreOptions options = Options();
        options.destination = dest.path();
        TStoreRecorder rec;
        TMemoryStream stream(MakeContainer({CardEntry(c.image)}));
        EXPECT_TRUE(StoreContainer(stream, options, rec).allSafe);
        ASSERT_EQ(rec.archives.size(), 1u);
        EXPECT_TRUE(rec.archives[0].name.contains(QString::fromStdString(c.number))) << rec.archives[0].name.toStdString();
        EXPECT_EQ(FileBytes(dest.filePath(rec.archives[0].fileName)), AsArray(c.image));
        EXPECT_TRUE(rec.archives[0].notes.empty());
    }
    // Stamped, as a direct card is, with its last download.
    TMemoryStream stream(MakeContainer({CardEntry(cases[1].image)}));
    StoreContainer(stream, Options(), rec_);
    // Nation 0x28 and the holder texts come from the smart application's identification in the
    // builder's default card.
    EXPECT_EQ(Files(), QStringList{Name(CardArchiveName(0x28, "G2000000000001", "SMART", "TEST HOLDER", downloaded, 0))});
}

// The archive of a card stored incomplete, or without identification, says so.
TEST_F(StoreTest, DoubtfulCardArchivesCarryTheirNotes)
{
    using K = TArchiveNote::TKind;
    SmartCard card;
    card.generation1 = false;
    SmartCardFiles files = MakeSmartCardFiles(card);
    // Removing one file from the image makes the card incomplete. The note names the card number
    // and what is missing.
    files.Remove(0x0524);
    Store(MakeContainer({CardEntry(AssembleSmartCardImage(card, files)),
                         CardEntry(MakeCardImage(TCardFields().NoIdentification()))}));
    ASSERT_EQ(rec_.archives.size(), 2u);
    ASSERT_EQ(rec_.archives[0].notes.size(), 1u);
    EXPECT_EQ(rec_.archives[0].notes[0].kind, K::IncompleteCard);
    EXPECT_EQ(rec_.archives[0].notes[0].card, "G2000000000001");
    EXPECT_EQ(rec_.archives[0].notes[0].detail, "no EF_GNSS_Places (G2)");
    const auto& second = rec_.archives[1].notes;
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0].kind, K::NoIdentification);
    // The card without identification has its note too, with why set to Missing. Both archives are
    // still written.
    EXPECT_EQ(second[0].why, TNoIdentification::Missing);
    EXPECT_EQ(Files().size(), 2);
}
