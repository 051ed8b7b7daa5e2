#pragma once
// Elliptic-curve public keys and ECDSA signature checks of generation 2,
// through OpenSSL's EVP interface.
//
// Curves (domain parameters, named by object identifier):
//   brainpoolP256r1 1.3.36.3.3.2.8.1.1.7    32-byte coordinates  SHA-256
//   brainpoolP384r1 1.3.36.3.3.2.8.1.1.11   48                   SHA-384
//   brainpoolP512r1 1.3.36.3.3.2.8.1.1.13   64                   SHA-512
//   NIST P-256      1.2.840.10045.3.1.7     32                   SHA-256
//   NIST P-384      1.3.132.0.34            48                   SHA-384
//   NIST P-521      1.3.132.0.35            66                   SHA-512
// The hash follows the size of the key that checks the signature. A public
// point is uncompressed: 04 | x | y. A signature is plain: r | s, each as
// long as a coordinate.
//
// Thread-safe: a key is immutable once made and may check signatures on any
// number of threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

struct TEcCurve {
    const char* name;             // "brainpoolP256r1", "NIST P-256", ...
    const char* openSslName;      // the group name OpenSSL knows it by
    std::span<const std::uint8_t> oid; // the OBJECT IDENTIFIER's content bytes
    std::size_t coordinateSize;   // bytes of x, y, r and s
    const char* hashName;         // "SHA256", "SHA384", "SHA512"
};

// The six curves, in the order above.
std::span<const TEcCurve> EcCurves();
// The curve of an OID's content bytes; null when it is none of the six.
const TEcCurve* FindCurve(std::span<const std::uint8_t> oid);

// One curve point as an OpenSSL key, made once and shared.
class TEcPublicKey {
public:
    ~TEcPublicKey();
    TEcPublicKey(const TEcPublicKey&) = delete;
    TEcPublicKey& operator=(const TEcPublicKey&) = delete;

    // The key of point on curve, or null with the reason in problem: not
    // uncompressed, the wrong length, or not a point of the curve.
    static std::shared_ptr<const TEcPublicKey> Make(const TEcCurve& curve, std::span<const std::uint8_t> point,
                                                    std::string& problem);

    const TEcCurve& Curve() const { return *curve_; }
    const std::vector<std::uint8_t>& Point() const { return point_; }
    EVP_PKEY* Key() const { return key_; }

private:
    TEcPublicKey(const TEcCurve& curve, std::vector<std::uint8_t> point, EVP_PKEY* key);

    const TEcCurve* curve_;
    std::vector<std::uint8_t> point_;
    EVP_PKEY* key_;
};

enum class TSignatureVerdict : std::uint8_t { Valid, Invalid, NotCheckable };

// "valid", "invalid", "not checkable".
const char* SignatureVerdictName(TSignatureVerdict verdict);

struct TSignatureCheck {
    TSignatureVerdict verdict = TSignatureVerdict::NotCheckable;
    std::string reason; // empty when valid; English, for logs and reports
};

// The DER ECDSA-Sig-Value of a plain r | s signature of two equal halves;
// empty when it has no halves.
std::vector<std::uint8_t> PlainSignatureToDer(std::span<const std::uint8_t> plain);

// Checks a plain signature over data with key, hashing data with the hash of
// the key's size. A signature of the wrong length is invalid; only a failure
// inside OpenSSL makes it not checkable.
TSignatureCheck VerifyEcdsa(const TEcPublicKey& key, std::span<const std::uint8_t> data,
                            std::span<const std::uint8_t> signature);
