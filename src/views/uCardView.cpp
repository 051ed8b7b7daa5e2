/*
 * Builds the view of a driver card: identity, licence, vehicles, places, events, faults, control,
 * conditions, current use and activity days, read from either the first-generation application or
 * the second-generation one. The second-generation path adds GNSS, border-crossing, load and
 * vehicle-unit lists. Each list drops records whose time (or type and begin) is zero, then is
 * stable-sorted by time, so equal times keep card order. ViewedGeneration picks which application
 * the image-level ViewCard reads. CardActivityDays uses that same choice. The image's completeness
 * is set after the application view is built, so it covers every application the card holds.
 */
#include "uCardView.h"

#include "uCard1BFile.h"
#include "uDriverCardImage.h"
#include "uViewText.h"

#include <algorithm>
#include <map>

namespace views {

namespace {

// Null when the slot is empty, holds no data, or is not a File.
template <class File> const File* DataFile(const T1BDriverCard& card, int slot)
{
    const TEFFile* file = card.Slot(slot);
    return file && file->HasData ? dynamic_cast<const File*>(file) : nullptr;
}

// A stable sort, so records with equal keys stay in card order.
template <class View, class Key> void SortBy(std::vector<View>& list, Key key)
{
    std::stable_sort(list.begin(), list.end(), [&](const View& a, const View& b) { return key(a) < key(b); });
}

// Names and the authority go through CodePageText, numbers and the language code through
// PlainText, and the birth date through BcdDate.
TCardIdentityView Identity(const TCardIdentification& card, const TDriverCardHolderIdentification& holder)
{
    TCardIdentityView view;
    view.issuingNation = card.cardIssuingMemberState;
    view.issuingNationAlpha = NationAlpha(card.cardIssuingMemberState);
    view.cardNumber = PlainText(card.cardNumber);
    view.issuingAuthority = CodePageText(card.cardIssuingAuthorityName);
    view.issueDate = card.cardIssueDate;
    view.validityBegin = card.cardValidityBegin;
    view.expiryDate = card.cardExpiryDate;
    view.surname = CodePageText(holder.holderSurname);
    view.firstNames = CodePageText(holder.holderFirstNames);
    view.birthDate = BcdDate(holder.cardHolderBirthDate);
    view.preferredLanguage = PlainText(holder.cardHolderPreferredLanguage);
    return view;
}

// The brace order must match the field order of TDrivingLicenceView.
TDrivingLicenceView Licence(const TCardDrivingLicenceInformation& licence)
{
    return {CodePageText(licence.drivingLicenceIssuingAuthority), licence.drivingLicenceIssuingNation,
            NationAlpha(licence.drivingLicenceIssuingNation), PlainText(licence.drivingLicenceNumber)};
}

void AddIncident(std::vector<TCardIncidentView>& out, const TCardIncidentRecord& record)
{
    // Both type and begin at zero mark an unused record; a record with either set is kept.
    if (record.type == 0 && record.beginTime == 0)
        return;
    out.push_back({record.type, record.beginTime, record.endTime,
                   RegistrationView(record.vehicleRegistrationNation, record.vehicleRegistrationNumber)});
}

template <class Records> void AddIncidents(std::vector<TCardIncidentView>& out, const Records& group)
{
    for (std::size_t i = 0; i < group.Count(); ++i)
        AddIncident(out, group[i]);
}

std::optional<TCardControlView> Control(const TCardControlActivityDataRecord& r)
{
    // A control time of zero means no control was recorded, so lastControl stays empty.
    if (r.controlTime == 0)
        return std::nullopt;
    const TControlCardNumber& number = r.ControlCardNumber();
    return TCardControlView{ControlTypeView(r.controlType), r.controlTime,
                            CardNumberView(number.cardType, number.cardIssuingMemberState, number.cardNumber),
                            RegistrationView(r.ControlVehicleRegistration().vehicleRegistrationNation,
                                             r.ControlVehicleRegistration().vehicleRegistrationNumber),
                            r.controlDownloadPeriodBegin, r.controlDownloadPeriodEnd};
}

std::optional<TCurrentUseView> CurrentUse(const TCardCurrentUse& r)
{
    // A session open time of zero means no current use is recorded.
    if (r.sessionOpenTime == 0)
        return std::nullopt;
    return TCurrentUseView{r.sessionOpenTime, RegistrationView(r.SessionOpenVehicle().vehicleRegistrationNation,
                                                               r.SessionOpenVehicle().vehicleRegistrationNumber)};
}

// ---- generation 2 ----

TGnssPositionView Position(std::uint32_t time, std::uint8_t accuracy, const card1c::TGeoCoordinates& geo)
{
    // Each coordinate goes through Signed24 and GeoCoordinateDegrees, with 90 for latitude and 180
    // for longitude. The authentication status starts as none.
    return {time, GeoCoordinateDegrees(Signed24(geo.latitude), 90), GeoCoordinateDegrees(Signed24(geo.longitude), 180),
            accuracy, std::nullopt};
}

TGnssPositionView Position(const card1c::TGnssPlaceRecord& r) { return Position(r.timeStamp, r.gnssAccuracy, r.geoCoordinates); }

TGnssPositionView Position(const card1c::TGnssPlaceAuthRecord& r)
{
    // These records carry their own status, so no time lookup is needed.
    TGnssPositionView view = Position(r.timeStamp, r.gnssAccuracy, r.geoCoordinates);
    view.authenticationStatus = r.authenticationStatus;
    return view;
}

// The authentication status of each time a version 2 card lists beside its
// positions: its records match the positions' by time, which is firmer than
// by their place in the list.
template <class List, class Time>
std::map<std::uint32_t, std::uint8_t> AuthenticationByTime(const List* list, Time time)
{
    std::map<std::uint32_t, std::uint8_t> byTime;
    // A null list gives an empty map; entries with time zero are skipped, and emplace keeps the
    // first status for a repeated time.
    for (std::size_t i = 0; list && i < list->Count(); ++i)
        if (const std::uint32_t t = time((*list)[i]); t != 0)
            byTime.emplace(t, (*list)[i].authenticationStatus);
    return byTime;
}

void Authenticate(TGnssPositionView& position, std::uint32_t time, const std::map<std::uint32_t, std::uint8_t>& byTime)
{
    // A position without a matching time keeps its status none.
    if (const auto it = byTime.find(time); it != byTime.end())
        position.authenticationStatus = it->second;
}

void AddGeneration2Lists(TCardView& view, const T1CDriverCard& card)
{
    if (const auto* list = card.VehiclesUsed()) {
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const card1c::TCardVehicleRecord& r = (*list)[i];
            // A first use of zero marks an unused vehicle record.
            if (r.vehicleFirstUse == 0)
                continue;
            view.vehicles.push_back({r.vehicleFirstUse, r.vehicleLastUse, OdometerKm(r.vehicleOdometerBegin),
                                     OdometerKm(r.vehicleOdometerEnd),
                                     RegistrationView(r.vehicleRegistrationNation, r.vehicleRegistrationNumber),
                                     r.vuDataBlockCounter, PlainText(r.vehicleIdentificationNumber)});
        }
        SortBy(view.vehicles, [](const TCardVehicleView& v) { return v.firstUse; });
    }

