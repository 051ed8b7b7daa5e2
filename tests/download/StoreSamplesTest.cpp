// Real downloads packed into data files the way the Vexa packs them; the
// archives the storage pass writes must be the input files, byte for byte.
#include "ContainerBuilder.h"
#include "Samples.h"
#include "StoreRecorder.h"
#include "uArchiveStore.h"
#include "uCard1BFile.h"
#include "uContainer.h"
#include "uDriverCardImage.h"
#include "uTachy1BDownload.h"
#include "uTachy1BStruct.h"
#include "uTachy1CBlock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pellkit::test;

namespace {

// Every store in this file reads the time from this fixed value, so names stamped with the current
// time are known in advance and the tests can build them the same way.
const TArchiveTime kNow{2024, 1, 31, 15, 42, 7};

// Discards every message, so ValidateContainer can run without producing output.
struct TNullLog : IDebugLog {
    void DebugLog(const QString&) override {}
};

// A VU download is the overview (76 01 ...) followed by the other responses;
// the overview's own length follows from its lock and control counts.
std::size_t OverviewLength(const Bytes& vu)
{
    // The byte at locksAt holds the lock count. A download too short to reach it counts as all
    // overview, which makes the caller's ASSERT_LT fail.
    const std::size_t locksAt = 2 + 491;
    if (vu.size() <= locksAt)
        return vu.size();
    const std::size_t locks = vu[locksAt];
    // Worked example: with 2 locks, controlsAt = 493 + 1 + 196 = 690.
    const std::size_t controlsAt = locksAt + 1 + 98 * locks;
    if (vu.size() <= controlsAt)
        return vu.size();
    // Continuing the example, 2 locks and 3 controls give 2 + 621 + 196 + 93 = 912 bytes of
    // overview.
    return 2 + 621 + 98 * locks + 31 * vu[controlsAt];
}

// Tests store into dest_ and record into rec_. Tests that loop over samples empty dest_ after each
// round, because every FilesIn check expects exactly one file.
class StoreSamples : public ::testing::Test {
protected:
    // Runs StoreContainer over an in-memory copy of data, with dest_ as the destination and kNow
    // as the clock. Records go into the shared rec_, so they pile up across calls until rec_ is
    // reset.
    TStoreSummary Store(const Bytes& data)
    {
        TStoreOptions o;
        o.destination = dest_.path();
        o.now = [] { return kNow; };
        TMemoryStream stream(data);
        return StoreContainer(stream, o, rec_);
    }
    // Returns ValidateContainer's result unchanged. The tests treat 0 as a pass.
    int Validate(const Bytes& data)
    {
        TMemoryStream stream(data);
        TNullLog log;
        return ValidateContainer(log, stream);
    }

    QTemporaryDir dest_;
    TStoreRecorder rec_;
};

// Rebuilds the name the store is expected to give a card image, from the identification read out
// of the image itself, stamped with when.
std::string CardName(const Bytes& image, const TArchiveTime& when)
{
    TMemoryStream s(image);
    T1BDriverCard card;
    card.LoadIdentification(s);
    return CardArchiveName(card.IssuingNation(), card.CardNumberText(), card.SurnameText(), card.FirstNamesText(),
                           when, 0);
}

} // namespace

