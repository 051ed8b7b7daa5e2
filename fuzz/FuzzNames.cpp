// File names as the system gives them: any bytes become text that gives the
// same bytes back, and what people see of them is valid UTF-8. The same
// input read as UTF-16 (a name typed or passed on Windows) must encode too.

#include "FuzzCheck.h"

#include "uPathText.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// Valid UTF-8 decodes without a single byte kept as a lone surrogate (the
// low half of a pair may lie in the same range).
bool ValidUtf8(const std::string& bytes)
{
    const std::u16string text = DecodeNameBytes(bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
        else if (text[i] >= 0xD800 && text[i] <= 0xDFFF)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = DecodeNameBytes(bytes);
    FUZZ_CHECK(text.size() <= bytes.size());
    FUZZ_CHECK(EncodeNameBytes(text) == bytes);
    FUZZ_CHECK(PathOfText(PathText(std::filesystem::path(bytes))).native() == bytes);
    FUZZ_CHECK(ValidUtf8(EncodeNameBytes(ShownText(text))));
    FUZZ_CHECK(ValidUtf8(ShownPathUtf8(std::filesystem::path(bytes))));

    std::u16string wide(size / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    FUZZ_CHECK(ValidUtf8(EncodeNameBytes(ShownText(wide))));
    // Text that came from a name's bytes comes back as the same text.
    const std::string encoded = EncodeNameBytes(wide);
    FUZZ_CHECK(EncodeNameBytes(DecodeNameBytes(encoded)) == encoded);
    return 0;
}
