/*
 * Tests generation-2 certificate chain checking with certificates made on the spot. Pki makes
 * root, member-state and card certificates from three test keys, each signed by the key above it,
 * and RootData wraps the root with its SHA-256 so a TTrustStore2 can be built around it. A test
 * builds a store and passes card and member-state bytes, plus any links, through Input to
 * CheckCertificateChain. It then checks the verdict, the per-role states that Find picks out, and
 * whether VerifySignedData accepts a signature under that chain. TempFolder gives the keys-folder
 * test a directory of its own that is removed when the test ends.
 */
#include "CvCertificateBuilder.h"
#include "uCertificates2.h"
#include "uTrustAnchors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace pellkit::test;

namespace {

// kRootRef is both authority and holder of the made-up root, so that root is self-signed. It is
// also the reference the built-in root reports in the samples test. kNewRootRef is the holder a
// link certificate leads to.
const std::string kRootRef = "FD45432001FFFF01";
const std::string kNewRootRef = "FD45432002FFFF01";
const std::string kMsRef = "28504C2015FFFF01";
const std::string kCardRef = "0000000123456789";

// A made-up hierarchy: root, member state, card, each on the curve asked.
struct Pki {
    // Each certificate is signed by the key one level up, and the root signs itself.
    EcTestKey root, ms, card;

    Pki(const std::string& rootCurve, const std::string& msCurve, const std::string& cardCurve)
        : root(rootCurve), ms(msCurve), card(cardCurve)
    {
    }

