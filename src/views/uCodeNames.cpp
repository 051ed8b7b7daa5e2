/*
 * Turns the one-byte codes of tachograph records into readable English names: event and fault
 * types, their purposes, card types, specific conditions, calibration purposes, place entries and
 * slot contents. Each function is a stateless lookup, either a switch or a table indexed by the
 * code. Each returns an empty string for a code it has no name for, so callers can test the result
 * for emptiness to tell known codes from unknown ones. Three of them name every code from 80h
 * upward "manufacturer specific".
 */
#include "uCodeNames.h"

#include <iterator>

namespace views {

// The high nibble picks a group and the low nibble indexes that group's table. For example, 23h
// gives group 2, index 3, "sensor internal data transfer error", while 2Fh falls past the
// six-entry sensor table and yields an empty string.
std::string EventFaultTypeName(std::uint8_t type)
{
    // Codes 00h-0Fh; with sixteen entries, every code of this group has a name.
    static const char* const kGeneral[] = {
        "general event",
        "insertion of a non valid card",
        "card conflict",
        "time overlap",
        "driving without an appropriate card",
        "card insertion while driving",
        "last card session not correctly closed",
        "over speeding",
        "power supply interruption",
        "motion data error",
        "vehicle motion conflict",
        "time conflict (GNSS versus VU internal clock)",
        "communication error with the remote communication facility",
        "absence of position information from GNSS receiver",
        "communication error with the external GNSS facility",
        "GNSS anomaly",
    };
    // Codes 10h-1Ch; with thirteen entries, 1Dh-1Fh yield an empty string.
    static const char* const kVuSecurity[] = {
        "VU security breach attempt",
        "motion sensor authentication failure",
        "tachograph card authentication failure",
        "unauthorised change of motion sensor",
        "card data input integrity error",
        "stored user data integrity error",
        "internal data transfer error",
        "unauthorised case opening",
        "hardware sabotage",
        "tamper detection of GNSS",
        "external GNSS facility authentication failure",
        "external GNSS facility certificate expired",
        "inconsistency between motion data and stored driver activity data",
    };
    // Codes 20h-25h; 26h-2Fh yield an empty string.
    static const char* const kSensorSecurity[] = {
        "sensor security breach attempt",
        "sensor authentication failure",
        "sensor stored data integrity error",
        "sensor internal data transfer error",
        "sensor unauthorised case opening",
        "sensor hardware sabotage",
    };
    // Codes 30h-3Ah; 3Bh-3Fh yield an empty string.
    static const char* const kFaults[] = {
        "recording equipment fault",
        "VU internal fault",
        "printer fault",
        "display fault",
        "downloading fault",
        "sensor fault",
        "internal GNSS receiver fault",
        "external GNSS facility fault",
        "remote communication facility fault",
        "ITS interface fault",
        "internal sensor fault",
    };
    // Codes a first-generation unit leaves reserved it never records: the
    // smart tachograph's table serves both.
    const std::size_t low = type & 0x0Fu;
    // Group 4 names only 40h. Groups 5 to 7 (50h-7Fh) give an empty string, and every code from
    // 80h up reads as manufacturer specific whatever its low nibble.
    switch (type >> 4) {
    case 0: return low < std::size(kGeneral) ? kGeneral[low] : "";
    case 1: return low < std::size(kVuSecurity) ? kVuSecurity[low] : "";
    case 2: return low < std::size(kSensorSecurity) ? kSensorSecurity[low] : "";
    case 3: return low < std::size(kFaults) ? kFaults[low] : "";
    case 4: return low == 0 ? "card fault" : "";
    default: return type >= 0x80 ? "manufacturer specific" : "";
    }
}

// Purposes 00h-07h have fixed names, 08h-7Fh give an empty string, and 80h-FFh read as
// manufacturer specific.
std::string EventFaultPurposeName(std::uint8_t purpose)
{
    switch (purpose) {
    case 0x00: return "one of the 10 most recent events or faults";
    case 0x01: return "the longest event for one of the last 10 days of occurrence";
    case 0x02: return "one of the 5 longest events over the last 365 days";
    case 0x03: return "the last event for one of the last 10 days of occurrence";
    case 0x04: return "the most serious event for one of the last 10 days of occurrence";
    case 0x05: return "one of the 5 most serious events over the last 365 days";
    case 0x06: return "the first event or fault after the last calibration";
    case 0x07: return "an active or on-going event or fault";
    default: return purpose >= 0x80 ? "manufacturer specific" : "";
    }
}

// Only codes 1 to 4 are named; 0 and everything above 4 give an empty string.
std::string CardTypeName(std::uint8_t type)
{
    switch (type) {
    case 1: return "driver card";
    case 2: return "workshop card";
    case 3: return "control card";
    case 4: return "company card";
    default: return "";
    }
}

std::string SpecificConditionName(std::uint8_t type)
{
    switch (type) {
    case 1: return "out of scope begin";
    case 2: return "out of scope end";
    case 3: return "ferry/train crossing";
    default: return "";
    }
}

// Codes 1 to 4 are named, 0 and 5-7Fh give an empty string, and 80h up read as manufacturer
// specific.
std::string CalibrationPurposeName(std::uint8_t purpose)
{
    switch (purpose) {
    case 1: return "activation";
    case 2: return "first installation";
    case 3: return "installation";
    case 4: return "periodic inspection";
    default: return purpose >= 0x80 ? "manufacturer specific" : "";
    }
}

std::string PlaceEntryName(std::uint8_t entryType)
{
    switch (entryType) {
    case 0: return "begin";
    case 1: return "end";
    default: return "";
    }
}

// The content of a card slot. Code 0 names an empty slot; codes 1 to 4 match those of
// CardTypeName.
std::string SlotCardName(std::uint8_t code)
{
    switch (code) {
    case 0: return "no card";
    case 1: return "driver card";
    case 2: return "workshop card";
    case 3: return "control card";
    case 4: return "company card";
    default: return "";
    }
}

} // namespace views
