#include "uDriverCardImage.h"

#include "u1bUtils.h"
#include "uCardBlocks.h"

void TDriverCardImage::Load(TMemoryStream& stream) { Read(stream, false); }
void TDriverCardImage::LoadIdentification(TMemoryStream& stream) { Read(stream, true); }

void TDriverCardImage::Read(TMemoryStream& stream, bool identificationOnly)
{
    const std::size_t start = stream.Position();
    generation1Stop_.reset();
    try {
        if (identificationOnly)
            generation1_.LoadIdentification(stream);
        else
            generation1_.LoadImage(stream);
    } catch (const ETachoError& e) {
        generation1Stop_ = TCardNote{e.Offset() >= start ? e.Offset() - start : 0, e.Reason()};
    }
    stream.SetPosition(start);
    if (identificationOnly)
        generation2_.LoadIdentification(stream);
    else
        generation2_.LoadImage(stream);
}

bool TDriverCardImage::HasGeneration1() const
{
    for (int slot = 0; slot < T1BDriverCard::kSlotCount; ++slot)
        if (slot != T1BDriverCard::kICC && slot != T1BDriverCard::kIC && generation1_.Slot(slot))
            return true;
    return false;
}

bool TDriverCardImage::IdentityFromGeneration1() const
{
    const TEFFile* file = generation1_.Slot(T1BDriverCard::kIdentification);
    return (file && file->HasData) || !generation2_.HasIdentification();
}

bool TDriverCardImage::HasIdentification() const
{
    return IdentityFromGeneration1() ? generation1_.HasIdentification() : true;
}

std::uint8_t TDriverCardImage::IssuingNation() const
{
    return IdentityFromGeneration1() ? generation1_.IssuingNation() : generation2_.IssuingNation();
}

std::string TDriverCardImage::CardNumberText() const
{
    return IdentityFromGeneration1() ? generation1_.CardNumberText() : generation2_.CardNumberText();
}

std::string TDriverCardImage::SurnameText() const
{
    return IdentityFromGeneration1() ? generation1_.SurnameText() : generation2_.SurnameText();
}

std::string TDriverCardImage::FirstNamesText() const
{
    return IdentityFromGeneration1() ? generation1_.FirstNamesText() : generation2_.FirstNamesText();
}

std::optional<std::uint32_t> TDriverCardImage::LastDownloadTime() const
{
    return IdentityFromGeneration1() ? generation1_.LastDownloadTime() : generation2_.LastDownloadTime();
}

int TDriverCardImage::ItemCount() const { return (HasGeneration1() ? 1 : 0) + (HasGeneration2() ? 1 : 0); }

void TDriverCardImage::GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    if (index == 0 && HasGeneration1())
        SetNode("DF Tachograph", const_cast<T1BDriverCard*>(&generation1_), caption, child);
    else if (index == ItemCount() - 1 && HasGeneration2())
        SetNode("DF Tachograph_G2", const_cast<T1CDriverCard*>(&generation2_), caption, child);
}

std::optional<TCardNote> TDriverCardImage::ReadStop() const
{
    if (generation1Stop_)
        return generation1Stop_;
    for (const TCardBlockHeader& block : SplitCardBlocks(generation2_.RawImage())) {
        if ((block.kind == 2 || block.kind == 3) && !block.Complete()) {
            const int slot = T1CDriverCard::SlotOfFid(block.fid);
            const std::string name = slot >= 0 ? T1CDriverCard::SlotName(slot) : "EF " + Hex4(block.fid) + "h";
            return TCardNote{block.headerOffset, (block.kind == 3 ? "the signature of " : "") + name +
                                                     " (G2) cut short: " + std::to_string(block.length) +
                                                     " bytes announced, " + std::to_string(block.body.size()) +
                                                     " there"};
        }
    }
    return std::nullopt;
}
