/*
 * Checks whether a card image holds every file its download must hold, by splitting the image into
 * blocks by their announced lengths and testing each entry of a table of required files against
 * them. CheckCardFiles does the work for both generations: callers pass the table, the data and
 * signature kinds, and whether driver-only files count. CardImageCompleteness runs it once per
 * application the image holds, generation 1 first. Text turns the gaps into one line grouped by
 * kind. WhyNoIdentification uses the same split, together with the blocks of the generation-1
 * walk, to tell why a card has no identification with a card number.
 */
#include "uCardCompleteness.h"

#include "uCard1BFile.h"
#include "uDriverCardImage.h"

#include <algorithm>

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

// Certificates, then the signed files in the order of the download. The
// card's MA certificate (C100h) is not part of a download.
constexpr TRequiredCardFile kGeneration2Files[] = {
    {0xC101, "EF_CardSignCertificate (G2)", false, false},
    {0xC108, "EF_CA_Certificate (G2)", false, false},
    {0xC109, "EF_Link_Certificate (G2)", false, false},
    {0x0501, "EF_Application_Identification (G2)", true, false},
    {0x0520, "EF_Identification (G2)", true, false},
    {0x0502, "EF_Events_Data (G2)", true, true},
    {0x0503, "EF_Faults_Data (G2)", true, true},
    {0x0504, "EF_Driver_Activity_Data (G2)", true, true},
    {0x0505, "EF_Vehicles_Used (G2)", true, true},
    {0x0506, "EF_Places (G2)", true, true},
    {0x0508, "EF_Control_Activity_Data (G2)", true, true},
    {0x0522, "EF_Specific_Conditions (G2)", true, true},
    {0x0523, "EF_VehicleUnits_Used (G2)", true, true},
    {0x0524, "EF_GNSS_Places (G2)", true, true},
};

// typeOfTachographCardId of the application identification.
constexpr std::uint8_t kWorkshopCard = 2;
constexpr std::uint8_t kControlCard = 3;
constexpr std::uint8_t kCompanyCard = 4;

// The block the walk takes for a file: the last one of its kind.
const TCardBlockHeader* LastBlock(std::span<const TCardBlockHeader> blocks, std::uint16_t fid, std::uint8_t kind)
{
    // The scan runs to the end instead of stopping at the first match, so a file that appears more
    // than once is judged by its final block. The result is nullptr when no block has both the FID
    // and the kind.
    const TCardBlockHeader* last = nullptr;
    for (const TCardBlockHeader& block : blocks)
        if (block.fid == fid && block.kind == kind)
            last = &block;
    return last;
}

TCardFileGap CutShort(const TRequiredCardFile& file, const TCardBlockHeader& block, bool signature)
{
    // announced is the length the header gives and present is what the image still holds of the
    // body, e.g. 13780 and 412 for a body the image cuts after 412 bytes.
    return {file.fid, file.name, TKind::CutShort, signature, block.length, block.body.size()};
}

std::string Join(const std::vector<std::string>& items)
{
    // Items are separated by commas with no leading separator, so {"EF_Places",
    // "EF_Vehicles_Used"} gives "EF_Places, EF_Vehicles_Used". An empty list gives an empty
    // string.
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

} // namespace