TEST_F(StoreSamples, CardsReadDirectlyAndThroughAVuComeBackUnchanged)
{
    for (const char* sample : {"card-es-2023.ddd", "card-es-2007.ddd"}) {
        SCOPED_TRACE(sample);
        PELLKIT_REQUIRE_SAMPLE(image, sample);
        TMemoryStream s(image);
        T1BDriverCard card;
        card.LoadIdentification(s);
        ASSERT_TRUE(card.HasIdentification());
        // Read directly, the card is stamped with its last download when it has one.
        const std::optional<std::uint32_t> last = card.LastDownloadTime();
        // A card with no last download time gets kNow in its name instead.
        const QString direct = Latin1Name(CardName(image, last ? ArchiveTimeFromTimeReal(*last) : kNow));

        // The second route stores into its own folder, so its file list is checked apart from
        // dest_.
        QTemporaryDir viaVuDest;
        const Bytes data = MakeContainer({{{0xA7, image}}});
        ASSERT_EQ(Validate(data), 0);
        const TStoreSummary s1 = Store(data);
        EXPECT_TRUE(s1.allSafe);
        EXPECT_EQ(FilesIn(dest_.path()), QStringList{direct});
        EXPECT_EQ(FileBytes(dest_.filePath(direct)), AsArray(image));

        // The card goes behind a two-byte 76 06 prefix. Stored this way it is expected to carry
        // kNow in its name, not its last download time, while the archive holds only the card
        // image without the prefix.
        Bytes viaVu{0x76, 0x06};
        Append(viaVu, image);
        const Bytes data2 = MakeContainer({{{0xA6, viaVu}}});
        ASSERT_EQ(Validate(data2), 0);
        // Options are built by hand here, because Store always writes to dest_.
        TStoreOptions o;
        o.destination = viaVuDest.path();
        o.now = [] { return kNow; };
        TMemoryStream stream(data2);
        EXPECT_TRUE(StoreContainer(stream, o, rec_).allSafe);
        const QString stamped = Latin1Name(CardName(image, kNow));
        EXPECT_EQ(FilesIn(viaVuDest.path()), QStringList{stamped});
        EXPECT_EQ(FileBytes(viaVuDest.filePath(stamped)), AsArray(image));
        // dest_ is emptied and made again so the next sample's FilesIn sees only its own file.
        // viaVuDest is created fresh on each round.
        QDir(dest_.path()).removeRecursively();
        QDir().mkpath(dest_.path());
    }
}

TEST_F(StoreSamples, VuDownloadsComeBackUnchanged)
{
    for (const char* sample : {"vu-de-locks.ddd", "vu-de-activities.ddd"}) {
        SCOPED_TRACE(sample);
        PELLKIT_REQUIRE_SAMPLE(vu, sample);
        const std::size_t split = OverviewLength(vu);
        // split equals vu.size() when the sample is too short to hold its counts, so this refuses
        // a download with nothing after the overview.
        ASSERT_LT(split, vu.size());
        const Bytes overview(vu.begin(), vu.begin() + static_cast<std::ptrdiff_t>(split));
        const Bytes rest(vu.begin() + static_cast<std::ptrdiff_t>(split), vu.end());
        // The overview and the rest go into two separate entries. The stored archive must be the
        // whole of vu again, joined in order.
        const Bytes data = MakeContainer({{{0xA1, overview}, {0xA2, rest}}});
        ASSERT_EQ(Validate(data), 0);

        TMemoryStream s(overview);
        // Parsing starts after the two-byte 76 01 header. The block must end exactly at
        // overview.size(), which confirms the split OverviewLength chose.
        s.SetPosition(2);
        TF7601 block;
        block.LoadFromStream(s);
        ASSERT_EQ(s.Position(), overview.size()) << "overview split in the wrong place";
        const QString name = Latin1Name(VehicleArchiveName(block.RegistrationNation(), block.RegistrationText(),
                                                           block.VinText(),
                                                           ArchiveTimeFromTimeReal(block.CurrentDateTime()), 0));
        const TStoreSummary summary = Store(data);
        EXPECT_TRUE(summary.allSafe);
        EXPECT_EQ(FilesIn(dest_.path()), QStringList{name});
        EXPECT_EQ(FileBytes(dest_.filePath(name)), AsArray(vu));
        QDir(dest_.path()).removeRecursively();
        QDir().mkpath(dest_.path());
    }
}

