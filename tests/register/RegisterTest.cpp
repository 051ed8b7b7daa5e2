// The register over folders built here: what each file is, told by content;
// one row per card or VU however many archives hold it; the cache and what
// makes it read a file again; files that must never break the register.

#include "ArchiveFolderTest.h"
#include "CardImageBuilder.h"
#include "CertTestKit.h"
#include "FifoGuard.h"
#include "SmartCardBuilder.h"
#include "SmartVuBuilder.h"
#include "SmartSigning.h"
#include "VuBlockBuilder.h"
#include "uRegister.h"
#include "uRegisterFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using pellkit::test::Bytes;
using pellkit::test::TCardFields;

namespace {

constexpr std::uint32_t kDay = 86400;
// 2020-07-20 00:00 UTC.
constexpr std::uint32_t kToday = 1595203200;

Bytes Card(const std::string& number, std::uint32_t lastDownload, const std::string& surname = "SURNAME")
{
    return pellkit::test::MakeCardImage(TCardFields{}.Number(number).Holder(surname, "FIRST").LastDownload(lastDownload));
}

Bytes Vu(const std::string& registration, const std::string& vin, std::uint32_t currentTime)
{
    return pellkit::test::MakeOverviewResponse(0x0D, registration, vin, currentTime);
}

// The test root in TK_PK.bin of dir, so that cards signed with the keys made here verify.
fs::path WriteTestRoot(const fs::path& dir)
{
    fs::create_directories(dir);
    const auto& root = certkit::Key("root");
    Bytes key;
    const certkit::Ref ref = certkit::RefFromHex(kTestRootReference);
    key.insert(key.end(), ref.begin(), ref.end());
    key.insert(key.end(), root.n.begin(), root.n.end());
    key.insert(key.end(), root.e.begin(), root.e.end());
    std::ofstream out(dir / kTestRootKeyFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
    return dir;
}

// A whole driver card download, signed under the test root.
Bytes SignedCard(const std::string& number, std::uint32_t lastDownload)
{
    const auto& ms = certkit::Key("ms", 0x40000081);
    const auto& card = certkit::Key("equipment");
    const std::string msRef = "0F4520200A000301";
    const auto msCert = certkit::Issue(certkit::Key("root"), certkit::RefFromHex(kTestRootReference),
                                       certkit::RefFromHex(msRef), ms);
    const auto cardCert = certkit::Issue(ms, certkit::RefFromHex(msRef), certkit::RefFromHex("0000000100000007"), card);
    const Bytes image = pellkit::test::MakeCardImage()
                            .AddApplicationIdentification()
                            .AddSignature(0x0501)
                            .AddIdentification(0x0F, number, "MUNOZ", "ANA")
                            .AddSignature(0x0520)
                            .AddCardDownload(lastDownload)
                            .AddSignature(0x050E)
                            .AddDriverActivity(0, 0, {})
                            .AddSignature(0x0504)
                            .AddOtherRequiredFiles()
                            .Image();
    const auto sign = [&](const Bytes& data) {
        const auto signature = certkit::Sign(card, data);
        return Bytes(signature.begin(), signature.end());
    };
    return pellkit::test::SignCardImage(image, sign, Bytes(cardCert.begin(), cardCert.end()),
                                        Bytes(msCert.begin(), msCert.end()));
}

class Register : public TArchiveFolderTest {
protected:
    reg::TRegister Run(const fs::path& keys = {}) const
    {
        reg::TRegisterOptions options;
        options.cacheFile = Cache();
        options.today = kToday;
        options.trustedKeys = keys;
        return reg::BuildRegister({Folder()}, options);
    }

    static const reg::TRegisterRow* Row(const reg::TRegister& r, const std::string& id)
    {
        const auto it = std::find_if(r.rows.begin(), r.rows.end(), [&](const reg::TRegisterRow& row) {
            return row.cardNumber == id || row.registration == id;
        });
        return it == r.rows.end() ? nullptr : &*it;
    }
    static const reg::TRegisterOther* Other(const reg::TRegister& r, const std::string& name)
    {
        const auto it = std::find_if(r.others.begin(), r.others.end(),
                                     [&](const reg::TRegisterOther& o) { return o.path.filename() == name; });
        return it == r.others.end() ? nullptr : &*it;
    }
};

} // namespace

TEST_F(Register, EveryFileToldByContentAndOneRowPerCardOrVu)
{
    // One card in two archives, the later one under a name of no family at all.
    Write("C_20200705_0800_SURNAME_ES00000000000001.DDD", Card("ES00000000000001", kToday - 15 * kDay));
    const fs::path later = Write("renamed.txt", Card("ES00000000000001", kToday - 3 * kDay));
    // A card read through a VU (76 06 before it), without extension; overdue.
    Bytes viaVu{0x76, 0x06};
    const Bytes old = Card("ES00000000000002", kToday - 40 * kDay, "OTHER");
    viaVu.insert(viaVu.end(), old.begin(), old.end());
    Write("card2", viaVu);
    // A VU downloaded twice, its registration changed between: the VIN is the vehicle.
    Write("vu-first.V1B", Vu("AB 123", "VIN00000000000001", kToday - 100 * kDay));
    const fs::path vuLater = Write("vu-second.ddd", Vu("CD 456", "VIN00000000000001", kToday - 85 * kDay));
    // Files that are no register row.
    Write("notes.ddd", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    Write("smart.ddd", pellkit::test::MakeResponse(0x21, 300));
    Write("smart-card.ddd", pellkit::test::MakeCardImage()
                                .AddFile(0x0002, 0, Bytes(25, 0x11))
                                .AddFile(0x0520, 2, Bytes(143, 0x20))
                                .Image());
    Write("cut.ddd", Bytes{0x76, 0x01, 0x00, 0x01});
    Write("nameless-card.ddd", pellkit::test::MakeCardImage(TCardFields{}.NoIdentification()));
    // Left alone: a dot file (the archive writer's temporaries) and a subfolder.
    Write(".tmp-archive", Card("ES00000000000009", kToday));
    fs::create_directories(Folder() / "sub");

    const reg::TRegister r = Run();
    ASSERT_EQ(r.rows.size(), 3u);
    // The most urgent first.
    EXPECT_EQ(r.rows[0].cardNumber, "ES00000000000002");
    EXPECT_EQ(r.rows[1].registration, "CD 456");
    EXPECT_EQ(r.rows[2].cardNumber, "ES00000000000001");

    const reg::TRegisterRow& card = r.rows[2];
    EXPECT_EQ(card.kind, reg::TEntityKind::DriverCard);
    EXPECT_EQ(card.archives, 2);
    EXPECT_EQ(card.latest, later);
    EXPECT_EQ(card.holder, "SURNAME, FIRST");
    EXPECT_EQ(card.nation, "E");
    EXPECT_EQ(card.lastDownload, kToday - 3 * kDay);
    EXPECT_EQ(card.nextDue, kToday + 25 * kDay);
    EXPECT_EQ(card.daysLeft, 25);
    EXPECT_EQ(card.due, reg::TDueState::Ok);
    EXPECT_FALSE(card.cardExpiry.empty());

    EXPECT_EQ(r.rows[0].daysLeft, -12);
    EXPECT_EQ(r.rows[0].due, reg::TDueState::Overdue);
    EXPECT_EQ(r.rows[0].archives, 1);

    const reg::TRegisterRow& vu = r.rows[1];
    EXPECT_EQ(vu.kind, reg::TEntityKind::VehicleUnit);
    EXPECT_EQ(vu.archives, 2);
    EXPECT_EQ(vu.latest, vuLater);
    EXPECT_EQ(vu.vin, "VIN00000000000001");
    EXPECT_EQ(vu.nation, "D");
    EXPECT_EQ(vu.lastDownload, kToday - 85 * kDay);
    EXPECT_EQ(vu.daysLeft, 5);
    EXPECT_EQ(vu.due, reg::TDueState::DueSoon);
    // Zero certificates: nothing opens.
    EXPECT_NE(vu.verdict, views::TVerdict::Valid);

    const struct {
        const char* name;
        reg::TOtherKind kind;
        const char* reason; // a part of it
    } others[] = {
        {"notes.ddd", reg::TOtherKind::NotTachograph, ""},
        // Read like any other, and damaged: a smart response of made-up bytes, a smart identification of blanks.
        {"smart.ddd", reg::TOtherKind::Unreadable, "cannot be read"},
        {"smart-card.ddd", reg::TOtherKind::Unreadable, "EF_Identification"},
        {"cut.ddd", reg::TOtherKind::Unreadable, "overview"},
        {"nameless-card.ddd", reg::TOtherKind::Unreadable, "EF_Identification"},
    };
    EXPECT_EQ(r.others.size(), std::size(others));
    for (const auto& o : others) {
        SCOPED_TRACE(o.name);
        const reg::TRegisterOther* other = Other(r, o.name);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->kind, o.kind);
        EXPECT_NE(other->reason.find(o.reason), std::string::npos) << other->reason;
    }
}

// A card by its number, whichever application named it; a VU by its VIN,
// whichever version its overview is.
TEST_F(Register, SmartTachographFilesGetTheirRows)
{
    using pellkit::test::MakeSmartCardImage;
    using pellkit::test::MakeSmartVuDownload;
    pellkit::test::SmartCard card;
    card.lastDownload = kToday - 3 * kDay;
    card.firstDay = kToday - 10 * kDay;
    pellkit::test::SmartCard smartOnly = card;
    smartOnly.generation1 = false;
    smartOnly.lastDownload = kToday - 2 * kDay;
    Write("both.ddd", MakeSmartCardImage(card));
    Write("smart-only.ddd", MakeSmartCardImage(smartOnly));
    Write("v2.ddd", MakeSmartVuDownload(2));
    Write("v1.ddd", MakeSmartVuDownload(1));

    // The builder's placeholder certificates do not verify: each archive is
    // listed for that alone, and its date decides nothing.
    const reg::TRegister r = Run();
    for (const reg::TRegisterOther& other : r.others)
        EXPECT_EQ(other.kind, reg::TOtherKind::InvalidSignature) << other.path << ": " << other.reason;
    ASSERT_EQ(r.rows.size(), 2u);
    const reg::TRegisterRow* c = Row(r, "G2000000000001");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind, reg::TEntityKind::DriverCard);
    EXPECT_EQ(c->archives, 2);
    EXPECT_EQ(c->holder, "SMART, TEST HOLDER");
    EXPECT_EQ(c->nation, "PL");
    const reg::TRegisterRow* v = Row(r, "AB 123 CD");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, reg::TEntityKind::VehicleUnit);
    EXPECT_EQ(v->vin, "WDB9634031L123456");
    EXPECT_EQ(v->archives, 2);
}

