#include "uCardCompleteness.h"

#include "uCard1BFile.h"

namespace {

using TKind = TCardFileGap::TKind;

// The order of the card download, which is the order the gaps are named in.
constexpr TRequiredCardFile kGeneration1Files[] = {
    {0xC100, "EF_Card_Certificate", false, false},
    {0xC108, "EF_CA_Certificate", false, false},
    {0x0501, "EF_Application_Identification", true, false},
    {0x0520, "EF_Identification", true, false},
    {0x0502, "EF_Events_Data", true, true},
    {0x0503, "EF_Faults_Data", true, true},
    {0x0504, "EF_Driver_Activity_Data", true, true},
    {0x0505, "EF_Vehicles_Used", true, true},
    {0x0506, "EF_Places", true, true},
    {0x0508, "EF_Control_Activity_Data", true, true},
    {0x0522, "EF_Specific_Conditions", true, true},
};

// typeOfTachographCardId of the application identification.
constexpr std::uint8_t kWorkshopCard = 2;
constexpr std::uint8_t kControlCard = 3;
constexpr std::uint8_t kCompanyCard = 4;

// The block the walk takes for a file: the last one of its kind.
const TCardBlockHeader* LastBlock(std::span<const TCardBlockHeader> blocks, std::uint16_t fid, std::uint8_t kind)
{
    const TCardBlockHeader* last = nullptr;
    for (const TCardBlockHeader& block : blocks)
        if (block.fid == fid && block.kind == kind)
            last = &block;
    return last;
}

TCardFileGap CutShort(const TRequiredCardFile& file, const TCardBlockHeader& block, bool signature)
{
    return {file.fid, file.name, TKind::CutShort, signature, block.length, block.body.size()};
}

std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

} // namespace

std::string TCardCompleteness::Text() const
{
    std::vector<std::string> missing, signatureOnly, unsignedData;
    std::vector<std::string> cut;
    for (const TCardFileGap& gap : gaps) {
        switch (gap.kind) {
        case TKind::Missing: missing.push_back(gap.file); break;
        case TKind::NoDataBlock: signatureOnly.push_back(gap.file); break;
        case TKind::SignatureMissing: unsignedData.push_back(gap.file); break;
        case TKind::CutShort:
            cut.push_back((gap.signature ? "the signature of " + gap.file : gap.file) + " cut short (" +
                          std::to_string(gap.announced) + " bytes announced, " + std::to_string(gap.present) +
                          " present)");
            break;
        }
    }
    std::vector<std::string> parts;
    if (!missing.empty())
        parts.push_back("no " + Join(missing));
    if (!signatureOnly.empty())
        parts.push_back(Join(signatureOnly) + " only as a signature block");
    if (!unsignedData.empty())
        parts.push_back(Join(unsignedData) + " without " + (unsignedData.size() > 1 ? "their signatures" : "its signature"));
    parts.insert(parts.end(), cut.begin(), cut.end());
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

TCardCompleteness CheckCardFiles(std::span<const TCardBlockHeader> blocks, std::span<const TRequiredCardFile> required,
                                 std::uint8_t dataKind, std::uint8_t signatureKind, bool driverCard)
{
    TCardCompleteness result;
    for (const TRequiredCardFile& file : required) {
        if (file.driverOnly && !driverCard)
            continue;
        const TCardBlockHeader* data = LastBlock(blocks, file.fid, dataKind);
        const TCardBlockHeader* signature = file.isSigned ? LastBlock(blocks, file.fid, signatureKind) : nullptr;
        if (!data) {
            result.gaps.push_back({file.fid, file.name, signature ? TKind::NoDataBlock : TKind::Missing});
            continue;
        }
        // A data block cut short has lost its signature with it: the cut is what to name.
        if (!data->Complete())
            result.gaps.push_back(CutShort(file, *data, false));
        else if (file.isSigned && !signature)
            result.gaps.push_back({file.fid, file.name, TKind::SignatureMissing});
        else if (signature && !signature->Complete())
            result.gaps.push_back(CutShort(file, *signature, true));
    }
    return result;
}

std::span<const TRequiredCardFile> Generation1RequiredFiles() { return kGeneration1Files; }

TCardCompleteness CardCompleteness(std::span<const std::uint8_t> image)
{
    const std::vector<TCardBlockHeader> blocks = SplitCardBlocks(image);
    // Without a readable card type the image is taken for what this reader reads: a driver card.
    bool driverCard = true;
    if (const TCardBlockHeader* application = LastBlock(blocks, 0x0501, 0); application && !application->body.empty()) {
        const std::uint8_t type = application->body[0];
        driverCard = type != kWorkshopCard && type != kControlCard && type != kCompanyCard;
    }
    return CheckCardFiles(blocks, kGeneration1Files, 0, 1, driverCard);
}

TCardCompleteness CardCompleteness(const T1BDriverCard& card) { return CardCompleteness(card.RawImage()); }
