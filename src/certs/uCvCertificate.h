#pragma once
// Generation-2 certificates: card-verifiable certificates, DER tag-length-value.
//
//   7F21 L  ECC certificate
//     7F4E L  body: what the signature covers, its tag and length included
//       5F29 01  certificate profile identifier (00: the only profile)
//       42   08  certificate authority reference (CAR)
//       5F4C 07  certificate holder authorisation: 6 bytes of the
//                application identifier, then the equipment type
//       7F49 L   public key
//         06 L   domain parameters: the OID of the curve
//         86 L   public point, 04 | x | y
//       5F20 08  certificate holder reference (CHR)
//       5F25 04  effective date, seconds since 1970 UTC
//       5F24 04  expiration date, seconds since 1970 UTC
//     5F37 L  signature, plain r | s, made with the authority's key
//
// Tags are one or two bytes; a length is one byte below 80h, or 81h and one
// byte, or 82h and two, always the shortest. Every element is there once, in
// this order, and fills its parent exactly.

#include "uEcdsa.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Equipment types of a holder authorisation's last byte.
namespace equipment {
inline constexpr std::uint8_t kDriverCard = 1;
inline constexpr std::uint8_t kWorkshopCard = 2;
inline constexpr std::uint8_t kVehicleUnit = 6;
inline constexpr std::uint8_t kEuropeanRootCa = 13;
inline constexpr std::uint8_t kMemberStateCa = 14;
inline constexpr std::uint8_t kDriverCardSign = 17;
inline constexpr std::uint8_t kWorkshopCardSign = 18;
inline constexpr std::uint8_t kVehicleUnitSign = 19;
} // namespace equipment

// The six bytes of the generation-2 application identifier a holder
// authorisation starts with.
inline constexpr std::array<std::uint8_t, 6> kTachographG2Aid = {0xFF, 0x53, 0x4D, 0x52, 0x44, 0x54};

// Where a value lies in the certificate's bytes.
struct TCvSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};

class TCvCertificate {
public:
    // The 7F21 element, tag and length included.
    std::span<const std::uint8_t> Raw() const { return raw_; }
    // The 7F4E element, tag and length included: the signed bytes.
    std::span<const std::uint8_t> Body() const { return At(body_); }
    std::span<const std::uint8_t> Signature() const { return At(signature_); }

    std::uint8_t ProfileIdentifier() const { return raw_[profile_.offset]; }
    std::span<const std::uint8_t> AuthorityReference() const { return At(authority_); }
    std::span<const std::uint8_t> HolderAuthorisation() const { return At(authorisation_); }
    std::uint8_t EquipmentType() const { return raw_[authorisation_.offset + authorisation_.length - 1]; }
    std::span<const std::uint8_t> DomainParameters() const { return At(domain_); }
    std::span<const std::uint8_t> PublicPoint() const { return At(point_); }
    std::span<const std::uint8_t> HolderReference() const { return At(holder_); }
    std::uint32_t EffectiveDate() const { return effective_; }
    std::uint32_t ExpirationDate() const { return expiration_; }

    // Upper-case hex, 16 digits.
    std::string AuthorityReferenceText() const;
    std::string HolderReferenceText() const;
    bool SelfSigned() const;

    // Where each value lies in Raw().
    TCvSpan BodySpan() const { return body_; }
    TCvSpan SignatureSpan() const { return signature_; }
    TCvSpan AuthoritySpan() const { return authority_; }
    TCvSpan HolderSpan() const { return holder_; }
    TCvSpan PublicPointSpan() const { return point_; }

    // The curve its domain parameters name; null when none of the six.
    const TEcCurve* Curve() const { return curve_; }
    // Its public key, made when the certificate was read; null when the curve
    // is unknown or the point is not on it, with the reason.
    const std::shared_ptr<const TEcPublicKey>& Key() const { return key_; }
    const std::string& KeyProblem() const { return keyProblem_; }
    // Bytes after the certificate that were accepted as padding.
    std::size_t Padding() const { return padding_; }

private:
    friend struct TCvReader;

    std::span<const std::uint8_t> At(TCvSpan s) const { return std::span<const std::uint8_t>(raw_).subspan(s.offset, s.length); }

    std::vector<std::uint8_t> raw_;
    TCvSpan body_, signature_, profile_, authority_, authorisation_, domain_, point_, holder_;
    std::uint32_t effective_ = 0;
    std::uint32_t expiration_ = 0;
    const TEcCurve* curve_ = nullptr;
    std::shared_ptr<const TEcPublicKey> key_;
    std::string keyProblem_;
    std::size_t padding_ = 0;
};

struct TCvReadError {
    std::size_t offset = 0; // where the element that failed starts
    std::string what;       // English: which element and why
};

struct TCvReadResult {
    std::optional<TCvCertificate> certificate;
    TCvReadError error; // when there is no certificate

    explicit operator bool() const { return certificate.has_value(); }
};

enum class TCvTrailing : std::uint8_t {
    Reject,       // the bytes are exactly one certificate
    AllowPadding, // an elementary file's unused end: all 00h or all FFh
};

// Reads one certificate from bytes, never past their end.
TCvReadResult ReadCvCertificate(std::span<const std::uint8_t> bytes, TCvTrailing trailing = TCvTrailing::Reject);

// An elementary file that holds no certificate: empty, or all 00h or all FFh
// (a card without a link certificate).
bool IsBlankCertificateFile(std::span<const std::uint8_t> bytes);
