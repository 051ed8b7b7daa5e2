/*
 * Builds the readable TVuView of a parsed VU download. ViewVu walks the download's blocks in order
 * and lists every one of them. It passes a generation-1 block to its reader by type (76 01 to 76
 * 05) and a smart tachograph block to AddSmart, which picks a reader by the low nibble of its
 * TREP. Each reader turns records into view records through the text, date, odometer and card
 * helpers, so a no-value code comes out as none rather than as a value. Only the first overview is
 * used, and the first technical block gives the identification while later ones add their lists.
 * One DayRecords, shared over the whole walk, keeps each day record once when several day blocks
 * hold it.
 */
#include "uVuView.h"

#include "uTachy1BDownload.h"
#include "uTachy1CActivityRecords.h"
#include "uTachy1CEventRecords.h"
#include "uTachy1COverviewRecords.h"
#include "uTachy1CTechnicalRecords.h"
#include "uViewText.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace views {

namespace {

// The key that the DayRecords sets use for a card: its nation number and card number joined by
// "/". Every cardless record gets the same empty key, so two such records are told apart only by
// the other parts of their key.
std::string CardKey(const std::optional<TCardNumberView>& card)
{
    return card ? std::to_string(card->nation) + "/" + card->number : std::string();
}

TSerialNumberView SerialNumber(const TExtendedSerialNumber& s)
{
    // Copies the four parts in the order TSerialNumberView takes them: serial number, month and
    // year, type, manufacturer code.
    return {s.serialNumber, s.monthYear, s.type, s.manufacturerCode};
}

std::optional<TCardNumberView> CardWithGeneration(const vu1c::TFullCardNumberAndGeneration& card)
{
    // The full card number is dereferenced without a check. The generation is added only when
    // CardNumberView gives a card, so a record that names no card stays none.
    auto view = CardNumberView(*card.fullCardNumber);
    if (view)
        view->generation = card.generation;
    return view;
}

TGnssPositionView Position(const vu1c::TGnssPlaceRecord& r)
{
    // Each 24-bit coordinate is read as signed before it is turned into degrees. Latitude is
    // passed with 90 and longitude with 180. Accuracy and authentication status are copied
    // unchanged.
    return {r.timeStamp, GeoCoordinateDegrees(Signed24(r.latitude), 90), GeoCoordinateDegrees(Signed24(r.longitude), 180),
            r.gnssAccuracy, r.authenticationStatus};
}

void AddOverview(TVuView& view, const TF7601& overview)
{
    // Set first, so that ViewVu and AddSmart skip every later overview block.
    view.hasOverview = true;
    view.vin = PlainText(overview.VehicleIdentificationNumber());
    view.registration = RegistrationView(overview.VehicleRegistrationIdentification());
    view.currentDateTime = overview.CurrentDateTime();
    view.downloadableBegin = overview.VuDownloadablePeriode().minDownloadableTime;
    view.downloadableEnd = overview.VuDownloadablePeriode().maxDownloadableTime;
    view.cardSlotsStatus = overview.CardSlotStatus();
    // The slot status byte holds the driver slot in its low nibble and the co-driver slot in its
    // high nibble. For 31h, driverSlotCard is 1 and coDriverSlotCard is 3.
    view.driverSlotCard = overview.CardSlotStatus() & 0x0F;
    view.coDriverSlotCard = static_cast<std::uint8_t>(overview.CardSlotStatus() >> 4);
    const TVuDownloadActivityData& last = overview.VuDownloadActivityData();
    view.lastDownload = {last.downloadingTime, CardNumberView(*last.fullCardNumber),
                         CodePageText(last.companyOrWorkshopName)};
    // Company locks and controls are appended in the order the block lists them.
    for (const auto& lock : overview.VuCompanyLocksData().records)
        view.companyLocks.push_back({lock->lockInTime, lock->lockOutTime, CodePageText(lock->companyName),
                                     CodePageText(lock->companyAddress), CardNumberView(*lock->companyCardNumber)});
    for (const auto& control : overview.VuControlActivityData().records)
        view.controls.push_back({ControlTypeView(control->controlType), control->controlTime,
                                 CardNumberView(*control->controlCardNumber), control->downloadPeriodeBeginTime,
                                 control->downloadPeriodeEndTime});
}

void AddSmartOverview(TVuView& view, const vu1c::TVuOverview& overview)
{
    view.hasOverview = true;
    // Every smart overview item is optional. A missing item leaves its view field at its default,
    // so the view can show a VIN but no period, for example.
    if (const auto* vin = overview.First<vu1c::TVehicleIdentificationNumber>())
        view.vin = PlainText(vin->value);
    // The registration is set only when a number is present. The nation comes from its own item.
    if (const auto number = overview.RegistrationNumber())
        view.registration = RegistrationView(overview.RegistrationNation(), *number);
    view.currentDateTime = overview.CurrentDateTime();
    if (const auto* period = overview.First<vu1c::TVuDownloadablePeriod>()) {
        view.downloadableBegin = period->Value().minDownloadableTime;
        view.downloadableEnd = period->Value().maxDownloadableTime;
    }
    if (const auto* slots = overview.First<vu1c::TCardSlotsStatus>()) {
        // The same nibble split as the generation-1 overview, taken from the single status byte.
        view.cardSlotsStatus = slots->value[0];
        view.driverSlotCard = slots->value[0] & 0x0F;
        view.coDriverSlotCard = static_cast<std::uint8_t>(slots->value[0] >> 4);
    }
    if (const auto* last = overview.First<vu1c::TVuDownloadActivityData>())
        view.lastDownload = {last->downloadingTime, CardWithGeneration(*last->fullCardNumberAndGeneration),
                             CodePageText(last->companyOrWorkshopName)};
    for (const auto* lock : overview.Records<vu1c::TVuCompanyLocksRecord>())
        view.companyLocks.push_back({lock->lockInTime, lock->lockOutTime, CodePageText(lock->companyName),
                                     CodePageText(lock->companyAddress),
                                     CardWithGeneration(*lock->companyCardNumberAndGeneration)});
    for (const auto* control : overview.Records<vu1c::TVuControlActivityRecord>())
        view.controls.push_back({ControlTypeView(control->controlType), control->controlTime,
                                 CardWithGeneration(*control->controlCardNumberAndGeneration),
                                 control->downloadPeriodBeginTime, control->downloadPeriodEndTime});
}

// Records of the days' blocks, each once.
struct DayRecords {
    std::set<std::tuple<std::string, std::uint32_t, int>> insertions;
    std::set<std::tuple<std::string, std::uint32_t, int>> places;
    std::set<std::pair<std::uint32_t, int>> conditions;
    // kind is 0 for accumulated driving, 1 for a border crossing and 2 for a load or unload
    // operation. This keeps records of different kinds with the same time and odometer apart.
    std::set<std::tuple<int, std::uint32_t, std::optional<std::uint32_t>>> positions; // kind, time, odometer
};

TPlaceView Place(const TPlaceRecord& p, std::optional<TGnssPositionView> gnss)
{
    // The country is given both as its number and as its distinguishing sign. The odometer is none
    // when it holds FFFFFFh.
    return {p.entryTime,
            p.entryTypeDailyWorkPeriod,
            p.dailyWorkPeriodCountry,
            NationAlpha(p.dailyWorkPeriodCountry),
            p.dailyWorkPeriodRegion,
            OdometerKm(p.vehicleOdometerValue),
            std::move(gnss)};
}

void AddDay(TVuView& view, DayRecords& seen, const TF7602& day)
{
    // Slot number 1 is the co-driver's slot, and any other number is read as the driver's. The
    // manual entry flag counts only when it is exactly 1.
    for (const auto& r : day.vuCardIWData->records) {
        TCardInsertionView v;
        v.surname = CodePageText(r->cardHolderName->holderSurname);
        v.firstNames = CodePageText(r->cardHolderName->holderFirstNames);
        v.card = CardNumberView(*r->fullCardNumber);
        v.cardExpiry = BcdDate(r->cardExpiryDate);
        v.insertion = r->cardInsertionTime;
        v.withdrawal = r->cardWithdrawalTime;
        v.odometerAtInsertionKm = OdometerKm(r->vehicleOdometerValueAtInsertion);
        v.odometerAtWithdrawalKm = OdometerKm(r->vehicleOdometerValueAtWithdrawal);
        v.slot = r->cardSlotNumber == 1 ? TSlot::CoDriver : TSlot::Driver;
        v.previousVehicle = RegistrationView(*r->previousVehicleInfo->vehicleRegistrationIdentification);
        v.previousWithdrawal = r->previousVehicleInfo->cardWithdrawalTime;
        v.manualEntry = r->manualInputFlag == 1;
        // A card inserted at the same time in the same slot is shown once, even when two
        // overlapping day blocks both hold the record.
        if (seen.insertions.emplace(CardKey(v.card), v.insertion, r->cardSlotNumber).second)
            view.cardInsertions.push_back(std::move(v));
    }
    // Generation-1 places carry no GNSS position. They are deduplicated by card, entry time and
    // entry type.
    for (const auto& r : day.vuPlaceDailyWorkPeriodData->records) {
        const TPlaceRecord& p = *r->placeRecord;
        TVuPlaceView v{CardNumberView(*r->fullCardNumber), Place(p, std::nullopt)};
        if (seen.places.emplace(CardKey(v.card), p.entryTime, p.entryTypeDailyWorkPeriod).second)
            view.places.push_back(std::move(v));
    }
    // A specific condition is kept once for each pair of time and type.
    for (const auto& r : day.vuSpecificConditionData->records)
        if (seen.conditions.emplace(r->entryTime, r->specificConditionType).second)
            view.specificConditions.push_back({r->entryTime, r->specificConditionType});
}

void AddSmartDay(TVuView& view, DayRecords& seen, const vu1c::TVuBlock& day)
{
    // Matches AddDay, except that cards carry their generation. Because the sets are shared, a
    // record already shown from a generation-1 day block is not added again here.
    for (const auto* r : day.Records<vu1c::TVuCardIWRecord>()) {
        TCardInsertionView v;
        v.surname = CodePageText(r->cardHolderName->holderSurname);
        v.firstNames = CodePageText(r->cardHolderName->holderFirstNames);
        v.card = CardWithGeneration(*r->fullCardNumberAndGeneration);
        v.cardExpiry = BcdDate(r->cardExpiryDate);
        v.insertion = r->cardInsertionTime;
        v.withdrawal = r->cardWithdrawalTime;
        v.odometerAtInsertionKm = OdometerKm(r->vehicleOdometerValueAtInsertion);
        v.odometerAtWithdrawalKm = OdometerKm(r->vehicleOdometerValueAtWithdrawal);
        v.slot = r->cardSlotNumber == 1 ? TSlot::CoDriver : TSlot::Driver;
        v.previousVehicle = RegistrationView(*r->previousVehicleInfo->vehicleRegistrationIdentification);
        v.previousWithdrawal = r->previousVehicleInfo->cardWithdrawalTime;
        v.manualEntry = r->manualInputFlag == 1;
        if (seen.insertions.emplace(CardKey(v.card), v.insertion, r->cardSlotNumber).second)
            view.cardInsertions.push_back(std::move(v));
    }
    for (const auto* r : day.Records<vu1c::TVuPlaceDailyWorkPeriodRecord>()) {
        const TPlaceRecord& p = *r->placeRecord;
        // Each smart place record includes the GNSS position taken at its entry.
        TVuPlaceView v{CardWithGeneration(*r->fullCardNumberAndGeneration), Place(p, Position(*r->entryGnssPlaceRecord))};
        if (seen.places.emplace(CardKey(v.card), p.entryTime, p.entryTypeDailyWorkPeriod).second)
            view.places.push_back(std::move(v));
    }
    for (const auto* r : day.Records<vu1c::TSpecificConditionRecord>())
        if (seen.conditions.emplace(r->Value().entryTime, r->Value().specificConditionType).second)
            view.specificConditions.push_back({r->Value().entryTime, r->Value().specificConditionType});
    for (const auto* r : day.Records<vu1c::TVuGnssAdRecord>()) {
        const auto km = OdometerKm(r->vehicleOdometerValue);
        // Deduplicated by kind 0, timestamp and odometer. A driving record with an unset odometer
        // still counts as its own key with none in it.
        if (seen.positions.emplace(0, r->timeStamp, km).second)
            view.gnssAccumulatedDriving.push_back({r->timeStamp, CardWithGeneration(*r->cardNumberAndGenDriverSlot),
                                                   CardWithGeneration(*r->cardNumberAndGenCodriverSlot),
                                                   Position(*r->gnssPlaceRecord), km});
    }
    for (const auto* r : day.Records<vu1c::TVuBorderCrossingRecord>()) {
        const auto km = OdometerKm(r->vehicleOdometerValue);
        // A border crossing has no timestamp of its own, so its key uses the timestamp of its
        // authenticated GNSS place.
        if (seen.positions.emplace(1, r->gnssPlaceAuthRecord->timeStamp, km).second)
            view.borderCrossings.push_back({CardWithGeneration(*r->cardNumberAndGenDriverSlot),
                                            CardWithGeneration(*r->cardNumberAndGenCodriverSlot), r->countryLeft,
                                            NationAlpha(r->countryLeft), r->countryEntered,
                                            NationAlpha(r->countryEntered), Position(*r->gnssPlaceAuthRecord), km});
    }
    for (const auto* r : day.Records<vu1c::TVuLoadUnloadRecord>()) {
        const auto km = OdometerKm(r->vehicleOdometerValue);
        if (seen.positions.emplace(2, r->timeStamp, km).second)
            view.loadUnloadOperations.push_back({r->timeStamp, r->operationType,
                                                 CardWithGeneration(*r->cardNumberAndGenDriverSlot),
                                                 CardWithGeneration(*r->cardNumberAndGenCodriverSlot),
                                                 Position(*r->gnssPlaceAuthRecord), km});
    }
}

TVuIncidentView Incident(const TVuIncidentRecord& r)
{
    TVuIncidentView v;
    v.type = r.type;
    v.purpose = r.recordPurpose;
    v.begin = r.beginTime;
    v.end = r.endTime;
    // The loop runs over the view's fixed number of card slots and reads the same index from the
    // record.
    for (std::size_t i = 0; i < v.cards.size(); ++i)
        v.cards[i] = CardNumberView(*r.cardNumbers[i]);
    return v;
}

void AddEventsAndFaults(TVuView& view, const TF7603& block)
{
    // Faults and events are appended, so two 76 03 blocks add up their lists.
    for (const auto& r : block.vuFaultData->records)
        view.faults.push_back(Incident(*r));
    for (const auto& r : block.vuEventData->records) {
        view.events.push_back(Incident(*r));
        view.events.back().similarEvents = r->similarEventsNumber;
    }
    const TVuOverSpeedingControlData& control = *block.vuOverSpeedingControlData;
    // Every generation-1 76 03 block replaces the over-speeding control data, so the last block
    // read is the one shown.
    view.overSpeedingControl = TOverSpeedingControlView{control.lastOverspeedControlTime, control.firstOverspeedSince,
                                                        control.numberOfOverspeedSince};
    for (const auto& r : block.vuOverSpeedingEventData->records)
        view.overSpeedingEvents.push_back({r->eventType, r->eventRecordPurpose, r->eventBeginTime, r->eventEndTime,
                                           r->maxSpeedValue, r->averageSpeedValue,
                                           CardNumberView(*r->cardNumberDriverSlotBegin), r->similarEventsNumber});
    for (const auto& r : block.vuTimeAdjustmentData->records)
        view.timeAdjustments.push_back({r->oldTimeValue, r->newTimeValue, CodePageText(r->workshopName),
                                        CodePageText(r->workshopAddress), CardNumberView(*r->workshopCardNumber)});
}

// The smart counterpart of Incident. Its cards also carry their generation.
TVuIncidentView Incident(const vu1c::TVuIncidentRecord& r)
{
    TVuIncidentView v;
    v.type = r.type;
    v.purpose = r.recordPurpose;
    v.begin = r.beginTime;
    v.end = r.endTime;
    for (std::size_t i = 0; i < v.cards.size(); ++i)
        v.cards[i] = CardWithGeneration(*r.cardNumbers[i]);
    return v;
}

void AddSmartEventsAndFaults(TVuView& view, const vu1c::TVuBlock& block)
{
    for (const auto* r : block.Records<vu1c::TVuFaultRecord>())
        view.faults.push_back(Incident(*r));
    for (const auto* r : block.Records<vu1c::TVuEventRecord>()) {
        view.events.push_back(Incident(*r));
        view.events.back().similarEvents = r->similarEventsNumber;
    }
    // Unlike generation 1, the control data is replaced only when the block holds it.
    if (const auto* r = block.First<vu1c::TVuOverSpeedingControlData>())
        view.overSpeedingControl = TOverSpeedingControlView{
            r->Value().lastOverspeedControlTime, r->Value().firstOverspeedSince, r->Value().numberOfOverspeedSince};
    for (const auto* r : block.Records<vu1c::TVuOverSpeedingEventRecord>())
        view.overSpeedingEvents.push_back({r->eventType, r->eventRecordPurpose, r->eventBeginTime, r->eventEndTime,
                                           r->maxSpeedValue, r->averageSpeedValue,
                                           CardWithGeneration(*r->cardNumberAndGenDriverSlotBegin), r->similarEventsNumber});
    for (const auto* r : block.Records<vu1c::TVuTimeAdjustmentRecord>())
        view.timeAdjustments.push_back({r->oldTimeValue, r->newTimeValue, CodePageText(r->workshopName),
                                        CodePageText(r->workshopAddress),
                                        CardWithGeneration(*r->workshopCardNumberAndGeneration)});
}

void AddSpeedMinute(TVuView& view, const TVuDetailedSpeedBlock& r)
{
    TSpeedMinuteView minute;
    minute.begin = r.speedBlockBeginDate;
    // Copies each second of the minute in order. The destination must hold at least as many speeds
    // as the record.
    std::copy(std::begin(r.speedsPerSecond), std::end(r.speedsPerSecond), minute.speedsKmh.begin());
    view.detailedSpeed.push_back(minute);
}

void AddSpeed(TVuView& view, const TF7604& block)
{
    for (const auto& r : block.vuDetailedSpeedData->records)
        AddSpeedMinute(view, *r);
}

TCalibrationView Calibration(const ::TVuCalibrationRecord& r)
{
    TCalibrationView v;
    v.purpose = r.calibrationPurpose;
    v.workshopName = CodePageText(r.workshopName);
    v.workshopAddress = CodePageText(r.workshopAddress);
    v.workshopCard = CardNumberView(*r.workshopCardNumber);
    v.workshopCardExpiry = r.workshopCardExpiryDate;
    v.vin = PlainText(r.vehicleIdentificationNumber);
    v.registration = RegistrationView(*r.vehicleRegistrationIdentification);
    // w, k and l are set only when they are not FFFFh, so an unset constant stays none instead of
    // showing 65535.
    if (IsWordSet(r.wVehicleCharacteristicConstant))
        v.wImpulsesPerKm = r.wVehicleCharacteristicConstant;
    if (IsWordSet(r.kConstantOfRecordingEquipment))
        v.kImpulsesPerKm = r.kConstantOfRecordingEquipment;
    if (IsWordSet(r.lTyreCircumference))
        v.tyreCircumferenceMm = r.lTyreCircumference / 8.0;
    v.tyreSize = PlainText(r.tyreSize);
    // FFh means no authorised speed.
    if (IsSpeedSet(r.authorisedSpeed))
        v.authorisedSpeedKmh = r.authorisedSpeed;
    v.oldOdometerKm = OdometerKm(r.oldOdometerValue);
    v.newOdometerKm = OdometerKm(r.newOdometerValue);
    v.oldTime = r.oldTimeValue;
    v.newTime = r.newTimeValue;
    v.nextCalibration = r.nextCalibrationDate;
    return v;
}

// None for the serial number of equipment that is not fitted (all FFh or all zero).
std::optional<TSerialNumberView> FittedSerialNumber(const TExtendedSerialNumber& s)
{
    // Only these two fills count as "not fitted". A serial number with any part differing from the
    // fill is shown.
    const bool none = (s.serialNumber == 0xFFFFFFFF && s.monthYear == 0xFFFF && s.type == 0xFF &&
                       s.manufacturerCode == 0xFF) ||
                      (s.serialNumber == 0 && s.monthYear == 0 && s.type == 0 && s.manufacturerCode == 0);
    return none ? std::nullopt : std::optional<TSerialNumberView>(SerialNumber(s));
}

TCalibrationView Calibration(const vu1c::TVuCalibrationRecord& r)
{
    TCalibrationView v = Calibration(*r.calibration);
    // Seals of equipment type 16 are left out. The others keep their type, manufacturer code and
    // identifier.
    for (const auto& seal : r.sealDataVu)
        if (seal->equipmentType != 16)
            v.seals.push_back({seal->equipmentType, PlainText(seal->manufacturerCode), PlainText(seal->sealIdentifier)});
    // The sensor, GNSS and RCM serial numbers, load type and calibration country are read only
    // when the record holds a sensor serial number. In that case the GNSS and RCM serials are
    // dereferenced as well.
    if (r.sensorSerialNumber) {
        v.sensorSerialNumber = FittedSerialNumber(*r.sensorSerialNumber);
        v.gnssSerialNumber = FittedSerialNumber(*r.sensorGnssSerialNumber);
        v.rcmSerialNumber = FittedSerialNumber(*r.rcmSerialNumber);
        v.byDefaultLoadType = r.byDefaultLoadType;
        v.calibrationCountry = r.calibrationCountry;
        v.calibrationCountryAlpha = NationAlpha(r.calibrationCountry);
        v.calibrationCountryTime = r.calibrationCountryTimestamp;
    }
    return v;
}

TSensorView Sensor(const vu1c::TSensorRecord& r)
{
    return {SerialNumber(*r.sensorSerialNumber), PlainText(r.sensorApprovalNumber), r.date};
}

void AddSmartTechnical(TVuView& view, const vu1c::TVuBlock& block)
{
    // The first technical block creates the view. Later blocks reuse it.
    if (!view.technical)
        view.technical.emplace();
    TVuTechnicalView& t = *view.technical;
    // A second technical data block adds its lists to the first one's identification.
    if (const auto* id = block.First<vu1c::TVuIdentification>(); id && !t.vuGeneration) {
        t.manufacturerName = CodePageText(id->vuManufacturerName);
        t.manufacturerAddress = CodePageText(id->vuManufacturerAddress);
        t.partNumber = PlainText(id->vuPartNumber);
        t.serialNumber = SerialNumber(*id->vuSerialNumber);
        t.softwareVersion = PlainText(id->vuSoftwareIdentification->vuSoftwareVersion);
        t.softwareInstallation = id->vuSoftwareIdentification->vuSoftInstallationDate;
        t.manufacturingDate = id->vuManufacturingDate;
        t.approvalNumber = PlainText(id->vuApprovalNumber);
        t.vuGeneration = id->vuGeneration;
        // Generation-1 cards count as supported when bit 0 of vuAbility is clear.
        t.generation1CardsSupported = (id->vuAbility & 0x01) == 0;
        if (id->hasDigitalMapVersion)
            t.digitalMapVersion = PlainText(id->vuDigitalMapVersion);
    }
    for (const auto* r : block.Records<vu1c::TSensorPairedRecord>()) {
        t.sensorsPaired.push_back(Sensor(*r));
        // The first paired sensor is always taken. After that, any pairing dated the same or later
        // replaces it, so the view shows the latest pairing and ties go to the record read last.
        // sensorFirstPairing receives that record's date.
        if (t.sensorsPaired.size() == 1 || r->date >= t.sensorFirstPairing) {
            t.sensorSerialNumber = t.sensorsPaired.back().serialNumber;
            t.sensorApprovalNumber = t.sensorsPaired.back().approvalNumber;
            t.sensorFirstPairing = r->date;
        }
    }
    for (const auto* r : block.Records<vu1c::TSensorExternalGnssCoupledRecord>())
        t.externalGnssCoupled.push_back(Sensor(*r));
    for (const auto* r : block.Records<vu1c::TVuCalibrationRecord>())
        t.calibrations.push_back(Calibration(*r));
    for (const auto* r : block.Records<vu1c::TVuCardRecord>())
        t.cardsUsed.push_back({CardWithGeneration(*r->cardNumberAndGenerationInformation),
                               SerialNumber(*r->cardExtendedSerialNumber),
                               Hex4(static_cast<std::uint16_t>(r->cardStructureVersion[0] << 8 |
                                                               r->cardStructureVersion[1]))});
    for (const auto* r : block.Records<vu1c::TVuItsConsentRecord>())
        t.itsConsents.push_back({CardWithGeneration(*r->cardNumberAndGen), r->consent != 0});
    for (const auto* r : block.Records<vu1c::TVuPowerSupplyInterruptionRecord>()) {
        TVuIncidentView v;
        v.type = r->eventType;
        v.purpose = r->eventRecordPurpose;
        v.begin = r->eventBeginTime;
        v.end = r->eventEndTime;
        // The four cards are the driver and co-driver at the interruption's begin, followed by the
        // driver and co-driver at its end.
        v.cards = {CardWithGeneration(*r->cardNumberAndGenDriverSlotBegin), CardWithGeneration(*r->cardNumberAndGenCodriverSlotBegin),
                   CardWithGeneration(*r->cardNumberAndGenDriverSlotEnd), CardWithGeneration(*r->cardNumberAndGenCodriverSlotEnd)};
        v.similarEvents = r->similarEventsNumber;
        view.powerSupplyInterruptions.push_back(std::move(v));
    }
}

// A smart tachograph's response by its kind.
void AddSmart(TVuView& view, DayRecords& seen, const vu1c::TVuBlock& block, TVuBlockView& shown)
{
    // The low nibble of the TREP selects the response kind. The static_casts below depend on the
    // block's type matching that nibble. Kinds other than 1 to 5 add nothing, but ViewVu still
    // lists the block.
    switch (block.Trep() & 0x0F) {
    case 0x01:
        // Only the first overview of the download is used, whichever generation provided it.
        if (!view.hasOverview)
            AddSmartOverview(view, static_cast<const vu1c::TVuOverview&>(block));
        break;
    case 0x02:
        // The date goes on the listed block entry as well as into the view's day records.
        shown.day = static_cast<const vu1c::TVuActivities&>(block).DateOfDayDownloaded();
        AddSmartDay(view, seen, block);
        break;
    case 0x03: AddSmartEventsAndFaults(view, block); break;
    case 0x04:
        for (const auto* r : block.Records<vu1c::TVuDetailedSpeedBlock>())
            AddSpeedMinute(view, r->Value());
        break;
    case 0x05: AddSmartTechnical(view, block); break;
    default: break;
    }
}

void AddTechnical(TVuView& view, const TF7605& block)
{
    // A second 76 05 block adds its calibrations to the first one's identification.
    if (!view.technical) {
        const TVuIdentification& id = *block.vuIdentification;
        const TSensorPaired& sensor = *block.sensorPaired;
        TVuTechnicalView t;
        t.manufacturerName = CodePageText(id.vuManufacturerName);
        t.manufacturerAddress = CodePageText(id.vuManufacturerAddress);
        t.partNumber = PlainText(id.vuPartNumber);
        t.serialNumber = SerialNumber(*id.vuSerialNumber);
        t.softwareVersion = PlainText(id.vuSoftwareIdentification->vuSoftwareVersion);
        t.softwareInstallation = id.vuSoftwareIdentification->vuSoftInstallationDate;
        t.manufacturingDate = id.vuManufacturingDate;
        t.approvalNumber = PlainText(id.vuApprovalNumber);
        t.sensorSerialNumber = SerialNumber(*sensor.sensorSerialNumber);
        t.sensorApprovalNumber = PlainText(sensor.sensorApprovalNumber);
        t.sensorFirstPairing = sensor.sensorPairingDateFirst;
        view.technical = std::move(t);
    }
    for (const auto& r : block.vuCalibrationData->records)
        view.technical->calibrations.push_back(Calibration(*r));
}

} // namespace

