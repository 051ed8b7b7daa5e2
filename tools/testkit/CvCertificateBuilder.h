#pragma once
// Generation-2 test authorities made at run time: elliptic-curve key pairs
// and card-verifiable certificates (7F21) signed with them, signatures in
// the plain r | s format. Keys live in memory only; none is ever written.
//
//   const EcTestKey root("brainpoolP256r1"), ms("prime256v1"), card("prime256v1");
//   const Bytes msCert = CvCertificate({.car = kRootRef, .chr = kMsRef, .equipmentType = 14}, ms, root);
//   const Bytes signature = card.Sign(data);
//
// The encoding is written out here, apart from the reader it tests.

#include "TestBytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace pellkit::test {

// A key pair on one of the six curves, named as OpenSSL names them:
// brainpoolP256r1, brainpoolP384r1, brainpoolP512r1, prime256v1, secp384r1,
// secp521r1.
class EcTestKey {
public:
    explicit EcTestKey(const std::string& curve);

    const std::string& Curve() const { return curve_; }
    // The content bytes of the curve's OBJECT IDENTIFIER.
    const Bytes& Oid() const { return oid_; }
    std::size_t CoordinateSize() const { return coordinateSize_; }
    // 04 | x | y.
    const Bytes& Point() const { return point_; }
    // Plain r | s over data, hashed as the key's size asks (SHA-256, -384, -512).
    Bytes Sign(std::span<const std::uint8_t> data) const;

private:
    std::string curve_;
    Bytes oid_;
    std::size_t coordinateSize_ = 0;
    Bytes point_;
    std::shared_ptr<EVP_PKEY> key_;
};

// 2020-01-01 and 2040-01-01, 00:00 UTC.
inline constexpr std::uint32_t kCvEffective = 1577836800;
inline constexpr std::uint32_t kCvExpiration = 2208988800;

struct CvFields {
    Bytes car = Bytes(8, 0);
    Bytes chr = Bytes(8, 0);
    std::uint8_t equipmentType = 0;
    Bytes aid = {0xFF, 0x53, 0x4D, 0x52, 0x44, 0x54};
    std::uint8_t profile = 0x00;
    std::uint32_t effective = kCvEffective;
    std::uint32_t expiration = kCvExpiration;
};

// One DER element: a one- or two-byte tag, the shortest length, the value.
Bytes Tlv(std::uint16_t tag, std::span<const std::uint8_t> value);

// The certificate body (7F4E) for subject's public key.
Bytes CvBody(const CvFields& fields, const EcTestKey& subject);
// 7F21 { body, 5F37 signature }.
Bytes CvWrap(std::span<const std::uint8_t> body, std::span<const std::uint8_t> signature);
// A certificate of subject's key signed by issuer (itself for a root).
Bytes CvCertificate(const CvFields& fields, const EcTestKey& subject, const EcTestKey& issuer);

// A key reference of 8 bytes from 16 hex digits.
Bytes KeyReference(const std::string& hex);

} // namespace pellkit::test