// A card that records no download was downloaded when its archive was
// written, and says so; a VU's next calibration is that of its latest
// calibration record that sets one; both survive the cache.
TEST_F(Register, DeadlinesAndTheDateOfACardWithoutItsDownload)
{
    const fs::path noDownload = Write("no-download.ddd", pellkit::test::MakeCardImage(TCardFields{}.Number("ES00000000000003")));
    fs::last_write_time(noDownload, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(
                                        std::chrono::seconds(kToday - 2 * kDay + 3600))));
    Write("card.ddd", Card("ES00000000000001", kToday - kDay));
    // Two calibrations: the latest (the first record) has no next calibration date.
    Bytes technical = pellkit::test::TechnicalData(2);
    const std::size_t latestNext = pellkit::test::TechnicalData(0).size() + 163;
    std::fill(technical.begin() + static_cast<std::ptrdiff_t>(latestNext),
              technical.begin() + static_cast<std::ptrdiff_t>(latestNext + 4), 0xFF);
    Write("vu.ddd", pellkit::test::MakeVuDownload({Vu("AB 123", "VIN00000000000001", kToday - 10 * kDay),
                                                   pellkit::test::MakeTransferResponse(0x05, technical)}));
    Write("vu-bare.ddd", Vu("CD 456", "VIN00000000000002", kToday - 10 * kDay));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "read" : "cached");
        const reg::TRegister r = Run();
        ASSERT_EQ(r.rows.size(), 4u);
        const reg::TRegisterRow* filed = Row(r, "ES00000000000003");
        ASSERT_NE(filed, nullptr);
        EXPECT_EQ(filed->lastDownload, kToday - 2 * kDay + 3600);
        EXPECT_EQ(filed->lastDownloadSource, reg::TDateSource::FileTime);
        EXPECT_EQ(filed->due, reg::TDueState::Ok);
        EXPECT_EQ(filed->expiry.state, reg::TDueState::Overdue); // the made-up card expired in 2009
        const reg::TRegisterRow* card = Row(r, "ES00000000000001");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->lastDownloadSource, reg::TDateSource::Data);
        EXPECT_NE(card->expiry.time, 0u);
        const reg::TRegisterRow* vu = Row(r, "AB 123");
        ASSERT_NE(vu, nullptr);
        EXPECT_EQ(vu->nextCalibration.time, pellkit::test::kDay + 700 * kDay);
        EXPECT_EQ(vu->nextCalibration.state, reg::TDueState::Ok);
        EXPECT_EQ(vu->lastDownloadSource, reg::TDateSource::Data);
        const reg::TRegisterRow* bare = Row(r, "CD 456");
        ASSERT_NE(bare, nullptr);
        EXPECT_EQ(bare->nextCalibration.time, 0u);
        EXPECT_FALSE(bare->nextCalibration.state.has_value());
    }
}

