/*
 * Builds generation-2 test certificates from keys made at run time. EcTestKey looks its curve up
 * in a fixed table, generates the key with OpenSSL and keeps the OID, coordinate size and
 * uncompressed public point. Sign hashes and signs through OpenSSL, then turns the DER ECDSA
 * signature into plain r | s. Tlv encodes one element, CvBody nests the certificate fields and the
 * subject's public key under 7F4E, and CvWrap appends a 5F37 signature under 7F21. CvCertificate
 * signs exactly the body bytes that CvWrap then embeds.
 */
#include "CvCertificateBuilder.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <map>
#include <stdexcept>

namespace pellkit::test {

namespace {

// Per-curve facts: the OID content bytes, the byte length of one coordinate (66 for a 521-bit
// curve), and the digest name handed to OpenSSL.
struct CurveFacts {
    Bytes oid;
    std::size_t coordinateSize;
    const char* hash;
};

const CurveFacts& CurveOf(const std::string& name)
{
    // Built once, on the first call. Both the constructor and Sign look the curve up here, so an
    // unknown name throws invalid_argument before any key exists.
    static const std::map<std::string, CurveFacts> curves = {
        {"brainpoolP256r1", {{0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x07}, 32, "SHA256"}},
        {"brainpoolP384r1", {{0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0B}, 48, "SHA384"}},
        {"brainpoolP512r1", {{0x2B, 0x24, 0x03, 0x03, 0x02, 0x08, 0x01, 0x01, 0x0D}, 64, "SHA512"}},
        {"prime256v1", {{0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}, 32, "SHA256"}},
        {"secp384r1", {{0x2B, 0x81, 0x04, 0x00, 0x22}, 48, "SHA384"}},
        {"secp521r1", {{0x2B, 0x81, 0x04, 0x00, 0x23}, 66, "SHA512"}},
    };
    const auto it = curves.find(name);
    if (it == curves.end())
        throw std::invalid_argument("no such curve: " + name);
    return it->second;
}

} // namespace

EcTestKey::EcTestKey(const std::string& curve) : curve_(curve)
{
    const CurveFacts& c = CurveOf(curve);
    oid_ = c.oid;
    coordinateSize_ = c.coordinateSize;
    key_.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve.c_str()), EVP_PKEY_free);
    if (!key_)
        throw std::runtime_error("EC key generation failed for " + curve);
    // The buffer is 1 + 2 × coordinate size, e.g. 65 bytes for a 32-byte curve. The check below
    // demands that OpenSSL fill exactly that and start with 04, so any other encoding throws.
    point_.resize(1 + 2 * coordinateSize_);
    std::size_t length = 0;
    if (EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY, point_.data(), point_.size(), &length) != 1 ||
        length != point_.size() || point_[0] != 0x04)
        throw std::runtime_error("EC public point of " + curve + " not uncompressed");
}

Bytes EcTestKey::Sign(std::span<const std::uint8_t> data) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::size_t length = 0;
    Bytes der;
    // The first EVP_DigestSign call, with a null buffer, only reports the largest DER length. The
    // second writes the signature and may shorten it, hence the resize afterwards.
    bool ok = ctx && EVP_DigestSignInit_ex(ctx, nullptr, CurveOf(curve_).hash, nullptr, nullptr, key_.get(), nullptr) == 1 &&
              EVP_DigestSign(ctx, nullptr, &length, data.data(), data.size()) == 1;
    if (ok) {
        der.resize(length);
        ok = EVP_DigestSign(ctx, der.data(), &length, data.data(), data.size()) == 1;
        der.resize(length);
    }
    // The context is freed before any throw, so failure paths do not leak it.
    EVP_MD_CTX_free(ctx);
    const unsigned char* in = der.data();
    ECDSA_SIG* sig = ok ? d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(der.size())) : nullptr;
    // BN_bn2binpad left-pads with zeros, so an r or s with leading zero bytes still fills its
    // whole half: 64 bytes in all on a 32-byte curve.
    Bytes plain(2 * coordinateSize_);
    const int half = static_cast<int>(coordinateSize_);
    ok = sig && BN_bn2binpad(ECDSA_SIG_get0_r(sig), plain.data(), half) == half &&
         BN_bn2binpad(ECDSA_SIG_get0_s(sig), plain.data() + half, half) == half;
    ECDSA_SIG_free(sig);
    if (!ok)
        throw std::runtime_error("ECDSA signing failed with " + curve_);
    return plain;
}

// A tag above FFh takes two bytes (7F4E → 7F 4E). A length of 85h is written 81 85, and 300 is
// written 82 01 2C.
Bytes Tlv(std::uint16_t tag, std::span<const std::uint8_t> value)
{
    Bytes out;
    if (tag > 0xFF)
        out.push_back(static_cast<std::uint8_t>(tag >> 8));
    out.push_back(static_cast<std::uint8_t>(tag));
    const std::size_t n = value.size();
    if (n < 0x80) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 0x100) {
        out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(n));
    } else {
        out.push_back(0x82);
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n));
    }
    Append(out, value);
    return out;
}

Bytes CvBody(const CvFields& f, const EcTestKey& subject)
{
    // The authorisation value is the AID bytes followed by one equipment-type byte.
    Bytes authorisation = f.aid;
    authorisation.push_back(f.equipmentType);
    const Bytes publicKey = Concat({Tlv(0x06, subject.Oid()), Tlv(0x86, subject.Point())});
    return Tlv(0x7F4E, Concat({Tlv(0x5F29, Bytes{f.profile}), Tlv(0x42, f.car), Tlv(0x5F4C, authorisation),
                               Tlv(0x7F49, publicKey), Tlv(0x5F20, f.chr), Tlv(0x5F25, BE32(f.effective)),
                               Tlv(0x5F24, BE32(f.expiration))}));
}

Bytes CvWrap(std::span<const std::uint8_t> body, std::span<const std::uint8_t> signature)
{
    Bytes content(body.begin(), body.end());
    Append(content, Tlv(0x5F37, signature));
    return Tlv(0x7F21, content);
}

Bytes CvCertificate(const CvFields& fields, const EcTestKey& subject, const EcTestKey& issuer)
{
    const Bytes body = CvBody(fields, subject);
    return CvWrap(body, issuer.Sign(body));
}

// Each pair of digits is parsed as base 16, e.g. "0102030405060708" → 01 02 03 04 05 06 07 08.
Bytes KeyReference(const std::string& hex)
{
    if (hex.size() != 16)
        throw std::invalid_argument("a key reference is 16 hex digits: " + hex);
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace pellkit::test
