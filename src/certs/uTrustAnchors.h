#pragma once
// The EU roots compiled into the program: the files of data/roots, listed in
// data/roots/roots.tsv with the SHA-256 each must have. A root is trusted only
// while its bytes match that hash; the check runs whenever a store is made.
//
// Generation 1: key reference 8 | RSA modulus 128 | exponent 8.
// Generation 2: a card-verifiable certificate (7F21), self-signed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct TBuiltInAnchor {
    int generation = 0;
    std::string_view file;          // its name under data/roots
    std::span<const std::uint8_t> bytes;
    std::string_view sha256;        // as listed, lower-case hex
};

// Every root of the manifest, in its order. Defined in the source generated
// at build time.
std::span<const TBuiltInAnchor> BuiltInAnchors();

// Lower-case hex of the SHA-256 of bytes; empty if it could not be computed.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// Whether the bytes are those the manifest names; a hash that cannot be
// computed is no match.
bool MatchesListedHash(std::span<const std::uint8_t> bytes, std::string_view sha256);