    if (const auto* list = card.Places()) {
        const auto authenticated = AuthenticationByTime(card.PlacesAuthentication(),
                                                   [](const card1c::TPlaceAuthStatusRecord& r) { return r.entryTime; });
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const card1c::TPlaceRecord& r = (*list)[i];
            if (r.entryTime == 0)
                continue;
            TPlaceView place{r.entryTime, r.entryTypeDailyWorkPeriod, r.dailyWorkPeriodCountry,
                             NationAlpha(r.dailyWorkPeriodCountry), r.dailyWorkPeriodRegion,
                             OdometerKm(r.vehicleOdometerValue), std::nullopt};
            // A place without a GNSS record keeps gnss none and gets no authentication.
            if (!r.entryGNSSPlaceRecord.Empty()) {
                place.gnss = Position(r.entryGNSSPlaceRecord);
                Authenticate(*place.gnss, r.entryTime, authenticated);
            }
            view.places.push_back(std::move(place));
        }
        SortBy(view.places, [](const TPlaceView& p) { return p.time; });
    }

    if (const auto* list = card.GnssPlaces()) {
        const auto authenticated = AuthenticationByTime(card.GnssPlacesAuthentication(),
                                                   [](const card1c::TGnssAuthStatusADRecord& r) { return r.timeStamp; });
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const card1c::TGnssAccumulatedDrivingRecord& r = (*list)[i];
            // A timestamp of zero marks an unused record.
            if (r.timeStamp == 0)
                continue;
            TGnssAccumulatedDrivingView driving{r.timeStamp, Position(r.gnssPlaceRecord), OdometerKm(r.vehicleOdometerValue)};
            Authenticate(driving.position, r.timeStamp, authenticated);
            view.gnssAccumulatedDriving.push_back(std::move(driving));
        }
        SortBy(view.gnssAccumulatedDriving, [](const TGnssAccumulatedDrivingView& g) { return g.time; });
    }

    if (const auto* list = card.VehicleUnitsUsed()) {
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const card1c::TCardVehicleUnitRecord& r = (*list)[i];
            if (r.timeStamp != 0)
                view.vehicleUnitsUsed.push_back({r.timeStamp, r.manufacturerCode, r.deviceID, PlainText(r.vuSoftwareVersion)});
        }
        SortBy(view.vehicleUnitsUsed, [](const TCardVehicleUnitView& u) { return u.time; });
    }

    if (const auto* list = card.BorderCrossings()) {
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const card1c::TCardBorderCrossingRecord& r = (*list)[i];
            // A crossing is kept if either country or its position is set; an empty position is
            // still converted.
            if (r.countryLeft == 0 && r.countryEntered == 0 && r.gnssPlaceAuthRecord.Empty())
                continue;
            view.borderCrossings.push_back({r.countryLeft, NationAlpha(r.countryLeft), r.countryEntered,
                                            NationAlpha(r.countryEntered), Position(r.gnssPlaceAuthRecord),
                                            OdometerKm(r.vehicleOdometerValue)});
        }
        // Sorted by the crossing's position time, since the record has no time of its own.
        SortBy(view.borderCrossings, [](const TBorderCrossingView& b) { return b.position.time; });
    }

    if (const auto* list = card.LoadUnloadOperations()) {
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const card1c::TCardLoadUnloadRecord& r = (*list)[i];
            if (r.timeStamp != 0)
                view.loadUnloadOperations.push_back({r.timeStamp, r.operationType, Position(r.gnssPlaceAuthRecord),
                                                     OdometerKm(r.vehicleOdometerValue)});
        }
        SortBy(view.loadUnloadOperations, [](const TLoadUnloadView& l) { return l.time; });
    }

    if (const auto* list = card.LoadTypeEntries()) {
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const card1c::TCardLoadTypeEntryRecord& r = (*list)[i];
            if (r.timeStamp != 0)
                view.loadTypeEntries.push_back({r.timeStamp, r.loadTypeEntered});
        }
        SortBy(view.loadTypeEntries, [](const TLoadTypeEntryView& l) { return l.time; });
    }
}

} // namespace

