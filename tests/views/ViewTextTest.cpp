// Texts in their code pages, times and dates as people read them.
#include "TestBytes.h"
#include "uViewText.h"

#include <gtest/gtest.h>

#include <array>

using pellkit::test::Bytes;

namespace {

// Each case is checked twice: through DecodeText with the code page passed apart from the text,
// and through CodePageText on a field that carries it in its first byte. Both must give the same
// UTF-8.
TEST(ViewText, CodePagesDecodeToUtf8)
{
    const struct {
        const char* what;
        std::uint8_t codePage;
        Bytes text;
        std::string utf8;
    } cases[] = {
        {"Latin-1", 1, {'M', 'U', 0xD1, 'O', 'Z'}, "MU\u00D1OZ"},
        {"Latin-2", 2, {0xA3, 0xF3, 'd', 0xBC}, "\u0141\u00F3d\u017A"},
        {"Latin-3", 3, {0xA1, 0xFE}, "\u0126\u015D"},
        {"Cyrillic", 5, {0xBC, 0xDE, 0xE1, 0xDA, 0xD2, 0xD0}, "\u041C\u043E\u0441\u043A\u0432\u0430"},
        {"Greek", 7, {0xC1, 0xE8, 0xDE, 0xED, 0xE1}, "\u0391\u03B8\u03AE\u03BD\u03B1"},
        {"Turkish", 9, {0xDD, 's', 't', 'a', 'n', 'b', 'u', 'l'}, "\u0130stanbul"},
        {"Baltic", 13, {0xC0, 0xFD}, "\u0104\u017C"},
        {"Latin-9", 15, {0xA4}, "\u20AC"},
        {"Latin-10", 16, {0xAA, 0xDE}, "\u0218\u021A"},
        {"KOI8-R", 80, {0xED, 0xCF, 0xD3, 0xCB, 0xD7, 0xC1}, "\u041C\u043E\u0441\u043A\u0432\u0430"},
        {"KOI8-U", 85, {0xB4, 0xA6}, "\u0404\u0456"},
        {"a code page no one names is read as Latin-1", 0, {'A', 0xE9}, "A\u00E9"},
        {"unassigned in Latin-3", 3, {'A', 0xA5}, "A\uFFFD"},
        {"blanks and NUL padding trimmed, inner blanks kept", 1, {0x00, ' ', 'A', ' ', 'B', ' ', 0x00, 0x00}, "A B"},
        {"a control code inside is replaced", 1, {'A', 0x07, 'B'}, "A\uFFFDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(views::DecodeText(c.text, c.codePage), c.utf8);
        // The field is the code page byte followed by the text, e.g. {1, 'M', 'U', 0xD1, 'O', 'Z'}
        // for the Latin-1 case.
        Bytes field{c.codePage};
        field.insert(field.end(), c.text.begin(), c.text.end());
        EXPECT_EQ(views::CodePageText(field), c.utf8);
    }
    EXPECT_TRUE(views::KnownCodePage(1));
    EXPECT_TRUE(views::KnownCodePage(85));
    // Code page 4, used by no case above, is reported unknown.
    EXPECT_FALSE(views::KnownCodePage(4));
    // An empty field has no code page byte and must still give an empty string rather than fail.
    EXPECT_EQ(views::CodePageText(Bytes{}), "");
}

TEST(ViewText, TimesDatesAndNumbers)
{
    // IsoDateTime takes unsigned 32-bit seconds since 1970 UTC, so 0xFFFFFFFF, the largest value,
    // lands in 2106 rather than wrapping.
    EXPECT_EQ(views::IsoDateTime(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(views::IsoDateTime(0x644BA861), "2023-04-28T11:05:05Z");
    EXPECT_EQ(views::IsoDateTime(0xFFFFFFFF), "2106-02-07T06:28:15Z");
    // 951782400 is 2000-02-29 00:00:00Z and adding 86399 reaches its last second, so the leap day
    // of a year divisible by 400 must be counted.
    EXPECT_EQ(views::IsoDate(951782400 + 86399), "2000-02-29");

    // Each date is four BCD bytes, yyyy mm dd. All zeros, a nibble above 9 (7A), month 13 and all
    // FF must give no date.
    const struct {
        std::uint8_t bytes[4];
        std::optional<std::string> date;
    } dates[] = {
        {{0x19, 0x70, 0x01, 0x31}, "1970-01-31"},
        {{0x20, 0x30, 0x12, 0x31}, "2030-12-31"},
        {{0x00, 0x00, 0x00, 0x00}, std::nullopt},
        {{0x19, 0x7A, 0x01, 0x01}, std::nullopt},
        {{0x19, 0x70, 0x13, 0x01}, std::nullopt},
        {{0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
    };
    for (const auto& d : dates)
        EXPECT_EQ(views::BcdDate(d.bytes), d.date);

    // The odometer is three big-endian bytes: 0x0186A0 is 100000 km.
    const std::uint8_t odometer[3] = {0x01, 0x86, 0xA0};
    EXPECT_EQ(views::OdometerKm(odometer), 100000u);
    const std::uint8_t zeroKm[3] = {0, 0, 0};
    EXPECT_EQ(views::OdometerKm(zeroKm), 0u);
    // Codes with no letters, here 0x00 and 0x40, give an empty string, and a code can give more
    // than one letter, as 0xFD gives EC.
    EXPECT_EQ(views::NationAlpha(0x0D), "D");
    EXPECT_EQ(views::NationAlpha(0x0F), "E");
    EXPECT_EQ(views::NationAlpha(0x00), "");
    EXPECT_EQ(views::NationAlpha(0x40), "");
    EXPECT_EQ(views::NationAlpha(0xFD), "EC");
}

} // namespace

// "Not set" per data type: the no-value codes are no value, their neighbours are.
TEST(ViewText, NotSetPerDataType)
{
    // The set flags are computed when the array is built, so the loop only compares them and names
    // the data type and code on a failure.
    const struct {
        const char* what;
        bool set;
        bool expected;
    } cases[] = {
        {"TimeReal 0", views::IsTimeSet(0), false},
        {"TimeReal FFFFFFFFh", views::IsTimeSet(0xFFFFFFFFu), false},
        {"TimeReal FFFFFFFEh", views::IsTimeSet(0xFFFFFFFEu), true},
        {"TimeReal 1", views::IsTimeSet(1), true},
        {"OdometerShort FFFFFFh", views::OdometerKm(std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}).has_value(), false},
        {"OdometerShort FFFFFEh", views::OdometerKm(std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFE}).has_value(), true},
        {"w, k, l FFFFh", views::IsWordSet(0xFFFF), false},
        {"w, k, l 0", views::IsWordSet(0), true},
        {"Speed FFh", views::IsSpeedSet(0xFF), false},
        {"Speed FEh", views::IsSpeedSet(0xFE), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.set, c.expected) << c.what;
    // The views keep a time as TTime: not set reads as 0, whatever code it carries.
    EXPECT_EQ(std::uint32_t{views::TTime(0xFFFFFFFFu)}, 0u);
    // A not-set code stays not set after conversion, while a real time passes through unchanged.
    EXPECT_FALSE(views::TTime(0xFFFFFFFFu).Set());
    EXPECT_EQ(std::uint32_t{views::TTime(1682680000u)}, 1682680000u);
    EXPECT_EQ(views::TimeOrNone(0xFFFFFFFFu), std::nullopt);
}
