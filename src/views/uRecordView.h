#pragma once
// The small pieces every view shares: a card number, a vehicle registration,
// a control's flags; decoded from their records.

#include "uViewText.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

class TFullCardNumber;
class TVehicleRegistrationIdentification;

namespace views {

struct TCardNumberView {
    std::uint8_t cardType = 0; // EquipmentType: 1 driver, 2 workshop, 3 control, 4 company
    std::uint8_t nation = 0;   // NationNumeric
    std::string nationAlpha;   // "D", "E", ...; empty when the code names no country
    std::string number;        // card number with its replacement and renewal indexes
    std::uint8_t generation = 0; // 1 or 2 where a smart tachograph record says; else 0
};

struct TRegistrationView {
    std::uint8_t nation = 0;
    std::string nationAlpha;
    std::string number; // decoded from its code page
};

// Which application or download format a view was read from.
enum class TGeneration : std::uint8_t {
    First,    // Annex 1B
    Second,   // smart tachograph, version 1
    SecondV2, // smart tachograph, version 2
};

// "1", "2", "2.2".
const char* GenerationName(TGeneration generation);

// A GNSS position of a smart tachograph record (GNSSPlaceRecord and its
// authenticated form). Coordinates are none when the VU recorded the
// position as unknown.
struct TGnssPositionView {
    TTime time;          // TimeReal
    std::optional<double> latitude;  // degrees, north positive
    std::optional<double> longitude; // degrees, east positive
    std::uint8_t accuracy = 0;       // GNSSAccuracy: ten times the X.Y of the NMEA sentence
    std::optional<std::uint8_t> authenticationStatus; // version 2 records only
};

// A GeoCoordinates value (ten times +-DDMM.M or +-DDDMM.M) in degrees; none
// for the unknown position 7FFFFFh and for values outside the range the
// dictionary allows (maxDegrees: 90 for a latitude, 180 for a longitude).
std::optional<double> GeoCoordinateDegrees(std::int32_t value, int maxDegrees);
// A 3-byte big-endian two's complement integer, as GeoCoordinates stores each axis.
std::int32_t Signed24(std::uint32_t value);

// What a control did: its ControlType bits 'cvpd'.
struct TControlTypeView {
    std::uint8_t code = 0;
    bool cardDownloaded = false;
    bool vuDownloaded = false;
    bool printed = false;
    bool displayed = false;
};

// None for an empty number (all blanks, zeros or FFh): no card.
std::optional<TCardNumberView> CardNumberView(std::uint8_t cardType, std::uint8_t nation,
                                              std::span<const std::uint8_t, 16> number);
std::optional<TCardNumberView> CardNumberView(const TFullCardNumber& number);
TRegistrationView RegistrationView(std::uint8_t nation, std::span<const std::uint8_t, 14> number);
TRegistrationView RegistrationView(const TVehicleRegistrationIdentification& registration);
TControlTypeView ControlTypeView(std::uint8_t code);

} // namespace views