TGeneration ViewedGeneration(const TDriverCardImage& card)
{
    const T1CDriverCard& g2 = card.Generation2();
    // The second application is shown when it has identification, or when it is present and the
    // first lacks identification. Example: first identified, second present without identification
    // → first.
    const bool second = g2.HasIdentification() || (g2.Present() && !card.Generation1().HasIdentification());
    if (!second)
        return TGeneration::First;
    return g2.Version2() ? TGeneration::SecondV2 : TGeneration::Second;
}

TCardView ViewCard(const TDriverCardImage& card)
{
    TCardView view =
        ViewedGeneration(card) == TGeneration::First ? ViewCard(card.Generation1()) : ViewCard(card.Generation2());
    // Whichever application is shown, the card is whole only when each it holds is.
    view.completeness = CardCompleteness(card);
    return view;
}

TCardView ViewCard(const T1BDriverCard& card)
{
    TCardView view;
    if (const auto* file = card.Identification()) {
        view.hasIdentification = true;
        view.identity = Identity(file->CardIdentification(), file->HolderIdentification());
    }
    // TimeOrNone maps an unset time to none.
    if (const auto last = card.LastDownloadTime())
        view.lastDownload = TimeOrNone(*last);

    if (const auto* file = DataFile<TEF_Driving_License_Info>(card, T1BDriverCard::kDrivingLicenseInfo))
        view.licence = Licence(file->Data());

    if (const auto* file = DataFile<TEF_Vehicles_Used>(card, T1BDriverCard::kVehiclesUsed)) {
        const TCardVehiclesUsed& vehicles = file->Data();
        for (std::size_t i = 0; i < vehicles.Count(); ++i) {
            const TCardVehicleRecord& r = vehicles.Record(i);
            if (r.vehicleFirstUse == 0)
                continue;
            // The first generation carries no vehicle identification number, so it is left empty.
            view.vehicles.push_back({r.vehicleFirstUse, r.vehicleLastUse, OdometerKm(r.vehicleOdometerBegin),
                                     OdometerKm(r.vehicleOdometerEnd),
                                     RegistrationView(r.vehicleRegistrationNation, r.vehicleRegistrationNumber),
                                     r.vuDataBlockCounter, {}});
        }
        SortBy(view.vehicles, [](const TCardVehicleView& v) { return v.firstUse; });
    }

    if (const auto* file = DataFile<TEF_Places>(card, T1BDriverCard::kPlaces)) {
        const TCardPlaceDailyWorkPeriod& places = file->Data();
        for (std::size_t i = 0; i < places.Count(); ++i) {
            const TPlaceRecord& r = places.Record(i);
            if (r.entryTime == 0)
                continue;
            view.places.push_back({r.entryTime, r.entryTypeDailyWorkPeriod, r.dailyWorkPeriodCountry,
                                   NationAlpha(r.dailyWorkPeriodCountry), r.dailyWorkPeriodRegion,
                                   OdometerKm(r.vehicleOdometerValue), std::nullopt});
        }
        SortBy(view.places, [](const TPlaceView& p) { return p.time; });
    }

    if (const auto* file = DataFile<TEF_Events_Data>(card, T1BDriverCard::kEventsData)) {
        // Every fixed group is added into one list before sorting.
        for (std::size_t g = 0; g < TCardEventData::kGroups; ++g)
            AddIncidents(view.events, file->Data().Group(g));
        SortBy(view.events, [](const TCardIncidentView& e) { return e.begin; });
    }
    if (const auto* file = DataFile<TEF_Faults_Data>(card, T1BDriverCard::kFaultsData)) {
        for (std::size_t g = 0; g < TCardFaultData::kGroups; ++g)
            AddIncidents(view.faults, file->Data().Group(g));
        SortBy(view.faults, [](const TCardIncidentView& e) { return e.begin; });
    }

    if (const auto* file = DataFile<TEF_Control_Activity_Data>(card, T1BDriverCard::kControlActivityData))
        view.lastControl = Control(file->Data());

    if (const auto* file = DataFile<TEF_Specific_Conditions>(card, T1BDriverCard::kSpecificConditions)) {
        // Fixed record count; unused records are filtered by entry time.
        for (std::size_t i = 0; i < TEF_Specific_Conditions::kRecords; ++i) {
            const TSpecificConditionRecord& r = file->Record(i);
            if (r.entryTime != 0)
                view.specificConditions.push_back({r.entryTime, r.specificConditionType});
        }
        SortBy(view.specificConditions, [](const TSpecificConditionView& c) { return c.time; });
    }

    if (const auto* file = DataFile<TEF_Current_Usage>(card, T1BDriverCard::kCurrentUsage))
        view.currentUse = CurrentUse(file->Data());

    // Activity days come from this application's ring, ended at its last download.
    view.activities = CardActivityDays(card);
    view.completeness = CardCompleteness(card);
    return view;
}