    // Holder and authority are the same reference. Passing another reference makes a root with the
    // same key but a different name.
    Bytes Root(const std::string& ref = kRootRef) const
    {
        return CvCertificate({.car = KeyReference(ref), .chr = KeyReference(ref), .equipmentType = 13}, root, root);
    }
    // The authority defaults to the root. Tests pass kNewRootRef to hang the member state under a
    // newer root, or type 13 to give it a root's type.
    Bytes MemberState(const std::string& car = kRootRef, std::uint8_t type = 14) const
    {
        return CvCertificate({.car = KeyReference(car), .chr = KeyReference(kMsRef), .equipmentType = type}, ms, root);
    }
    // The type defaults to 17. The test passes 1 for the case it names a card's authentication
    // certificate.
    Bytes Card(std::uint8_t type = 17) const
    {
        return CvCertificate({.car = KeyReference(kMsRef), .chr = KeyReference(kCardRef), .equipmentType = type}, card, ms);
    }
    // The digest is computed from the same bytes, so the store's digest check passes. The
    // damaged-root test changes one hex character of it.
    TTrustStore2::TRootData RootData(const std::string& ref = kRootRef) const
    {
        const Bytes bytes = Root(ref);
        return {"test-root.cer", bytes, Sha256Hex(bytes)};
    }
};

// Built once and shared, so its keys are made a single time. Tests that need other keys build
// their own Pki.
const Pki& Brainpool()
{
    static const Pki pki("brainpoolP256r1", "prime256v1", "prime256v1");
    return pki;
}

// Views into card and ms, which must outlive it.
TChainInput Input(const Bytes& card, const Bytes& ms, std::vector<std::span<const std::uint8_t>> links = {})
{
    TChainInput input;
    input.equipment = card;
    input.memberState = ms;
    input.links = std::move(links);
    return input;
}

// Returns the first certificate with that role, or nullptr. Callers that dereference the result at
// once rely on the role being present.
const TCvCertificateCheck* Find(const TChainCheck& chain, TCvRole role)
{
    for (const auto& c : chain.certificates)
        if (c.role == role)
            return &c;
    return nullptr;
}

class TempFolder {
public:
    TempFolder()
    {
        // The process id and a per-process counter keep folders from separate runs and from
        // several instances in one process apart.
        path_ = std::filesystem::temp_directory_path() /
                ("pellkit-keys-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    // remove_all deletes the folder recursively, along with the subfolder and the FIFO a test
    // makes in it.
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    void Write(const std::filesystem::path& name, const Bytes& bytes) const
    {
        std::ofstream(path_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

} // namespace

TEST(Certificates2, ChainsOnEveryCurveAndKeySizeEndValid)
{
    // Each curve at least once; a signer of another size than its subject
    // shows that a certificate's hash follows the signer's key.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"brainpoolP256r1", "prime256v1", "prime256v1"},
        {"brainpoolP384r1", "secp384r1", "brainpoolP256r1"},
        {"brainpoolP512r1", "secp521r1", "brainpoolP384r1"},
        {"secp521r1", "brainpoolP512r1", "secp384r1"},
        {"prime256v1", "brainpoolP256r1", "secp521r1"},
    };
    const Bytes data = Pattern(1000);
    for (const auto& [rootCurve, msCurve, cardCurve] : cases) {
        SCOPED_TRACE(std::string(rootCurve) + " / " + msCurve + " / " + cardCurve);
        const Pki pki(rootCurve, msCurve, cardCurve);
        // A store holding only this Pki's root. An empty Problem means the root was accepted.
        const TTrustStore2 store({pki.RootData()});
        ASSERT_EQ(store.Problem(), "");
        const Bytes card = pki.Card(), ms = pki.MemberState();
        const TChainCheck chain = CheckCertificateChain(store, Input(card, ms));
        ASSERT_EQ(chain.verdict, TSignatureVerdict::Valid) << chain.reason;
        EXPECT_EQ(chain.root, kRootRef);
        // The order is equipment, member state, root, as the checks below read it.
        ASSERT_EQ(chain.certificates.size(), 3u);
        EXPECT_EQ(chain.certificates[0].role, TCvRole::Equipment);
        EXPECT_EQ(chain.certificates[0].holderReference, kCardRef);
        EXPECT_EQ(chain.certificates[0].authorityReference, kMsRef);
        EXPECT_EQ(chain.certificates[1].role, TCvRole::MemberState);
        // The curve name comes from FindCurve on the member-state key's OID rather than from the
        // curve string passed in.
        EXPECT_EQ(chain.certificates[1].curve, FindCurve(pki.ms.Oid())->name);
        EXPECT_EQ(chain.certificates[2].role, TCvRole::Root);
        EXPECT_TRUE(chain.certificates[2].builtIn);
        for (const auto& c : chain.certificates) {
            EXPECT_EQ(c.state, TCvState::Valid) << CvRoleName(c.role) << ": " << c.reason;
            EXPECT_EQ(c.generation, 2);
            EXPECT_EQ(c.effective, kCvEffective);
            EXPECT_EQ(c.expiration, kCvExpiration);
        }

        // The card key's signature holds over data. The same signature fails over data with the
        // last of its 1000 bytes changed, and the member-state key's signature fails.
        EXPECT_EQ(VerifySignedData(chain, data, pki.card.Sign(data)).verdict, TSignatureVerdict::Valid);
        Bytes changed = data;
        changed[999] ^= 0x01;
        EXPECT_EQ(VerifySignedData(chain, changed, pki.card.Sign(data)).verdict, TSignatureVerdict::Invalid);
        // The member state's signature is not the card's.
        EXPECT_EQ(VerifySignedData(chain, data, pki.ms.Sign(data)).verdict, TSignatureVerdict::Invalid);
    }
}

TEST(Certificates2, OneChangedByteMakesTheChainInvalidAndNamesTheCertificate)
{
    const Pki& pki = Brainpool();
    const TTrustStore2 store({pki.RootData()});
    const Bytes card = pki.Card(), ms = pki.MemberState();
    // Reads raw and returns the start offset of the span the given member function picks. The
    // cases add small offsets to land inside that field.
    const auto at = [](const Bytes& raw, auto span) {
        const TCvReadResult read = ReadCvCertificate(raw);
        return (read.certificate.value().*span)().offset;
    };
    struct Case {
        const char* what;
        bool inCard;
        std::size_t offset;
        TCvRole named;
    };
    const Case cases[] = {
        {"card holder reference", true, at(card, &TCvCertificate::HolderSpan), TCvRole::Equipment},
        {"card public point", true, at(card, &TCvCertificate::PublicPointSpan) + 20, TCvRole::Equipment},
        {"card signature", true, at(card, &TCvCertificate::SignatureSpan) + 3, TCvRole::Equipment},
        {"member state holder reference", false, at(ms, &TCvCertificate::HolderSpan) + 7, TCvRole::MemberState},
        {"member state signature", false, at(ms, &TCvCertificate::SignatureSpan) + 40, TCvRole::MemberState},
        {"member state public point", false, at(ms, &TCvCertificate::PublicPointSpan) + 40, TCvRole::MemberState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes changedCard = card, changedMs = ms;
        (c.inCard ? changedCard : changedMs)[c.offset] ^= 0x01;
        const TChainCheck chain = CheckCertificateChain(store, Input(changedCard, changedMs));
        EXPECT_EQ(chain.verdict, TSignatureVerdict::Invalid);
        const TCvCertificateCheck* named = Find(chain, c.named);
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->Verdict(), TSignatureVerdict::Invalid) << CvStateName(named->state);
        // rfind at position 0 checks that the reason starts with the role's name.
        EXPECT_EQ(chain.reason.rfind(CvRoleName(c.named), 0), 0u) << chain.reason;
        // Nothing is checked with a chain that does not hold.
        const Bytes data = Pattern(10);
        EXPECT_EQ(VerifySignedData(chain, data, pki.card.Sign(data)).verdict, TSignatureVerdict::NotCheckable);
    }
}

TEST(Certificates2, ForeignRootIsNeverValid)
{
    const Pki& pki = Brainpool();
    // Fresh keys on the same curves. Its root uses kRootRef by default, so the store below knows
    // the right name with the wrong key.
    const Pki foreign("brainpoolP256r1", "prime256v1", "prime256v1");
    const TTrustStore2 store({foreign.RootData()}); // another key under the same reference
    const TTrustStore2 otherReference({foreign.RootData("FD45432099FFFF01")});
    const Bytes card = pki.Card(), ms = pki.MemberState();

    // The member state's signature does not verify under the foreign key, so the chain is Invalid
    // rather than NotCheckable.
    const TChainCheck sameReference = CheckCertificateChain(store, Input(card, ms));
    EXPECT_EQ(sameReference.verdict, TSignatureVerdict::Invalid);
    EXPECT_EQ(Find(sameReference, TCvRole::MemberState)->state, TCvState::InvalidSignature);

    // With no root under kRootRef, the member state's authority is unknown and the reason names
    // that reference. The card then has no established signer, and no root entry appears.
    const TChainCheck unknown = CheckCertificateChain(otherReference, Input(card, ms));
    EXPECT_EQ(unknown.verdict, TSignatureVerdict::NotCheckable);
    EXPECT_EQ(Find(unknown, TCvRole::MemberState)->state, TCvState::AuthorityNotKnown);
    EXPECT_NE(unknown.reason.find(kRootRef), std::string::npos) << unknown.reason;
    EXPECT_EQ(Find(unknown, TCvRole::Equipment)->state, TCvState::AuthorityNotValid);
    EXPECT_EQ(Find(unknown, TCvRole::Root), nullptr);
    EXPECT_TRUE(unknown.root.empty());
    const Bytes data = Pattern(10);
    EXPECT_EQ(VerifySignedData(unknown, data, pki.card.Sign(data)).verdict, TSignatureVerdict::NotCheckable);
}

TEST(Certificates2, CertificatesOutOfPlace)
{
    const Pki& pki = Brainpool();
    const TTrustStore2 store({pki.RootData()});
    struct Case {
        const char* what;
        Bytes card, ms;
        TCvRole named;
        TCvState state;
        TSignatureVerdict verdict;
    };
    // A card certificate like pki.Card() but with its own application identifier. It is expected
    // as WrongHolder.
    Bytes otherAid = CvCertificate(
        {.car = KeyReference(kMsRef), .chr = KeyReference(kCardRef), .equipmentType = 17, .aid = {0xFF, 0x54, 0x41, 0x43, 0x48, 0x4F}},
        pki.card, pki.ms);
    // An empty certificate and 204 zero bytes are both Missing and NotCheckable, while 204 pattern
    // bytes are Malformed and Invalid. Swapped, the member-state slot holds the card certificate,
    // whose authority kMsRef is no root in the store.
    const Case cases[] = {
        {"a card's authentication certificate", pki.Card(1), pki.MemberState(), TCvRole::Equipment, TCvState::WrongHolder, TSignatureVerdict::Invalid},
        {"a generation-1 application identifier", otherAid, pki.MemberState(), TCvRole::Equipment, TCvState::WrongHolder, TSignatureVerdict::Invalid},
        {"a member state certificate of a root CA", pki.Card(), pki.MemberState(kRootRef, 13), TCvRole::MemberState, TCvState::WrongHolder, TSignatureVerdict::Invalid},
        {"no card certificate", {}, pki.MemberState(), TCvRole::Equipment, TCvState::Missing, TSignatureVerdict::NotCheckable},
        {"a blank card certificate", Bytes(204, 0), pki.MemberState(), TCvRole::Equipment, TCvState::Missing, TSignatureVerdict::NotCheckable},
        {"a member state certificate of garbage", pki.Card(), Pattern(204), TCvRole::MemberState, TCvState::Malformed, TSignatureVerdict::Invalid},
        {"the two swapped", pki.MemberState(), pki.Card(), TCvRole::MemberState, TCvState::AuthorityNotKnown, TSignatureVerdict::NotCheckable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TChainCheck chain = CheckCertificateChain(store, Input(c.card, c.ms));
        EXPECT_EQ(chain.verdict, c.verdict) << chain.reason;
        // Find is dereferenced directly, so each case's named role must be present in the chain.
        EXPECT_EQ(Find(chain, c.named)->state, c.state) << CvStateName(Find(chain, c.named)->state);
        EXPECT_FALSE(chain.reason.empty());
    }
    // A VU's chain asks for a VU's signing certificate.
    const Bytes card = pki.Card(), ms = pki.MemberState();
    TChainInput vu = Input(card, ms);
    // The same card chain, now asked for a VU's signing certificate. The card's type does not
    // match, so the chain is Invalid.
    vu.equipmentTypes = {equipment::kVehicleUnitSign};
    EXPECT_EQ(CheckCertificateChain(store, vu).verdict, TSignatureVerdict::Invalid);
}

TEST(Certificates2, ExpiryIsNotedNotFailed)
{
    const Pki& pki = Brainpool();
    const TTrustStore2 store({pki.RootData()});
    const Bytes card = pki.Card(), ms = pki.MemberState();
    // One second past expiration sets expired. One second before effective sets notYetEffective. A
    // day after effective sets neither, and so does a moment of 0. The verdict stays Valid in
    // every case.
    for (const auto& [moment, expired, early] : {std::tuple{kCvExpiration + 1, true, false},
                                                 {kCvEffective - 1, false, true},
                                                 {kCvEffective + 86400, false, false},
                                                 {0u, false, false}}) {
        SCOPED_TRACE(moment);
        TChainInput input = Input(card, ms);
        input.moment = moment;
        const TChainCheck chain = CheckCertificateChain(store, input);
        EXPECT_EQ(chain.verdict, TSignatureVerdict::Valid);
        for (const auto& c : chain.certificates) {
            EXPECT_EQ(c.expired, expired);
            EXPECT_EQ(c.notYetEffective, early);
        }
    }
}

TEST(Certificates2, LinkCertificateLeadsToANewRoot)
{
    // The store knows only the old root; the member state certificate names
    // a newer root, whose key a link certificate certifies under the old one.
    const Pki& oldRoot = Brainpool();
    // On brainpoolP384r1, so the link's curve reads as brainpoolP384r1 below.
    const Pki newRoot("brainpoolP384r1", "prime256v1", "prime256v1");
    const TTrustStore2 store({oldRoot.RootData()});
    const Bytes card = newRoot.Card(), ms = newRoot.MemberState(kNewRootRef);
    // Authority is the old root and holder is the new one. The real link is signed with the old
    // root's key, while the forged one is signed by the new root's own key.
    const CvFields linkFields{.car = KeyReference(kRootRef), .chr = KeyReference(kNewRootRef), .equipmentType = 13};
    const Bytes link = CvCertificate(linkFields, newRoot.root, oldRoot.root);
    const Bytes forged = CvCertificate(linkFields, newRoot.root, newRoot.root);
    const Bytes blank(204, 0x00);

    // A blank 204-byte link gives no path. The reason names the new root the member state needs,
    // and only card and member state are listed.
    const TChainCheck without = CheckCertificateChain(store, Input(card, ms, {blank}));
    EXPECT_EQ(without.verdict, TSignatureVerdict::NotCheckable);
    EXPECT_NE(without.reason.find(kNewRootRef), std::string::npos);
    EXPECT_EQ(without.certificates.size(), 2u) << "a blank link file is no certificate";

    const TChainCheck with = CheckCertificateChain(store, Input(card, ms, {link}));
    ASSERT_EQ(with.verdict, TSignatureVerdict::Valid) << with.reason;
    EXPECT_EQ(with.root, kRootRef);
    // Equipment, member state, link and root, with the root the store knows.
    ASSERT_EQ(with.certificates.size(), 4u);
    EXPECT_EQ(with.certificates[2].role, TCvRole::Link);
    EXPECT_TRUE(with.certificates[2].onPath);
    EXPECT_EQ(with.certificates[2].holderReference, kNewRootRef);
    EXPECT_EQ(with.certificates[2].curve, "brainpoolP384r1");
    EXPECT_EQ(with.certificates[3].role, TCvRole::Root);
    const Bytes data = Pattern(50);
    EXPECT_EQ(VerifySignedData(with, data, newRoot.card.Sign(data)).verdict, TSignatureVerdict::Valid);

    const TChainCheck forgedLink = CheckCertificateChain(store, Input(card, ms, {forged}));
    EXPECT_EQ(forgedLink.verdict, TSignatureVerdict::Invalid);
    EXPECT_EQ(Find(forgedLink, TCvRole::Link)->state, TCvState::InvalidSignature);

    // From the keys folder instead of the data.
    TTrustStore2 withStoredLink({oldRoot.RootData()});
    // AddCertificate returns an empty string on success. The link then comes from the store, with
    // its file name recorded and builtIn false.
    ASSERT_EQ(withStoredLink.AddCertificate(link, "link.cer"), "");
    const TChainCheck stored = CheckCertificateChain(withStoredLink, Input(card, ms));
    ASSERT_EQ(stored.verdict, TSignatureVerdict::Valid) << stored.reason;
    ASSERT_EQ(stored.certificates.size(), 4u);
    EXPECT_EQ(stored.certificates[2].file, "link.cer");
    EXPECT_FALSE(stored.certificates[2].builtIn);

    // A store that knows the new root needs no link: the data's is listed
    // beside the path, and only a spoilt one would count.
    const TTrustStore2 both({oldRoot.RootData(), newRoot.RootData(kNewRootRef)});
    // The new root is reached directly. The data's link is checked and listed as Valid but not on
    // the path, and a forged one still makes the whole chain Invalid.
    const TChainCheck direct = CheckCertificateChain(both, Input(card, ms, {link}));
    ASSERT_EQ(direct.verdict, TSignatureVerdict::Valid) << direct.reason;
    EXPECT_EQ(direct.root, kNewRootRef);
    EXPECT_FALSE(Find(direct, TCvRole::Link)->onPath);
    EXPECT_EQ(Find(direct, TCvRole::Link)->state, TCvState::Valid);
    EXPECT_EQ(CheckCertificateChain(both, Input(card, ms, {forged})).verdict, TSignatureVerdict::Invalid);
}

TEST(Certificates2, LinksInACircleEndNotCheckable)
{
    const Pki& pki = Brainpool();
    const TTrustStore2 store({pki.RootData()});
    const EcTestKey a("prime256v1"), b("prime256v1");
    const std::string refA = "FD454320AAFFFF01", refB = "FD454320BBFFFF01";
    // ab certifies b's key under a, and ba certifies a's key under b. The member state hangs under
    // refB, and neither reference is a root in the store, so following links only loops between
    // the two.
    const Bytes ab = CvCertificate({.car = KeyReference(refA), .chr = KeyReference(refB), .equipmentType = 13}, b, a);
    const Bytes ba = CvCertificate({.car = KeyReference(refB), .chr = KeyReference(refA), .equipmentType = 13}, a, b);
    const Pki underA("prime256v1", "prime256v1", "prime256v1");
    const Bytes ms = CvCertificate({.car = KeyReference(refB), .chr = KeyReference(kMsRef), .equipmentType = 14}, underA.ms, b);
    const Bytes card = underA.Card();
    const TChainCheck chain = CheckCertificateChain(store, Input(card, ms, {ab, ba}));
    EXPECT_EQ(chain.verdict, TSignatureVerdict::NotCheckable) << chain.reason;
}

TEST(Certificates2, DamagedBuiltInRootMakesEveryVerdictNotCheckable)
{
    const Pki& pki = Brainpool();
    TTrustStore2::TRootData damaged = pki.RootData();
    // Replaces the first hex character with a different digit, so the digest no longer matches the
    // bytes.
    damaged.sha256[0] = damaged.sha256[0] == '0' ? '1' : '0';
    const TTrustStore2 store({damaged});
    EXPECT_NE(store.Problem().find("does not match its published SHA-256"), std::string::npos) << store.Problem();
    EXPECT_TRUE(store.Roots().empty());
    const Bytes card = pki.Card(), ms = pki.MemberState();
    const TChainCheck chain = CheckCertificateChain(store, Input(card, ms));
    EXPECT_EQ(chain.verdict, TSignatureVerdict::NotCheckable);
    // The chain's reason is the store's Problem itself, and every listed certificate is
    // NotCheckable.
    EXPECT_EQ(chain.reason, store.Problem());
    for (const auto& c : chain.certificates)
        EXPECT_EQ(c.state, TCvState::NotCheckable);

    // Not even a root from a keys folder helps.
    TTrustStore2 withFolderRoot({damaged});
    // The folder root is accepted by AddCertificate, yet the verdict stays NotCheckable.
    ASSERT_EQ(withFolderRoot.AddCertificate(pki.Root(), "root.cer"), "");
    EXPECT_EQ(CheckCertificateChain(withFolderRoot, Input(card, ms)).verdict, TSignatureVerdict::NotCheckable);
}

TEST(Certificates2, BuiltInRootIsThePublishedOne)
{
    const TBuiltInAnchor* root = nullptr;
    // Keeps the last generation-2 anchor if there is more than one.
    for (const TBuiltInAnchor& anchor : BuiltInAnchors())
        if (anchor.generation == 2)
            root = &anchor;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->bytes.size(), 205u);
    EXPECT_EQ(Sha256Hex(root->bytes), "9e4a98f7d28cff4535b9b2358d380161a09b627dd78814fa1530411c2699f706");

    // The default store builds from the built-in anchor with no problem and holds exactly that one
    // root.
    const TTrustStore2 store;
    EXPECT_EQ(store.Problem(), "");
    ASSERT_EQ(store.Roots().size(), 1u);
    const TCvCertificate& c = *store.Roots()[0].certificate;
    EXPECT_TRUE(store.Roots()[0].builtIn);
    EXPECT_EQ(c.HolderReferenceText(), "FD45432001FFFF01");
    EXPECT_TRUE(c.SelfSigned());
    EXPECT_EQ(c.EquipmentType(), equipment::kEuropeanRootCa);
    EXPECT_STREQ(c.Curve()->name, "brainpoolP256r1");
    EXPECT_EQ(c.EffectiveDate(), 1528934400u); // 2018-06-14
    EXPECT_EQ(c.ExpirationDate(), 2609884800u); // 2052-09-14
}

TEST(Certificates2, KeysFolderGivesRootsAndLinksAndSkipsTheRest)
{
    const Pki& pki = Brainpool();
    const Pki newRoot("brainpoolP256r1", "prime256v1", "prime256v1");
    const Bytes link = CvCertificate({.car = KeyReference(kRootRef), .chr = KeyReference(kNewRootRef), .equipmentType = 13},
                                     newRoot.root, pki.root);
    // A root under another reference with one byte near its end flipped, so its self-signature
    // fails.
    Bytes badSelfSignature = pki.Root("FD45432077FFFF01");
    badSelfSignature[badSelfSignature.size() - 2] ^= 0x01;

    const TempFolder folder;
    folder.Write("a-root.cer", pki.Root());
    folder.Write("b-link.BIN", link);
    folder.Write("c-member-state.cer", pki.MemberState());
    folder.Write("d-self-signature.cer", badSelfSignature);
    // A whole root followed by 10 zero bytes, which must be skipped as trailing bytes.
    folder.Write("e-padded.cer", Concat({pki.Root(), Bytes(10, 0)}));
    folder.Write("TK_PK.bin", Pattern(144));
    folder.Write("large.bin", Concat({pki.Root(), Bytes(5000, 0)}));
    // A valid root in a .txt file, a folder named .cer and a FIFO all stay out of the entries. The
    // expected list has eight files and none of these.
    folder.Write("notes.txt", pki.Root());
    // A file whose name holds non-ASCII bytes still loads as a root.
    folder.Write("\xff\xfe-latin.cer", pki.Root("FD45432055FFFF01"));
    std::filesystem::create_directory(folder.Path() / "folder.cer");
    ASSERT_EQ(::mkfifo((folder.Path() / "pipe.cer").c_str(), 0600), 0); // never opened: it would block

    TTrustStore2 store({Brainpool().RootData()});
    const TKeysFolderLoad load = store.AddFolder(folder.Path());
    ASSERT_TRUE(load.read);
    struct Expected {
        const char* file;
        TKeysFolderEntry::TUse use;
        const char* reason;
    };
    // Entries come back sorted by name bytes: "TK_PK.bin" precedes "a-root.cer" because uppercase
    // sorts before lowercase, and the non-ASCII name comes last.
    const Expected expected[] = {
        {"TK_PK.bin", TKeysFolderEntry::TUse::Skipped, "not a certificate"},
        {"a-root.cer", TKeysFolderEntry::TUse::Root, ""},
        {"b-link.BIN", TKeysFolderEntry::TUse::Link, ""},
        {"c-member-state.cer", TKeysFolderEntry::TUse::Skipped, "not an EU root CA's"},
        {"d-self-signature.cer", TKeysFolderEntry::TUse::Skipped, "self-signature is invalid"},
        {"e-padded.cer", TKeysFolderEntry::TUse::Skipped, "bytes after the certificate"},
        {"large.bin", TKeysFolderEntry::TUse::Skipped, "larger than a certificate"},
        {"\xff\xfe-latin.cer", TKeysFolderEntry::TUse::Root, ""},
    };
    ASSERT_EQ(load.entries.size(), std::size(expected));
    for (std::size_t i = 0; i < load.entries.size(); ++i) {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(load.entries[i].file, folder.Path() / expected[i].file);
        EXPECT_EQ(load.entries[i].use, expected[i].use);
        EXPECT_NE(load.entries[i].reason.find(expected[i].reason), std::string::npos) << load.entries[i].reason;
    }
    // Three roots: the one given at construction, a-root.cer with the same bytes, and the
    // non-ASCII-named one under its own reference.
    EXPECT_EQ(store.Roots().size(), 3u);
    EXPECT_EQ(store.Links().size(), 1u);

    // The folder's link reaches a member state under the new root.
    const Bytes card = newRoot.Card(), ms = newRoot.MemberState(kNewRootRef);
    EXPECT_EQ(CheckCertificateChain(store, Input(card, ms)).verdict, TSignatureVerdict::Valid);

    // A folder that does not exist gives read false and a non-empty problem.
    const TKeysFolderLoad missing = TTrustStore2().AddFolder(folder.Path() / "no-such-folder");
    EXPECT_FALSE(missing.read);
    EXPECT_FALSE(missing.problem.empty());
}

TEST(Certificates2, ChecksOnTwoThreadsAgreeWithOneThread)
{
    const Pki& pki = Brainpool();
    const TTrustStore2 store({pki.RootData()});
    const Bytes card = pki.Card(), ms = pki.MemberState();
    Bytes spoilt = card;
    // Flips a byte 5 from the end of the card certificate, enough to make its chain Invalid.
    spoilt[spoilt.size() - 5] ^= 0x01;
    const Bytes data = Pattern(500);
    const Bytes signature = pki.card.Sign(data);

    // Atomic, since both threads count their mismatches into it.
    std::atomic<int> wrong{0};
    const auto work = [&] {
        // Each thread runs 40 rounds against the one shared const store. A round counts as wrong
        // if the good chain is not Valid, the spoilt one is not Invalid, or the signature fails.
        for (int i = 0; i < 40; ++i) {
            const TChainCheck good = CheckCertificateChain(store, Input(card, ms));
            const TChainCheck bad = CheckCertificateChain(store, Input(spoilt, ms));
            if (good.verdict != TSignatureVerdict::Valid || bad.verdict != TSignatureVerdict::Invalid ||
                VerifySignedData(good, data, signature).verdict != TSignatureVerdict::Valid)
                ++wrong;
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}
