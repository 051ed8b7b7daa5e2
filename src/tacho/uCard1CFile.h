#pragma once
// The smart tachograph application of a driver card download (DF
// Tachograph_G2): the blocks of kind 02h (a file's data) and 03h (its
// signature) of the image, read file by file.
//
// The image is first split into its blocks by their announced lengths; the
// application identifications (0501h and, on version 2 cards, 0525h) are
// read first wherever they stand, since their counts size the lists. Blocks
// of other kinds belong to the generation-1 application and are stepped
// over. Nothing here throws for the image's content: what could not be read
// as the layout has it is in Notes(), with its offset.

#include "uCard1CFiles.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class T1CDriverCard : public TvtInfoProvide {
public:
    enum Slots : int {
        kICC,
        kIC,
        kApplicationIdentification,
        kCardMACertificate,
        kCardSignCertificate,
        kCACertificate,
        kLinkCertificate,
        kIdentification,
        kCardDownload,
        kDrivingLicenceInfo,
        kEventsData,
        kFaultsData,
        kDriverActivityData,
        kVehiclesUsed,
        kPlaces,
        kCurrentUsage,
        kControlActivityData,
        kSpecificConditions,
        kVehicleUnitsUsed,
        kGnssPlaces,
        // Version 2 only:
        kApplicationIdentificationV2,
        kPlacesAuthentication,
        kGnssPlacesAuthentication,
        kBorderCrossings,
        kLoadUnloadOperations,
        kLoadTypeEntries,
        kVuConfiguration,
    };
    static constexpr int kSlotCount = kVuConfiguration + 1;

    T1CDriverCard();
    ~T1CDriverCard() override;

    // Reads from the stream position to its end, where the position is left.
    void LoadImage(TMemoryStream& stream);
    // The same, reading only ICC, IC, the application identifications,
    // identification and card download.
    void LoadIdentification(TMemoryStream& stream);

    // The image holds a block of kind 02h or 03h.
    bool Present() const { return present_; }
    // cardStructureVersion 01 01 or an EF_Application_Identification_V2.
    bool Version2() const;

    static int SlotOfFid(std::uint16_t fid);
    static std::uint16_t FidOfSlot(int slot);
    static const char* SlotName(int slot);
    static bool IsCertificate(int slot);
    // Nullptr for a file the image does not hold or an index out of range.
    const card1c::TEFFile* Slot(int slot) const;
    // Files with an FID the reader does not know, raw, in image order.
    const std::vector<std::unique_ptr<card1c::TEFRaw>>& UnknownFiles() const { return unknown_; }
    // Every file met: the known ones in slot order, then the unknown ones.
    std::vector<const card1c::TEFFile*> Files() const;

    // The records, when their file was read; nullptr otherwise.
    const card1c::TDriverCardApplicationIdentification* ApplicationIdentification() const;
    const card1c::TDriverCardApplicationIdentificationV2* ApplicationIdentificationV2() const;
    const TCardIdentification* CardIdentification() const;
    const TDriverCardHolderIdentification* HolderIdentification() const;
    const TCardDrivingLicenceInformation* DrivingLicence() const;
    const TCardCurrentUse* CurrentUse() const;
    const TCardControlActivityDataRecord* ControlActivity() const;
    // The lists and the ring, when their data block was met (a list may be
    // shorter than announced: see the file's notes).
    const card1c::TEFIncidents<TCardEventRecord>* EventsData() const;
    const card1c::TEFIncidents<TCardFaultRecord>* FaultsData() const;
    const card1c::TEFDriverActivity* DriverActivityData() const;
    const card1c::TEFRecordList<card1c::TCardVehicleRecord>* VehiclesUsed() const;
    const card1c::TEFRecordList<card1c::TPlaceRecord>* Places() const;
    const card1c::TEFRecordList<TSpecificConditionRecord>* SpecificConditions() const;
    const card1c::TEFRecordList<card1c::TCardVehicleUnitRecord>* VehicleUnitsUsed() const;
    const card1c::TEFRecordList<card1c::TGnssAccumulatedDrivingRecord>* GnssPlaces() const;
    const card1c::TEFRecordList<card1c::TPlaceAuthStatusRecord>* PlacesAuthentication() const;
    const card1c::TEFRecordList<card1c::TGnssAuthStatusADRecord>* GnssPlacesAuthentication() const;
    const card1c::TEFRecordList<card1c::TCardBorderCrossingRecord>* BorderCrossings() const;
    const card1c::TEFRecordList<card1c::TCardLoadUnloadRecord>* LoadUnloadOperations() const;
    const card1c::TEFRecordList<card1c::TCardLoadTypeEntryRecord>* LoadTypeEntries() const;

    bool HasIdentification() const { return CardIdentification() != nullptr; }
    std::uint8_t IssuingNation() const;
    std::string CardNumberText() const;
    std::string SurnameText() const;
    std::string FirstNamesText() const;
    // Seconds since 1970-01-01 UTC; present only when EF_Card_Download was read.
    std::optional<std::uint32_t> LastDownloadTime() const;

    // The image from the start position to the end of the stream; every
    // offset here counts from its first byte.
    const std::vector<std::uint8_t>& RawImage() const { return rawImage_; }
    // The bytes of a block's body that the image holds.
    std::span<const std::uint8_t> Body(const TCardBlockSpan& block) const;
    // For the signature check: the file's data block body (what its
    // signature covers) and its signature block body, as far as the image
    // holds them; empty when the file has no such block.
    std::span<const std::uint8_t> DataBody(const card1c::TEFFile& file) const;
    std::span<const std::uint8_t> SignatureBody(const card1c::TEFFile& file) const;
    // What the walk and the files met, by offset.
    std::vector<TCardNote> Notes() const;

    // The files met, then the unknown ones.
    int ItemCount() const override;
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    void Walk(TMemoryStream& stream, bool identificationOnly);
    card1c::TEFFile* FileOf(std::uint16_t fid, std::uint8_t kind);
    template <class File> const File* SlotAs(int slot) const
    {
        return static_cast<const File*>(slots_[static_cast<std::size_t>(slot)].get());
    }

    std::array<std::unique_ptr<card1c::TEFFile>, kSlotCount> slots_;
    std::vector<std::unique_ptr<card1c::TEFRaw>> unknown_;
    std::vector<std::uint8_t> rawImage_;
    bool present_ = false;
};