const TCalibrationView* LatestCalibration(const TVuTechnicalView& technical)
{
    // Returns the calibration with the greatest newTime among those that name a next calibration
    // date. A later entry wins a tie. Returns nullptr when the list is empty or no entry has that
    // date.
    const TCalibrationView* latest = nullptr;
    for (const TCalibrationView& c : technical.calibrations)
        if (c.nextCalibration.Set() && (!latest || c.newTime >= latest->newTime))
            latest = &c;
    return latest;
}

TGeneration VuGeneration(std::uint8_t trep)
{
    // The high nibble of the TREP gives the generation. For example, 21h is Second, 31h is
    // SecondV2, and 01h or any other nibble is First.
    switch (trep & 0xF0) {
    case 0x20: return TGeneration::Second;
    case 0x30: return TGeneration::SecondV2;
    default: return TGeneration::First;
    }
}

TVuView ViewVu(const TVuDownload& download)
{
    TVuView view;
    DayRecords seen;
    const auto& entries = download.Blocks();
    // The generation is taken from the first overview block (low nibble 1). If there is none, the
    // first block decides it. An empty download leaves the view's default.
    const auto first = std::find_if(entries.begin(), entries.end(),
                                    [](const TVuBlockEntry& e) { return (e.trep & 0x0F) == 0x01; });
    if (first != entries.end())
        view.generation = VuGeneration(first->trep);
    else if (!entries.empty())
        view.generation = VuGeneration(entries.front().trep);
    // Every block is listed, even one no reader takes, with its TREP, name, offset and size. The
    // day is filled only for activity blocks.
    for (const TVuBlockEntry& entry : download.Blocks()) {
        TVuBlockView block{entry.trep, VuBlockName(entry.trep), entry.offset, entry.size, std::nullopt};
        // Smart blocks are checked first. Any other block is matched against each generation-1
        // type in turn.
        if (const auto* smart = dynamic_cast<const vu1c::TVuBlock*>(entry.block)) {
            AddSmart(view, seen, *smart, block);
        } else if (const auto* overview = dynamic_cast<const TF7601*>(entry.block)) {
            if (!view.hasOverview)
                AddOverview(view, *overview);
        } else if (const auto* day = dynamic_cast<const TF7602*>(entry.block)) {
            block.day = day->dateOfDayDownloaded;
            AddDay(view, seen, *day);
        } else if (const auto* events = dynamic_cast<const TF7603*>(entry.block)) {
            AddEventsAndFaults(view, *events);
        } else if (const auto* speed = dynamic_cast<const TF7604*>(entry.block)) {
            AddSpeed(view, *speed);
        } else if (const auto* technical = dynamic_cast<const TF7605*>(entry.block)) {
            AddTechnical(view, *technical);
        }
        view.blocks.push_back(std::move(block));
    }
    // The activity days and the read notes come straight from the download, after all blocks have
    // been read.
    view.activities = VuActivityDays(download);
    for (const TVuReadNote& note : download.Notes())
        view.notes.push_back({note.offset, note.text});
    return view;
}

} // namespace views
