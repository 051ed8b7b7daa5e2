// File names as text: every name comes back as the same bytes, and what
// people see is valid Unicode.

#include "uPathText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool HasLoneSurrogate(const std::u16string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            return true;
    }
    return false;
}

struct TNameCase {
    const char* what;
    std::string bytes;
    std::u16string shown;
};

} // namespace

TEST(PathText, EveryNameComesBackAsItsBytesAndIsShownAsUnicode)
{
    const TNameCase cases[] = {
        {"ASCII", "C_20200717_MULLER.DDD", u"C_20200717_MULLER.DDD"},
        {"UTF-8", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x9A\x9A.ddd", u"M\u00FCller \u20AC \U0001F69A.ddd"},
        {"Latin-1", "bad\xFFname.txt", u"bad\uFFFDname.txt"},
        // The low half of U+E0085 lies where kept bytes go: it stays a pair.
        {"supplementary plane", "\xF3\xA0\x82\x85", u"\U000E0085"},
        {"Latin-1 before UTF-8", "\xE9\xC3\xA9", u"\uFFFD\u00E9"},
        {"cut short at the end", "a\xC3", u"a\uFFFD"},
        {"lead byte without continuation", "\xE2\x82x", u"\uFFFD\uFFFDx"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"continuation alone", "\x80", u"\uFFFD"},
    };
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string text = DecodeNameBytes(c.bytes);
        EXPECT_EQ(EncodeNameBytes(text), c.bytes);
        EXPECT_EQ(ShownText(text), c.shown);
        EXPECT_FALSE(HasLoneSurrogate(ShownText(text)));
        EXPECT_EQ(PathOfText(PathText(std::filesystem::path(c.bytes))).native(), c.bytes);
    }
}

TEST(PathText, EveryByteValueSurvivesInEveryPosition)
{
    for (int b = 1; b < 256; ++b) {
        const std::string bytes = std::string("x") + static_cast<char>(b) + "\xC3\xA9" + static_cast<char>(b);
        ASSERT_EQ(EncodeNameBytes(DecodeNameBytes(bytes)), bytes) << "byte " << b;
    }
}

TEST(PathText, ShownPathIsUtf8ForTheCoreReasons)
{
    EXPECT_EQ(ShownPathUtf8(std::filesystem::path("/a/bad\xFFname")), "/a/bad\xEF\xBF\xBDname");
    // A lone surrogate that no name decodes to still gives valid UTF-8.
    EXPECT_EQ(EncodeNameBytes(u"\xD800x"), "\xEF\xBF\xBDx");
}
