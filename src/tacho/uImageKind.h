#pragma once
// What a file holds, told by its content (never its name), and where the
// image inside it starts.

#include <cstddef>
#include <cstdint>
#include <span>

enum class TImageKind {
    Unknown,
    // A card image of either generation: it starts with the header of a
    // known card file (kinds 00h..03h).
    DriverCard,
    // A VU download or overview block: 76h 01h, or a smart tachograph's
    // 76h 21h..25h or 31h..35h.
    VuOverview,
};

struct TImage {
    TImageKind kind = TImageKind::Unknown;
    std::size_t start = 0; // first byte of the card image, or after the download's 76h TREP
};

// True when a card block header of a known FID and kind 0 or 1 stands at offset.
bool StartsWithCardHeader(std::span<const std::uint8_t> bytes, std::size_t offset);

TImage DetectImage(std::span<const std::uint8_t> bytes);
