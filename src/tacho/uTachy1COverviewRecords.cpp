/*
 * Reads the three overview records whose card numbers carry a generation, and lists their fields
 * for display. Each LoadFields reads the fields from the stream in the layout's byte order, and
 * the card number object reads its own 19 bytes from the same stream. The version argument is
 * ignored because each layout has one fixed size. GetField maps a field index, below the count
 * FieldCount gives, to a text leaf or a child node.
 */
#include "uTachy1COverviewRecords.h"

namespace vu1c {

void TVuDownloadActivityData::LoadFields(TMemoryStream& stream, TVersion)
{
    // Fields are read in the byte order of the 59-byte layout: the 4-byte time, the 19-byte card,
    // then the 36-byte name.
    ReadLongWord(stream, downloadingTime);
    fullCardNumberAndGeneration->LoadFromStream(stream);
    ReadBytes(stream, companyOrWorkshopName);
}

// Index 1 returns the card object as a child node rather than a text line. Any index outside 0 to
// 2 leaves caption and child as they were.
void TVuDownloadActivityData::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("downloadingTime : ", downloadingTime), caption, child); break;
    case 1: SetNode("fullCardNumberAndGeneration", fullCardNumberAndGeneration.get(), caption, child); break;
    case 2: SetLeaf(Field("companyOrWorkshopName : ", companyOrWorkshopName), caption, child); break;
    default: break;
    }
}

// Reads 99 bytes in layout order. The card comes last here, unlike in the other two records.
void TVuCompanyLocksRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    ReadLongWord(stream, lockInTime);
    ReadLongWord(stream, lockOutTime);
    ReadBytes(stream, companyName);
    ReadBytes(stream, companyAddress);
    companyCardNumberAndGeneration->LoadFromStream(stream);
}

void TVuCompanyLocksRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("lockInTime : ", lockInTime), caption, child); break;
    case 1: SetLeaf(Field("lockOutTime : ", lockOutTime), caption, child); break;
    case 2: SetLeaf(Field("companyName : ", companyName), caption, child); break;
    case 3: SetLeaf(Field("companyAddress : ", companyAddress), caption, child); break;
    case 4: SetNode("companyCardNumberAndGeneration", companyCardNumberAndGeneration.get(), caption, child); break;
    default: break;
    }
}

// Reads one byte of control type, then 4-byte times on either side of the 19-byte card: 32 bytes
// in all.
void TVuControlActivityRecord::LoadFields(TMemoryStream& stream, TVersion)
{
    ReadByte(stream, controlType);
    ReadLongWord(stream, controlTime);
    controlCardNumberAndGeneration->LoadFromStream(stream);
    ReadLongWord(stream, downloadPeriodBeginTime);
    ReadLongWord(stream, downloadPeriodEndTime);
}

void TVuControlActivityRecord::GetField(int index, std::wstring& caption, TvtInfoProvide*& child) const
{
    switch (index) {
    case 0: SetLeaf(Field("controlType : ", controlType), caption, child); break;
    case 1: SetLeaf(Field("controlTime : ", controlTime), caption, child); break;
    case 2: SetNode("controlCardNumberAndGeneration", controlCardNumberAndGeneration.get(), caption, child); break;
    case 3: SetLeaf(Field("downloadPeriodBeginTime : ", downloadPeriodBeginTime), caption, child); break;
    case 4: SetLeaf(Field("downloadPeriodEndTime : ", downloadPeriodEndTime), caption, child); break;
    default: break;
    }
}

} // namespace vu1c
