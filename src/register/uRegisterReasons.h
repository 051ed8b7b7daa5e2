#pragma once
// The register's own reasons for a file it cannot read, in English as the
// cache and register --json keep them. "%1" and "%2" are the parts filled in
// (a reader's detail, a size); uRegisterTexts says each form in the
// interface language from these same strings.

#include <initializer_list>
#include <string>

namespace reg::reason {

inline constexpr const char* kCardUnreadable = "the card image cannot be read: %1 at offset %2";
inline constexpr const char* kForeignLayout = "not the EU driver card layout: %1";
inline constexpr const char* kNoIdentification = "the card image holds no EF_Identification";
inline constexpr const char* kCutShort = "%1 is cut short: %2 bytes announced";
inline constexpr const char* kNoCardNumber = "EF_Identification holds no card number";
inline constexpr const char* kNoOverview = "the VU download holds no overview";
inline constexpr const char* kTooLarge = "the file has %1 bytes, more than a tachograph download holds";
inline constexpr const char* kCannotOpen = "the file cannot be opened: %1";
inline constexpr const char* kCannotRead = "the file cannot be read: %1";

// form with %1, %2 ... replaced by parts, in order.
inline std::string Fill(const char* form, std::initializer_list<std::string> parts)
{
    std::string text(form);
    int n = 1;
    for (const std::string& part : parts) {
        const std::string mark = "%" + std::to_string(n++);
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), part);
    }
    return text;
}

} // namespace reg::reason
