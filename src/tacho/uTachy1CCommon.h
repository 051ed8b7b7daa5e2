#pragma once
// What the records of a smart VU download share: the card number with its
// generation, the GNSS position, the records that are one value, those of
// the same layout as in generation 1, and the certificates and signatures
// (any size; kept as bytes for the signature check).
//
// FullCardNumberAndGeneration (19): FullCardNumber 18 | generation 1
// GNSSPlaceRecord (11): timeStamp 4 | gnssAccuracy 1 | latitude 3 | longitude 3
//   (GeoCoordinates: ten times +-DDMM.M and +-DDDMM.M, two's complement)
// GNSSPlaceAuthRecord (12): GNSSPlaceRecord | authenticationStatus 1

#include "uCard1BActivityRecords.h"
#include "uCard1BControlRecords.h"
#include "uCard1BItems.h"
#include "uTachy1BEvents.h"
#include "uTachy1BSpeed.h"
#include "uTachy1BStruct.h"
#include "uTachy1CArray.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace vu1c {

using card1b::Field;

class TFullCardNumberAndGeneration : public TvtInfoProvide {
public:
    static constexpr std::size_t kSize = 19;
    void LoadFromStream(TMemoryStream& stream);
    int ItemCount() const override { return 2; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::unique_ptr<TFullCardNumber> fullCardNumber = std::make_unique<TFullCardNumber>();
    std::uint8_t generation = 0; // Generation: 1 or 2
};

// GNSSPlaceRecord, or GNSSPlaceAuthRecord when it carries its authentication status.
class TGnssPlaceRecord : public TvtInfoProvide {
public:
    static constexpr std::size_t kSize = 11;
    static constexpr std::size_t kAuthSize = 12;
    void LoadFromStream(TMemoryStream& stream, bool authenticated);
    int ItemCount() const override { return authenticationStatus ? 5 : 4; }
    void GetItem(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

    std::uint32_t timeStamp = 0;
    std::uint8_t gnssAccuracy = 0;
    std::uint32_t latitude = 0;  // the 24 bits as stored
    std::uint32_t longitude = 0; // the 24 bits as stored
    std::optional<std::uint8_t> authenticationStatus; // PositionAuthenticationStatus
};

// A record whose layout is one generation-1 structure.
template <class Gen1, std::size_t Size> class TSameAsGen1 : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return Size; }
    const Gen1& Value() const { return value_; }

protected:
    void LoadFields(TMemoryStream& stream, TVersion) override { value_.LoadFromStream(stream); }
    int FieldCount() const override { return value_.ItemCount(); }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override
    {
        value_.GetItem(index, caption, child);
    }

private:
    Gen1 value_;
};

using TActivityChangeInfo = TSameAsGen1<::TActivityChangeInfo, ::TActivityChangeInfo::kSize>;
using TSpecificConditionRecord = TSameAsGen1<::TSpecificConditionRecord, ::TSpecificConditionRecord::kSize>;
using TVuDetailedSpeedBlock = TSameAsGen1<::TVuDetailedSpeedBlock, ::TVuDetailedSpeedBlock::kSize>;
using TVuDownloadablePeriod = TSameAsGen1<::TVuDownloadablePeriode, 8>;
using TVuOverSpeedingControlData = TSameAsGen1<::TVuOverSpeedingControlData, ::TVuOverSpeedingControlData::kSize>;
using TVehicleRegistrationIdentification =
    TSameAsGen1<::TVehicleRegistrationIdentification, ::TVehicleRegistrationIdentification::kSize>;

// A TimeReal: CurrentDateTime or DateOfDayDownloaded.
template <std::uint8_t Type> class TTimeRealRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 4; }
    std::uint32_t value = 0;

protected:
    void LoadFields(TMemoryStream& stream, TVersion) override { ReadLongWord(stream, value); }
    int FieldCount() const override { return 1; }
    void GetField(int, std::wstring& caption, TvtInfoProvide*& child) const override
    {
        SetLeaf(std::string(RecordTypeName(Type)) + " : " + Hex8(value), caption, child);
    }
};
using TCurrentDateTime = TTimeRealRecord<rt::CurrentDateTime>;
using TDateOfDayDownloaded = TTimeRealRecord<rt::DateOfDayDownloaded>;

// A structure of a few bytes shown as they are: OdometerValueMidnight (3),
// VehicleIdentificationNumber (17), VehicleRegistrationNumber (14: code page
// and 13 characters), CardSlotsStatus (1).
template <std::uint8_t Type, std::size_t Size> class TBytesRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return Size; }
    std::uint8_t value[Size] = {};

protected:
    void LoadFields(TMemoryStream& stream, TVersion) override { ReadBytes(stream, value); }
    int FieldCount() const override { return 1; }
    void GetField(int, std::wstring& caption, TvtInfoProvide*& child) const override
    {
        SetLeaf(std::string(RecordTypeName(Type)) + " : " + BytesToHex(value), caption, child);
    }
};
using TOdometerValueMidnight = TBytesRecord<rt::OdometerValueMidnight, 3>;
using TVehicleIdentificationNumber = TBytesRecord<rt::VehicleIdentificationNumber, 17>;
using TVehicleRegistrationNumber = TBytesRecord<rt::VehicleRegistrationNumber, 14>;
using TCardSlotsStatus = TBytesRecord<rt::CardSlotsStatus, 1>;

// A record of any size kept for the signature check: a certificate or a signature.
template <std::uint8_t Type> class TOpaqueRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 0; }

protected:
    void LoadFields(TMemoryStream&, TVersion) override {}
    int FieldCount() const override { return 1; }
    void GetField(int, std::wstring& caption, TvtInfoProvide*& child) const override
    {
        SetLeaf(std::string(RecordTypeName(Type)) + " : " + BytesToHex(Raw()), caption, child);
    }
};
using TMemberStateCertificate = TOpaqueRecord<rt::MemberStateCertificate>;
using TVuCertificate = TOpaqueRecord<rt::VuCertificate>;
using TSignature = TOpaqueRecord<rt::Signature>;

} // namespace vu1c
