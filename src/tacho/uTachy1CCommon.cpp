/*
 * Reads the card number with its generation and the GNSS place structures, field by field in
 * layout order, and shows their fields to the tree view by index.
 */
#include "uTachy1CCommon.h"

namespace vu1c {

namespace {

std::uint32_t Read24(TMemoryStream& stream)
{
    std::uint8_t bytes[3] = {};
    ReadBytes(stream, bytes);
    // Big-endian with no sign extension: 01 02 03 gives 0x010203, and a negative coordinate keeps
    // its 24-bit two's complement form.
    return std::uint32_t{bytes[0]} << 16 | std::uint32_t{bytes[1]} << 8 | bytes[2];
}

} // namespace

void TFullCardNumberAndGeneration::LoadFromStream(TMemoryStream& stream)
{
    fullCardNumber->LoadFromStream(stream);
    ReadByte(stream, generation);
}

void TFullCardNumberAndGeneration::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0)
        SetNode("fullCardNumber", fullCardNumber.get(), caption, child);
    else if (index == 1)
        SetLeaf(Field("generation : ", generation), caption, child);
}

void TGnssPlaceRecord::LoadFromStream(TMemoryStream& stream, bool authenticated)
{
    ReadLongWord(stream, timeStamp);
    ReadByte(stream, gnssAccuracy);
    latitude = Read24(stream);
    longitude = Read24(stream);
    // The reset makes a record reloaded without the status drop any earlier one; ItemCount shows 5
    // fields only when the status is set.
    authenticationStatus.reset();
    if (authenticated) {
        std::uint8_t status = 0;
        ReadByte(stream, status);
        authenticationStatus = status;
    }
}

void TGnssPlaceRecord::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("timeStamp : ", timeStamp), caption, child); break;
    case 1: SetLeaf(Field("gnssAccuracy : ", gnssAccuracy), caption, child); break;
    // Read24 leaves the top byte zero, so dropping Hex8's first two characters shows just the 24
    // stored bits.
    case 2: SetLeaf("latitude : " + Hex8(latitude).substr(2), caption, child); break;
    case 3: SetLeaf("longitude : " + Hex8(longitude).substr(2), caption, child); break;
    case 4:
        if (authenticationStatus)
            SetLeaf(Field("authenticationStatus : ", *authenticationStatus), caption, child);
        break;
    default: break;
    }
}

} // namespace vu1c
