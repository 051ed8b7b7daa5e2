#pragma once
// Texts, times and numbers of the tachograph data as a person reads them.
//
// Texts come out as UTF-8. Names, addresses and registration numbers carry
// their code page in their first byte: 1 ISO 8859-1, 2, 3, 5, 7, 9, 13, 15
// and 16 the ISO 8859 part of that number, 80 KOI8-R, 85 KOI8-U. Any other
// code page (0 and FFh are common for "none") is read as ISO 8859-1. Other
// texts (card numbers, VIN, part and approval numbers) are plain 8-bit
// characters, read as ISO 8859-1. Every text is trimmed of blanks and
// control characters at both ends.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace views {

// The bytes in the given code page, as UTF-8, trimmed.
std::string DecodeText(std::span<const std::uint8_t> bytes, std::uint8_t codePage);
// A Name, Address or VehicleRegistrationNumber: code-page byte, then the text.
std::string CodePageText(std::span<const std::uint8_t> field);
// An 8-bit text without code page (IA5String and the like).
std::string PlainText(std::span<const std::uint8_t> bytes);
// True for the code pages this decoder knows.
bool KnownCodePage(std::uint8_t codePage);

// A TimeReal (seconds since 1970-01-01 UTC) as "2023-04-28T11:05:05Z".
std::string IsoDateTime(std::uint32_t timeReal);
// Its date alone, "2023-04-28".
std::string IsoDate(std::uint32_t timeReal);
// A Datef (BCD yyyymmdd) as "1970-01-31"; none when a digit is no decimal
// digit, the date is all zero, or month or day are out of range.
std::optional<std::string> BcdDate(std::span<const std::uint8_t, 4> bytes);
// The 24 bits of an OdometerShort, in km; none for FFFFFFh, "no value".
std::optional<std::uint32_t> OdometerKm(std::span<const std::uint8_t, 3> bytes);

// "Not set" per data type, where the data dictionary gives a no-value code.
// TimeReal: 00000000h and FFFFFFFFh (the "unknown" fill) hold no time.
constexpr bool IsTimeSet(std::uint32_t timeReal) { return timeReal != 0 && timeReal != 0xFFFFFFFFu; }
// OdometerShort: FFFFFFh.
constexpr bool IsOdometerSet(std::uint32_t value) { return value != 0xFFFFFFu; }
// The 2-byte calibration constants (w, k, l): FFFFh.
constexpr bool IsWordSet(std::uint16_t value) { return value != 0xFFFFu; }
// Speed: FFh.
constexpr bool IsSpeedSet(std::uint8_t value) { return value != 0xFFu; }

// A TimeReal as the views keep it: 0 when the record holds none, whichever
// no-value code it carries, so that no view shows "not set" as a date.
class TTime {
public:
    constexpr TTime() = default;
    constexpr TTime(std::uint32_t timeReal) : value_(IsTimeSet(timeReal) ? timeReal : 0) {}
    constexpr operator std::uint32_t() const { return value_; }
    constexpr bool Set() const { return value_ != 0; }

private:
    std::uint32_t value_ = 0;
};

// A TimeReal, none when not set.
constexpr std::optional<std::uint32_t> TimeOrNone(std::uint32_t timeReal)
{
    return IsTimeSet(timeReal) ? std::optional<std::uint32_t>(timeReal) : std::nullopt;
}

// The distinguishing sign of a NationNumeric ("D", "E", "EC", ...); empty
// for 00h and codes that name no country.
std::string NationAlpha(std::uint8_t nation);

} // namespace views
