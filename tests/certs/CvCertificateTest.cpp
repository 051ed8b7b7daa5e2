/*
 * Exercises ReadCvCertificate on tag-length-value certificates with elliptic-curve keys: where
 * each field is read from, how truncated and malformed encodings are refused with an error offset,
 * optional blank padding after the certificate, and keys that parse but can't be used.
 * Certificates come either from the builder (CvBody, CvCertificate) with an EC subject and issuer
 * key, or from Elements, which keeps each element as separate bytes so a case can drop, swap or
 * replace one. Structural faults fail the whole read, while faults in the curve or point still
 * yield a certificate whose Key() is empty and whose KeyProblem() gives the reason.
 */
#include "CvCertificateBuilder.h"
#include "uCertificates.h"
#include "uCvCertificate.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pellkit::test;

namespace {

const Bytes kCar = KeyReference("FD45432001FFFF01");
const Bytes kChr = KeyReference("28504C2015FFFF01");

// Function-local statics, so each key is made once and shared by every test.
const EcTestKey& Subject()
{
    static const EcTestKey key("prime256v1");
    return key;
}

const EcTestKey& Issuer()
{
    static const EcTestKey key("brainpoolP256r1");
    return key;
}

CvFields Fields()
{
    // equipmentType 14 is expected back from EquipmentType and appears as the last holder
    // authorisation byte, 0E.
    return {.car = kCar, .chr = kChr, .equipmentType = 14, .effective = 0x5B21B000, .expiration = 0x9B8FAE80};
}

// A certificate spelt element by element, so that a case can change one.
struct Elements {
    Bytes profile = Tlv(0x5F29, Bytes{0x00});
    Bytes car = Tlv(0x42, kCar);
    Bytes cha = Tlv(0x5F4C, Bytes{0xFF, 0x53, 0x4D, 0x52, 0x44, 0x54, 0x0E});
    Bytes domain = Tlv(0x06, Subject().Oid());
    Bytes point = Tlv(0x86, Subject().Point());
    // The extra fields are empty by default, so Concat adds nothing unless a case fills one.
    Bytes extraInKey;
    Bytes chr = Tlv(0x5F20, kChr);
    Bytes effective = Tlv(0x5F25, BE32(0x5B21B000));
    Bytes expiration = Tlv(0x5F24, BE32(0x9B8FAE80));
    Bytes extraInBody;
    // A constant 64-byte signature: reading checks only its presence, never its value.
    Bytes signature = Bytes(64, 0x5A);
    Bytes extraAfterSignature;

    // The public key (7F49) sits inside the body between the holder authorisation and the holder
    // reference.
    Bytes Body() const
    {
        const Bytes key = Tlv(0x7F49, Concat({domain, point, extraInKey}));
        return Tlv(0x7F4E, Concat({profile, car, cha, key, chr, effective, expiration, extraInBody}));
    }
    // The body, then the 5F37 signature, then any extra bytes, all wrapped in 7F21.
    Bytes Certificate() const { return Tlv(0x7F21, Concat({Body(), Tlv(0x5F37, signature), extraAfterSignature})); }
};

} // namespace

TEST(CvCertificate, ReadsEveryFieldWhereItLies)
{
    const Bytes body = CvBody(Fields(), Subject());
    const Bytes raw = CvCertificate(Fields(), Subject(), Issuer());
    const TCvReadResult read = ReadCvCertificate(raw);
    ASSERT_TRUE(read) << read.error.what;
    const TCvCertificate& c = *read.certificate;

    EXPECT_EQ(Bytes(c.Raw().begin(), c.Raw().end()), raw);
    // Body() must equal what CvBody built, meaning exactly the bytes that were signed.
    EXPECT_EQ(Bytes(c.Body().begin(), c.Body().end()), body);
    EXPECT_EQ(c.Signature().size(), 64u);
    // The 64-byte signature ends the certificate, so its offset plus 64 equals the raw size.
    EXPECT_EQ(c.SignatureSpan().offset + 64, raw.size());
    EXPECT_EQ(c.ProfileIdentifier(), 0);
    EXPECT_EQ(c.AuthorityReferenceText(), "FD45432001FFFF01");
    EXPECT_EQ(c.HolderReferenceText(), "28504C2015FFFF01");
    EXPECT_EQ(HexText(c.HolderAuthorisation()), "FF534D5244540E");
    EXPECT_EQ(c.EquipmentType(), 14);
    EXPECT_EQ(Bytes(c.PublicPoint().begin(), c.PublicPoint().end()), Subject().Point());
    EXPECT_EQ(c.EffectiveDate(), 0x5B21B000u);
    EXPECT_EQ(c.ExpirationDate(), 0x9B8FAE80u);
    EXPECT_FALSE(c.SelfSigned());
    ASSERT_NE(c.Curve(), nullptr);
    EXPECT_STREQ(c.Curve()->name, "NIST P-256");
    ASSERT_TRUE(c.Key()) << c.KeyProblem();
    EXPECT_EQ(c.Key()->Point(), Subject().Point());
    // The spans name the same bytes as the accessors.
    EXPECT_EQ(HexText(std::span(raw).subspan(c.AuthoritySpan().offset, 8)), "FD45432001FFFF01");
    EXPECT_EQ(HexText(std::span(raw).subspan(c.HolderSpan().offset, 8)), "28504C2015FFFF01");
}

