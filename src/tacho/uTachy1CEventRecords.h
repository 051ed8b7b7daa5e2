#pragma once
// The records of a smart VU's events and faults (transfer response 76h 23h
// / 33h) that differ from generation 1, and its power supply interruptions
// (technical data, 76h 25h / 35h).
//
// Arrays: VuFaultRecord | VuEventRecord | VuOverSpeedingControlData 9 |
// VuOverSpeedingEventRecord | VuTimeAdjustmentRecord | Signature.
//
// VuFaultRecord (90): faultType 1 | faultRecordPurpose 1 | begin 4 | end 4 |
//   four FullCardNumberAndGeneration (driver slot at begin, co-driver slot at
//   begin, driver slot at end, co-driver slot at end) 19 each |
//   ManufacturerSpecificEventFaultData 4 (manufacturerCode 1 | error code 3)
// VuEventRecord (91): as a fault, with similarEventsNumber 1 before the
//   manufacturer's data
// VuOverSpeedingEventRecord (32): type 1 | purpose 1 | begin 4 | end 4 |
//   maxSpeedValue 1 | averageSpeedValue 1 | card in the driver slot at begin 19 |
//   similarEventsNumber 1
// VuTimeAdjustmentRecord (99): oldTimeValue 4 | newTimeValue 4 | workshopName 36 |
//   workshopAddress 36 | workshopCardNumberAndGeneration 19
// VuPowerSupplyInterruptionRecord (87): type 1 | purpose 1 | begin 4 | end 4 |
//   cards of the driver slot at begin and at end, then of the co-driver slot
//   at begin and at end, 19 each | similarEventsNumber 1

#include "uTachy1CCommon.h"

#include <array>
#include <cstdint>
#include <memory>

namespace vu1c {

using TCardAndGeneration = std::unique_ptr<TFullCardNumberAndGeneration>;

// Events and faults share their layout but for the similar events.
class TVuIncidentRecord : public TRecord {
public:
    static constexpr int kCards = 4;
    std::size_t LayoutSize(TVersion) const override { return similar_ ? 91 : 90; }

    std::uint8_t type = 0;          // EventFaultType
    std::uint8_t recordPurpose = 0; // EventFaultRecordPurpose
    std::uint32_t beginTime = 0;
    std::uint32_t endTime = 0;
    // Driver slot at begin, co-driver slot at begin, driver slot at end, co-driver slot at end.
    std::array<TCardAndGeneration, kCards> cardNumbers = {
        std::make_unique<TFullCardNumberAndGeneration>(), std::make_unique<TFullCardNumberAndGeneration>(),
        std::make_unique<TFullCardNumberAndGeneration>(), std::make_unique<TFullCardNumberAndGeneration>()};
    std::uint8_t similarEventsNumber = 0; // events only
    std::uint8_t manufacturerCode = 0;
    std::uint8_t manufacturerSpecificErrorCode[3] = {};

protected:
    TVuIncidentRecord(const char* kind, bool similar) : kind_(kind), similar_(similar) {}
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 4 + kCards + (similar_ ? 3 : 2); }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;

private:
    const char* kind_; // "event" or "fault"
    bool similar_;
};

class TVuEventRecord : public TVuIncidentRecord {
public:
    TVuEventRecord() : TVuIncidentRecord("event", true) {}
};

class TVuFaultRecord : public TVuIncidentRecord {
public:
    TVuFaultRecord() : TVuIncidentRecord("fault", false) {}
};

class TVuOverSpeedingEventRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 32; }

    std::uint8_t eventType = 0;
    std::uint8_t eventRecordPurpose = 0;
    std::uint32_t eventBeginTime = 0;
    std::uint32_t eventEndTime = 0;
    std::uint8_t maxSpeedValue = 0;     // km/h
    std::uint8_t averageSpeedValue = 0; // km/h
    TCardAndGeneration cardNumberAndGenDriverSlotBegin = std::make_unique<TFullCardNumberAndGeneration>();
    std::uint8_t similarEventsNumber = 0;

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 8; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuTimeAdjustmentRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 99; }

    std::uint32_t oldTimeValue = 0;
    std::uint32_t newTimeValue = 0;
    std::uint8_t workshopName[36] = {};
    std::uint8_t workshopAddress[36] = {};
    TCardAndGeneration workshopCardNumberAndGeneration = std::make_unique<TFullCardNumberAndGeneration>();

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 5; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

class TVuPowerSupplyInterruptionRecord : public TRecord {
public:
    std::size_t LayoutSize(TVersion) const override { return 87; }

    std::uint8_t eventType = 0;
    std::uint8_t eventRecordPurpose = 0;
    std::uint32_t eventBeginTime = 0;
    std::uint32_t eventEndTime = 0;
    TCardAndGeneration cardNumberAndGenDriverSlotBegin = std::make_unique<TFullCardNumberAndGeneration>();
    TCardAndGeneration cardNumberAndGenDriverSlotEnd = std::make_unique<TFullCardNumberAndGeneration>();
    TCardAndGeneration cardNumberAndGenCodriverSlotBegin = std::make_unique<TFullCardNumberAndGeneration>();
    TCardAndGeneration cardNumberAndGenCodriverSlotEnd = std::make_unique<TFullCardNumberAndGeneration>();
    std::uint8_t similarEventsNumber = 0;

protected:
    void LoadFields(TMemoryStream& stream, TVersion layout) override;
    int FieldCount() const override { return 9; }
    void GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const override;
};

} // namespace vu1c
