#pragma once
// Whether a card image holds every file a download of the card must hold.
// The walk reads a cut image as far as it goes, so an image cut between two
// files would otherwise pass for a whole one.
//
// The check runs over the blocks as they are split by their announced
// lengths, whatever the generation: a reader gives the table of the files
// its application must hold and the block kinds of data and signature.

#include "uCardBlocks.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class T1BDriverCard;
class TDriverCardImage;

// One file a download must hold.
struct TRequiredCardFile {
    std::uint16_t fid = 0;
    const char* name = "";
    bool isSigned = false;   // its data block is followed by a signature block
    bool driverOnly = false; // only a driver card's download must hold it
};

struct TCardFileGap {
    enum class TKind : std::uint8_t {
        Missing,          // no block of the file at all
        NoDataBlock,      // only its signature block
        SignatureMissing, // its data block, but no signature block
        CutShort,         // its last block runs past the end of the image
    };
    std::uint16_t fid = 0;
    std::string file; // "EF_Places"
    TKind kind = TKind::Missing;
    bool signature = false;    // CutShort: of the signature block, else of the data block
    std::size_t announced = 0; // CutShort: the length its header gives
    std::size_t present = 0;   // CutShort: the bytes there

    friend bool operator==(const TCardFileGap&, const TCardFileGap&) = default;
};

struct TCardCompleteness {
    std::vector<TCardFileGap> gaps; // in the order of the table of required files

    bool Complete() const { return gaps.empty(); }
    // "no EF_Places, EF_Specific_Conditions; EF_Vehicles_Used without its
    // signature; EF_Driver_Activity_Data cut short (13780 bytes announced,
    // 412 present)"; empty when complete.
    std::string Text() const;
};

// The gaps of an image split into blocks. The driver-only files are left out
// when the blocks say the card is no driver card (driverCard false).
TCardCompleteness CheckCardFiles(std::span<const TCardBlockHeader> blocks, std::span<const TRequiredCardFile> required,
                                 std::uint8_t dataKind, std::uint8_t signatureKind, bool driverCard);

// The files of a generation-1 card download: the certificates, the
// application identification and identification, and for a driver card its
// events, faults, activities, vehicles, places, control and specific
// conditions. EF_ICC, EF_IC, EF_Card_Download, EF_Driving_License_Info and
// EF_Current_Usage may be left out of a download.
std::span<const TRequiredCardFile> Generation1RequiredFiles();

// A generation-1 card image, after either walk.
TCardCompleteness CardCompleteness(const T1BDriverCard& card);
TCardCompleteness CardCompleteness(std::span<const std::uint8_t> image);

// The files of a smart tachograph application's download (DF
// Tachograph_G2, named "... (G2)"): the unsigned certificates, the
// application identification and identification, and for a driver card the
// lists generation 1 has with the vehicle units and GNSS places. The files
// of a version 2 card are downloaded "if present": none of them is required.
std::span<const TRequiredCardFile> Generation2RequiredFiles();

// An image of either generation: each application the image holds is judged
// on its own files, so a card holding both is complete only when both are.
// An image without a file of either application is judged as generation 1.
TCardCompleteness CardImageCompleteness(std::span<const std::uint8_t> image);
TCardCompleteness CardCompleteness(const TDriverCardImage& card);

// Why a card image has no identification to name it by (none, or one
// without a card number), as the reader that names archives sees it.
enum class TNoIdentification : std::uint8_t {
    None,          // it has one, with a card number
    Missing,       // neither application holds an EF_Identification
    SignatureOnly, // only the signature block of EF_Identification
    CutShort,      // the image ends inside EF_Identification
    NotReached,    // the image holds one, but the walk stopped before it (a layout other than the EU's)
    Unreadable,    // its block is there, whole, but its content could not be read
};
TNoIdentification WhyNoIdentification(const TDriverCardImage& card);
// "no EF_Identification in the image", ...; empty for None.
std::string NoIdentificationText(TNoIdentification why);