TEST_F(Register, SecondRunComesFromTheCacheAndChangedFilesAreReadAgain)
{
    const fs::path a = Write("a.ddd", Card("ES00000000000001", kToday - 3 * kDay));
    Write("b.ddd", Vu("AB 123", "VIN00000000000001", kToday - 10 * kDay));
    Write("c.ddd", Bytes{'x'});

    const reg::TRegister first = Run();
    EXPECT_EQ(first.filesRead, 3u);
    const reg::TRegister second = Run();
    EXPECT_EQ(second.filesRead, 0u);
    EXPECT_EQ(second.filesCached, 3u);
    ASSERT_EQ(second.rows.size(), first.rows.size());
    for (std::size_t i = 0; i < first.rows.size(); ++i) {
        EXPECT_EQ(second.rows[i].cardNumber, first.rows[i].cardNumber);
        EXPECT_EQ(second.rows[i].registration, first.rows[i].registration);
        EXPECT_EQ(second.rows[i].vin, first.rows[i].vin);
        EXPECT_EQ(second.rows[i].holder, first.rows[i].holder);
        EXPECT_EQ(second.rows[i].nationCode, first.rows[i].nationCode);
        EXPECT_EQ(second.rows[i].cardExpiry, first.rows[i].cardExpiry);
        EXPECT_EQ(second.rows[i].lastDownload, first.rows[i].lastDownload);
        EXPECT_EQ(second.rows[i].verdict, first.rows[i].verdict);
        EXPECT_EQ(second.rows[i].latest, first.rows[i].latest);
    }
    ASSERT_EQ(second.others.size(), 1u);
    EXPECT_EQ(second.others[0].kind, reg::TOtherKind::NotTachograph);

    // Same size, other time: read again.
    const auto stamp = fs::last_write_time(a);
    Write("a.ddd", Card("ES00000000000001", kToday - 2 * kDay));
    fs::last_write_time(a, stamp + std::chrono::seconds(5));
    reg::TRegister changed = Run();
    EXPECT_EQ(changed.filesRead, 1u);
    ASSERT_NE(Row(changed, "ES00000000000001"), nullptr);
    EXPECT_EQ(Row(changed, "ES00000000000001")->lastDownload, kToday - 2 * kDay);

    // Other size, same time: read again.
    const auto kept = fs::last_write_time(a);
    Write("a.ddd", pellkit::test::MakeCardImage(TCardFields{}.LastDownload(kToday - kDay).PadTo(400)));
    fs::last_write_time(a, kept);
    changed = Run();
    EXPECT_EQ(changed.filesRead, 1u);
    EXPECT_EQ(Row(changed, "ES00000000000001")->lastDownload, kToday - kDay);

    // A removed file leaves the register and the cache: put back as it was, it is read again.
    const fs::path parked = fs::path(dir_.path().toStdString()) / "parked";
    fs::rename(a, parked);
    const reg::TRegister removed = Run();
    EXPECT_EQ(removed.filesRead, 0u);
    EXPECT_EQ(Row(removed, "ES00000000000001"), nullptr);
    fs::rename(parked, a);
    fs::last_write_time(a, kept);
    EXPECT_EQ(Run().filesRead, 1u);
}

