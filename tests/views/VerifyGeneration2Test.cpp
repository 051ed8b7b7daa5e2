// Smart tachograph verification: cards and VU downloads signed here with
// elliptic-curve keys made at run time, on both curve families; then the
// real generation-2 downloads, whole and with one byte changed in each kind
// of part. Nothing personal is printed: only parts, offsets and verdicts.
#include "CardImageBuilder.h"
#include "CertTestKit.h"
#include "CvCertificateBuilder.h"
#include "Samples.h"
#include "u1bUtils.h"
#include "SmartSigning.h"
#include "SmartVuBuilder.h"
#include "uCardBlocks.h"
#include "uCertificates.h"
#include "uTrustAnchors.h"
#include "uVerifyView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

using namespace pellkit::test;
using views::TCertificateCheck;
using views::TSignedPartCheck;
using views::TVerdict;
using Span = std::span<const std::uint8_t>;

namespace {

// Not the EU root's reference: a test root must not pass for it.
const std::string kRootRef = kTestG2RootRef;
// A second root reference, named only by the link certificate and by the member state certificate
// issued under that newer root.
const std::string kNextRootRef = "FD45432092FFFF01";
const std::string kMsRef = kTestG2MsRef;

// A store that trusts pki's root alone.
std::unique_ptr<TTrustStore2> Store(const SmartPki& pki)
{
    // The store holds one root under a file name, with its bytes and the SHA-256 of those bytes in
    // hex.
    const Bytes bytes = pki.Root();
    return std::make_unique<TTrustStore2>(std::vector<TTrustStore2::TRootData>{{"test-root.cer", bytes, Sha256Hex(bytes)}});
}

// Both curve families, and every signature size.
const SmartPki& Brainpool()
{
    // The keys are made once per process, on first use, and shared by every test; a function-local
    // static is constructed only once, even when threads reach it together.
    static const SmartPki pki("brainpoolP256r1", "brainpoolP384r1", "brainpoolP256r1");
    return pki;
}
const SmartPki& Nist()
{
    // The NIST hierarchy is given a root reference of its own. A store of its root therefore holds
    // no root that the Brainpool chain names, which ChainsToRootsNotTrusted relies on.
    static const SmartPki pki("secp384r1", "prime256v1", "secp521r1", "FD45432093FFFF01");
    return pki;
}

// Encodes one card block: the file identifier as two big-endian bytes, one kind byte, the body
// length as two big-endian bytes, then the body. The 5-byte header is why BodyOf(...) − 5 reaches
// the start of a block. The length is cast to 16 bits, so a body over 65535 bytes would carry a
// wrong length.
Bytes Block(std::uint16_t fid, std::uint8_t kind, Span body)
{
    Bytes out = BE16(fid);
    out.push_back(kind);
    Append(out, BE16(static_cast<std::uint16_t>(body.size())));
    Append(out, body);
    return out;
}

// The pointers point into v.parts and are valid only while v lives and its parts are not changed.
std::vector<const TSignedPartCheck*> Generation2Parts(const views::TVerification& v)
{
    std::vector<const TSignedPartCheck*> parts;
    for (const auto& p : v.parts)
        if (p.generation == 2)
            parts.push_back(&p);
    return parts;
}

// One line for each certificate, each signed part and each problem; it is printed only when an
// expectation fails.
std::string Describe(const views::TVerification& v)
{
    std::string text;
    for (const auto& c : v.certificates)
        text += c.subject + ": " + views::VerdictName(c.Verdict()) + " " + c.reason + "\n";
    for (const auto& p : v.parts)
        text += p.kind + " at " + std::to_string(p.offset) + ": " + views::VerdictName(p.verdict) + " " + p.detail + "\n";
    for (const auto& p : v.problems)
        text += p.subject + ": " + p.detail + "\n";
    return text;
}

// Each call gets a new, empty certificate store, so no checked certificate carries over from one
// verification to the next.
views::TVerification VerifyCard(Span image, const TTrustStore2* roots)
{
    TCertificateStore store;
    return views::VerifyCardImage(image, store, 0, roots);
}

views::TVerification VerifyVu(Span download, const TTrustStore2* roots)
{
    TCertificateStore store;
    return views::VerifyVuDownload(download, store, 0, roots);
}

// Offset, in the whole image, of the body of the first block with this file and kind. If there is
// none, the test is marked failed and 0 is returned so the caller can go on.
std::size_t BodyOf(Span image, std::uint16_t fid, std::uint8_t kind)
{
    for (const TCardBlockHeader& block : SplitCardBlocks(image))
        if (block.fid == fid && block.kind == kind)
            return block.BodyOffset();
    ADD_FAILURE() << "no block " << fid << "/" << int(kind);
    return 0;
}

} // namespace

