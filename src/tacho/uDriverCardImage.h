#pragma once
// A driver card download, whichever applications it holds: the generation-1
// one (DF Tachograph, blocks of kind 00h and 01h, uCard1BFile) and the smart
// tachograph one (DF Tachograph_G2, kinds 02h and 03h, uCard1CFile). A smart
// tachograph card carries both, or only the second. This is what callers
// read a card image through.
//
// Nothing here throws for the image's content: where the generation-1 walk
// stopped is Generation1Stop() (what it read before stays), what the
// generation-2 reader met is in its Notes().

#include "uCard1BFile.h"
#include "uCard1CFile.h"

#include <cstdint>
#include <optional>
#include <string>

class TDriverCardImage : public TvtInfoProvide {
public:
    // Reads both applications from the stream position to its end, where
    // the position is left.
    void Load(TMemoryStream& stream);
    // The same, reading only what names the card: the identification files
    // of both applications (see their LoadIdentification).
    void LoadIdentification(TMemoryStream& stream);

    // A file of the application other than the card's common EF_ICC and EF_IC.
    bool HasGeneration1() const;
    bool HasGeneration2() const { return generation2_.Present(); }
    const T1BDriverCard& Generation1() const { return generation1_; }
    T1BDriverCard& Generation1() { return generation1_; }
    const T1CDriverCard& Generation2() const { return generation2_; }
    // Offsets count from the image start.
    const std::optional<TCardNote>& Generation1Stop() const { return generation1Stop_; }
    // Where the image cannot be read in full: the generation-1 walk's stop,
    // else a smart tachograph file that the end of the image cuts short.
    std::optional<TCardNote> ReadStop() const;

    // The identity that names the card's archive: the generation-1
    // application's when it holds EF_Identification, as before smart
    // tachograph cards were read; else the generation-2 one's.
    bool HasIdentification() const;
    std::uint8_t IssuingNation() const;
    std::string CardNumberText() const;
    std::string SurnameText() const;
    std::string FirstNamesText() const;
    // From EF_Card_Download of the application the identity comes from.
    std::optional<std::uint32_t> LastDownloadTime() const;

    // "DF Tachograph" and "DF Tachograph_G2", those the image holds.
    int ItemCount() const override;
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    void Read(TMemoryStream& stream, bool identificationOnly);
    bool IdentityFromGeneration1() const;

    T1BDriverCard generation1_;
    T1CDriverCard generation2_;
    std::optional<TCardNote> generation1Stop_;
};