TEST_F(Register, ABrokenCacheIsRebuiltOrDoneWithout)
{
    Write("a.ddd", Card("ES00000000000001", kToday - 3 * kDay));
    Write("b.ddd", Card("ES00000000000002", kToday - 4 * kDay));

    // Not a database at all.
    fs::create_directories(Cache().parent_path());
    {
        std::ofstream junk(Cache(), std::ios::binary);
        junk << std::string(4096, 'J');
    }
    reg::TRegister r = Run();
    EXPECT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.filesRead, 2u);
    EXPECT_EQ(Run().filesRead, 0u); // rebuilt

    // A database cut short in the middle of its pages.
    fs::resize_file(Cache(), fs::file_size(Cache()) / 2);
    r = Run();
    EXPECT_EQ(r.rows.size(), 2u);

    // A cache that cannot be written: every run reads, none fails.
    reg::TRegisterOptions options;
    options.today = kToday;
    options.cacheFile = Folder() / "a.ddd" / "register.db"; // below a file
    for (int run = 0; run < 2; ++run) {
        r = reg::BuildRegister({Folder()}, options);
        EXPECT_EQ(r.rows.size(), 2u);
        EXPECT_EQ(r.filesRead, 2u);
    }
}

TEST_F(Register, VerdictsOfTheCacheAreForTheKeysTheyWereWorkedOutWith)
{
    // A card signed under a test root that only TK_PK.bin in keys trusts.
    const auto& ms = certkit::Key("ms", 0x40000081);
    const auto& card = certkit::Key("equipment");
    const std::string msRef = "0F4520200A000301";
    const auto cardCert = certkit::Issue(ms, certkit::RefFromHex(msRef), certkit::RefFromHex("0000000100000007"), card);
    const Bytes ident = pellkit::test::CardImageBuilder::IdentificationBody(0x0F, "E0000012345678", "MUNOZ", "ANA");
    const auto bytes = [](const auto& a) { return Bytes(a.begin(), a.end()); };
    Write("signed.ddd", SignedCard("E0000012345678", kToday - kDay));
    const fs::path keys = WriteTestRoot(fs::path(dir_.path().toStdString()) / "keys");

    const reg::TRegister trusted = Run(keys);
    ASSERT_EQ(trusted.rows.size(), 1u);
    EXPECT_EQ(trusted.rows[0].verdict, views::TVerdict::Valid);
    EXPECT_EQ(trusted.rows[0].lastDownload, kToday - kDay);

    const reg::TRegister untrusted = Run();
    EXPECT_EQ(untrusted.filesRead, 1u);
    ASSERT_EQ(untrusted.rows.size(), 1u);
    EXPECT_NE(untrusted.rows[0].verdict, views::TVerdict::Valid);

    // A certificate of one file never opens the next: the same card without
    // its member state certificate, read after the whole one, is not valid.
    Write("z-no-ms.ddd", pellkit::test::MakeCardImage()
                             .AddFile(0x0002, 0, Bytes(25, 0x11))
                             .AddFile(0xC100, 0, bytes(cardCert))
                             .AddFile(0x0520, 0, ident)
                             .AddFile(0x0520, 1, bytes(certkit::Sign(card, ident)))
                             .AddFile(0x050E, 0, pellkit::test::BE32(kToday))
                             .AddFile(0x050E, 1, bytes(certkit::Sign(card, pellkit::test::BE32(kToday))))
                             .Image());
    const reg::TRegister both = Run(keys);
    ASSERT_EQ(both.rows.size(), 1u);
    EXPECT_EQ(both.rows[0].archives, 2);
    EXPECT_EQ(both.rows[0].latest.filename(), "z-no-ms.ddd");
    EXPECT_NE(both.rows[0].verdict, views::TVerdict::Valid);
}

