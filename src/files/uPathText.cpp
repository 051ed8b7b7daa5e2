/*
 * Converts file-name bytes to UTF-16 text and back without losing a byte. DecodeNameBytes walks
 * the bytes, taking each valid UTF-8 sequence that SequenceLength accepts as one code point, split
 * into a surrogate pair above U+FFFF, and each other byte as U+DC00 + byte. EncodeNameBytes
 * reverses this: pairs and ordinary units go out as UTF-8 through AppendUtf8, and escapes go out
 * as their byte. ShownText puts U+FFFD in place of unpaired surrogates. On Windows, PathText and
 * PathOfText copy the wide native string; elsewhere they go through the decoder and the encoder.
 */
#include "uPathText.h"

#include <cstdint>

namespace {

// The code of an escaped byte is kEscapeBase + byte.
constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kEscapeBase = 0xDC00;

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) { return byte >= low && byte <= high; }

// The length of the valid UTF-8 sequence at the start of bytes, 0 when there
// is none: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t SequenceLength(std::string_view bytes)
{
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = at(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint8_t secondLow = 0x80;
    std::uint8_t secondHigh = 0xBF;
    // C0 and C1 can only start overlong two-byte forms, so the range begins at C2.
    if (InRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (InRange(lead, 0xE0, 0xEF)) {
        length = 3;
        // E0 needs a second byte of at least A0 to refuse overlong forms, and ED allows at most 9F
        // to refuse surrogates, so decoded text never holds a surrogate that the encoder would
        // read as an escape.
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (InRange(lead, 0xF0, 0xF4)) {
        length = 4;
        // F0 needs at least 90 to refuse overlong forms, and F4 allows at most 8F to stop at
        // U+10FFFF.
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the name counts as invalid, so its bytes become escapes.
    if (bytes.size() < length || !InRange(at(1), secondLow, secondHigh))
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (!InRange(at(i), 0x80, 0xBF))
            return 0;
    return length;
}

// Callers pass code points up to U+10FFFF, written in one to four bytes.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::u16string DecodeNameBytes(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t length = SequenceLength(bytes.substr(i));
        const auto byte = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i + k])); };
        char32_t c = 0;
        switch (length) {
        // Only bytes of 0x80 and above get here, so escapes lie in U+DC80..U+DCFF: Latin-1 0xE9
        // followed by 'a' fails as a three-byte lead and becomes U+DCE9.
        case 0: text += static_cast<char16_t>(kEscapeBase + byte(0)); ++i; continue;
        case 1: c = byte(0); break;
        case 2: c = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F); break;
        case 3: c = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F); break;
        default:
            c = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
            break;
        }
        i += length;
        if (c < 0x10000) {
            text += static_cast<char16_t>(c);
        } else {
            // Worked example: U+1F600 minus 0x10000 is 0xF600, giving high 0xD800 + 0x3D = 0xD83D
            // and low 0xDC00 + 0x200 = 0xDE00.
            c -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (c >> 10));
            text += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return text;
}

std::string EncodeNameBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A valid pair is checked first, so its low half is never taken for an escape.
        if (IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1])) {
            AppendUtf8(bytes, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            bytes += static_cast<char>(c - kEscapeBase);
        } else if (IsHigh(c) || IsLow(c)) {
            AppendUtf8(bytes, kReplacement);
        } else {
            AppendUtf8(bytes, c);
        }
    }
    return bytes;
}

std::u16string ShownText(std::u16string_view text)
{
    std::u16string shown(text);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The low half of a valid pair is skipped so that it is left as it is.
        if (IsHigh(shown[i]) && i + 1 < shown.size() && IsLow(shown[i + 1]))
            ++i;
        else if (IsHigh(shown[i]) || IsLow(shown[i]))
            shown[i] = kReplacement;
    }
    return shown;
}

#ifdef _WIN32

// wchar_t is 16 bits on Windows, so the copy unit by unit keeps the name as it is.
std::u16string PathText(const std::filesystem::path& path)
{
    const std::wstring& native = path.native();
    return {native.begin(), native.end()};
}

std::filesystem::path PathOfText(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

#else

std::u16string PathText(const std::filesystem::path& path) { return DecodeNameBytes(path.native()); }

std::filesystem::path PathOfText(std::u16string_view text) { return EncodeNameBytes(text); }

#endif

// Text for people and messages, which may no longer map back to the file.
std::string ShownPathUtf8(const std::filesystem::path& path) { return EncodeNameBytes(ShownText(PathText(path))); }
