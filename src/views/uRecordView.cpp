/*
 * Decodes the small record pieces the views share into plain structs: card numbers, vehicle
 * registrations, generation names, 24-bit signed coordinates and control-type bits. Each function
 * is a pure conversion from raw fields. The overloads that take a whole record only unpack its
 * fields and forward them to the field-level form.
 */
#include "uRecordView.h"

#include "uTachy1BStruct.h"
#include "uViewText.h"

#include <algorithm>

namespace views {

std::optional<TCardNumberView> CardNumberView(std::uint8_t cardType, std::uint8_t nation,
                                              std::span<const std::uint8_t, 16> number)
{
    // A number whose every byte is 00h-20h or FFh counts as no card, so a blank or erased field
    // yields none rather than a view with an empty number.
    const bool empty = std::all_of(number.begin(), number.end(), [](std::uint8_t b) { return b <= 0x20 || b == 0xFF; });
    if (empty)
        return std::nullopt;
    // The generation field keeps its default 0 here, since these raw fields do not carry one.
    return TCardNumberView{cardType, nation, NationAlpha(nation), PlainText(number)};
}

std::optional<TCardNumberView> CardNumberView(const TFullCardNumber& number)
{
    return CardNumberView(number.cardType, number.cardIssuingMemberState, number.cardNumber);
}

TRegistrationView RegistrationView(std::uint8_t nation, std::span<const std::uint8_t, 14> number)
{
    return {nation, NationAlpha(nation), CodePageText(number)};
}

TRegistrationView RegistrationView(const TVehicleRegistrationIdentification& registration)
{
    return RegistrationView(registration.vehicleRegistrationNation, registration.vehicleRegistrationNumber);
}

const char* GenerationName(TGeneration generation)
{
    switch (generation) {
    case TGeneration::First: return "1";
    case TGeneration::Second: return "2";
    case TGeneration::SecondV2: return "2.2";
    }
    return "";
}

std::int32_t Signed24(std::uint32_t value)
{
    // Keeps the low 24 bits and subtracts 2^24 when bit 23 is set. For example, FFFFFEh becomes -2
    // and 7FFFFFh stays 8388607.
    value &= 0xFFFFFF;
    return (value & 0x800000) != 0 ? static_cast<std::int32_t>(value) - 0x1000000 : static_cast<std::int32_t>(value);
}

std::optional<double> GeoCoordinateDegrees(std::int32_t value, int maxDegrees)
{
    // The unknown position 7FFFFFh is tested before any sign handling.
    if (value == 0x7FFFFF)
        return std::nullopt;
    const std::int32_t magnitude = value < 0 ? -value : value;
    // For example, -51234 has magnitude 51234, which gives degrees 51 and minutes 23.4, so the
    // result is -(51 + 0.39) = -51.39.
    const int degrees = magnitude / 1000;       // DD(D)MM.M times ten
    const double minutes = (magnitude % 1000) / 10.0;
    // Minutes of 60 or more are rejected, as is anything beyond maxDegrees. Exactly maxDegrees
    // passes only with zero minutes, so 90°00.0' is accepted and 90°00.1' is not.
    if (degrees > maxDegrees || minutes >= 60.0 || (degrees == maxDegrees && minutes > 0.0))
        return std::nullopt;
    const double result = degrees + minutes / 60.0;
    return value < 0 ? -result : result;
}

TControlTypeView ControlTypeView(std::uint8_t code)
{
    // Bits 7, 6, 5 and 4 map in order to cardDownloaded, vuDownloaded, printed and displayed. The
    // raw code is kept as well, so the remaining low bits stay visible.
    return {code, (code & 0x80) != 0, (code & 0x40) != 0, (code & 0x20) != 0, (code & 0x10) != 0};
}

} // namespace views
