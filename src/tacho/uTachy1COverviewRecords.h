#pragma once
// The records of a smart VU's overview (transfer response 76h 21h / 31h)
// that differ from generation 1: every card number carries its generation.
//
// Arrays, in the dictionary's order (the signature covers all but the two
// certificates):
//   MemberStateCertificate   any size      VuCertificate   any size
//   VehicleIdentificationNumber  17
//   VehicleRegistrationNumber    14  version 1 (code page | 13 characters)
//   VehicleRegistrationIdentification 15  version 2 (nation | number)
//   CurrentDateTime 4 | VuDownloadablePeriod 8 | CardSlotsStatus 1
//   VuDownloadActivityData (59): downloadingTime 4 | card 19 | companyOrWorkshopName 36
//   VuCompanyLocksRecord (99): lockInTime 4 | lockOutTime 4 | companyName 36 |
//     companyAddress 36 | companyCardNumberAndGeneration 19
//   VuControlActivityRecord (32): controlType 1 | controlTime 4 |
//     controlCardNumberAndGeneration 19 | downloadPeriodBeginTime 4 | downloadPeriodEndTime 4
//   Signature

#include "uTachy1CCommon.h"

#include <cstdint>
#include <memory>

namespace vu1c {

class TVuDownloadActivityData : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 59; }

    std::uint32_t downloadingTime = 0;
    std::unique_ptr<TFullCardNumberAndGeneration> fullCardNumberAndGeneration =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::uint8_t companyOrWorkshopName[36] = {};

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 3; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuCompanyLocksRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 99; }

    std::uint32_t lockInTime = 0;
    std::uint32_t lockOutTime = 0;
    std::uint8_t companyName[36] = {};
    std::uint8_t companyAddress[36] = {};
    std::unique_ptr<TFullCardNumberAndGeneration> companyCardNumberAndGeneration =
        std::make_unique<TFullCardNumberAndGeneration>();

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 5; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuControlActivityRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 32; }

    std::uint8_t controlType = 0;
    std::uint32_t controlTime = 0;
    std::unique_ptr<TFullCardNumberAndGeneration> controlCardNumberAndGeneration =
        std::make_unique<TFullCardNumberAndGeneration>();
    std::uint32_t downloadPeriodBeginTime = 0;
    std::uint32_t downloadPeriodEndTime = 0;

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 5; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

} // namespace vu1c