TEST(VerifyGeneration2, BuilderCardsAndDownloadsOnBothCurveFamiliesAreValid)
{
    // The same checks are run with each hierarchy, and the trace names the root's curve.
    for (const SmartPki* pki : {&Brainpool(), &Nist()}) {
        SCOPED_TRACE(pki->root.Curve());
        const auto roots = Store(*pki);
        const Bytes card = SignedSmartCard(*pki);
        const views::TVerification c = VerifyCard(card, roots.get());
        EXPECT_EQ(c.Overall(), TVerdict::Valid) << Describe(c);
        ASSERT_EQ(c.certificates.size(), 3u);
        EXPECT_EQ(c.certificates[0].subject, "card certificate");
        // The card certificate's curve is the third one given to each SmartPki, shown by its NIST
        // name for secp521r1.
        EXPECT_EQ(c.certificates[0].curve, pki == &Nist() ? "NIST P-521" : "brainpoolP256r1");
        EXPECT_EQ(c.certificates[0].root, pki->rootRef);
        EXPECT_EQ(c.certificates[0].expiration, kCvExpiration);
        EXPECT_EQ(c.certificates[2].subject, "root certificate");
        EXPECT_EQ(Generation2Parts(c).size(), c.parts.size());
        // Valid count = 3 certificates + one for each signed part; every part counts only if none
        // is left invalid or unchecked.
        EXPECT_EQ(c.Count(TVerdict::Valid), 3 + static_cast<int>(c.parts.size()));

        const Bytes vu = SignedSmartVu(*pki);
        const views::TVerification v = VerifyVu(vu, roots.get());
        EXPECT_EQ(v.Overall(), TVerdict::Valid) << Describe(v);
        ASSERT_EQ(v.certificates.size(), 3u);
        EXPECT_EQ(v.certificates[0].subject, "VU certificate");
        // A VU download is checked one response at a time, each as one part.
        EXPECT_EQ(v.parts.size(), SplitSmartResponses(vu).size());
    }
}

// One changed byte makes the part it lies in invalid, and the download with it.
TEST(VerifyGeneration2, AChangedByteFailsThePartItLiesIn)
{
    const SmartPki& pki = Brainpool();
    const auto roots = Store(pki);
    const Bytes card = SignedSmartCard(pki);
    struct Case {
        const char* what;
        std::size_t at;
        const char* part; // the part or certificate named invalid
    };
    // Offset of the body of the member state certificate.
    const std::size_t ms = BodyOf(card, 0xC108, 2);
    const Case cases[] = {
        {"identification data", BodyOf(card, 0x0520, 2) + 20, "EF_Identification"},
        {"activity data", BodyOf(card, 0x0504, 2) + 40, "EF_Driver_Activity_Data"},
        {"vehicles signature", BodyOf(card, 0x0505, 3) + 3, "EF_Vehicles_Used"},
        {"card certificate signature", BodyOf(card, 0xC101, 2) + 5 + 180, "card certificate"},
        {"member state certificate body", ms + 30, "member state certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes changed = card;
        // Flipping the lowest bit always changes the byte, whatever its value.
        changed[c.at] ^= 0x01;
        const views::TVerification v = VerifyCard(changed, roots.get());
        EXPECT_EQ(v.Overall(), TVerdict::Invalid) << Describe(v);
        std::vector<std::string> invalid;
        for (const auto& certificate : v.certificates)
            if (certificate.Verdict() == TVerdict::Invalid)
                invalid.push_back(certificate.subject);
        for (const auto& p : v.parts)
            if (p.verdict == TVerdict::Invalid)
                invalid.push_back(p.kind);
        // Exactly one name may be invalid: the part or certificate the byte lies in. A broken
        // certificate must not also be reported as failing the parts it signs.
        EXPECT_EQ(invalid, std::vector<std::string>{c.part}) << Describe(v);
    }

    const Bytes vu = SignedSmartVu(pki);
    const std::vector<SmartResponse> responses = SplitSmartResponses(vu);
    for (std::size_t i = 0; i < responses.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "response " << i);
        // The last array of each response in turn; its last byte is flipped.
        const Span last = responses[i].arrays.back().second;
        Bytes changed = vu;
        // The span points into vu, so the pointer difference is the array's offset in vu, and the
        // copy has the same layout.
        changed[static_cast<std::size_t>(last.data() - vu.data()) + last.size() - 1] ^= 0x01;
        const views::TVerification v = VerifyVu(changed, roots.get());
        // Only response i fails; every other response must stay valid. This shows the parts are
        // checked each on its own.
        ASSERT_EQ(v.parts.size(), responses.size());
        for (std::size_t j = 0; j < v.parts.size(); ++j)
            EXPECT_EQ(v.parts[j].verdict, i == j ? TVerdict::Invalid : TVerdict::Valid) << Describe(v);
    }
}