// A card with both applications: the verdict holds only when the
// generation-1 chain opens with TK_PK.bin and the generation-2 chain ends at a
// root certificate of the same keys folder; a changed generation-2 byte sets
// the archive aside. Read on every core.
TEST_F(Register, SmartCardsAreJudgedOnBothApplications)
{
    const pellkit::test::SmartPki pki("brainpoolP256r1", "brainpoolP256r1", "brainpoolP256r1");
    const Bytes card = pellkit::test::Concat({SignedCard("E0000012345678", kToday - kDay), pellkit::test::SignedSmartCard(pki)});
    Bytes changed = card;
    changed.back() ^= 0x01;
    for (int i = 0; i < 8; ++i)
        Write("smart" + std::to_string(i) + ".ddd", card);
    Write("changed.ddd", changed);
    const fs::path keys = WriteTestRoot(fs::path(dir_.path().toStdString()) / "keys");

    const reg::TRegister generation1Only = Run(keys);
    ASSERT_EQ(generation1Only.rows.size(), 1u);
    EXPECT_EQ(generation1Only.rows[0].archives, 9);
    EXPECT_EQ(generation1Only.rows[0].verdict, views::TVerdict::NotCheckable);
    // The smart application's download (2024) lies after this register's today: listed for that alone.
    const reg::TRegisterOther* notYetInvalid = Other(generation1Only, "changed.ddd");
    ASSERT_NE(notYetInvalid, nullptr);
    EXPECT_EQ(notYetInvalid->kind, reg::TOtherKind::FutureDownload) << "not invalid while its chain cannot be checked";

    const Bytes root = pki.Root();
    std::ofstream(keys / "test-root.cer", std::ios::binary)
        .write(reinterpret_cast<const char*>(root.data()), static_cast<std::streamsize>(root.size()));
    const reg::TRegister both = Run(keys);
    EXPECT_EQ(both.filesRead, 9u) << "other roots: the cache's verdicts do not count";
    ASSERT_EQ(both.rows.size(), 1u);
    EXPECT_EQ(both.rows[0].verdict, views::TVerdict::Valid);
    const reg::TRegisterOther* other = Other(both, "changed.ddd");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->kind, reg::TOtherKind::InvalidSignature);
}