TEST_F(StoreSamples, NationalCardVariantNeverCrashes)
{
    PELLKIT_REQUIRE_SAMPLE(image, "card-ru-national.ddd");
    for (std::uint8_t tag : {std::uint8_t{0xA7}, std::uint8_t{0xA6}}) {
        Bytes part;
        if (tag == 0xA6)
            part = {0x76, 0x06};
        Append(part, image);
        const Bytes data = MakeContainer({{{tag, part}}});
        // A validation that throws is mapped to -2. The value only has to be produced: this round
        // checks that neither validating nor storing brings the process down.
        const int validation = [&] {
            try {
                return Validate(data);
            } catch (const std::exception&) {
                return -2;
            }
        }();
        // A local recorder, so archives.size() counts only this round's archives.
        TStoreRecorder rec;
        TStoreOptions o;
        o.destination = dest_.path();
        o.now = [] { return kNow; };
        TMemoryStream stream(data);
        const TStoreSummary s = StoreContainer(stream, o, rec);
        // Either it is refused with a message, or it is stored whole.
        if (s.allSafe) {
            ASSERT_EQ(rec.archives.size(), 1u);
            EXPECT_EQ(FileBytes(dest_.filePath(rec.archives[0].fileName)), AsArray(image));
        } else {
            // A refusal must leave at least one message or information entry.
            EXPECT_FALSE(rec.messages.isEmpty() && rec.information.isEmpty());
        }
        (void)validation;
    }
}

TEST_F(StoreSamples, SmartTachographDownloadsComeBackUnchangedUnderTheirOwnNames)
{
    for (const char* sample : {"card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd"}) {
        SCOPED_TRACE(sample);
        PELLKIT_REQUIRE_SAMPLE(image, sample);
        const Bytes data = MakeContainer({CardEntry(image)});
        ASSERT_EQ(Validate(data), 0);
        TMemoryStream s(image);
        TDriverCardImage card;
        card.LoadIdentification(s);
        ASSERT_TRUE(card.HasIdentification());
        const auto last = card.LastDownloadTime();
        const QString name = Latin1Name(CardArchiveName(card.IssuingNation(), card.CardNumberText(), card.SurnameText(),
                                                        card.FirstNamesText(),
                                                        last ? ArchiveTimeFromTimeReal(*last) : kNow, 0));
        EXPECT_TRUE(Store(data).allSafe);
        EXPECT_EQ(FilesIn(dest_.path()), QStringList{name});
        EXPECT_EQ(FileBytes(dest_.filePath(name)), AsArray(image));
        ASSERT_EQ(rec_.archives.size(), 1u);
        EXPECT_TRUE(rec_.archives[0].notes.empty());
        // rec_ is reset because Store appends to it and the size check above expects one archive
        // per sample.
        rec_ = {};
        QDir(dest_.path()).removeRecursively();
        QDir().mkpath(dest_.path());
    }

    PELLKIT_REQUIRE_SAMPLE(vu, "vu-pl-gen2v2.ddd");
    const Bytes data = MakeContainer({VuEntry(vu)});
    ASSERT_EQ(Validate(data), 0);
    TMemoryStream s(vu);
    TVuDownload download;
    download.LoadFromStream(s);
    const vu1c::TVuOverview* overview = download.SmartOverview();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(overview->HasRegistrationNation());
    // The registration text passes through Trim8 before naming, unlike the first-generation block
    // above.
    const QString name = Latin1Name(VehicleArchiveName(overview->RegistrationNation(), Trim8(overview->RegistrationText()),
                                                       overview->VinText(),
                                                       ArchiveTimeFromTimeReal(overview->CurrentDateTime()), 0));
    EXPECT_TRUE(Store(data).allSafe);
    EXPECT_EQ(FilesIn(dest_.path()), QStringList{name});
    EXPECT_EQ(FileBytes(dest_.filePath(name)), AsArray(vu));
}

// Filed under the stand-in name, and said why.
TEST_F(StoreSamples, NationalCardIsFiledWithoutIdentificationAndSaysWhy)
{
    PELLKIT_REQUIRE_SAMPLE(image, "card-ru-national.ddd");
    // A card that fails validation is kept rather than filed, so there are no notes to check.
    if (Validate(MakeContainer({CardEntry(image)})) != 0)
        GTEST_SKIP() << "the national card does not pass the check: it is kept, not filed";
    Store(MakeContainer({CardEntry(image)}));
    ASSERT_EQ(rec_.archives.size(), 1u);
    const auto& notes = rec_.archives[0].notes;
    ASSERT_FALSE(notes.empty());
    // The first note must say that identification was missing and that it was not reached.
    EXPECT_EQ(notes[0].kind, TArchiveNote::TKind::NoIdentification);
    EXPECT_EQ(notes[0].why, TNoIdentification::NotReached);
}