// Cards that cannot be shown valid: a root nobody trusts (a root of the same
// name but another key fails the signature instead), a member state
// certificate naming another root with or without a link to it.
TEST(VerifyGeneration2, ChainsToRootsNotTrusted)
{
    const SmartPki& pki = Brainpool();
    const Bytes card = SignedSmartCard(pki);
    const auto foreign = Store(Nist());
    // Neither the built-in store nor a store of the other hierarchy's root holds the root named,
    // so the member state certificate's authority is unknown. No part has a certificate to be
    // checked against, and the card is not checkable rather than invalid.
    for (const TTrustStore2* roots : {&views::BuiltInTrustStore2(), static_cast<const TTrustStore2*>(foreign.get())}) {
        const views::TVerification v = VerifyCard(card, roots);
        EXPECT_EQ(v.Overall(), TVerdict::NotCheckable) << Describe(v);
        EXPECT_EQ(v.certificates.at(1).cvState, TCvState::AuthorityNotKnown);
        for (const auto* p : Generation2Parts(v))
            EXPECT_EQ(p->reason, TSignedPartCheck::TReason::NoValidCertificate);
    }
    // Same root reference, other key: the root is found, but the member state certificate's
    // signature does not verify under it, so the card is invalid.
    const SmartPki impostor("brainpoolP256r1", "brainpoolP256r1", "brainpoolP256r1", kRootRef);
    EXPECT_EQ(VerifyCard(card, Store(impostor).get()).Overall(), TVerdict::Invalid);

    // The member state certificate of a newer root, and the link from the trusted one to it.
    const EcTestKey next("brainpoolP256r1");
    // A link certificate, signed by the trusted root, for the newer root's key; the member state
    // certificate is then signed by the newer root.
    const Bytes link = CvCertificate(
        {.car = KeyReference(kRootRef), .chr = KeyReference(kNextRootRef), .equipmentType = 13}, next, pki.root);
    const Bytes ms = CvCertificate(
        {.car = KeyReference(kNextRootRef), .chr = KeyReference(kMsRef), .equipmentType = 14}, pki.ms, next);
    const auto roots = Store(pki);
    // The card is rebuilt with these two certificates in the files given. The chain then runs
    // card, member state, link, trusted root, with the link third in the list.
    const views::TVerification linked = VerifyCard(SignedSmartCard(pki, {{0xC108, ms}, {0xC109, link}}), roots.get());
    EXPECT_EQ(linked.Overall(), TVerdict::Valid) << Describe(linked);
    EXPECT_EQ(linked.certificates.at(2).subject, "link certificate");
    // Without the link, nothing leads from the newer root to a trusted one.
    const views::TVerification unlinked = VerifyCard(SignedSmartCard(pki, {{0xC108, ms}}), roots.get());
    EXPECT_EQ(unlinked.Overall(), TVerdict::NotCheckable) << Describe(unlinked);
}