TEST_F(Register, ProgressCancelAndFoldersThatCannotBeRead)
{
    for (int i = 0; i < 6; ++i)
        Write("card" + std::to_string(i), Card("ES0000000000000" + std::to_string(i), kToday - kDay));

    std::atomic<bool> cancel{false};
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    reg::TRegisterOptions options;
    options.cacheFile = Cache();
    options.today = kToday;
    options.cancel = &cancel;
    // One worker, which begins no file before the last one is reported: the cancel stops it there.
    options.threads = 1;
    options.progress = [&](std::size_t done, std::size_t total) {
        calls.emplace_back(done, total);
        if (done == 2)
            cancel = true;
    };
    const reg::TRegister cancelled = reg::BuildRegister({Folder()}, options);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.filesRead, 2u);
    EXPECT_EQ(cancelled.rows.size(), 2u);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), (std::pair<std::size_t, std::size_t>{0, 6}));
    EXPECT_EQ(calls.back(), (std::pair<std::size_t, std::size_t>{2, 6}));

    // What was read before the cancel is kept; the rest is read now, on every core.
    cancel = false;
    calls.clear();
    options.threads = 0;
    const reg::TRegister rest = reg::BuildRegister({Folder(), Folder() / "missing", Folder()}, options);
    EXPECT_FALSE(rest.cancelled);
    EXPECT_EQ(rest.filesRead, 6u - cancelled.filesRead);
    EXPECT_EQ(rest.filesCached, cancelled.filesRead);
    EXPECT_EQ(rest.rows.size(), 6u); // the folder given twice counts once
    EXPECT_EQ(calls.back(), (std::pair<std::size_t, std::size_t>{6, 6}));
    ASSERT_EQ(rest.unreadableFolders.size(), 1u);
    // All from the cache: the progress still reaches its end.
    calls.clear();
    EXPECT_EQ(reg::BuildRegister({Folder()}, options).filesCached, 6u);
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 6}, {6, 6}}));
    EXPECT_EQ(rest.unreadableFolders[0].folder, Folder() / "missing");
    EXPECT_FALSE(rest.unreadableFolders[0].reason.empty());
}

