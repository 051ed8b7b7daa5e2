#pragma once
// A driver card image split into its blocks without reading them.
//
//   offset  size  content
//   0       2     FID of the elementary file, big-endian
//   2       1     kind: 0 the file's data, 1 its signature (DF Tachograph
//                 and the card's common files); 2 and 3 the same for the
//                 smart tachograph application (DF Tachograph_G2)
//   3       2     body length, big-endian
//   5       n     body
//
// The split steps from header to header by the announced lengths, whatever
// the FID; the generation-1 card walk (uCard1BFile) keeps its own order,
// since it reads the next header from the body of a block whose FID neither
// application knows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace cardkind {
constexpr std::uint8_t kData = 0;
constexpr std::uint8_t kSignature = 1;
constexpr std::uint8_t kDataG2 = 2;
constexpr std::uint8_t kSignatureG2 = 3;
} // namespace cardkind

// The kinds of the smart tachograph application's blocks.
inline bool IsGeneration2Kind(std::uint8_t kind) { return kind == cardkind::kDataG2 || kind == cardkind::kSignatureG2; }

struct TCardBlockHeader {
    static constexpr std::size_t kSize = 5;

    std::uint16_t fid = 0;
    std::uint8_t kind = 0;
    std::uint16_t length = 0;       // as announced
    std::size_t headerOffset = 0;   // from the image start
    std::span<const std::uint8_t> body;  // what of the body is there

    std::size_t BodyOffset() const { return headerOffset + kSize; }
    bool Complete() const { return body.size() == length; }
};

// The header at offset, if five bytes are there.
bool ReadCardBlockHeader(std::span<const std::uint8_t> image, std::size_t offset, TCardBlockHeader& header);

// Every block from the image start on; the last body may be cut short.
// Views into image, which must outlive them.
std::vector<TCardBlockHeader> SplitCardBlocks(std::span<const std::uint8_t> image);
