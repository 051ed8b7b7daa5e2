// Verification part by part, with keys made here: a VU download whose every
// block is signed, then each way a part fails; a card's signed files.
#include "CardImageBuilder.h"
#include "CertTestKit.h"
#include "Samples.h"
#include "SmartCardBuilder.h"
#include "SmartVuBuilder.h"
#include "VuBlockBuilder.h"
#include "uCardBlocks.h"
#include "uVerifyView.h"

#include <gtest/gtest.h>

using namespace pellkit::test;
using views::TSignedPartCheck;
using views::TVerdict;

namespace {

// Reference of the member-state certificate. It is the subject of MsCert, the issuer named by
// EquipmentCert by default, and the value the first test expects as the equipment certificate's
// signedBy.
const std::string kMsRef = "FD4543200001FFFF";
// The store gets one trusted key, under kEuropeanRootReference, made from the same "root" key that
// signs MsCert. A store built from this can therefore open the chain made here. The sample tests
// instead use a store built without arguments.
std::vector<TTrustedKey> OurRoots() { return {certkit::Trusted(kEuropeanRootReference, certkit::Key("root"))}; }
certkit::Raw MsCert()
{
    // Signed by the root key, this certificate carries the "ms" key. That key must match the one
    // EquipmentCert is signed with, or the chain breaks.
    return certkit::Issue(certkit::Key("root"), certkit::RefFromHex(kEuropeanRootReference), certkit::RefFromHex(kMsRef),
                          certkit::Key("ms", 0x40000081));
}
certkit::Raw EquipmentCert(const std::string& car = kMsRef)
{
    // Signed by the "ms" key, this certificate carries the "equipment" key that Sign uses. A test
    // can pass a car the store does not know, so the certificate cannot be opened.
    return certkit::Issue(certkit::Key("ms", 0x40000081), certkit::RefFromHex(car),
                          certkit::RefFromHex("0000000100000007"), certkit::Key("equipment"));
}
// Uses the "equipment" key, so the signature holds only against the key carried by EquipmentCert.
SignatureBlock Sign(const Bytes& data) { return certkit::Sign(certkit::Key("equipment"), data); }

// Wraps the data as a block of kind trep, followed by a signature over exactly those data bytes.
Bytes Signed(std::uint8_t trep, const Bytes& data) { return MakeTransferResponse(trep, data, Sign(data)); }

struct Download {
    Bytes bytes;
    // Each offset is where a block's two-byte 76 xx header starts in bytes. It is recorded before
    // the block is appended.
    std::vector<std::size_t> offsets; // of each block
};

Download SignedDownload(const std::string& vuCar = kMsRef)
{
    // This signed part goes inside the overview, next to its own signature. Every other block is
    // signed as a whole by Signed.
    const Bytes part = SignedPart(1, 1);
    // The order is relied on by the tests: the overview first, then two activity days (the second
    // at kDay + 86400 with a card record), events, speed and technical data. The overview is
    // assembled by hand because MakeOverview carries both certificates and returns its body
    // without the 76 01 header.
    std::vector<Bytes> blocks = {
        Concat({Bytes{0x76, 0x01}, MakeOverview(MsCert(), EquipmentCert(vuCar), part, Sign(part))}),
        Signed(0x02, ActivitiesData({.changes = {ActivityChange(0, false, false, kDriving, 0)}})),
        Signed(0x02, ActivitiesData({.day = kDay + 86400, .cards = {CardIWFields{}}})),
        Signed(0x03, EventsFaultsData(1, 1, 1, 1)),
        Signed(0x04, DetailedSpeedData(kDay, 3)),
        Signed(0x05, TechnicalData(1)),
    };
    Download d;
    for (const Bytes& b : blocks) {
        // Taking the size before Append makes the offset the block's first byte. For example, the
        // second block's offset equals the first block's length.
        d.offsets.push_back(d.bytes.size());
        Append(d.bytes, b);
    }
    return d;
}

// Holds only the fields compared as a whole. Offsets, days and details are checked separately, so
// one vector comparison covers the kind, index, verdict and reason of every part.
struct Line {
    std::string kind;
    int index;
    TVerdict verdict;
    TSignedPartCheck::TReason reason;
    friend bool operator==(const Line&, const Line&) = default;
};

// Lets gtest print a Line when a comparison fails. The reason is printed as its integer value.
std::ostream& operator<<(std::ostream& os, const Line& l)
{
    return os << l.kind << " #" << l.index << " " << views::VerdictName(l.verdict) << " " << int(l.reason);
}

std::vector<Line> Lines(const views::TVerification& v)
{
    std::vector<Line> out;
    for (const auto& p : v.parts)
        out.push_back({p.kind, p.index, p.verdict, p.reason});
    return out;
}

TEST(VerifyVu, EveryBlockValid)
{
    TCertificateStore store(OurRoots());
    const Download d = SignedDownload();
    // The third argument is added to every reported offset. The loop below expects each part's
    // offset to be its block's start plus 5, while calls without it report the raw offsets.
    const views::TVerification v = views::VerifyVuDownload(d.bytes, store, 5);
    // There are two certificates: the member-state one, checked against the root named in root,
    // and the equipment one, signed by kMsRef.
    ASSERT_EQ(v.certificates.size(), 2u);
    EXPECT_EQ(v.certificates[0].Verdict(), TVerdict::Valid);
    EXPECT_EQ(v.certificates[0].root, kEuropeanRootReference);
    EXPECT_EQ(v.certificates[1].signedBy, kMsRef);
    const auto ok = TSignedPartCheck::TReason::None;
    // The index counts parts of the same kind: the two 76 02 days are #1 and #2, and every other
    // kind is #1.
    EXPECT_EQ(Lines(v), (std::vector<Line>{{"76 01", 1, TVerdict::Valid, ok},
                                           {"76 02", 1, TVerdict::Valid, ok},
                                           {"76 02", 2, TVerdict::Valid, ok},
                                           {"76 03", 1, TVerdict::Valid, ok},
                                           {"76 04", 1, TVerdict::Valid, ok},
                                           {"76 05", 1, TVerdict::Valid, ok}}));
    for (std::size_t i = 0; i < v.parts.size(); ++i)
        EXPECT_EQ(v.parts[i].offset, d.offsets[i] + 5);
    // Part 2 is the second activity block, so its day is the date written into it by
    // SignedDownload.
    EXPECT_EQ(v.parts[2].day, kDay + 86400);
    EXPECT_EQ(v.parts[2].name, "activities");
    EXPECT_TRUE(v.problems.empty());
    EXPECT_EQ(v.Overall(), TVerdict::Valid);
}

// One byte changed anywhere in a block's signed data or signature fails that
// block and no other.
TEST(VerifyVu, ATamperedByteFailsItsBlockOnly)
{
    TCertificateStore store(OurRoots());
    const Download d = SignedDownload();
    // The loop starts at block 1 and leaves out the overview, whose bytes also carry the
    // certificates every other block depends on.
    for (std::size_t block = 1; block < d.offsets.size(); ++block) {
        // A block ends where the next one starts; the last block ends at the end of the download.
        const std::size_t end = block + 1 < d.offsets.size() ? d.offsets[block + 1] : d.bytes.size();
        // The four positions tried are the first byte after the 76 xx header, a byte a little
        // further in, the last byte before the block's final 128 bytes, and the block's very last
        // byte.
        for (std::size_t at : {d.offsets[block] + 2, d.offsets[block] + 9, end - 129, end - 1}) {
            SCOPED_TRACE(testing::Message() << "block " << block << ", byte " << at);
            Bytes tampered = d.bytes;
            // Flipping the lowest bit changes exactly one byte of a fresh copy, so each case
            // starts again from the untouched download.
            tampered[at] ^= 0x01;
            const views::TVerification v = views::VerifyVuDownload(tampered, store);
            // A changed count may move the block's end: then it cannot even be read.
            ASSERT_GT(v.parts.size(), block);
            // Blocks before the tampered one must stay Valid: a fault is confined to its own
            // block.
            for (std::size_t i = 0; i < block; ++i)
                EXPECT_EQ(v.parts[i].verdict, TVerdict::Valid);
            // The check is only for "not Valid" because a changed length or count can leave the
            // block unreadable (NotCheckable) rather than Invalid.
            EXPECT_NE(v.parts[block].verdict, TVerdict::Valid);
            // With no base offset given, the failed part still reports its block's raw start.
            EXPECT_EQ(v.parts[block].offset, d.offsets[block]);
            EXPECT_NE(v.Overall(), TVerdict::Valid);
        }
    }
    // A byte of a day's activities, which counts for nothing else, gives an invalid signature.
    Bytes tampered = d.bytes;
    // The offset skips the 76 02 header (2), the date (4), the odometer (3), the card count (2;
    // this day has no card records) and the change count (2). It lands on the first byte of the
    // first activity change word, so the layout stays readable and only the signature can fail.
    tampered[d.offsets[1] + 2 + 4 + 3 + 2 + 2] ^= 0x40;
    const views::TVerification v = views::VerifyVuDownload(tampered, store);
    EXPECT_EQ(v.parts[1].verdict, TVerdict::Invalid);
    // Exactly one part is Invalid: the other five blocks are untouched.
    EXPECT_EQ(v.Count(TVerdict::Invalid), 1);
    EXPECT_EQ(v.Overall(), TVerdict::Invalid);
}

TEST(VerifyVu, PartsThatCannotBeChecked)
{
    using R = TSignedPartCheck::TReason;
    {
        SCOPED_TRACE("the VU certificate names an unknown authority");
        TCertificateStore store(OurRoots());
        // The equipment certificate names an issuer the store lacks, so it is NotOpened. No part,
        // the overview included, has a key to be checked with.
        const views::TVerification v = views::VerifyVuDownload(SignedDownload("0102030405060708").bytes, store);
        EXPECT_EQ(v.certificates[1].state, views::TCertificateCheck::TState::NotOpened);
        for (const auto& p : v.parts) {
            EXPECT_EQ(p.verdict, TVerdict::NotCheckable);
            EXPECT_EQ(p.reason, R::NoValidCertificate);
        }
        EXPECT_EQ(v.Overall(), TVerdict::NotCheckable);
    }
    {
        SCOPED_TRACE("the last block cut short");
        TCertificateStore store(OurRoots());
        Bytes cut = SignedDownload().bytes;
        // Dropping the last 10 bytes cuts into the end of the 76 05 block. All six parts are still
        // listed, and the last one is reported as Unreadable rather than Invalid.
        cut.resize(cut.size() - 10);
        const views::TVerification v = views::VerifyVuDownload(cut, store);
        ASSERT_EQ(v.parts.size(), 6u);
        EXPECT_EQ(v.parts[5].kind, "76 05");
        EXPECT_EQ(v.parts[5].reason, R::Unreadable);
        EXPECT_NE(v.parts[5].detail.find("signature of the 76 05 block"), std::string::npos) << v.parts[5].detail;
        // A part that cannot be read makes the whole NotCheckable, not Invalid.
        EXPECT_EQ(v.Overall(), TVerdict::NotCheckable);
    }
    {
        SCOPED_TRACE("a smart tachograph block, then bytes that are no block");
        TCertificateStore store(OurRoots());
        const views::TVerification gen2 =
            views::VerifyVuDownload(Concat({SignedDownload().bytes, MakeResponse(0x32, 50)}), store);
        EXPECT_EQ(gen2.parts.back().reason, R::Unreadable);
        EXPECT_EQ(gen2.parts.back().generation, 2);
        // Three bytes that form no block give no part. They are reported as one problem naming how
        // many bytes were left unchecked.
        const views::TVerification junk = views::VerifyVuDownload(Concat({SignedDownload().bytes, Bytes{1, 2, 3}}), store);
        EXPECT_EQ(junk.parts.size(), 6u);
        ASSERT_EQ(junk.problems.size(), 1u);
        EXPECT_NE(junk.problems[0].detail.find("3 bytes from there are not checked"), std::string::npos);
        EXPECT_EQ(junk.Overall(), TVerdict::NotCheckable);
    }
    {
        SCOPED_TRACE("no overview");
        TCertificateStore store(OurRoots());
        const Download d = SignedDownload();
        const views::TVerification v =
            views::VerifyVuDownload(Bytes(d.bytes.begin() + static_cast<std::ptrdiff_t>(d.offsets[1]), d.bytes.end()), store);
        EXPECT_EQ(v.certificates[0].state, views::TCertificateCheck::TState::Missing);
        EXPECT_EQ(v.parts.size(), 5u);
        EXPECT_EQ(v.parts[0].reason, R::NoValidCertificate);
    }
}

// A smart download is read block by block; certificate records that are no
// certificates fail, and no part can be checked without them.
TEST(VerifyVu, SmartDownloadWithoutRealCertificates)
{
    using R = TSignedPartCheck::TReason;
    const Bytes bytes = MakeSmartVuDownload(2, 2);
    TCertificateStore store(OurRoots());
    // A base offset of 2 is given, so the overview, which starts the download, is reported at
    // offset 2.
    const views::TVerification v = views::VerifyVuDownload(bytes, store, 2);
    ASSERT_GE(v.certificates.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Each of the first two certificate records is Malformed, and each is tagged as generation
        // 2.
        EXPECT_EQ(v.certificates[i].state, views::TCertificateCheck::TState::Malformed) << v.certificates[i].subject;
        EXPECT_EQ(v.certificates[i].generation, 2);
    }
    ASSERT_EQ(v.parts.size(), 6u);
    for (const auto& p : v.parts) {
        EXPECT_EQ(p.verdict, TVerdict::NotCheckable) << p.kind;
        EXPECT_EQ(p.reason, R::NoValidCertificate) << p.kind;
    }
    EXPECT_EQ(v.parts[0].kind, "76 31");
    EXPECT_EQ(v.parts[0].name, "overview");
    EXPECT_EQ(v.parts[0].offset, 2u);
    EXPECT_EQ(v.parts[2].day, kDay + 86400 + 86399);
    EXPECT_EQ(v.parts[2].index, 2);
    EXPECT_TRUE(v.problems.empty());
    // Every part is NotCheckable and there are no problems, yet the whole is Invalid. The
    // Malformed certificates count as invalid, whereas the unopenable certificate in the test
    // above gave NotCheckable.
    EXPECT_EQ(v.Overall(), TVerdict::Invalid);

    // Cut short, the block that cannot be read is a part of its own.
    Bytes cut = bytes;
    // Removing one byte breaks the last block, 76 35. It remains a part of its own, Unreadable,
    // and its detail names the array that could not be read.
    cut.resize(cut.size() - 1);
    const views::TVerification c = views::VerifyVuDownload(cut, store);
    ASSERT_EQ(c.parts.size(), 6u);
    EXPECT_EQ(c.parts.back().kind, "76 35");
    EXPECT_EQ(c.parts.back().reason, R::Unreadable);
    EXPECT_NE(c.parts.back().detail.find("Signature record array"), std::string::npos) << c.parts.back().detail;
    EXPECT_EQ(c.Overall(), TVerdict::Invalid);
}

TEST(VerifyCard, SignedFilesWithTheirOffsets)
{
    const Bytes ident = CardImageBuilder::IdentificationBody(0x0F, "E0000012345678", "A", "B");
    const Bytes download = BE32(0x5F000000);
    // Signs with the "equipment" key and turns the signature into plain bytes, ready to be stored
    // as a signature file.
    const auto sign = [](const Bytes& b) {
        const auto s = certkit::Sign(certkit::Key("equipment"), b);
        return Bytes(s.begin(), s.end());
    };
    const auto cert = [](const certkit::Raw& r) { return Bytes(r.begin(), r.end()); };
    // Each file is a fid and a kind: 0 is data and 1 is its signature. The identification is
    // signed correctly, the card download gets a zero-filled signature, and 0501 has a signature
    // with no data.
    const Bytes image = MakeCardImage()
                            .AddFile(0xC108, 0, cert(MsCert()))
                            .AddFile(0xC100, 0, cert(EquipmentCert()))
                            .AddFile(0x0520, 0, ident)
                            .AddFile(0x0520, 1, sign(ident))
                            .AddFile(0x050E, 0, download)
                            .AddFile(0x050E, 1, Bytes(128, 0x00))
                            .AddFile(0x0501, 1, Bytes(128, 0x00))
                            .Image();
    TCertificateStore store(OurRoots());
    const views::TVerification v = views::VerifyCardImage(image, store, 2);
    ASSERT_EQ(v.certificates.size(), 2u);
    EXPECT_EQ(v.certificates[1].subject, "card certificate");
    EXPECT_EQ(v.certificates[1].Verdict(), TVerdict::Valid);
    using R = TSignedPartCheck::TReason;
    // The parts come in this order even though 0501 was added last. Each outcome is shown once: a
    // signature without data is NotCheckable, a correct signature is Valid, and a wrong signature
    // is Invalid.
    EXPECT_EQ(Lines(v), (std::vector<Line>{{"EF_Application_Identification", 1, TVerdict::NotCheckable, R::NoDataBlock},
                                           {"EF_Identification", 1, TVerdict::Valid, R::None},
                                           {"EF_Card_Download", 1, TVerdict::Invalid, R::None}}));
    // Two certificate files come before the identification, each with a 5-byte header and a
    // 194-byte body. The identification's header therefore starts at 2 × 199 = 398.
    const std::size_t identificationHeader = 2 * (5 + 194);
    // The reported offset is the file's header offset plus the base of 2, here 400.
    EXPECT_EQ(v.parts[1].offset, identificationHeader + 2);
    EXPECT_EQ(v.parts[1].name, "0520h");
    // The length is that of the data file's body alone.
    EXPECT_EQ(v.parts[1].length, ident.size());
    EXPECT_EQ(v.Overall(), TVerdict::Invalid);
}

// The builder's certificate files hold no certificates: every smart
// tachograph file is a part of its own, none checkable.
TEST(VerifyCard, SmartTachographFilesAreParts)
{
    // The same card is built with and without the generation-1 application. Nothing about the
    // generation-2 parts should change, apart from the index checked below.
    for (const bool generation1 : {true, false}) {
        SCOPED_TRACE(generation1 ? "both applications" : "generation 2 alone");
        SmartCard made;
        made.generation1 = generation1;
        const SmartCardFiles files = MakeSmartCardFiles(made);
        const Bytes image = AssembleSmartCardImage(made, files);
        TCertificateStore store(OurRoots());
        const views::TVerification v = views::VerifyCardImage(image, store, 2);
        EXPECT_TRUE(v.problems.empty()) << v.problems.front().detail;
        // Without the generation-1 application there are no generation-1 certificates to miss.
        int generation1Certificates = 0;
        for (const auto& c : v.certificates)
            generation1Certificates += c.generation == 1 ? 1 : 0;
        // With both applications, the two generation-1 certificates are the ones the card test
        // above would open. Without that application there are none.
        EXPECT_EQ(generation1Certificates, generation1 ? 2 : 0);
        std::vector<const TSignedPartCheck*> g2;
        for (const auto& part : v.parts)
            if (part.generation == 2) {
                EXPECT_EQ(part.reason, TSignedPartCheck::TReason::NoValidCertificate);
                g2.push_back(&part);
            }
        // Every file but ICC, IC and the four certificates.
        ASSERT_EQ(g2.size(), files.files.size() - 6);
        // The identification is the second generation-2 part in order.
        const TSignedPartCheck& identification = *g2[1];
        EXPECT_EQ(identification.kind, "EF_Identification");
        EXPECT_EQ(identification.name, "0520h");
        // The index counts parts of one kind across both generations. When the generation-1
        // application is present, its EF_Identification is #1, so the generation-2 one is #2.
        EXPECT_EQ(identification.index, generation1 ? 2 : 1);
        EXPECT_EQ(identification.verdict, TVerdict::NotCheckable);
        EXPECT_EQ(identification.length, 143u);
        ASSERT_GE(identification.offset, 2u);
        // The base offset of 2 is taken back off to reach the file header. Its fid is 0520 and its
        // kind is 02, the data kind of the generation-2 application.
        const std::size_t header = identification.offset - 2;
        EXPECT_EQ(Bytes(image.begin() + static_cast<std::ptrdiff_t>(header),
                        image.begin() + static_cast<std::ptrdiff_t>(header + 3)),
                  (Bytes{0x05, 0x20, 0x02}));
        // As with the smart VU, the certificate files that hold no certificates make the whole
        // Invalid even though no part failed.
        EXPECT_EQ(v.Overall(), TVerdict::Invalid);
    }
}

TEST(VerifySamples, SmartCardsVerifyBothApplications)
{
    for (const char* name : {"card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd"}) {
        SCOPED_TRACE(name);
        if (!HaveSample(name))
            GTEST_SKIP() << "sample " << name << " not found (set PELLKIT_SAMPLES)";
        const Bytes bytes = ReadFileBytes(SamplesDir() / name);
        // A store built without arguments, unlike the key made here, must open the samples' real
        // certificates.
        TCertificateStore store;
        const views::TVerification v = views::VerifyCardImage(bytes, store);
        EXPECT_TRUE(v.problems.empty());
        for (const auto& c : v.certificates)
            EXPECT_EQ(c.Verdict(), TVerdict::Valid) << c.subject;
        int generation2 = 0;
        for (const auto& p : v.parts) {
            generation2 += p.generation == 2 ? 1 : 0;
            EXPECT_EQ(p.verdict, TVerdict::Valid) << p.kind << " at " << p.offset;
        }
        EXPECT_EQ(generation2, 14);
        // The 14 generation-2 parts come on top of 12 others.
        EXPECT_EQ(v.parts.size(), 12u + 14u);
        EXPECT_EQ(v.Overall(), TVerdict::Valid);
    }
}

// A driver card with every file, signed with the keys made here; its
// certificates first, as real downloads often have them.
Bytes SignedCard()
{
    // Signs with the "equipment" key and turns the signature into plain bytes, ready to be stored
    // as a card file.
    const auto sign = [](const Bytes& data) {
        const auto s = Sign(data);
        return Bytes(s.begin(), s.end());
    };
    const certkit::Raw ms = MsCert();
    const certkit::Raw card = EquipmentCert();
    const Bytes image = SignCardImage(MakeDriverCardImage({.noOfEventsPerType = 1,
                                                           .noOfFaultsPerType = 1,
                                                           .activityStructureLength = 100,
                                                           .noOfCardVehicleRecords = 2,
                                                           .noOfCardPlaceRecords = 2}),
                                      sign, Bytes(card.begin(), card.end()), Bytes(ms.begin(), ms.end()));
    Bytes certificates, rest;
    // Files with fid 0xC100 and above are moved ahead of all the others, keeping their order
    // within each group. Each is copied from its header start to the end of its body, so the bytes
    // between files are dropped.
    for (const TCardBlockHeader& block : SplitCardBlocks(image))
        Append(block.fid >= 0xC100 ? certificates : rest,
               Bytes(image.begin() + static_cast<std::ptrdiff_t>(block.headerOffset),
                     image.begin() + static_cast<std::ptrdiff_t>(block.BodyOffset() + block.length)));
    return Concat({certificates, rest});
}

std::size_t EndOf(const Bytes& image, std::uint16_t fid, std::uint8_t kind)
{
    // Returns the end of the first body whose fid and kind match, or 0 when there is none. An
    // image cut at 0 is empty.
    for (const TCardBlockHeader& block : SplitCardBlocks(image))
        if (block.fid == fid && block.kind == kind)
            return block.BodyOffset() + block.length;
    return 0;
}

std::vector<views::TVerificationProblem::TKind> ProblemKinds(const views::TVerification& v)
{
    std::vector<views::TVerificationProblem::TKind> kinds;
    for (const auto& p : v.problems)
        kinds.push_back(p.kind);
    return kinds;
}

// Every signature that is there holds; a card cut anywhere is still never valid.
TEST(VerifyCard, AWholeCardIsValidAndNoCutOfItIs)
{
    using P = views::TVerificationProblem::TKind;
    // The complete card, with its certificates first, verifies with nothing left over and yields
    // 12 parts.
    const Bytes whole = SignedCard();
    TCertificateStore store(OurRoots());
    const views::TVerification v = views::VerifyCardImage(whole, store);
    EXPECT_EQ(v.Overall(), TVerdict::Valid);
    EXPECT_TRUE(v.problems.empty()) << v.problems[0].detail;
    EXPECT_EQ(v.parts.size(), 12u);

    // Each cut stops just before a file header, from the empty image up to the image missing only
    // its last file. None of them may come out Valid.
    for (const TCardBlockHeader& block : SplitCardBlocks(whole)) {
        SCOPED_TRACE(testing::Message() << "cut before the block at " << block.headerOffset);
        TCertificateStore cutStore(OurRoots());
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(block.headerOffset));
        EXPECT_NE(views::VerifyCardImage(cut, cutStore).Overall(), TVerdict::Valid);
    }

