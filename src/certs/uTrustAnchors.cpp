/*
 * Computes the lower-case hex SHA-256 of a byte span and compares it with a listed hash.
 */
#include "uTrustAnchors.h"

#include <openssl/evp.h>

#include <array>

std::string Sha256Hex(std::span<const std::uint8_t> bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Any failure, or a digest that is not 32 bytes, yields an empty string, which never matches.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 || length != 32)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0x0F];
    }
    return text;
}

bool MatchesListedHash(std::span<const std::uint8_t> bytes, std::string_view sha256)
{
    const std::string actual = Sha256Hex(bytes);
    // An exact comparison, so a hash listed in upper case never matches.
    return !actual.empty() && actual == sha256;
}
