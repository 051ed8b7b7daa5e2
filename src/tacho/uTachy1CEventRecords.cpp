/*
 * Reads and shows the smart VU event, fault, over-speeding, time adjustment and power supply
 * interruption records. Each LoadFields reads its fields in layout order, and each GetField gives
 * the same fields at indices in that order. A change to one must be matched in the other and in
 * FieldCount and LayoutSize. Events and faults share one reader, which takes similarEventsNumber
 * only when similar_ is set.
 */
#include "uTachy1CEventRecords.h"

#include <string>

namespace vu1c {

namespace {

// Indexed like cardNumbers: the driver slot and then the co-driver slot at begin, then both slots
// at end.
const char* const kSlotCaptions[TVuIncidentRecord::kCards] = {
    "cardNumberAndGenDriverSlotBegin",
    "cardNumberAndGenCodriverSlotBegin",
    "cardNumberAndGenDriverSlotEnd",
    "cardNumberAndGenCodriverSlotEnd",
};

} // namespace

void TVuIncidentRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    ReadByte(stream, type);
    ReadByte(stream, recordPurpose);
    ReadLongWord(stream, beginTime);
    ReadLongWord(stream, endTime);
    // A fault is 1 + 1 + 4 + 4 + four cards of 19 + 1 + 3 = 90 bytes; an event's similar count
    // makes 91.
    for (auto& card : cardNumbers)
        card->LoadFromStream(stream);
    // Reading this byte for a fault would shift the manufacturer's data by one and read past the
    // fault's 90 bytes.
    if (similar_)
        ReadByte(stream, similarEventsNumber);
    ReadByte(stream, manufacturerCode);
    ReadBytes(stream, manufacturerSpecificErrorCode);
}

void TVuIncidentRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    // A std::string lets kind be joined to the literals with +, which two const char* pointers
    // cannot do.
    const std::string kind = kind_;
    // The position past the cards and the optional similar count. For a fault, index 8 gives 0
    // (manufacturerCode) and 9 gives 1. For an event, index 8 is the similar count, and 9 and 10
    // give 0 and 1. Negative values belong to earlier fields, which are handled first.
    const int afterCards = index - 4 - kCards - (similar_ ? 1 : 0);
    switch (index) {
    case 0: SetLeaf(kind + "Type : " + Hex2(type), caption, child); return;
    case 1: SetLeaf(kind + "RecordPurpose : " + Hex2(recordPurpose), caption, child); return;
    case 2: SetLeaf(kind + "BeginTime : " + Hex8(beginTime), caption, child); return;
    case 3: SetLeaf(kind + "EndTime : " + Hex8(endTime), caption, child); return;
    default: break;
    }
    // Indices 4..7 are the four cards, captioned in kSlotCaptions order; indices past the last
    // field show nothing.
    if (index >= 4 && index < 4 + kCards)
        SetNode(kSlotCaptions[index - 4], cardNumbers[static_cast<std::size_t>(index - 4)].get(), caption, child);
    else if (similar_ && index == 4 + kCards)
        SetLeaf(Field("similarEventsNumber : ", similarEventsNumber), caption, child);
    else if (afterCards == 0)
        SetLeaf(Field("manufacturerCode : ", manufacturerCode), caption, child);
    else if (afterCards == 1)
        SetLeaf(Field("manufacturerSpecificErrorCode : ", manufacturerSpecificErrorCode), caption, child);
}

void TVuOverSpeedingEventRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    // 1 + 1 + 4 + 4 + 1 + 1 + 19 + 1 = 32 bytes, matching LayoutSize.
    ReadByte(stream, eventType);
    ReadByte(stream, eventRecordPurpose);
    ReadLongWord(stream, eventBeginTime);
    ReadLongWord(stream, eventEndTime);
    ReadByte(stream, maxSpeedValue);
    ReadByte(stream, averageSpeedValue);
    cardNumberAndGenDriverSlotBegin->LoadFromStream(stream);
    ReadByte(stream, similarEventsNumber);
}

void TVuOverSpeedingEventRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("eventType : ", eventType), caption, child); break;
    case 1: SetLeaf(Field("eventRecordPurpose : ", eventRecordPurpose), caption, child); break;
    case 2: SetLeaf(Field("eventBeginTime : ", eventBeginTime), caption, child); break;
    case 3: SetLeaf(Field("eventEndTime : ", eventEndTime), caption, child); break;
    case 4: SetLeaf(Field("maxSpeedValue : ", maxSpeedValue), caption, child); break;
    case 5: SetLeaf(Field("averageSpeedValue : ", averageSpeedValue), caption, child); break;
    case 6: SetNode("cardNumberAndGenDriverSlotBegin", cardNumberAndGenDriverSlotBegin.get(), caption, child); break;
    case 7: SetLeaf(Field("similarEventsNumber : ", similarEventsNumber), caption, child); break;
    // Indices from 8 up leave caption and child untouched.
    default: break;
    }
}

void TVuTimeAdjustmentRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    // 4 + 4 + 36 + 36 + 19 = 99 bytes, with the workshop name and address read as raw bytes.
    ReadLongWord(stream, oldTimeValue);
    ReadLongWord(stream, newTimeValue);
    ReadBytes(stream, workshopName);
    ReadBytes(stream, workshopAddress);
    workshopCardNumberAndGeneration->LoadFromStream(stream);
}

void TVuTimeAdjustmentRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("oldTimeValue : ", oldTimeValue), caption, child); break;
    case 1: SetLeaf(Field("newTimeValue : ", newTimeValue), caption, child); break;
    case 2: SetLeaf(Field("workshopName : ", workshopName), caption, child); break;
    case 3: SetLeaf(Field("workshopAddress : ", workshopAddress), caption, child); break;
    case 4: SetNode("workshopCardNumberAndGeneration", workshopCardNumberAndGeneration.get(), caption, child); break;
    default: break;
    }
}

void TVuPowerSupplyInterruptionRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    ReadByte(stream, eventType);
    ReadByte(stream, eventRecordPurpose);
    ReadLongWord(stream, eventBeginTime);
    ReadLongWord(stream, eventEndTime);
    // Unlike the incident records, the slot order here is driver begin, driver end, co-driver
    // begin, co-driver end; 10 + four cards of 19 + 1 = 87 bytes.
    cardNumberAndGenDriverSlotBegin->LoadFromStream(stream);
    cardNumberAndGenDriverSlotEnd->LoadFromStream(stream);
    cardNumberAndGenCodriverSlotBegin->LoadFromStream(stream);
    cardNumberAndGenCodriverSlotEnd->LoadFromStream(stream);
    ReadByte(stream, similarEventsNumber);
}

void TVuPowerSupplyInterruptionRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("eventType : ", eventType), caption, child); break;
    case 1: SetLeaf(Field("eventRecordPurpose : ", eventRecordPurpose), caption, child); break;
    case 2: SetLeaf(Field("eventBeginTime : ", eventBeginTime), caption, child); break;
    case 3: SetLeaf(Field("eventEndTime : ", eventEndTime), caption, child); break;
    case 4: SetNode("cardNumberAndGenDriverSlotBegin", cardNumberAndGenDriverSlotBegin.get(), caption, child); break;
    case 5: SetNode("cardNumberAndGenDriverSlotEnd", cardNumberAndGenDriverSlotEnd.get(), caption, child); break;
    case 6: SetNode("cardNumberAndGenCodriverSlotBegin", cardNumberAndGenCodriverSlotBegin.get(), caption, child); break;
    case 7: SetNode("cardNumberAndGenCodriverSlotEnd", cardNumberAndGenCodriverSlotEnd.get(), caption, child); break;
    case 8: SetLeaf(Field("similarEventsNumber : ", similarEventsNumber), caption, child); break;
    default: break;
    }
}

} // namespace vu1c