std::string TCardCompleteness::Text() const
{
    // Gaps are first gathered by kind, so the text names each group once and always in the same
    // order (missing, signature only, unsigned, then each cut), whatever order the gaps came in.
    // Names within a group keep the order of the gaps.
    std::vector<std::string> missing, signatureOnly, unsignedData;
    std::vector<std::string> cut;
    for (const TCardFileGap& gap : gaps) {
        switch (gap.kind) {
        case TKind::Missing: missing.push_back(gap.file); break;
        case TKind::NoDataBlock: signatureOnly.push_back(gap.file); break;
        case TKind::SignatureMissing: unsignedData.push_back(gap.file); break;
        case TKind::CutShort:
            // Each cut gets its own part with both byte counts, and gap.signature tells whether
            // the signature block or the data block was cut.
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
    // Parts are joined with "; ", so Text is empty exactly when there are no gaps.
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

TCardCompleteness CheckCardFiles(std::span<const TCardBlockHeader> blocks, std::span<const TRequiredCardFile> required,
                                 std::uint8_t dataKind, std::uint8_t signatureKind, bool driverCard)
{
    TCardCompleteness result;
    // Each file gives at most one gap, and the gaps come in table order.
    for (const TRequiredCardFile& file : required) {
        if (file.driverOnly && !driverCard)
            continue;
        const TCardBlockHeader* data = LastBlock(blocks, file.fid, dataKind);
        // Unsigned files never look up a signature, so they can produce neither NoDataBlock nor a
        // cut signature.
        const TCardBlockHeader* signature = file.isSigned ? LastBlock(blocks, file.fid, signatureKind) : nullptr;
        if (!data) {
            // With no data block, a signature block on its own gives NoDataBlock, and no block at
            // all gives Missing.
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

namespace {

// Without a readable card type the image is taken for what this reader reads: a driver card.
bool DriverCard(std::span<const TCardBlockHeader> blocks, std::uint8_t dataKind)
{
    // The first byte of the last EF_Application_Identification data block is taken as the card
    // type. Workshop, control and company cards are not driver cards. Any other value, an empty
    // body or a missing block all count as a driver card.
    if (const TCardBlockHeader* application = LastBlock(blocks, 0x0501, dataKind); application && !application->body.empty()) {
        const std::uint8_t type = application->body[0];
        return type != kWorkshopCard && type != kControlCard && type != kCompanyCard;
    }
    return true;
}

// A file of the application other than the card's common EF_ICC and EF_IC.
bool HoldsApplication(std::span<const TCardBlockHeader> blocks, std::uint8_t dataKind)
{
    // dataKind + 1 is the signature kind that goes with dataKind (0 with 1, 2 with 3). EF_ICC
    // (0002h) and EF_IC (0005h) are skipped, so an image holding only those does not count as
    // holding the application.
    for (const TCardBlockHeader& block : blocks)
        if ((block.kind == dataKind || block.kind == dataKind + 1) && block.fid != 0x0002 && block.fid != 0x0005)
            return true;
    return false;
}

} // namespace

TCardCompleteness CardCompleteness(std::span<const std::uint8_t> image)
{
    const std::vector<TCardBlockHeader> blocks = SplitCardBlocks(image);
    // Only the generation-1 table and kinds 0 and 1 are used here, whatever generation-2 blocks
    // the image holds.
    return CheckCardFiles(blocks, kGeneration1Files, 0, 1, DriverCard(blocks, 0));
}

std::span<const TRequiredCardFile> Generation2RequiredFiles() { return kGeneration2Files; }

TCardCompleteness CardImageCompleteness(std::span<const std::uint8_t> image)
{
    const std::vector<TCardBlockHeader> blocks = SplitCardBlocks(image);
    // The generation-1 table is checked when that application has a file, or when neither
    // application has one, so an empty image reports every generation-1 file as missing.
    // Generation 2 is checked only when present, and its gaps are appended after those of
    // generation 1.
    const bool generation2 = HoldsApplication(blocks, 2);
    TCardCompleteness result;
    if (HoldsApplication(blocks, 0) || !generation2)
        result = CheckCardFiles(blocks, kGeneration1Files, 0, 1, DriverCard(blocks, 0));
    if (generation2) {
        const TCardCompleteness second = CheckCardFiles(blocks, kGeneration2Files, 2, 3, DriverCard(blocks, 2));
        result.gaps.insert(result.gaps.end(), second.gaps.begin(), second.gaps.end());
    }
    return result;
}

TCardCompleteness CardCompleteness(const TDriverCardImage& card)
{
    // Both readers keep the whole image.
    return CardImageCompleteness(card.Generation2().RawImage());
}

TNoIdentification WhyNoIdentification(const TDriverCardImage& card)
{
    // A file met only through its signature reads as an identification without a number.
    if (card.HasIdentification() && !card.CardNumberText().empty())
        return TNoIdentification::None;
    const std::vector<TCardBlockHeader> blocks = SplitCardBlocks(card.Generation2().RawImage());
    // A generation-1 data block is preferred over a generation-2 one. Only when neither data block
    // exists do signature blocks of either kind decide between SignatureOnly and Missing.
    const TCardBlockHeader* data = LastBlock(blocks, 0x0520, 0);
    if (!data)
        data = LastBlock(blocks, 0x0520, 2);
    if (!data)
        return LastBlock(blocks, 0x0520, 1) || LastBlock(blocks, 0x0520, 3) ? TNoIdentification::SignatureOnly
                                                                             : TNoIdentification::Missing;
    // A cut data block is reported before asking whether the walk reached it.
    if (!data->Complete())
        return TNoIdentification::CutShort;
    // The block split steps over every file; the walk reads an unknown file's body as headers.
    const auto& walked = card.Generation1().Blocks();
    // Whether the generation-1 walk reached EF_Identification separates a layout it could not step
    // through from a block it reached but could not read. A generation-2 data block always gives
    // Unreadable here.
    const bool reached = std::any_of(walked.begin(), walked.end(), [](const auto& b) { return b.fid == 0x0520; });
    return data->kind == 0 && !reached ? TNoIdentification::NotReached : TNoIdentification::Unreadable;
}

std::string NoIdentificationText(TNoIdentification why)
{
    switch (why) {
    case TNoIdentification::None: return {};
    case TNoIdentification::Missing: return "no EF_Identification in the image";
    case TNoIdentification::SignatureOnly: return "EF_Identification only as a signature block";
    case TNoIdentification::CutShort: return "the image ends inside EF_Identification";
    case TNoIdentification::NotReached:
        return "the image is not in the EU card layout: the files before EF_Identification cannot be walked";
    case TNoIdentification::Unreadable: break;
    }
    // Unreadable, and any value outside the enum, end here.
    return "EF_Identification cannot be read";
}

// The generation-1 reader's raw image is judged against the generation-1 table alone.
TCardCompleteness CardCompleteness(const T1BDriverCard& card) { return CardCompleteness(card.RawImage()); }