// What is left unread or cannot be checked keeps a card from being valid.
TEST(VerifyGeneration2, CardPartsThatCannotBeChecked)
{
    using R = TSignedPartCheck::TReason;
    const SmartPki& pki = Brainpool();
    const auto roots = Store(pki);
    const Bytes card = SignedSmartCard(pki);
    {
        SCOPED_TRACE("the last signature cut short");
        // The last 10 bytes are dropped, which leaves the final part's signature short.
        const views::TVerification v = VerifyCard(Span(card).first(card.size() - 10), roots.get());
        EXPECT_EQ(v.parts.back().reason, R::CutShort);
        EXPECT_EQ(v.Overall(), TVerdict::NotCheckable);
    }
    {
        SCOPED_TRACE("a data block repeated");
        // Starts 5 bytes before the identification body, so the block header is copied with it.
        const std::size_t at = BodyOf(card, 0x0520, 2) - 5;
        const Span identification = Span(card).subspan(at, 5 + 143);
        Bytes twice = card;
        // The copied block, appended after the last one, breaks no signature. It is reported as
        // extra data, and that alone keeps the card from being valid.
        twice.insert(twice.end(), identification.begin(), identification.end());
        const views::TVerification v = VerifyCard(twice, roots.get());
        EXPECT_EQ(v.Count(TVerdict::Invalid), 0);
        ASSERT_FALSE(v.problems.empty());
        EXPECT_EQ(v.problems.back().kind, views::TVerificationProblem::TKind::ExtraData);
        EXPECT_EQ(v.Overall(), TVerdict::NotCheckable);
    }
    {
        SCOPED_TRACE("no card certificate");
        Bytes without;
        // The image is rebuilt block by block, leaving out every block of the card certificate
        // file.
        for (const TCardBlockHeader& block : SplitCardBlocks(card))
            if (block.fid != 0xC101)
                Append(without, Block(block.fid, block.kind, block.body));
        const views::TVerification v = VerifyCard(without, roots.get());
        EXPECT_EQ(v.certificates.at(0).state, TCertificateCheck::TState::Missing);
        EXPECT_EQ(v.Overall(), TVerdict::NotCheckable);
    }
}

// A generation-1 driver card with every file, signed with RSA keys made here.
Bytes SignedGeneration1Card()
{
    // Member state certificate issued by the "root" key under the European root reference; card
    // certificate issued by the member state key. All three keys are RSA keys from certkit.
    const std::string msRef = "FD4543200001FFFF";
    const auto ms = certkit::Issue(certkit::Key("root"), certkit::RefFromHex(kEuropeanRootReference),
                                   certkit::RefFromHex(msRef), certkit::Key("ms"));
    const auto card = certkit::Issue(certkit::Key("ms"), certkit::RefFromHex(msRef),
                                     certkit::RefFromHex("0000000100000007"), certkit::Key("equipment"));
    // Each file is signed with the equipment key, the key certified in the card certificate.
    const auto sign = [](const Bytes& data) {
        const auto s = certkit::Sign(certkit::Key("equipment"), data);
        return Bytes(s.begin(), s.end());
    };
    return SignCardImage(MakeDriverCardImage({.noOfEventsPerType = 1, .noOfFaultsPerType = 1, .activityStructureLength = 100,
                                              .noOfCardVehicleRecords = 2, .noOfCardPlaceRecords = 2}),
                         sign, Bytes(card.begin(), card.end()), Bytes(ms.begin(), ms.end()));
}

// A smart card's image without the blocks of the files given.
Bytes Without(Span image, std::initializer_list<std::uint16_t> fids)
{
    // Each kept block is encoded again by Block, with the same file, kind and body.
    Bytes out;
    for (const TCardBlockHeader& block : SplitCardBlocks(image))
        if (std::find(fids.begin(), fids.end(), block.fid) == fids.end())
            Append(out, Block(block.fid, block.kind, block.body));
    return out;
}

