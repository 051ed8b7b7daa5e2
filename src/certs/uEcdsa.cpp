/*
 * Maps the six supported curves from their OID content bytes, turns an uncompressed public point
 * into an OpenSSL key, and checks plain r | s ECDSA signatures against it. FindCurve picks a row
 * of kCurves. TEcPublicKey::Make validates the point and owns the resulting EVP_PKEY. VerifyEcdsa
 * converts the signature to DER with PlainSignatureToDer and verifies it with the curve's hash.
 * OpenSSL's per-thread error queue is state shared between checks, so every failure path drains
 * it, through TakeOpenSslError or ERR_clear_error, before returning.
 */
#include "uEcdsa.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>

namespace {

const std::uint8_t kBrainpoolP256r1[] = {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x07};
const std::uint8_t kBrainpoolP384r1[] = {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0B};
const std::uint8_t kBrainpoolP512r1[] = {0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0D};
const std::uint8_t kNistP256[] = {0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
const std::uint8_t kNistP384[] = {0x2B, 0x81, 0x04, 0x00, 0x22};
const std::uint8_t kNistP521[] = {0x2B, 0x81, 0x04, 0x00, 0x23};

// Each row gives the display name, the OpenSSL group name, the OID bytes, the coordinate size and
// the hash. P-521 takes 66 bytes because 521 bits round up to 66 bytes. EcCurves hands out this
// order.
const TEcCurve kCurves[] = {
    {"brainpoolP256r1", "brainpoolP256r1", kBrainpoolP256r1, 32, "SHA256"},
    {"brainpoolP384r1", "brainpoolP384r1", kBrainpoolP384r1, 48, "SHA384"},
    {"brainpoolP512r1", "brainpoolP512r1", kBrainpoolP512r1, 64, "SHA512"},
    {"NIST P-256", "prime256v1", kNistP256, 32, "SHA256"},
    {"NIST P-384", "secp384r1", kNistP384, 48, "SHA384"},
    {"NIST P-521", "secp521r1", kNistP521, 66, "SHA512"},
};

// Lets unique_ptr free each OpenSSL object on every return path.
struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct SigDeleter {
    void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter>;

// The first error OpenSSL queued on this thread, and the queue emptied, so
// that one check's failure never shows in the next.
std::string TakeOpenSslError()
{
    // Keeps only the oldest error; clearing afterwards discards any others.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "no detail";
    std::array<char, 256> text{};
    ERR_error_string_n(code, text.data(), text.size());
    return text.data();
}

// Fetched once per process: looking a digest up on every check costs as much
// as hashing a small card file.
const EVP_MD* Digest(const char* name)
{
    // Function-local statics are initialised once, even with several threads. Any name other than
    // these three gives null, which VerifyEcdsa reports as not checkable.
    static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    static EVP_MD* const sha384 = EVP_MD_fetch(nullptr, "SHA384", nullptr);
    static EVP_MD* const sha512 = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    const std::string_view n(name);
    return n == "SHA256" ? sha256 : n == "SHA384" ? sha384 : n == "SHA512" ? sha512 : nullptr;
}

} // namespace

std::span<const TEcCurve> EcCurves()
{
    return kCurves;
}

const TEcCurve* FindCurve(std::span<const std::uint8_t> oid)
{
    // Needs equal bytes and equal length, so a prefix of a listed OID matches no curve.
    for (const TEcCurve& curve : kCurves)
        if (std::equal(oid.begin(), oid.end(), curve.oid.begin(), curve.oid.end()))
            return &curve;
    return nullptr;
}

const char* SignatureVerdictName(TSignatureVerdict verdict)
{
    switch (verdict) {
    case TSignatureVerdict::Valid: return "valid";
    case TSignatureVerdict::Invalid: return "invalid";
    // NotCheckable, and any value outside the enumerators, falls through to "not checkable".
    case TSignatureVerdict::NotCheckable: break;
    }
    return "not checkable";
}

// --- TEcPublicKey ---

TEcPublicKey::TEcPublicKey(const TEcCurve& curve, std::vector<std::uint8_t> point, EVP_PKEY* key)
    : curve_(&curve), point_(std::move(point)), key_(key)
{
}

TEcPublicKey::~TEcPublicKey()
{
    // Owns the EVP_PKEY handed to the constructor. Copying is deleted, so the key is freed exactly
    // once.
    EVP_PKEY_free(key_);
}

std::shared_ptr<const TEcPublicKey> TEcPublicKey::Make(const TEcCurve& curve, std::span<const std::uint8_t> point,
                                                       std::string& problem)
{
    // For brainpoolP256r1 this is 1 + 2 * 32 = 65 bytes.
    const std::size_t expected = 1 + 2 * curve.coordinateSize;
    if (point.empty() || point[0] != 0x04) {
        problem = "the public point is not uncompressed (first byte not 04)";
        return nullptr;
    }
    if (point.size() != expected) {
        problem = "the public point is " + std::to_string(point.size()) + " bytes, " + curve.name + " needs " +
                  std::to_string(expected);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(point.begin(), point.end());
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(curve.openSslName), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, bytes.data(), bytes.size()),
        OSSL_PARAM_construct_end(),
    };
    EVP_PKEY* key = nullptr;
    // A failure at any of these steps is reported as the point not belonging to the curve.
    PkeyCtxPtr make(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!make || EVP_PKEY_fromdata_init(make.get()) != 1 ||
        EVP_PKEY_fromdata(make.get(), &key, EVP_PKEY_PUBLIC_KEY, params) != 1 || !key) {
        problem = std::string("the public point is not a point of ") + curve.name + " (" + TakeOpenSslError() + ")";
        return nullptr;
    }
    // Every curve here has cofactor 1: on the curve and not at infinity is
    // enough, so the costly multiplication by the order is left out.
    PkeyCtxPtr check(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!check || EVP_PKEY_public_check_quick(check.get()) != 1) {
        // The key is not yet owned by a TEcPublicKey here, so it must be freed on this path.
        EVP_PKEY_free(key);
        problem = std::string("the public point is not a valid point of ") + curve.name + " (" + TakeOpenSslError() + ")";
        return nullptr;
    }
    // Ownership of key passes to the new object. The constructor is private, which rules out
    // make_shared.
    return std::shared_ptr<const TEcPublicKey>(new TEcPublicKey(curve, std::move(bytes), key));
}

// --- signatures ---

std::vector<std::uint8_t> PlainSignatureToDer(std::span<const std::uint8_t> plain)
{
    // An empty or odd-length input cannot split into equal r and s.
    if (plain.empty() || plain.size() % 2 != 0)
        return {};
    const int half = static_cast<int>(plain.size() / 2);
    BIGNUM* r = BN_bin2bn(plain.data(), half, nullptr);
    BIGNUM* s = BN_bin2bn(plain.data() + half, half, nullptr);
    std::unique_ptr<ECDSA_SIG, SigDeleter> sig(ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes ownership of r and s only on success, so they are freed here if it
    // fails or is never reached.
    if (!r || !s || !sig || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        ERR_clear_error();
        return {};
    }
    // The first call, with a null output, only measures the encoding; the second call writes it.
    const int length = i2d_ECDSA_SIG(sig.get(), nullptr);
    if (length <= 0) {
        ERR_clear_error();
        return {};
    }
    std::vector<std::uint8_t> der(static_cast<std::size_t>(length));
    unsigned char* out = der.data();
    if (i2d_ECDSA_SIG(sig.get(), &out) != length) {
        ERR_clear_error();
        return {};
    }
    return der;
}

TSignatureCheck VerifyEcdsa(const TEcPublicKey& key, std::span<const std::uint8_t> data,
                            std::span<const std::uint8_t> signature)
{
    const TEcCurve& curve = key.Curve();
    // The length is checked first, so a wrong size is Invalid rather than NotCheckable. For P-521
    // the signature must be 132 bytes.
    if (signature.size() != 2 * curve.coordinateSize)
        return {TSignatureVerdict::Invalid, "the signature is " + std::to_string(signature.size()) + " bytes, " +
                                                curve.name + " needs " + std::to_string(2 * curve.coordinateSize)};
    const std::vector<std::uint8_t> der = PlainSignatureToDer(signature);
    const EVP_MD* md = Digest(curve.hashName);
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    // The length already passed, so an empty DER here can only come from a failure inside OpenSSL.
    if (der.empty() || !md || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, key.Key()) != 1)
        return {TSignatureVerdict::NotCheckable, "OpenSSL could not start the check: " + TakeOpenSslError()};
    // Hashes data with md and checks the DER signature in one call: 1 means a match, 0 a mismatch,
    // and anything else an error.
    const int result = EVP_DigestVerify(ctx.get(), der.data(), der.size(), data.data(), data.size());
    if (result == 1)
        return {TSignatureVerdict::Valid, {}};
    // A mismatch can still queue errors, so the queue is cleared to keep them out of the next
    // check.
    if (result == 0) {
        ERR_clear_error();
        return {TSignatureVerdict::Invalid, "the signature does not verify"};
    }
    return {TSignatureVerdict::NotCheckable, "OpenSSL could not check the signature: " + TakeOpenSslError()};
}