TEST_F(Register, HostileFilesAreBoundedAndNeverBreakTheRegister)
{
    // Larger than any download: only its head is read to tell what it claims to be.
    const fs::path big = Write("big.ddd", Bytes{0x76, 0x01});
    fs::resize_file(big, reg::kMaxRegisterFileSize + 1);
    const fs::path bigText = Write("big.txt", Bytes{'t', 'e', 'x', 't'});
    fs::resize_file(bigText, reg::kMaxRegisterFileSize + 1);
    // Blocks that announce more than is there, and an empty file.
    Write("liar.ddd", pellkit::test::MakeCardImage().AddFile(0x0520, 0, Bytes(10, 0x20), 0xFFFF).Image());
    Write("empty.ddd", Bytes{});
    Write("card.ddd", Card("ES00000000000001", kToday - kDay));

    const reg::TRegister r = Run();
    EXPECT_EQ(r.rows.size(), 1u);
    ASSERT_NE(Other(r, "big.ddd"), nullptr);
    EXPECT_EQ(Other(r, "big.ddd")->kind, reg::TOtherKind::Unreadable);
    EXPECT_NE(Other(r, "big.ddd")->reason.find("bytes"), std::string::npos);
    ASSERT_NE(Other(r, "big.txt"), nullptr);
    EXPECT_EQ(Other(r, "big.txt")->kind, reg::TOtherKind::NotTachograph);
    ASSERT_NE(Other(r, "liar.ddd"), nullptr);
    EXPECT_EQ(Other(r, "liar.ddd")->kind, reg::TOtherKind::Unreadable);
    EXPECT_NE(Other(r, "liar.ddd")->reason.find("cut short"), std::string::npos) << Other(r, "liar.ddd")->reason;
    ASSERT_NE(Other(r, "empty.ddd"), nullptr);
    EXPECT_EQ(Other(r, "empty.ddd")->kind, reg::TOtherKind::NotTachograph);
}

TEST_F(Register, AFileIsOneArchiveWhateverNamesLeadToIt)
{
    const fs::path card = Write("card.ddd", Card("ES00000000000001", kToday - kDay));
    // Sorted before the archive it names.
    fs::create_symlink(card, Folder() / "0-link.ddd");
    fs::create_directory_symlink(Folder(), Folder() / "itself");
    const fs::path elsewhere = Folder().parent_path() / "link-to-archives";
    fs::create_directory_symlink(Folder(), elsewhere);

    reg::TRegisterOptions options;
    options.cacheFile = Cache();
    options.today = kToday;
    const reg::TRegister r = reg::BuildRegister({Folder(), Folder() / "itself", elsewhere}, options);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].archives, 1);
    EXPECT_EQ(r.rows[0].latest, card);
    EXPECT_TRUE(r.others.empty());
    EXPECT_TRUE(r.unreadableFolders.empty());
}

TEST_F(Register, AFileThatBecomesAFifoDuringTheScanIsNamedNotWaitedOn)
{
    Write("card.ddd", Card("ES00000000000001", kToday - kDay));
    const fs::path swapped = Write("swapped.ddd", Card("ES00000000000002", kToday - kDay));
    std::optional<pellkit::test::TFifoGuard> fifo;
    reg::TRegisterOptions options;
    options.cacheFile = Cache();
    options.today = kToday;
    // Called once the folder is listed, before any file is read.
    options.progress = [&](std::size_t done, std::size_t) {
        if (done == 0 && !fifo) {
            fs::remove(swapped);
            fifo.emplace(swapped);
        }
    };
    const reg::TRegister r = reg::BuildRegister({Folder()}, options);
    ASSERT_TRUE(fifo && fifo->Made());
    fifo->Done();
    EXPECT_FALSE(fifo->Released()) << "the register waited for a writer on the FIFO";
    EXPECT_EQ(r.rows.size(), 1u);
    const reg::TRegisterOther* other = Other(r, "swapped.ddd");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->kind, reg::TOtherKind::Unreadable);
    EXPECT_NE(other->reason.find("not a regular file"), std::string::npos) << other->reason;
}