// Every signature there holds, yet a file the smart application must hold is
// gone: never valid, and the file is named, whether or not the card also
// carries the generation-1 application.
TEST(VerifyGeneration2, AMissingSmartFileKeepsTheCardFromBeingValid)
{
    using P = views::TVerificationProblem::TKind;
    const SmartPki& pki = Brainpool();
    const auto roots = Store(pki);
    const Bytes smart = SignedSmartCard(pki);
    // A dual card holds EF_ICC and EF_IC once, in the generation-1 application.
    const Bytes generation1 = SignedGeneration1Card();
    const Bytes smartHalf = Without(smart, {0x0002, 0x0005});
    // The cut falls inside the identification's kind-3 block, 64 bytes into its body, so every
    // file stored after it is absent.
    const std::size_t afterIdentification = BodyOf(smart, 0x0520, 3) + 64;
    const struct {
        const char* what;
        Bytes image;
        std::string missing;
    } cases[] = {
        {"smart card without its vehicles", Without(smart, {0x0505}), "EF_Vehicles_Used (G2)"},
        {"smart card cut after its identification", Bytes(smart.begin(), smart.begin() + static_cast<std::ptrdiff_t>(afterIdentification)),
         "EF_Events_Data (G2)"},
        {"dual card without its smart places", Concat({generation1, Without(smartHalf, {0x0506})}), "EF_Places (G2)"},
    };
    {
        SCOPED_TRACE("the whole dual card");
        // The generation-1 half is checked against a store that trusts the certkit root under the
        // European reference, while the smart half uses roots.
        TCertificateStore store({certkit::Trusted(kEuropeanRootReference, certkit::Key("root"))});
        // The generation-1 card followed by the smart half without EF_ICC and EF_IC: a whole dual
        // card, and valid.
        const views::TVerification v = views::VerifyCardImage(Concat({generation1, smartHalf}), store, 0, roots.get());
        EXPECT_EQ(v.Overall(), TVerdict::Valid) << Describe(v);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TCertificateStore store({certkit::Trusted(kEuropeanRootReference, certkit::Key("root"))});
        const views::TVerification v = views::VerifyCardImage(c.image, store, 0, roots.get());
        // No signature fails in any case, because what is there is intact; the missing file is
        // reported as the only problem, of kind Incomplete, and its detail names the file.
        EXPECT_EQ(v.Count(TVerdict::Invalid), 0) << Describe(v);
        EXPECT_EQ(v.Overall(), TVerdict::NotCheckable) << Describe(v);
        std::string incomplete;
        for (const auto& p : v.problems)
            incomplete += p.kind == P::Incomplete ? p.detail : "";
        EXPECT_EQ(v.problems.size(), 1u) << Describe(v);
        EXPECT_NE(incomplete.find(c.missing), std::string::npos) << Describe(v);
    }
}

// One store for every thread, as the register's workers share it: its cache
// of checked certificates is filled from all of them at once.
TEST(VerifyGeneration2, ManyThreadsShareOneStore)
{
    const SmartPki& pki = Brainpool();
    const auto roots = Store(pki);
    const Bytes card = SignedSmartCard(pki);
    Bytes changed = card;
    // A copy with its last byte flipped, which must verify as invalid.
    changed.back() ^= 0x01;
    std::atomic<int> valid{0}, invalid{0}, other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                // Every thread reads the same trust store, roots, while the checks run at the same
                // time.
                const TVerdict verdict = VerifyCard((t + i) % 2 ? changed : card, roots.get()).Overall();
                // Picks the counter for the verdict; atomics let the threads count without a lock.
                ++(verdict == TVerdict::Valid ? valid : verdict == TVerdict::Invalid ? invalid : other);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Any verdict that changed with the order of the threads would show as a wrong count here, or
    // in other.
    EXPECT_EQ(valid.load(), 6);
    EXPECT_EQ(invalid.load(), 6);
    EXPECT_EQ(other.load(), 0);
}

// ---- the real downloads ----

TEST(VerifyGeneration2Samples, EveryPartOfEverySampleIsValid)
{
    for (const char* name : {"card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd", "vu-pl-gen2v2.ddd"}) {
        SCOPED_TRACE(name);
        PELLKIT_REQUIRE_SAMPLE(bytes, name);
        // The sample card files' names start with "card", and the VU download's with "vu".
        const bool card = name[0] == 'c';
        // A null trust store: the generation-2 samples must chain to a root the library holds
        // itself.
        const views::TVerification v = card ? VerifyCard(bytes, nullptr) : VerifyVu(bytes, nullptr);
        EXPECT_EQ(v.Overall(), TVerdict::Valid) << Describe(v);
        EXPECT_TRUE(v.problems.empty());
        int generation2Certificates = 0;
        for (const auto& c : v.certificates) {
            generation2Certificates += c.generation == 2 ? 1 : 0;
            if (c.generation == 2) {
                // Each generation-2 certificate of a sample names the same root reference.
                EXPECT_EQ(c.root, "FD45432001FFFF01") << c.subject;
            }
        }
        // Equipment, member state, the EU root.
        EXPECT_EQ(generation2Certificates, 3);
        if (card) {
            EXPECT_EQ(Generation2Parts(v).size(), 14u);
            // A card sample has 12 generation-1 parts beside its 14 generation-2 parts.
            EXPECT_EQ(v.parts.size(), 12u + 14u);
        } else {
            EXPECT_EQ(v.parts.size(), SplitSmartResponses(bytes).size());
        }
    }
}

