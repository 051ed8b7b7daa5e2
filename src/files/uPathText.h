#pragma once
// File names as text, without losing a byte.
//
// On Linux a name is bytes that need not be UTF-8: a folder copied from an
// older system holds Latin-1 names. Qt and std::filesystem's UTF-16 views
// turn such bytes into U+FFFD or throw, after which the file cannot be found
// again. PathText decodes UTF-8 and keeps every byte that is not part of
// valid UTF-8 as a lone surrogate, U+DC00 + byte, which PathOfText turns
// back into that byte. On Windows names are UTF-16 already and pass as they
// are. Text for people (ShownText) has U+FFFD in place of every lone
// surrogate, so that it is valid Unicode wherever it is printed.

#include <filesystem>
#include <string>
#include <string_view>

// The name's text, from which PathOfText gives back the same name.
std::u16string PathText(const std::filesystem::path& path);
std::filesystem::path PathOfText(std::u16string_view text);

// Bytes as PathText decodes a name: UTF-8, each byte outside it as U+DC00 + byte.
std::u16string DecodeNameBytes(std::string_view bytes);
// The inverse; a lone surrogate outside U+DC80..U+DCFF, which no decoding
// makes, becomes the UTF-8 of U+FFFD.
std::string EncodeNameBytes(std::u16string_view text);

// The text with U+FFFD in place of every lone surrogate.
std::u16string ShownText(std::u16string_view text);
// The path for people and for the English reasons of the core: UTF-8 with
// U+FFFD where the name is not text.
std::string ShownPathUtf8(const std::filesystem::path& path);
