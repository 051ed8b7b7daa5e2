#pragma once
// What a VU download holds, as a person reads it: the vehicle and the
// overview's lists (company locks, controls), the card insertions and
// withdrawals, places and specific conditions of the downloaded days, their
// activities, the events and faults, over-speeding, time adjustments, the
// detailed speed and the technical data, and the blocks the download is made
// of.
//
// A smart tachograph download fills the same view, and what generation 2
// adds: GNSS positions of places, of every three hours of driving, of border
// crossings and of load/unload operations; power supply interruptions; the
// sensors and external GNSS facilities, the cards used and the drivers'
// consents of the technical data; the seals and calibration country of the
// calibrations. These stay empty for generation 1.
//
// Times are TimeReal (seconds since 1970-01-01 UTC); 0 means the record holds
// none or holds "not set" (TTime). Odometers and calibration constants are
// none when not set. A record that lies across midnight comes in both days' blocks: the
// lists hold it once. Lists keep the order of the download.

#include "uActivityView.h"
#include "uCardView.h"
#include "uRecordView.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TVuDownload;

namespace views {

struct TVuLastDownloadView {
    TTime time;
    std::optional<TCardNumberView> card;
    std::string companyOrWorkshop;
};

struct TCompanyLockView {
    TTime lockIn;
    TTime lockOut; // 0 while the lock holds
    std::string companyName;
    std::string companyAddress;
    std::optional<TCardNumberView> companyCard;
};

struct TVuControlView {
    TControlTypeView type;
    TTime time;
    std::optional<TCardNumberView> controlCard;
    TTime downloadPeriodBegin;
    TTime downloadPeriodEnd;
};

struct TCardInsertionView {
    std::string surname;
    std::string firstNames;
    std::optional<TCardNumberView> card;
    std::optional<std::string> cardExpiry; // "2030-12-31"
    TTime insertion;
    TTime withdrawal; // 0 while the card is in
    std::optional<std::uint32_t> odometerAtInsertionKm;
    std::optional<std::uint32_t> odometerAtWithdrawalKm;
    TSlot slot = TSlot::Driver;
    TRegistrationView previousVehicle;
    TTime previousWithdrawal;
    bool manualEntry = false;
};

struct TVuPlaceView {
    std::optional<TCardNumberView> card;
    TPlaceView place;
};

struct TVuIncidentView {
    std::uint8_t type = 0;
    std::uint8_t purpose = 0;
    TTime begin;
    TTime end;
    // Driver slot at begin, co-driver slot at begin, driver slot at end, co-driver slot at end.
    std::array<std::optional<TCardNumberView>, 4> cards;
    std::optional<int> similarEvents; // events only
};

struct TOverSpeedingControlView {
    TTime lastControl;
    TTime firstSince;
    int numberSince = 0;
};

struct TOverSpeedingEventView {
    std::uint8_t type = 0;
    std::uint8_t purpose = 0;
    TTime begin;
    TTime end;
    int maxSpeedKmh = 0;
    int averageSpeedKmh = 0;
    std::optional<TCardNumberView> card; // in the driver slot at begin
    int similarEvents = 0;
};

struct TTimeAdjustmentView {
    TTime oldTime;
    TTime newTime;
    std::string workshopName;
    std::string workshopAddress;
    std::optional<TCardNumberView> workshopCard;
};

// One minute of detailed speed: 60 values in km/h, one per second from begin.
struct TSpeedMinuteView {
    TTime begin;
    std::array<std::uint8_t, 60> speedsKmh{};
};

struct TSerialNumberView {
    std::uint32_t serialNumber = 0;
    std::uint16_t monthYear = 0; // BCD mmyy as read
    std::uint8_t equipmentType = 0;
    std::uint8_t manufacturerCode = 0;
};

struct TSealView {
    std::uint8_t equipmentType = 0;
    std::string manufacturerCode;
    std::string identifier;
};

struct TCalibrationView {
    std::uint8_t purpose = 0;
    std::string workshopName;
    std::string workshopAddress;
    std::optional<TCardNumberView> workshopCard;
    TTime workshopCardExpiry;
    std::string vin;
    TRegistrationView registration;
    // None where the record holds the no-value code.
    std::optional<int> wImpulsesPerKm;
    std::optional<int> kImpulsesPerKm;
    std::optional<double> tyreCircumferenceMm; // l, in 1/8 mm on the medium
    std::string tyreSize;
    std::optional<int> authorisedSpeedKmh;
    std::optional<std::uint32_t> oldOdometerKm;
    std::optional<std::uint32_t> newOdometerKm;
    TTime oldTime;
    TTime newTime;
    TTime nextCalibration;
    // Smart tachographs: the seals in use (unused records left out); version 2
    // adds the rest.
    std::vector<TSealView> seals;
    // None where the equipment is not fitted.
    std::optional<TSerialNumberView> sensorSerialNumber;
    std::optional<TSerialNumberView> gnssSerialNumber; // external GNSS facility
    std::optional<TSerialNumberView> rcmSerialNumber;  // remote communication facility
    std::optional<std::uint8_t> byDefaultLoadType;     // LoadType: 0 undefined, 1 goods, 2 passengers
    std::optional<std::uint8_t> calibrationCountry;
    std::string calibrationCountryAlpha;
    TTime calibrationCountryTime;
};

// A motion sensor paired with the VU, or an external GNSS facility coupled with it.
struct TSensorView {
    TSerialNumberView serialNumber;
    std::string approvalNumber;
    TTime date; // of the pairing or coupling
};

// A card a smart VU has seen.
struct TVuCardUsedView {
    std::optional<TCardNumberView> card;
    TSerialNumberView serialNumber;   // the card's, from its EF_ICC
    std::string structureVersion;     // CardStructureVersion in hex, "0101"
};

struct TItsConsentView {
    std::optional<TCardNumberView> card;
    bool consent = false;
};

struct TVuTechnicalView {
    std::string manufacturerName;
    std::string manufacturerAddress;
    std::string partNumber;
    TSerialNumberView serialNumber;
    std::string softwareVersion;
    TTime softwareInstallation;
    TTime manufacturingDate;
    std::string approvalNumber;
    TSerialNumberView sensorSerialNumber;
    // A smart VU: the pairing with the latest date.
    std::string sensorApprovalNumber;
    TTime sensorFirstPairing;
    std::vector<TCalibrationView> calibrations;