// Every proper prefix, including the empty one, must fail, and its error offset must stay within
// the prefix.
TEST(CvCertificate, EveryCutIsRefusedWithinTheBytesGiven)
{
    const Bytes raw = CvCertificate(Fields(), Subject(), Issuer());
    for (std::size_t length = 0; length < raw.size(); ++length) {
        SCOPED_TRACE(length);
        const TCvReadResult read = ReadCvCertificate(std::span(raw).first(length));
        ASSERT_FALSE(read);
        EXPECT_LE(read.error.offset, length);
        EXPECT_FALSE(read.error.what.empty());
    }
}

// Each case changes one element of an otherwise readable certificate, and the error text must
// contain the expected phrase.
TEST(CvCertificate, MalformedElementsAreNamedWithTheirOffset)
{
    struct Case {
        const char* what;
        std::function<void(Elements&)> change;
        const char* expected; // part of the error text
    };
    const Case cases[] = {
        {"a missing holder reference", [](Elements& e) { e.chr.clear(); }, "certificate holder reference (5F20)"},
        {"a missing expiration date", [](Elements& e) { e.expiration.clear(); }, "certificate expiration date (5F24) missing"},
        {"dates swapped", [](Elements& e) { std::swap(e.effective, e.expiration); }, "found tag 5F24"},
        {"an extra element in the body", [](Elements& e) { e.extraInBody = Tlv(0x5F30, Bytes{1}); }, "after the last one of the certificate body"},
        {"an extra element in the key", [](Elements& e) { e.extraInKey = Tlv(0x87, Bytes{1}); }, "after the last one of the public key"},
        {"an extra element after the signature", [](Elements& e) { e.extraAfterSignature = Tlv(0x42, kCar); }, "after the last one of the certificate"},
        {"a reference of 7 bytes", [](Elements& e) { e.car = Tlv(0x42, Bytes(7, 1)); }, "authority reference is 7 bytes, not 8"},
        {"an authorisation of 8 bytes", [](Elements& e) { e.cha = Tlv(0x5F4C, Bytes(8, 1)); }, "holder authorisation is 8 bytes, not 7"},
        {"another profile", [](Elements& e) { e.profile = Tlv(0x5F29, Bytes{0x01}); }, "profile 01h is not known"},
        {"a length not in its shortest form", [](Elements& e) { e.car = Concat({Bytes{0x42, 0x81, 0x08}, kCar}); }, "not in its shortest form"},
        {"an indefinite length", [](Elements& e) { e.car = Concat({Bytes{0x42, 0x80}, kCar}); }, "length form 80h"},
        {"a three-byte tag", [](Elements& e) { e.profile = Bytes{0x5F, 0x81, 0x29, 0x01, 0x00}; }, "longer than two bytes"},
        {"an empty signature", [](Elements& e) { e.signature.clear(); }, "signature is empty"},
        {"empty domain parameters", [](Elements& e) { e.domain = Tlv(0x06, Bytes{}); }, "domain parameters are empty"},
        {"a length past its parent", [](Elements& e) { e.chr = Bytes{0x5F, 0x20, 0x30, 1, 2, 3, 4, 5, 6, 7, 8}; }, "runs past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Elements e;
        c.change(e);
        const Bytes raw = e.Certificate();
        const TCvReadResult read = ReadCvCertificate(raw);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error.what.find(c.expected), std::string::npos) << read.error.what;
        EXPECT_LT(read.error.offset, raw.size());
    }
    // Confirms the unchanged elements read, so each failure above comes from its own change.
    ASSERT_TRUE(ReadCvCertificate(Elements{}.Certificate())) << "the unchanged elements must read";
}