    // Cut right after the identification's signature: all there is holds, the rest is missing.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(EndOf(whole, 0x0520, 1)));
    const views::TVerification c = views::VerifyCardImage(cut, store);
    EXPECT_EQ(c.Count(TVerdict::Invalid), 0);
    EXPECT_EQ(c.Count(TVerdict::Valid), 2 + 2);
    EXPECT_EQ(ProblemKinds(c), std::vector<P>{P::Incomplete});
    EXPECT_EQ(c.problems[0].detail, "no EF_Events_Data, EF_Faults_Data, EF_Driver_Activity_Data, EF_Vehicles_Used, "
                                    "EF_Places, EF_Control_Activity_Data, EF_Specific_Conditions");
    EXPECT_EQ(c.Overall(), TVerdict::NotCheckable);

    // A signature cut short is cut, not invalid.
    const Bytes shortSignature(whole.begin(), whole.end() - 28);
    const views::TVerification s = views::VerifyCardImage(shortSignature, store);
    EXPECT_EQ(s.Count(TVerdict::Invalid), 0);
    EXPECT_EQ(s.parts.back().kind, "EF_Specific_Conditions");
    // A signature that is too short gives CutShort, not Invalid.
    EXPECT_EQ(s.parts.back().reason, TSignedPartCheck::TReason::CutShort);
    EXPECT_EQ(ProblemKinds(s), std::vector<P>{P::Incomplete});
}