    // Smart tachographs.
    std::optional<std::uint8_t> vuGeneration;
    std::optional<bool> generation1CardsSupported; // VuAbility
    std::string digitalMapVersion;                  // version 2
    std::vector<TSensorView> sensorsPaired;
    std::vector<TSensorView> externalGnssCoupled;
    std::vector<TVuCardUsedView> cardsUsed;
    std::vector<TItsConsentView> itsConsents;
};

// The vehicle's position when its accumulated driving reached a multiple of three hours.
struct TVuGnssAccumulatedDrivingView {
    TTime time;
    std::optional<TCardNumberView> driverCard;   // in the driver slot
    std::optional<TCardNumberView> coDriverCard; // in the co-driver slot
    TGnssPositionView position;
    std::optional<std::uint32_t> odometerKm;
};

struct TVuBorderCrossingView {
    std::optional<TCardNumberView> driverCard;
    std::optional<TCardNumberView> coDriverCard;
    std::uint8_t countryLeft = 0; // NationNumeric; FFh the rest of the world
    std::string countryLeftAlpha;
    std::uint8_t countryEntered = 0;
    std::string countryEnteredAlpha;
    TGnssPositionView position; // its time is the crossing's
    std::optional<std::uint32_t> odometerKm;
};

struct TVuLoadUnloadView {
    TTime time;
    std::uint8_t operation = 0; // OperationType: 1 load, 2 unload, 3 both at once
    std::optional<TCardNumberView> driverCard;
    std::optional<TCardNumberView> coDriverCard;
    TGnssPositionView position;
    std::optional<std::uint32_t> odometerKm;
};

// What the reader met that the data dictionary does not have.
struct TVuNoteView {
    std::size_t offset = 0;
    std::string text;
};

struct TVuBlockView {
    std::uint8_t trep = 0;
    std::string name; // "overview", "activities", ...
    std::size_t offset = 0;
    std::size_t size = 0;
    std::optional<std::uint32_t> day; // the date of an activities block
};

struct TVuView {
    // The overview's generation, else the first block's.
    TGeneration generation = TGeneration::First;
    bool hasOverview = false;
    std::string vin;
    TRegistrationView registration;
    TTime currentDateTime;
    TTime downloadableBegin;
    TTime downloadableEnd;
    std::uint8_t cardSlotsStatus = 0;
    std::uint8_t driverSlotCard = 0;   // low nibble: 0 none, 1 driver, 2 workshop, 3 control, 4 company
    std::uint8_t coDriverSlotCard = 0; // high nibble
    TVuLastDownloadView lastDownload;
    std::vector<TCompanyLockView> companyLocks;
    std::vector<TVuControlView> controls;

    std::vector<TCardInsertionView> cardInsertions;
    std::vector<TVuPlaceView> places;
    std::vector<TSpecificConditionView> specificConditions;
    std::vector<TVuActivityDay> activities;

    std::vector<TVuIncidentView> faults;
    std::vector<TVuIncidentView> events;
    std::optional<TOverSpeedingControlView> overSpeedingControl;
    std::vector<TOverSpeedingEventView> overSpeedingEvents;
    std::vector<TTimeAdjustmentView> timeAdjustments;

    std::vector<TSpeedMinuteView> detailedSpeed;
    std::optional<TVuTechnicalView> technical;

    // Smart tachographs.
    std::vector<TVuGnssAccumulatedDrivingView> gnssAccumulatedDriving;
    std::vector<TVuBorderCrossingView> borderCrossings;
    std::vector<TVuLoadUnloadView> loadUnloadOperations;
    std::vector<TVuIncidentView> powerSupplyInterruptions;

    std::vector<TVuBlockView> blocks;
    std::vector<TVuNoteView> notes;
};

// The calibration whose next calibration date is due: of the records with
// that date set, the latest (by its new date-time, then its place in the
// list); none when no record sets it.
const TCalibrationView* LatestCalibration(const TVuTechnicalView& technical);

// The generation of a VU transfer response.
TGeneration VuGeneration(std::uint8_t trep);

TVuView ViewVu(const TVuDownload& download);

} // namespace views