// A strict read refuses any tail and reports the offset where the certificate ends. AllowPadding
// accepts a tail that is all 00 or all FF, never a mix, leaves it out of Raw() and reports its
// length through Padding().
TEST(CvCertificate, TrailingBytesArePaddingOnlyWhenAllowedAndBlank)
{
    const Bytes raw = CvCertificate(Fields(), Subject(), Issuer());
    struct Case {
        const char* what;
        Bytes tail;
        bool strict;
        bool padded;
    };
    const Case cases[] = {
        {"nothing", {}, true, true},
        {"zeros", Bytes(137, 0x00), false, true},
        {"FFh", Bytes(3, 0xFF), false, true},
        {"zeros then one other byte", {0x00, 0x00, 0x01}, false, false},
        {"zeros and FFh", {0x00, 0xFF}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Concat({raw, c.tail});
        const TCvReadResult strict = ReadCvCertificate(bytes);
        EXPECT_EQ(bool(strict), c.strict);
        if (!strict) {
            EXPECT_EQ(strict.error.offset, raw.size());
        }
        const TCvReadResult padded = ReadCvCertificate(bytes, TCvTrailing::AllowPadding);
        ASSERT_EQ(bool(padded), c.padded);
        if (padded) {
            EXPECT_EQ(padded.certificate->Raw().size(), raw.size());
            EXPECT_EQ(padded.certificate->Padding(), c.tail.size());
        }
    }
}

// Bad key material does not fail the read: the certificate comes back without a key, and
// KeyProblem names the reason.
TEST(CvCertificate, UnusableKeyIsReadButHasNoKey)
{
    struct Case {
        const char* what;
        std::function<void(Elements&)> change;
        const char* expected;
    };
    Bytes offCurve = Subject().Point();
    // Flipping the last bit of the point moves it off the curve.
    offCurve.back() ^= 0x01;
    // The first 33 bytes with prefix 02 have the shape of a compressed point.
    Bytes compressed(Subject().Point().begin(), Subject().Point().begin() + 33);
    compressed[0] = 0x02;
    const Case cases[] = {
        {"an unknown curve", [](Elements& e) { e.domain = Tlv(0x06, Bytes{0x2B, 0x81, 0x04, 0x00, 0x0A}); }, "name no supported curve"},
        {"a point off the curve", [&](Elements& e) { e.point = Tlv(0x86, offCurve); }, "not a point of NIST P-256"},
        {"a compressed point", [&](Elements& e) { e.point = Tlv(0x86, compressed); }, "not uncompressed"},
        {"a point one byte short", [](Elements& e) { e.point = Tlv(0x86, std::span(Subject().Point()).first(64)); }, "is 64 bytes, NIST P-256 needs 65"},
        {"a P-256 point read as P-384", [](Elements& e) { e.domain = Tlv(0x06, Bytes{0x2B, 0x81, 0x04, 0x00, 0x22}); }, "NIST P-384 needs 97"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Elements e;
        c.change(e);
        const TCvReadResult read = ReadCvCertificate(e.Certificate());
        ASSERT_TRUE(read) << read.error.what;
        EXPECT_FALSE(read.certificate->Key());
        EXPECT_NE(read.certificate->KeyProblem().find(c.expected), std::string::npos) << read.certificate->KeyProblem();
    }
}

// Empty, all 00 and all FF count as blank; a mix of the two, or a real certificate, does not.
TEST(CvCertificate, BlankFiles)
{
    EXPECT_TRUE(IsBlankCertificateFile({}));
    EXPECT_TRUE(IsBlankCertificateFile(Bytes(204, 0x00)));
    EXPECT_TRUE(IsBlankCertificateFile(Bytes(204, 0xFF)));
    EXPECT_FALSE(IsBlankCertificateFile(Bytes{0x00, 0xFF}));
    EXPECT_FALSE(IsBlankCertificateFile(CvCertificate(Fields(), Subject(), Issuer())));
}
