#include "uImageKind.h"

#include "uCard1BFile.h"
#include "uCard1CFile.h"
#include "uCardBlocks.h"
#include "uTachy1BDownload.h"

namespace {

bool KnownHeader(std::span<const std::uint8_t> bytes, std::size_t offset, std::uint8_t maxKind)
{
    TCardBlockHeader header;
    if (!ReadCardBlockHeader(bytes, offset, header) || header.kind > maxKind)
        return false;
    // A card that holds only its smart tachograph application starts with a file of that application.
    return header.kind <= 1 ? T1BDriverCard::SlotOfFid(header.fid) >= 0 : T1CDriverCard::SlotOfFid(header.fid) >= 0;
}

} // namespace

bool StartsWithCardHeader(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return KnownHeader(bytes, offset, 1);
}

TImage DetectImage(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 0x76 && (bytes[1] == 0x01 || IsGeneration2Trep(bytes[1])))
        return {TImageKind::VuOverview, 2};
    // A card downloaded through a VU comes behind its transfer response.
    if (bytes.size() >= 2 && bytes[0] == 0x76 && bytes[1] == 0x06 && KnownHeader(bytes, 2, 3))
        return {TImageKind::DriverCard, 2};
    if (KnownHeader(bytes, 0, 3))
        return {TImageKind::DriverCard, 0};
    return {};
}
