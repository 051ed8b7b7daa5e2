// The records and record arrays of smart tachograph VU downloads: every
// record type at the dictionary's size, one byte short and longer; the
// fields that differ from generation 1; arrays cut short or claiming more
// than is there.
#include "RecordChecks.h"
#include "SmartVuBuilder.h"
#include "uTachy1CActivityRecords.h"
#include "uTachy1CBlock.h"
#include "uTachy1CEventRecords.h"
#include "uTachy1COverviewRecords.h"
#include "uTachy1CTechnicalRecords.h"

#include <gtest/gtest.h>

#include <string>

using namespace pellkit::test;
using recordchecks::Captions;

namespace {

// Every record type read here and its size in the dictionary, per version.
const struct {
    // One row per record type that has a fixed layout.
    std::uint8_t type;
    // The dictionary sizes differ between versions only for 0x0C, 0x16, 0x19 and 0x1C.
    std::size_t v1;
    std::size_t v2;
} kRecordSizes[] = {
    {0x01, 2, 2},     {0x02, 1, 1},     {0x03, 4, 4},     {0x05, 3, 3},     {0x06, 4, 4},     {0x09, 5, 5},
    {0x0A, 17, 17},   {0x0B, 14, 14},   {0x0C, 222, 252}, {0x0D, 131, 131}, {0x0E, 45, 45},   {0x10, 99, 99},
    {0x11, 32, 32},   {0x12, 64, 64},   {0x13, 8, 8},     {0x14, 59, 59},   {0x15, 91, 91},   {0x16, 56, 57},
    {0x17, 20, 20},   {0x18, 90, 90},   {0x19, 126, 138}, {0x1A, 9, 9},     {0x1B, 32, 32},   {0x1C, 40, 41},
    {0x1E, 99, 99},   {0x1F, 87, 87},   {0x20, 28, 28},   {0x21, 28, 28},   {0x22, 55, 55},   {0x23, 58, 58},
    {0x24, 15, 15},
};

// MakeRecord must give an object for any type byte, unknown ones included, since the unknown-type
// test loads through here too.
std::unique_ptr<vu1c::TRecord> Load(std::uint8_t type, const Bytes& bytes, vu1c::TVersion version)
{
    auto record = vu1c::MakeRecord(type);
    record->Load(bytes, version);
    return record;
}

TEST(SmartRecords, EveryTypeAtItsSizeShortAndLong)
{
    for (const auto& c : kRecordSizes) {
        for (const int version : {1, 2}) {
            SCOPED_TRACE(testing::Message() << vu1c::RecordTypeName(c.type) << ", version " << version);
            const auto v = version == 2 ? vu1c::TVersion::V2 : vu1c::TVersion::V1;
            const std::size_t size = version == 2 ? c.v2 : c.v1;
            const Bytes whole = SmartRecord(c.type, version);
            // Guards the builder itself, so a wrong size there is not mistaken for a reader fault.
            ASSERT_EQ(whole.size(), size) << "the builder's layout";

            const auto exact = Load(c.type, whole, v);
            EXPECT_TRUE(exact->KnownType());
            EXPECT_TRUE(exact->Decoded());
            // The size of the layout the record picked must equal the dictionary size it was built
            // at.
            EXPECT_EQ(exact->LayoutSize(exact->Layout()), size);
            EXPECT_EQ(exact->Raw(), whole);
            const auto fields = Captions(*exact);
            EXPECT_FALSE(fields.empty());
            // rfind with position 0 tests for a prefix; the first caption must be a field, not the
            // raw dump.
            EXPECT_EQ(fields.front().rfind("raw : ", 0), std::string::npos) << fields.front();

            // Short of the layout: the bytes are kept, no field is made up;
            // unless it is exactly the other version's size, which is read so.
            const Bytes shortBytes(whole.begin(), whole.end() - 1);
            const auto cut = Load(c.type, shortBytes, v);
            EXPECT_EQ(cut->Raw(), shortBytes);
            // For 0x16 at version 2, 57 − 1 = 56 is the version 1 size, so the record decodes in
            // the other layout. For 0x0C, 252 − 1 = 251 matches neither size and stays raw.
            if (shortBytes.size() == (version == 2 ? c.v1 : c.v2)) {
                EXPECT_TRUE(cut->Decoded());
                EXPECT_NE(cut->Layout(), v);
            } else {
                EXPECT_FALSE(cut->Decoded());
                EXPECT_EQ(Captions(*cut), std::vector<std::string>{"raw : " + BytesToHex(shortBytes)});
            }

            // Longer: read as far as the layout goes, the rest shown as it is.
            const Bytes longBytes = Concat({whole, Bytes{0xAB, 0xCD, 0xEF}});
            // Three bytes past the layout: decoding still succeeds, and the extra bytes must show
            // as one trailing caption.
            const auto longer = Load(c.type, longBytes, v);
            EXPECT_TRUE(longer->Decoded());
            EXPECT_EQ(longer->Raw(), longBytes);
            EXPECT_EQ(Captions(*longer).back(), "bytes past the layout : AB CD EF ");
            EXPECT_EQ(Captions(*longer).size(), fields.size() + 1);
        }
    }
}

TEST(SmartRecords, CertificatesSignaturesAndUnknownTypesKeepTheirBytes)
{
    const Bytes bytes = Pattern(205, 0x40);
    // Certificates (0x04, 0x0F) and signatures (0x08) have no fixed layout: LayoutSize is 0, yet
    // the record counts as decoded and keeps all its bytes.
    for (const std::uint8_t type : {std::uint8_t{0x04}, std::uint8_t{0x0F}, std::uint8_t{0x08}}) {
        const auto record = Load(type, bytes, vu1c::TVersion::V2);
        EXPECT_TRUE(record->Decoded());
        EXPECT_EQ(record->Raw(), bytes);
        EXPECT_EQ(record->LayoutSize(vu1c::TVersion::V2), 0u);
    }
    // Types missing from the table, both inside and beyond its range, are unknown and shown only
    // as raw bytes.
    for (const std::uint8_t type : {std::uint8_t{0x07}, std::uint8_t{0x1D}, std::uint8_t{0x25}, std::uint8_t{0x80},
                                    std::uint8_t{0xFF}}) {
        const auto record = Load(type, Bytes{1, 2, 3}, vu1c::TVersion::V2);
        EXPECT_FALSE(record->KnownType()) << int(type);
        EXPECT_FALSE(record->Decoded());
        EXPECT_EQ(record->Raw(), (Bytes{1, 2, 3}));
        EXPECT_EQ(Captions(*record), std::vector<std::string>{"raw : 01 02 03 "});
    }
}

// A record of exactly the other version's size is read in that version's layout.
TEST(SmartRecords, LayoutFollowsTheSizeBeforeTheBlocksVersion)
{
    const struct {
        const char* what;
        int builtVersion;
        vu1c::TVersion blockVersion;
        bool authenticated;
    } cases[] = {
        {"version 2 place in a version 1 block", 2, vu1c::TVersion::V1, true},
        {"version 1 place in a version 2 block", 1, vu1c::TVersion::V2, false},
        {"version 2 place", 2, vu1c::TVersion::V2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 0x1C records are 40 bytes at version 1 and 41 at version 2, so the built size picks the
        // layout.
        const auto record = Load(0x1C, SmartRecord(0x1C, c.builtVersion), c.blockVersion);
        const auto& place = dynamic_cast<const vu1c::TVuPlaceDailyWorkPeriodRecord&>(*record);
        ASSERT_TRUE(place.Decoded());
        // authenticationStatus is present only when the bytes have the version 2 size, whatever
        // the block's version says.
        EXPECT_EQ(place.entryGnssPlaceRecord->authenticationStatus.has_value(), c.authenticated);
        EXPECT_EQ(place.entryGnssPlaceRecord->latitude, 52135u);
        EXPECT_EQ(place.placeRecord->entryTime, kDay + 6 * 3600);
        EXPECT_EQ(place.fullCardNumberAndGeneration->generation, 2);
    }
}

TEST(SmartRecords, FieldsOfTheRecordsGenerationTwoChanged)
{
    // Loaded as V1; 0x0D has the same 131-byte size in both versions.
    const auto iw = Load(0x0D, SmartCardIWRecord({.surname = "SMITH", .slot = 1, .manualInput = 1}), vu1c::TVersion::V1);
    const auto& card = dynamic_cast<const vu1c::TVuCardIWRecord&>(*iw);
    EXPECT_EQ(NameToText(card.cardHolderName->holderSurname), "SMITH");
    EXPECT_EQ(BytesToText(card.fullCardNumberAndGeneration->fullCardNumber->cardNumber), "D000000000000100");
    EXPECT_EQ(card.fullCardNumberAndGeneration->generation, 2);
    EXPECT_EQ(card.cardSlotNumber, 1);
    EXPECT_EQ(card.previousVehicleInfo->vuGeneration, 2);
    EXPECT_EQ(card.previousVehicleInfo->cardWithdrawalTime, kDay - 3600);
    EXPECT_EQ(card.manualInputFlag, 1);

    const auto event = Load(0x15, SmartRecord(0x15, 2), vu1c::TVersion::V2);
    const auto& e = dynamic_cast<const vu1c::TVuEventRecord&>(*event);
    EXPECT_EQ(e.type, 0x08);
    EXPECT_EQ(e.cardNumbers[2]->generation, 2);    // driver slot at end
    EXPECT_EQ(e.cardNumbers[3]->generation, 0xFF); // no card in the co-driver slot
    EXPECT_EQ(e.similarEventsNumber, 2);
    EXPECT_EQ(e.manufacturerCode, 0x21);
    const auto fault = Load(0x18, SmartRecord(0x18, 2), vu1c::TVersion::V2);
    EXPECT_EQ(dynamic_cast<const vu1c::TVuFaultRecord&>(*fault).manufacturerSpecificErrorCode[2], 0x02);
    // A caption is the field name followed by the value in hex.
    EXPECT_EQ(Captions(*fault)[0], "faultType : 35");

    const auto power = Load(0x1F, SmartRecord(0x1F, 2), vu1c::TVersion::V2);
    const auto& p = dynamic_cast<const vu1c::TVuPowerSupplyInterruptionRecord&>(*power);
    EXPECT_EQ(p.cardNumberAndGenDriverSlotBegin->generation, 2);
    EXPECT_EQ(p.cardNumberAndGenDriverSlotEnd->generation, 0xFF); // the driver slot's two come first
    EXPECT_EQ(p.cardNumberAndGenCodriverSlotEnd->generation, 2);
    EXPECT_EQ(p.similarEventsNumber, 1);

    const auto calibration = Load(0x0C, SmartRecord(0x0C, 2), vu1c::TVersion::V2);
    const auto& cal = dynamic_cast<const vu1c::TVuCalibrationRecord&>(*calibration);
    EXPECT_EQ(cal.calibration->lTyreCircumference, 25000);
    // Both optionals are checked before they are dereferenced below.
    ASSERT_TRUE(cal.sensorSerialNumber && cal.rcmSerialNumber);
    EXPECT_EQ(cal.sensorSerialNumber->serialNumber, 654321u);
    EXPECT_EQ(cal.rcmSerialNumber->serialNumber, 888u);
    EXPECT_EQ(cal.sealDataVu[0]->equipmentType, 7);
    EXPECT_EQ(cal.sealDataVu[4]->equipmentType, 16);
    EXPECT_EQ(cal.calibrationCountry, 0x0D);
    EXPECT_EQ(cal.calibrationCountryTimestamp, kDay + 5);
    const auto calibration1 = Load(0x0C, SmartRecord(0x0C, 1), vu1c::TVersion::V1);
    const auto& cal1 = dynamic_cast<const vu1c::TVuCalibrationRecord&>(*calibration1);
    // The 222-byte version 1 calibration has no sensor serial number at all.
    EXPECT_FALSE(cal1.sensorSerialNumber);
    EXPECT_EQ(cal1.sealDataVu[0]->equipmentType, 7);
    EXPECT_EQ(cal1.calibration->nextCalibrationDate, kDay + 86400 * 700);

    const auto identification = Load(0x19, SmartRecord(0x19, 2), vu1c::TVersion::V2);
    const auto& id = dynamic_cast<const vu1c::TVuIdentification&>(*identification);
    EXPECT_EQ(BytesToText(id.vuApprovalNumber), "e1-0001");
    EXPECT_EQ(id.vuGeneration, 2);
    EXPECT_EQ(BytesToText(id.vuDigitalMapVersion), "N21-20220901");

    const auto crossing = Load(0x22, SmartRecord(0x22, 2, 1), vu1c::TVersion::V2);
    const auto& x = dynamic_cast<const vu1c::TVuBorderCrossingRecord&>(*crossing);
    EXPECT_EQ(x.countryLeft, 0x0D);
    EXPECT_EQ(x.countryEntered, 0x12);
    EXPECT_EQ(x.gnssPlaceAuthRecord->authenticationStatus, 1);
    const auto load = Load(0x23, SmartRecord(0x23, 2), vu1c::TVersion::V2);
    const auto& l = dynamic_cast<const vu1c::TVuLoadUnloadRecord&>(*load);
    EXPECT_EQ(l.operationType, 1);
    // A negative latitude is held as 24-bit two's complement: −33520 & 0xFFFFFF = 0xFF7D10.
    EXPECT_EQ(l.gnssPlaceAuthRecord->latitude, static_cast<std::uint32_t>(-33520) & 0xFFFFFF); // south
}

TEST(SmartArrays, HeaderRecordsAndSavedBack)
{
    // Two event records at the dictionary's 91 bytes, i.e. 5 + 182 bytes in all.
    const Bytes array = RecordArray(0x15, 91, {SmartRecord(0x15, 2, 0), SmartRecord(0x15, 2, 1)});
    // One byte on each side shows that reading starts at the stream's position and stops exactly
    // at the array's end.
    TMemoryStream stream(Concat({Bytes{0xEE}, array, Bytes{0x99}}));
    stream.SetPosition(1);
    vu1c::TRecordArray a;
    a.LoadFromStream(stream, vu1c::TVersion::V2);
    EXPECT_EQ(stream.Position(), 1 + array.size());
    // Offset() is the stream position of the array's header.
    EXPECT_EQ(a.Offset(), 1u);
    EXPECT_EQ(a.Size(), array.size());
    EXPECT_EQ(a.recordType, 0x15);
    EXPECT_EQ(a.noOfRecords, 2);
    EXPECT_TRUE(a.Known());
    EXPECT_EQ(a.DictionarySize(), 91u);
    EXPECT_EQ(a.ShortRecords(), 0u);
    ASSERT_EQ(a.Records().size(), 2u);
    // recordSize 005Bh is the 91 given above.
    EXPECT_EQ(Captions(a), (std::vector<std::string>{"recordType : 15 VuEventRecord", "recordSize : 005B",
                                                     "noOfRecords : 0002", "VuEventRecord >", "VuEventRecord >"}));
    TMemoryStream saved;
    a.SaveToStream(saved);
    // Saving writes back exactly the bytes that were read, header included.
    EXPECT_EQ(saved.Buffer(), array);
}

// Every prefix of an array is refused where it ends; a count beyond the bytes costs nothing.
TEST(SmartArrays, CutShortOrClaimingMoreThanIsThere)
{
    // Two 131-byte card records: 5 + 262 = 267 bytes.
    const Bytes array = RecordArray(0x0D, 131, {SmartCardIWRecord({}), SmartCardIWRecord({.slot = 1})});
    // Every proper prefix must throw, with an offset no further than the bytes it had.
    for (std::size_t n = 0; n < array.size(); ++n) {
        TMemoryStream stream(Bytes(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(n)));
        vu1c::TRecordArray a;
        try {
            a.LoadFromStream(stream, vu1c::TVersion::V1);
            ADD_FAILURE() << "an array cut to " << n << " bytes was accepted";
        } catch (const ETachoError& e) {
            EXPECT_LE(e.Offset(), n);
        }
    }
    const struct {
        Bytes bytes;
        std::size_t offset;
        const char* reason;
    } cases[] = {
        {Bytes{0x0D, 0x00}, 0, "record array header: 5 bytes needed, 2 left"},
        {Bytes{0x0D, 0x00, 0x83, 0xFF, 0xFF, 0x01}, 5, "VuCardIWRecord record array: 65535 records of 131 bytes, 1 bytes left"},
        {Bytes{0x99, 0xFF, 0xFF, 0x00, 0x02}, 5, "record type 99h record array: 2 records of 65535 bytes, 0 bytes left"},
    };
    for (const auto& c : cases) {
        TMemoryStream stream(c.bytes);
        vu1c::TRecordArray a;
        try {
            a.LoadFromStream(stream, vu1c::TVersion::V1);
            ADD_FAILURE() << c.reason;
        } catch (const ETachoError& e) {
            EXPECT_EQ(e.Offset(), c.offset);
            EXPECT_EQ(e.Reason(), c.reason);
            // A refused array holds no records afterwards.
            EXPECT_TRUE(a.Records().empty());
        }
    }
    // Records of no bytes: the header alone.
    TMemoryStream empty(Bytes{0x0D, 0x00, 0x00, 0xFF, 0xFF});
    // 65535 records of 0 bytes need nothing past the header, so the read stops at 5 with no
    // records.
    vu1c::TRecordArray a;
    a.LoadFromStream(empty, vu1c::TVersion::V1);
    EXPECT_EQ(empty.Position(), 5u);
    EXPECT_TRUE(a.Records().empty());
}

} // namespace