// What no signature covers is named: a file read twice (the walk keeps the
// last one), bytes after the last file.
TEST(VerifyCard, DataNoSignatureCovers)
{
    using P = views::TVerificationProblem::TKind;
    const Bytes whole = SignedCard();
    std::size_t identification = 0;
    // Finds the header of the first identification data file, where the unsigned copy is inserted.
    for (const TCardBlockHeader& block : SplitCardBlocks(whole))
        if (block.fid == 0x0520 && block.kind == 0 && identification == 0)
            identification = block.headerOffset;
    // An identification built without a signature. It is placed before the signed one so the card
    // walk reads both.
    const Bytes forged = MakeCardImage()
                             .AddIdentification(0x11, "F0000000000002", "OTHER", "HOLDER")
                             .Image();
    const struct {
        const char* what;
        Bytes image;
        std::string detail;
    } cases[] = {
        {"an unsigned identification before the signed one",
         Concat({Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(identification)), forged,
                 Bytes(whole.begin() + static_cast<std::ptrdiff_t>(identification), whole.end())}),
         "2 data blocks of EF_Identification: only the one at offset " + std::to_string(identification + forged.size() + 2) +
             " is read, not the one at offset " + std::to_string(identification + 2)},
        {"three bytes after the last file", Concat({whole, Bytes{0x00, 0x00, 0x00}}),
         "3 bytes after the last file, at offset " + std::to_string(whole.size() + 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCertificateStore store(OurRoots());
        const views::TVerification v = views::VerifyCardImage(c.image, store, 2);
        // Data that no signature covers fails nothing, but it still keeps the whole from being
        // Valid.
        EXPECT_EQ(v.Count(TVerdict::Invalid), 0);
        EXPECT_EQ(ProblemKinds(v), std::vector<P>{P::ExtraData});
        EXPECT_EQ(v.problems.empty() ? "" : v.problems[0].detail, c.detail);
        EXPECT_EQ(v.Overall(), TVerdict::NotCheckable);
    }
}

// The real downloads: every certificate and every block valid.
TEST(VerifySamples, EveryPartOfTheRealDownloadsHolds)
{
    for (const char* name : {"vu-de-locks.ddd", "vu-de-activities.ddd", "card-es-2023.ddd", "card-es-2007.ddd"}) {
        SCOPED_TRACE(name);
        if (!HaveSample(name))
            GTEST_SKIP() << "sample " << name << " not found (set PELLKIT_SAMPLES)";
        const Bytes bytes = ReadFileBytes(SamplesDir() / name);
        TCertificateStore store;
        // A VU download starts with byte 0x76; anything else is treated as a card image.
        const bool vu = bytes.size() > 1 && bytes[0] == 0x76;
        const views::TVerification v = vu ? views::VerifyVuDownload(bytes, store) : views::VerifyCardImage(bytes, store);
        for (const auto& c : v.certificates)
            EXPECT_EQ(c.Verdict(), TVerdict::Valid) << c.subject;
        for (const auto& p : v.parts)
            EXPECT_EQ(p.verdict, TVerdict::Valid) << p.kind << " at " << p.offset;
        // Only a VU download has a fixed count, 34. For a card the value is compared with itself.
        EXPECT_EQ(v.parts.size(), vu ? 34u : v.parts.size());
        EXPECT_TRUE(v.problems.empty());
        EXPECT_EQ(v.Overall(), TVerdict::Valid);
    }
}

TEST(VerifySamples, EveryBlockOfTheSmartDownloadHolds)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, "vu-pl-gen2v2.ddd");
    TCertificateStore store;
    const views::TVerification v = views::VerifyVuDownload(bytes, store);
    EXPECT_EQ(v.parts.size(), 47u);
    for (const auto& p : v.parts)
        EXPECT_EQ(p.verdict, TVerdict::Valid) << p.kind << " at " << p.offset;
    EXPECT_EQ(v.Overall(), TVerdict::Valid);
}

// The real card cut between its identification and its card download file:
// every signature there holds, but the card is not whole.
TEST(VerifySamples, ARealCardCutBetweenTwoFilesIsNotValid)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, "card-es-2023.ddd");
    // Only the first 870 bytes of the sample are kept.
    const Bytes cut(bytes.begin(), bytes.begin() + 870);
    TCertificateStore store;
    const views::TVerification v = views::VerifyCardImage(cut, store);
    EXPECT_EQ(v.Count(TVerdict::Invalid), 0);
    ASSERT_EQ(v.problems.size(), 1u);
    EXPECT_EQ(v.problems[0].kind, views::TVerificationProblem::TKind::Incomplete);
    EXPECT_NE(v.problems[0].detail.find("no EF_Events_Data"), std::string::npos) << v.problems[0].detail;
    // The signatures present all hold, but the missing files leave the card NotCheckable.
    EXPECT_EQ(v.Overall(), TVerdict::NotCheckable);
}

} // namespace