// Only an archive whose signature holds and whose date is not in the future
// decides a row's dates; the others are listed with why.
TEST_F(Register, AChangedOrFutureDownloadDateNeverDecidesTheDates)
{
    const fs::path keys = WriteTestRoot(fs::path(dir_.path().toStdString()) / "keys");
    // A copy of a card whose EF_Card_Download was changed: its signature fails.
    const Bytes genuine = SignedCard("E0000000000001", kToday - 3 * kDay);
    Bytes changed = genuine;
    const Bytes date = pellkit::test::BE32(kToday - 3 * kDay);
    const auto at = std::search(changed.begin(), changed.end(), date.begin(), date.end());
    ASSERT_NE(at, changed.end());
    const Bytes moved = pellkit::test::BE32(kToday - kDay);
    std::copy(moved.begin(), moved.end(), at);
    Write("genuine.ddd", genuine);
    const fs::path copy = Write("copy.ddd", changed);
    // The same change with no genuine file beside it.
    Bytes alone = SignedCard("E0000000000002", kToday - 3 * kDay);
    std::copy(at, at + 4, alone.begin() + (at - changed.begin()));
    const fs::path onlyCopy = Write("only-copy.ddd", alone);
    // Valid signatures, dates in the future: after today, and after the file was written.
    const fs::path ahead = Write("ahead.ddd", SignedCard("E0000000000003", kToday + 10 * kDay));
    const fs::path early = Write("early.ddd", SignedCard("E0000000000004", kToday - 2 * kDay));
    fs::last_write_time(early, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(
                                   std::chrono::seconds(kToday - 10 * kDay))));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "read" : "from the cache");
        const reg::TRegister r = Run(keys);
        ASSERT_EQ(r.rows.size(), 4u);
        const reg::TRegisterRow* card = Row(r, "E0000000000001");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->lastDownload, kToday - 3 * kDay);
        EXPECT_EQ(card->daysLeft, 25);
        EXPECT_EQ(card->verdict, views::TVerdict::Valid);
        EXPECT_EQ(card->archives, 2);
        EXPECT_EQ(card->latest.filename(), "genuine.ddd");
        for (const char* number : {"E0000000000002", "E0000000000003", "E0000000000004"}) {
            SCOPED_TRACE(number);
            const reg::TRegisterRow* row = Row(r, number);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->lastDownload, 0u);
            EXPECT_EQ(row->due, reg::TDueState::Overdue);
        }
        EXPECT_EQ(Row(r, "E0000000000002")->verdict, views::TVerdict::Invalid);

        const struct {
            fs::path path;
            reg::TOtherKind kind;
            std::uint32_t download;
            const char* reason;
        } setAside[] = {
            {copy, reg::TOtherKind::InvalidSignature, kToday - kDay,
             "the signature is invalid: its download date (2020-07-19T00:00:00Z) does not count"},
            {onlyCopy, reg::TOtherKind::InvalidSignature, kToday - kDay, "the signature is invalid"},
            {ahead, reg::TOtherKind::FutureDownload, kToday + 10 * kDay,
             "the download date 2020-07-30T00:00:00Z is after today (2020-07-20)"},
            {early, reg::TOtherKind::FutureDownload, kToday - 2 * kDay,
             "the download date 2020-07-18T00:00:00Z is after the file was written (2020-07-10T00:00:00Z)"},
        };
        EXPECT_EQ(r.others.size(), std::size(setAside));
        for (const auto& s : setAside) {
            SCOPED_TRACE(s.path.filename());
            const reg::TRegisterOther* other = Other(r, s.path.filename().string());
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->kind, s.kind);
            EXPECT_EQ(other->download, s.download);
            EXPECT_EQ(other->reason.rfind(s.reason, 0), 0u) << other->reason;
        }
    }
}

// The cache keeps nothing of a folder that is gone, and makes itself anew
// over tables of another shape.
TEST_F(Register, TheCacheForgetsGoneFoldersAndRebuildsForeignTables)
{
    Write("a.ddd", Card("ES00000000000001", kToday - 3 * kDay));
    Write("b.ddd", Card("ES00000000000002", kToday - 4 * kDay));
    EXPECT_EQ(Run().filesRead, 2u);

    // Gone and registered so: what the cache knew of its files goes too.
    const fs::path parked = fs::path(dir_.path().toStdString()) / "parked";
    fs::rename(Folder(), parked);
    const reg::TRegister gone = Run();
    EXPECT_EQ(gone.unreadableFolders.size(), 1u);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Cache().string().c_str(), &db), SQLITE_OK);
        sqlite3_stmt* count = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM files", -1, &count, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), 0);
        sqlite3_finalize(count);
        sqlite3_close(db);
    }
    fs::rename(parked, Folder());
    EXPECT_EQ(Run().filesRead, 2u);
    EXPECT_EQ(Run().filesCached, 2u);

    // A files table of another shape under the same version and keys.
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Cache().string().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "DROP TABLE files; CREATE TABLE files (path TEXT, note TEXT)", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const reg::TRegister rebuilt = Run();
    EXPECT_EQ(rebuilt.rows.size(), 2u);
    EXPECT_EQ(rebuilt.filesRead, 2u);
    EXPECT_EQ(Run().filesCached, 2u);
}
