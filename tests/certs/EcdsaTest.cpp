/*
 * Tests ECDSA verification on six curves. For each curve, a fresh test key signs a 300-byte
 * pattern, and the public key is rebuilt from that key's curve identifier and point. The plain
 * signature must verify; changed data, a changed r or s, all-zero or all-0xFF values, another
 * key's signature and a signature one byte short must not. Further tests cover turning plain
 * signatures into DER and finding a curve only by its exact identifier bytes.
 */
#include "CvCertificateBuilder.h"
#include "uEcdsa.h"

#include <gtest/gtest.h>

#include <string>

using namespace pellkit::test;

namespace {

// Yields null for an unknown curve; the problem text from Make is dropped, so a failure shows only
// at the ASSERT_TRUE below.
std::shared_ptr<const TEcPublicKey> PublicKey(const EcTestKey& key)
{
    const TEcCurve* curve = FindCurve(key.Oid());
    if (!curve)
        return nullptr;
    std::string problem;
    return TEcPublicKey::Make(*curve, key.Point(), problem);
}

} // namespace

TEST(Ecdsa, EachCurveChecksWithTheHashOfItsSize)
{
    struct Case {
        const char* openSsl;
        const char* name;
        // Twice the curve's coordinate size: the 521-bit curve has 66-byte coordinates, so 2 × 66
        // = 132.
        std::size_t signatureSize;
    };
    const Case cases[] = {
        {"brainpoolP256r1", "brainpoolP256r1", 64}, {"brainpoolP384r1", "brainpoolP384r1", 96},
        {"brainpoolP512r1", "brainpoolP512r1", 128}, {"prime256v1", "NIST P-256", 64},
        {"secp384r1", "NIST P-384", 96},             {"secp521r1", "NIST P-521", 132},
    };
    const Bytes data = Pattern(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openSsl);
        const EcTestKey signer(c.openSsl);
        // A second key on the same curve, whose valid signature must not pass under the signer's
        // public key.
        const EcTestKey other(c.openSsl);
        const auto key = PublicKey(signer);
        ASSERT_TRUE(key);
        EXPECT_STREQ(key->Curve().name, c.name);

        // The test kit hashes as the key's size asks; any other hash fails here.
        const Bytes signature = signer.Sign(data);
        ASSERT_EQ(signature.size(), c.signatureSize);
        EXPECT_EQ(VerifyEcdsa(*key, data, signature).verdict, TSignatureVerdict::Valid);

        Bytes changedData = data;
        changedData[150] ^= 0x01;
        Bytes changedR = signature;
        changedR[5] ^= 0x01;
        Bytes changedS = signature;
        // Flips the top bit of s's last, least significant byte.
        changedS[signature.size() - 1] ^= 0x80;
        const Bytes zeros(signature.size(), 0x00);
        const Bytes ones(signature.size(), 0xFF); // r and s above the order
        for (const auto& [what, bytes, sig] : {std::tuple{"data", changedData, signature}, {"r", data, changedR},
                                               {"s", data, changedS}, {"zero r and s", data, zeros},
                                               {"r and s past the order", data, ones},
                                               {"another key's", data, other.Sign(data)}}) {
            SCOPED_TRACE(what);
            const TSignatureCheck check = VerifyEcdsa(*key, bytes, sig);
            EXPECT_EQ(check.verdict, TSignatureVerdict::Invalid) << check.reason;
        }
        // The reason for the shortened signature must name the full length, e.g. "needs 64" on a
        // 256-bit curve.
        const TSignatureCheck cut = VerifyEcdsa(*key, data, std::span(signature).first(signature.size() - 1));
        EXPECT_EQ(cut.verdict, TSignatureVerdict::Invalid);
        EXPECT_NE(cut.reason.find("needs " + std::to_string(c.signatureSize)), std::string::npos) << cut.reason;
    }
}

TEST(Ecdsa, PlainSignatureBecomesDer)
{
    // r = 1, s = 80h: the leading zeros go, s gains the zero that keeps it positive.
    Bytes plain(64, 0x00);
    plain[31] = 0x01;
    plain[63] = 0x80;
    // 30 07 is a sequence of 7 bytes, 02 01 01 is r, and 02 02 00 80 is s with the zero that keeps
    // 0x80 from reading as negative.
    EXPECT_EQ(PlainSignatureToDer(plain), (Bytes{0x30, 0x07, 0x02, 0x01, 0x01, 0x02, 0x02, 0x00, 0x80}));
    // Sixty-three bytes do not split into two equal halves, so the result is empty, as it is for
    // no input.
    EXPECT_TRUE(PlainSignatureToDer(Bytes(63, 0x01)).empty());
    EXPECT_TRUE(PlainSignatureToDer({}).empty());
}

TEST(Ecdsa, CurvesAreKnownByTheirObjectIdentifierOnly)
{
    EXPECT_EQ(EcCurves().size(), 6u);
    EXPECT_EQ(FindCurve(Bytes{0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x07})->coordinateSize, 32u);
    EXPECT_EQ(FindCurve(Bytes{0x2B, 0x81, 0x04, 0x00, 0x23})->coordinateSize, 66u);
    // A prefix of a known identifier and one with an extra trailing byte both find nothing, so
    // matching is on the whole byte string.
    EXPECT_EQ(FindCurve(Bytes{0x2B, 0x81, 0x04, 0x00}), nullptr);
    EXPECT_EQ(FindCurve(Bytes{0x2B, 0x81, 0x04, 0x00, 0x23, 0x00}), nullptr);
    EXPECT_EQ(FindCurve({}), nullptr);
}