TCardView ViewCard(const T1CDriverCard& card)
{
    TCardView view;
    view.generation = card.Version2() ? TGeneration::SecondV2 : TGeneration::Second;
    // Identity needs both files; with either missing, hasIdentification stays false.
    if (card.CardIdentification() && card.HolderIdentification()) {
        view.hasIdentification = true;
        view.identity = Identity(*card.CardIdentification(), *card.HolderIdentification());
    }
    if (const auto last = card.LastDownloadTime())
        view.lastDownload = TimeOrNone(*last);
    if (const auto* licence = card.DrivingLicence())
        view.licence = Licence(*licence);

    if (const auto* file = card.EventsData()) {
        // The group count comes from the file, unlike the fixed first-generation count.
        for (std::size_t g = 0; g < file->GroupCount(); ++g)
            for (const auto& record : file->Group(g).records)
                AddIncident(view.events, *record);
        SortBy(view.events, [](const TCardIncidentView& e) { return e.begin; });
    }
    if (const auto* file = card.FaultsData()) {
        for (std::size_t g = 0; g < file->GroupCount(); ++g)
            for (const auto& record : file->Group(g).records)
                AddIncident(view.faults, *record);
        SortBy(view.faults, [](const TCardIncidentView& e) { return e.begin; });
    }

    if (const auto* control = card.ControlActivity())
        view.lastControl = Control(*control);
    if (const auto* list = card.SpecificConditions()) {
        for (std::size_t i = 0; i < list->Count(); ++i) {
            const TSpecificConditionRecord& r = (*list)[i];
            if (r.entryTime != 0)
                view.specificConditions.push_back({r.entryTime, r.specificConditionType});
        }
        SortBy(view.specificConditions, [](const TSpecificConditionView& c) { return c.time; });
    }
    if (const auto* use = card.CurrentUse())
        view.currentUse = CurrentUse(*use);

    // The second-generation lists are added after the lists both generations share.
    AddGeneration2Lists(view, card);
    // Completeness is not set here; the image-level ViewCard sets it.
    view.activities = CardActivityDays(card);
    return view;
}

} // namespace views