// One byte changed in each kind of part of the real downloads: invalid, and
// that part named.
TEST(VerifyGeneration2Samples, AChangedByteIsNamed)
{
    PELLKIT_REQUIRE_SAMPLE(card, "card-pl-gen2-a.ddd");
    PELLKIT_REQUIRE_SAMPLE(vu, "vu-pl-gen2v2.ddd");
    struct Case {
        std::string what;
        const std::vector<std::uint8_t>* bytes;
        std::size_t at;
        std::string part;
    };
    std::vector<Case> cases;
    const std::vector<TCardBlockHeader> blocks = SplitCardBlocks(card);
    for (const TCardBlockHeader& block : blocks) {
        // The middle byte of the block's body.
        const std::size_t middle = block.BodyOffset() + block.length / 2;
        // Data blocks of generation-2 files, except EF_ICC, EF_IC and the certificate files. The
        // part is left unnamed, so any single invalid part will do, as long as it does not start
        // after the changed byte.
        if (block.kind == cardkind::kDataG2 && block.fid < 0xC100 && block.fid != 0x0002 && block.fid != 0x0005)
            cases.push_back({"data of " + Hex4(block.fid), &card, middle, ""});
        if (block.kind == cardkind::kSignatureG2 && block.fid == 0x0520)
            cases.push_back({"signature of 0520", &card, middle, "EF_Identification"});
        if (block.kind == cardkind::kData && block.fid == 0x0504)
            cases.push_back({"generation-1 activities", &card, middle, "EF_Driver_Activity_Data"});
        if (block.kind == cardkind::kDataG2 && block.fid == 0xC101)
            cases.push_back({"card certificate", &card, block.BodyOffset() + 40, "card certificate"});
        if (block.kind == cardkind::kDataG2 && block.fid == 0xC108)
            cases.push_back({"member state certificate", &card, block.BodyOffset() + 40, "member state certificate"});
    }
    for (const SmartResponse& r : SplitSmartResponses(vu)) {
        for (const auto& [type, array] : r.arrays) {
            // Offset in vu of the array's last byte.
            const std::size_t at = static_cast<std::size_t>(array.data() - vu.data()) + array.size() - 1;
            // Arrays of types 0x04 and 0x0F are certificates: 0x04 is expected to fail as the
            // member state certificate and 0x0F as the VU certificate. The byte changed lies 30
            // bytes before the array's end.
            const bool certificate = type == 0x04 || type == 0x0F;
            if (certificate)
                cases.push_back({"VU overview certificate " + Hex2(type), &vu, at - 30,
                                 type == 0x04 ? "member state certificate" : "VU certificate"});
            else if (array.size() > 5 && (r.trep == 0x31 || r.trep == 0x32) && &array == &r.arrays.back().second)
                cases.push_back({"VU response " + Hex2(r.trep) + " array " + Hex2(type), &vu, at, ""});
        }
    }
    // Guards against the cases coming out nearly empty if the samples split into fewer blocks or
    // responses than expected.
    ASSERT_GE(cases.size(), 20u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> changed = *c.bytes;
        changed[c.at] ^= 0x01;
        // The pointer tells which sample the case changes, and so which verification to run.
        const views::TVerification v = c.bytes == &card ? VerifyCard(changed, nullptr) : VerifyVu(changed, nullptr);
        EXPECT_EQ(v.Overall(), TVerdict::Invalid) << Describe(v);
        std::vector<std::string> invalid;
        std::vector<std::size_t> offsets;
        for (const auto& certificate : v.certificates)
            if (certificate.Verdict() == TVerdict::Invalid)
                invalid.push_back(certificate.subject);
        for (const auto& p : v.parts)
            if (p.verdict == TVerdict::Invalid) {
                invalid.push_back(p.kind);
                offsets.push_back(p.offset);
            }
        // A change anywhere is expected to make exactly one part or certificate invalid.
        ASSERT_EQ(invalid.size(), 1u) << Describe(v);
        if (!c.part.empty()) {
            EXPECT_EQ(invalid[0], c.part);
        }
        // A data part names the block the byte lies in.
        for (std::size_t offset : offsets)
            EXPECT_LE(offset, c.at);
    }
}
