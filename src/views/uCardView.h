#pragma once
// What a driver card holds, as a person reads it: the holder and the card,
// the licence, the lists (vehicles, places, events, faults, specific
// conditions), the last control, the last card download and the activities;
// from a smart tachograph application also the positions, the vehicle units,
// and on version 2 the border crossings and the loads.
//
// A card with both applications is viewed from its generation-2 one, whose
// files are the richer and whose activity file may hold other days.
//
// Times are TimeReal (seconds since 1970-01-01 UTC); 0 means the record holds
// none or holds "not set" (TTime). Odometers are none when not set. The lists leave out the empty records of the card's fixed-size files
// and run from the oldest entry to the newest.

#include "uActivityView.h"
#include "uCardCompleteness.h"
#include "uRecordView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class T1BDriverCard;
class TDriverCardImage;
class T1CDriverCard;

namespace views {

struct TCardIdentityView {
    std::uint8_t issuingNation = 0;
    std::string issuingNationAlpha;
    std::string cardNumber;
    std::string issuingAuthority;
    TTime issueDate;
    TTime validityBegin;
    TTime expiryDate;
    std::string surname;
    std::string firstNames;
    std::optional<std::string> birthDate; // "1970-01-31"; none when the date is not valid
    std::string preferredLanguage;
};

struct TDrivingLicenceView {
    std::string issuingAuthority;
    std::uint8_t issuingNation = 0;
    std::string issuingNationAlpha;
    std::string number;
};

struct TCardVehicleView {
    TTime firstUse;
    TTime lastUse;
    std::optional<std::uint32_t> odometerBeginKm;
    std::optional<std::uint32_t> odometerEndKm;
    TRegistrationView registration;
    std::uint16_t vuDataBlockCounter = 0; // BCD as read
    std::string vin;                      // smart tachograph cards; empty on generation-1 cards
};

struct TPlaceView {
    TTime time;
    std::uint8_t entryType = 0; // 0 begin, 1 end of a daily work period
    std::uint8_t country = 0;
    std::string countryAlpha;
    std::uint8_t region = 0;
    std::optional<std::uint32_t> odometerKm;
    std::optional<TGnssPositionView> gnss; // smart tachograph places
};

struct TCardIncidentView {
    std::uint8_t type = 0;
    TTime begin;
    TTime end;
    TRegistrationView vehicle;
};

struct TCardControlView {
    TControlTypeView type;
    TTime time;
    std::optional<TCardNumberView> controlCard;
    TRegistrationView vehicle;
    TTime downloadPeriodBegin;
    TTime downloadPeriodEnd;
};

struct TSpecificConditionView {
    TTime time;
    std::uint8_t type = 0;
};

struct TCurrentUseView {
    TTime sessionOpenTime;
    TRegistrationView vehicle;
};

// A vehicle unit the card was inserted in (smart tachograph cards).
struct TCardVehicleUnitView {
    TTime time; // the first insertion of the period of use
    std::uint8_t manufacturerCode = 0;
    std::uint8_t deviceId = 0;
    std::string softwareVersion;
};

// Where the vehicle was when the accumulated driving time reached a multiple
// of three hours.
struct TGnssAccumulatedDrivingView {
    TTime time;
    TGnssPositionView position;
    std::optional<std::uint32_t> odometerKm;
};

// Version 2 cards; the position's time is the crossing's.
struct TBorderCrossingView {
    std::uint8_t countryLeft = 0; // FFh: the VU could not tell the country
    std::string countryLeftAlpha;
    std::uint8_t countryEntered = 0;
    std::string countryEnteredAlpha;
    TGnssPositionView position;
    std::optional<std::uint32_t> odometerKm;
};

// Version 2 cards.
struct TLoadUnloadView {
    TTime time;
    std::uint8_t operationType = 0; // 1 load, 2 unload, 3 simultaneous load and unload
    TGnssPositionView position;
    std::optional<std::uint32_t> odometerKm;
};

// Version 2 cards.
struct TLoadTypeEntryView {
    TTime time;
    std::uint8_t loadType = 0; // 0 undefined, 1 goods, 2 passengers
};

struct TCardView {
    TGeneration generation = TGeneration::First; // the application the view was read from
    bool hasIdentification = false;
    TCardIdentityView identity;
    std::optional<std::uint32_t> lastDownload; // EF_Card_Download, when the card has it and it is set
    std::optional<TDrivingLicenceView> licence;
    std::vector<TCardVehicleView> vehicles;
    std::vector<TPlaceView> places;
    std::vector<TCardIncidentView> events;
    std::vector<TCardIncidentView> faults;
    std::optional<TCardControlView> lastControl;
    std::vector<TSpecificConditionView> specificConditions;
    std::optional<TCurrentUseView> currentUse;
    std::vector<TCardActivityDay> activities;
    // Smart tachograph applications only; empty for generation 1.
    std::vector<TGnssAccumulatedDrivingView> gnssAccumulatedDriving;
    std::vector<TCardVehicleUnitView> vehicleUnitsUsed;
    std::vector<TBorderCrossingView> borderCrossings;
    std::vector<TLoadUnloadView> loadUnloadOperations;
    std::vector<TLoadTypeEntryView> loadTypeEntries;
    // What of the files every download holds is missing or cut short.
    TCardCompleteness completeness;
};

// The application the views of a card read: the generation-2 one when the
// image holds its EF_Identification, or when there is no generation-1
// identification to read instead.
TGeneration ViewedGeneration(const TDriverCardImage& card);

TCardView ViewCard(const TDriverCardImage& card);
TCardView ViewCard(const T1BDriverCard& card);
TCardView ViewCard(const T1CDriverCard& card);

} // namespace views
