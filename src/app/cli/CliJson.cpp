/*
 * Turns decoded views of a driver card image, a VU download and a signature verification into
 * QJsonObject trees for the --json output. Helpers in the anonymous namespace apply the same rules
 * everywhere. Empty names, zero times and unset optionals become JSON null, and a code keeps its
 * number next to its looked-up name. CardJson, VuJson and VerificationJson each turn record lists
 * into arrays through the Array template, using per-record converters that are shared where card
 * and VU records match, such as Place, Spans, Gnss and Card. SpanJson is the one converter also
 * available outside this file.
 */
#include "CliJson.h"

#include "uCodeNames.h"
#include "uVerifyView.h"
#include "uViewText.h"
#include "uVuView.h"

#include <QJsonArray>

#include <string>

using namespace views;

namespace {

// The explicit length means the bytes are decoded as UTF-8 without relying on a terminating NUL,
// so embedded NUL bytes are kept.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// nullWhenEmpty marks the fields where empty text means "not recorded" (for example
// digitalMapVersion, or the VIN of a card's vehicle record). Those become null instead of "".
QJsonValue Text(const std::string& text, bool nullWhenEmpty)
{
    return nullWhenEmpty && text.empty() ? QJsonValue() : QJsonValue(Text(text));
}

// A name for a code, or null for a code without one.
QJsonValue Name(const std::string& name) { return name.empty() ? QJsonValue() : QJsonValue(Text(name)); }

// 0 is no time in tachograph records.
QJsonValue Time(std::uint32_t timeReal) { return timeReal == 0 ? QJsonValue() : QJsonValue(Text(IsoDateTime(timeReal))); }

// The date arrives already formatted as text; an unset optional becomes null.
QJsonValue Date(const std::optional<std::string>& date) { return date ? QJsonValue(Text(*date)) : QJsonValue(); }

// A value that is not set is null.
template <class T> QJsonValue Value(const std::optional<T>& value) { return value ? QJsonValue(*value) : QJsonValue(); }
// Widened to qint64, which holds every uint32 value exactly. QJsonValue has no unsigned 32-bit
// constructor.
QJsonValue Km(const std::optional<std::uint32_t>& km) { return km ? QJsonValue(static_cast<qint64>(*km)) : QJsonValue(); }

// Upper-case hex, zero-padded to at least digits characters. For example, Hex(0x1A, 4) gives
// "001A". A wider value is not cut: Hex(0x12345, 4) gives "12345".
QString Hex(std::uint32_t value, int digits) { return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper(); }

// Both the numeric nation code and its alpha form are written. The alpha form is null when it has
// no name.
QJsonObject Nation(std::uint8_t code, const std::string& alpha)
{
    return {{"code", code}, {"alpha", Name(alpha)}};
}

// An absent card number becomes null as a whole, not an object with empty fields.
QJsonValue Card(const std::optional<TCardNumberView>& card)
{
    if (!card)
        return QJsonValue();
    return QJsonObject{{"type", card->cardType},
                       {"typeName", Name(CardTypeName(card->cardType))},
                       {"nation", Nation(card->nation, card->nationAlpha)},
                       {"number", Text(card->number)}};
}

QJsonObject Registration(const TRegistrationView& r)
{
    return {{"nation", Nation(r.nation, r.nationAlpha)}, {"number", Text(r.number)}};
}

// The four flags are passed on next to the raw code, so a reader need not decode the code's bits.
QJsonObject ControlType(const TControlTypeView& t)
{
    return {{"code", t.code},
            {"cardDownloaded", t.cardDownloaded},
            {"vuDownloaded", t.vuDownloaded},
            {"printed", t.printed},
            {"displayed", t.displayed}};
}

// The members are written under keys ending in "Minutes". The key set is the same for card days
// and for VU slots.
QJsonObject Totals(const TActivityTotals& t)
{
    return {{"breakRestMinutes", t.breakRest},
            {"availabilityMinutes", t.availability},
            {"workMinutes", t.work},
            {"drivingMinutes", t.driving},
            {"unknownMinutes", t.unknown}};
}

// Where the day stops being recorded, or null for a whole day.
template <class Day> QJsonValue NotRecordedAfter(const Day& day)
{
    // Templated so that card days and VU days share it. The day type needs a notRecordedAfter
    // member and a RecordedUntil overload.
    return day.notRecordedAfter ? QJsonValue(Text(IsoDateTime(RecordedUntil(day)))) : QJsonValue();
}

// Card days and each VU slot both go through SpanJson, so spans have the same shape in both
// documents.
QJsonArray Spans(const std::vector<TActivitySpan>& spans)
{
    QJsonArray out;
    for (const TActivitySpan& span : spans)
        out.append(SpanJson(span));
    return out;
}

QJsonValue Degrees(const std::optional<double>& degrees) { return degrees ? QJsonValue(*degrees) : QJsonValue(); }

// latitude, longitude and authenticationStatus become null when unset, while accuracy is always a
// number.
QJsonObject Gnss(const TGnssPositionView& g)
{
    return {{"time", Time(g.time)},
            {"latitude", Degrees(g.latitude)},
            {"longitude", Degrees(g.longitude)},
            {"accuracy", g.accuracy},
            {"authenticationStatus", g.authenticationStatus ? QJsonValue(*g.authenticationStatus) : QJsonValue()}};
}

// The raw entryType is kept next to its name, and gnss is a nested object or null. VuJson reuses
// this for its places and adds a "card" key.
QJsonObject Place(const TPlaceView& p)
{
    return {{"time", Time(p.time)},
            {"entryType", p.entryType},
            {"entry", Name(PlaceEntryName(p.entryType))},
            {"country", Nation(p.country, p.countryAlpha)},
            {"region", p.region},
            {"odometerKm", Km(p.odometerKm)},
            {"gnss", p.gnss ? QJsonValue(Gnss(*p.gnss)) : QJsonValue()}};
}

QJsonObject Condition(const TSpecificConditionView& c)
{
    return {{"time", Time(c.time)}, {"type", c.type}, {"typeName", Name(SpecificConditionName(c.type))}};
}

// Convert may be a named function or a lambda. The array keeps the order of the list.
template <class List, class Convert> QJsonArray Array(const List& list, Convert convert)
{
    QJsonArray out;
    for (const auto& item : list)
        out.append(convert(item));
    return out;
}

// Card events and faults share this shape; the vehicle is always an object, never null.
QJsonObject CardIncident(const TCardIncidentView& e)
{
    return {{"type", e.type},
            {"typeName", Name(EventFaultTypeName(e.type))},
            {"begin", Time(e.begin)},
            {"end", Time(e.end)},
            {"vehicle", Registration(e.vehicle)}};
}

QJsonObject VuIncident(const TVuIncidentView& e)
{
    // cards[0] to cards[3] are, in order, the driver and co-driver cards at the begin, then the
    // driver and co-driver cards at the end.
    QJsonObject o{{"type", e.type},
                  {"typeName", Name(EventFaultTypeName(e.type))},
                  {"purpose", e.purpose},
                  {"purposeName", Name(EventFaultPurposeName(e.purpose))},
                  {"begin", Time(e.begin)},
                  {"end", Time(e.end)},
                  {"driverCardBegin", Card(e.cards[0])},
                  {"coDriverCardBegin", Card(e.cards[1])},
                  {"driverCardEnd", Card(e.cards[2])},
                  {"coDriverCardEnd", Card(e.cards[3])}};
    // "similarEvents" appears only when the record carries it. Over-speeding events in VuJson
    // always write it.
    if (e.similarEvents)
        o.insert("similarEvents", *e.similarEvents);
    return o;
}

QJsonObject SerialNumber(const TSerialNumberView& s)
{
    // monthYear is written as four hex digits, for example 0x0321 as "0321". The serial number is
    // widened to qint64.
    return {{"serialNumber", static_cast<qint64>(s.serialNumber)},
            {"monthYear", Hex(s.monthYear, 4)},
            {"equipmentType", s.equipmentType},
            {"manufacturerCode", s.manufacturerCode}};
}

// The impulse, tyre and speed figures go through Value, so an unset one is null, not zero.
QJsonObject Calibration(const TCalibrationView& c)
{
    return {{"purpose", c.purpose},
            {"purposeName", Name(CalibrationPurposeName(c.purpose))},
            {"workshopName", Text(c.workshopName)},
            {"workshopAddress", Text(c.workshopAddress)},
            {"workshopCard", Card(c.workshopCard)},
            {"workshopCardExpiry", Time(c.workshopCardExpiry)},
            {"vin", Text(c.vin)},
            {"registration", Registration(c.registration)},
            {"wImpulsesPerKm", Value(c.wImpulsesPerKm)},
            {"kImpulsesPerKm", Value(c.kImpulsesPerKm)},
            {"tyreCircumferenceMm", Value(c.tyreCircumferenceMm)},
            {"tyreSize", Text(c.tyreSize)},
            {"authorisedSpeedKmh", Value(c.authorisedSpeedKmh)},
            {"oldOdometerKm", Km(c.oldOdometerKm)},
            {"newOdometerKm", Km(c.newOdometerKm)},
            {"oldTime", Time(c.oldTime)},
            {"newTime", Time(c.newTime)},
            {"nextCalibration", Time(c.nextCalibration)}};
}

QJsonObject Sensor(const TSensorView& s)
{
    return {{"serialNumber", SerialNumber(s.serialNumber)},
            {"approvalNumber", Text(s.approvalNumber)},
            {"date", Time(s.date)}};
}

QJsonValue Technical(const std::optional<TVuTechnicalView>& t)
{
    // With no technical data the whole "technicalData" value is null. Otherwise every sub-key is
    // present, and the lists may be empty.
    if (!t)
        return QJsonValue();
    return QJsonObject{
        {"vuIdentification",
         QJsonObject{{"manufacturerName", Text(t->manufacturerName)},
                     {"manufacturerAddress", Text(t->manufacturerAddress)},
                     {"partNumber", Text(t->partNumber)},
                     {"serialNumber", SerialNumber(t->serialNumber)},
                     {"softwareVersion", Text(t->softwareVersion)},
                     {"softwareInstallation", Time(t->softwareInstallation)},
                     {"manufacturingDate", Time(t->manufacturingDate)},
                     {"approvalNumber", Text(t->approvalNumber)}}},
        {"sensorPaired", QJsonObject{{"serialNumber", SerialNumber(t->sensorSerialNumber)},
                                     {"approvalNumber", Text(t->sensorApprovalNumber)},
                                     {"firstPairing", Time(t->sensorFirstPairing)}}},
        {"calibrations", Array(t->calibrations, Calibration)},
        {"vuGeneration", t->vuGeneration ? QJsonValue(*t->vuGeneration) : QJsonValue()},
        {"digitalMapVersion", Text(t->digitalMapVersion, true)},
        {"sensorsPaired", Array(t->sensorsPaired, Sensor)},
        {"externalGnssCoupled", Array(t->externalGnssCoupled, Sensor)},
    };
}

// Malformed breaks out to the final return, which also covers any value outside the listed states.
const char* StateName(TCertificateCheck::TState state)
{
    switch (state) {
    case TCertificateCheck::TState::Valid: return "valid";
    case TCertificateCheck::TState::Invalid: return "invalid";
    case TCertificateCheck::TState::NotOpened: return "not opened";
    case TCertificateCheck::TState::Missing: return "missing";
    case TCertificateCheck::TState::Malformed: break;
    }
    return "malformed";
}

QJsonValue ReasonName(TSignedPartCheck::TReason reason)
{
    // None is null, not an empty string, so "reason" is null for a part without a problem. The
    // final return covers values outside the enumeration.
    switch (reason) {
    case TSignedPartCheck::TReason::None: return QJsonValue();
    case TSignedPartCheck::TReason::NoValidCertificate: return "no valid certificate";
    case TSignedPartCheck::TReason::SignatureMissing: return "signature missing";
    case TSignedPartCheck::TReason::NoDataBlock: return "no data block";
    case TSignedPartCheck::TReason::CutShort: return "cut short";
    case TSignedPartCheck::TReason::Unreadable: return "unreadable";
    case TSignedPartCheck::TReason::Generation2: return "generation 2";
    case TSignedPartCheck::TReason::NotVerified: return "not verified";
    }
    return QJsonValue();
}

// NoSignedPart, and any value not listed, end at the final "nothing signed".
const char* ProblemName(TVerificationProblem::TKind kind)
{
    switch (kind) {
    case TVerificationProblem::TKind::ForeignLayout: return "foreign layout";
    case TVerificationProblem::TKind::Unreadable: return "unreadable";
    case TVerificationProblem::TKind::Incomplete: return "incomplete";
    case TVerificationProblem::TKind::ExtraData: return "extra data";
    case TVerificationProblem::TKind::NoSignedPart: break;
    }
    return "nothing signed";
}

} // namespace

// Start and end are written as ISO date-times. "minutes" comes from span.Minutes(), and activity
// and slot are written by name, not by code.
QJsonObject SpanJson(const TActivitySpan& span)
{
    return {{"start", Text(IsoDateTime(span.start))},
            {"end", Text(IsoDateTime(span.end))},
            {"minutes", span.Minutes()},
            {"activity", ActivityName(span.activity)},
            {"slot", SlotName(span.slot)},
            {"crew", span.crew},
            {"cardInserted", span.cardInserted},
            {"manualEntry", span.manualEntry}};
}

namespace {

QJsonObject Gap(const TCardFileGap& g)
{
    // "announced" and "present" are filled only for a cut-short file and are null for every other
    // kind. A cut-short signature is told apart from a cut-short data block.
    const bool cut = g.kind == TCardFileGap::TKind::CutShort;
    const char* gap = "missing";
    switch (g.kind) {
    case TCardFileGap::TKind::Missing: break;
    case TCardFileGap::TKind::NoDataBlock: gap = "no data block"; break;
    case TCardFileGap::TKind::SignatureMissing: gap = "signature missing"; break;
    case TCardFileGap::TKind::CutShort: gap = g.signature ? "signature cut short" : "cut short"; break;
    }
    // The fid carries an "h" suffix, for example 0x0502 as "0502h".
    return {{"file", Text(g.file)},
            {"fid", Hex(g.fid, 4) + QLatin1Char('h')},
            {"gap", gap},
            {"announced", cut ? QJsonValue(static_cast<qint64>(g.announced)) : QJsonValue()},
            {"present", cut ? QJsonValue(static_cast<qint64>(g.present)) : QJsonValue()}};
}

} // namespace

QJsonObject CardJson(const TCardView& c)
{
    // A default QJsonValue is null, so identification, licence, control and currentUse stay null
    // unless the card holds them.
    QJsonValue identification;
    if (c.hasIdentification) {
        const TCardIdentityView& id = c.identity;
        identification = QJsonObject{
            {"cardNumber", Text(id.cardNumber)},
            {"issuingNation", Nation(id.issuingNation, id.issuingNationAlpha)},
            {"issuingAuthority", Text(id.issuingAuthority)},
            {"issueDate", Time(id.issueDate)},
            {"validityBegin", Time(id.validityBegin)},
            {"expiryDate", Time(id.expiryDate)},
            {"holder", QJsonObject{{"surname", Text(id.surname)},
                                   {"firstNames", Text(id.firstNames)},
                                   {"birthDate", Date(id.birthDate)},
                                   {"preferredLanguage", Text(id.preferredLanguage)}}},
        };
    }
    QJsonValue licence;
    if (c.licence)
        licence = QJsonObject{{"issuingAuthority", Text(c.licence->issuingAuthority)},
                              {"issuingNation", Nation(c.licence->issuingNation, c.licence->issuingNationAlpha)},
                              {"number", Text(c.licence->number)}};
    QJsonValue control;
    if (c.lastControl)
        control = QJsonObject{{"time", Time(c.lastControl->time)},
                              {"type", ControlType(c.lastControl->type)},
                              {"controlCard", Card(c.lastControl->controlCard)},
                              {"vehicle", Registration(c.lastControl->vehicle)},
                              {"downloadPeriodBegin", Time(c.lastControl->downloadPeriodBegin)},
                              {"downloadPeriodEnd", Time(c.lastControl->downloadPeriodEnd)}};
    QJsonValue currentUse;
    if (c.currentUse)
        currentUse = QJsonObject{{"sessionOpenTime", Time(c.currentUse->sessionOpenTime)},
                                 {"vehicle", Registration(c.currentUse->vehicle)}};

    // QJsonObject keeps its keys sorted, so the order written here does not carry into the printed
    // document.
    return {
        {"identification", identification},
        {"lastCardDownload", c.lastDownload ? Time(*c.lastDownload) : QJsonValue()},
        {"drivingLicence", licence},
        {"vehiclesUsed", Array(c.vehicles,
                               [](const TCardVehicleView& v) {
                                   // The data block counter is written as four hex digits, and the
                                   // VIN is null when empty.
                                   return QJsonObject{{"firstUse", Time(v.firstUse)},
                                                      {"lastUse", Time(v.lastUse)},
                                                      {"odometerBeginKm", Km(v.odometerBeginKm)},
                                                      {"odometerEndKm", Km(v.odometerEndKm)},
                                                      {"registration", Registration(v.registration)},
                                                      {"vuDataBlockCounter", Hex(v.vuDataBlockCounter, 4)},
                                                      {"vin", Text(v.vin, true)}};
                               })},
        {"places", Array(c.places, Place)},
        {"events", Array(c.events, CardIncident)},
        {"faults", Array(c.faults, CardIncident)},
        {"lastControl", control},
        {"specificConditions", Array(c.specificConditions, Condition)},
        {"currentUsage", currentUse},
        {"activities", Array(c.activities,
                             [](const TCardActivityDay& d) {
                                 // presenceCounter is written as four hex digits. The totals and
                                 // spans are nested per day.
                                 return QJsonObject{{"date", Text(IsoDate(d.date))},
                                                    {"presenceCounter", Hex(d.presenceCounter, 4)},
                                                    {"distanceKm", d.distanceKm},
                                                    {"totals", Totals(d.totals)},
                                                    {"spans", Spans(d.spans)},
                                                    {"notRecordedAfter", NotRecordedAfter(d)}};
                             })},
        {"gnssAccumulatedDriving", Array(c.gnssAccumulatedDriving,
                                         [](const TGnssAccumulatedDrivingView& g) {
                                             return QJsonObject{{"time", Time(g.time)},
                                                                {"gnss", Gnss(g.position)},
                                                                {"odometerKm", Km(g.odometerKm)}};
                                         })},
        {"vehicleUnitsUsed", Array(c.vehicleUnitsUsed,
                                   [](const TCardVehicleUnitView& u) {
                                       return QJsonObject{{"time", Time(u.time)},
                                                          {"manufacturerCode", u.manufacturerCode},
                                                          {"deviceId", u.deviceId},
                                                          {"softwareVersion", Text(u.softwareVersion)}};
                                   })},
        {"borderCrossings", Array(c.borderCrossings,
                                  [](const TBorderCrossingView& b) {
                                      return QJsonObject{{"countryLeft", Nation(b.countryLeft, b.countryLeftAlpha)},
                                                         {"countryEntered", Nation(b.countryEntered, b.countryEnteredAlpha)},
                                                         {"gnss", Gnss(b.position)},
                                                         {"odometerKm", Km(b.odometerKm)}};
                                  })},
        {"loadUnloadOperations", Array(c.loadUnloadOperations,
                                       [](const TLoadUnloadView& l) {
                                           return QJsonObject{{"time", Time(l.time)},
                                                              {"operationType", l.operationType},
                                                              {"gnss", Gnss(l.position)},
                                                              {"odometerKm", Km(l.odometerKm)}};
                                       })},
        {"loadTypeEntries", Array(c.loadTypeEntries,
                                  [](const TLoadTypeEntryView& l) {
                                      return QJsonObject{{"time", Time(l.time)}, {"loadType", l.loadType}};
                                  })},
        {"incomplete", Array(c.completeness.gaps, Gap)},
    };
}

QJsonObject VuJson(const TVuView& v)
{
    QJsonObject o;
    // Without an overview, the five overview keys are still inserted as null, so the document has
    // the same keys either way.
    if (v.hasOverview) {
        o.insert("vehicle", QJsonObject{{"vin", Text(v.vin)}, {"registration", Registration(v.registration)}});
        o.insert("currentDateTime", Time(v.currentDateTime));
        o.insert("downloadablePeriod",
                 QJsonObject{{"begin", Time(v.downloadableBegin)}, {"end", Time(v.downloadableEnd)}});
        // The raw slot status code is kept next to the names of the cards in the driver and
        // co-driver slots.
        o.insert("cardSlots", QJsonObject{{"code", v.cardSlotsStatus},
                                          {"driver", Name(SlotCardName(v.driverSlotCard))},
                                          {"coDriver", Name(SlotCardName(v.coDriverSlotCard))}});
        o.insert("lastDownload", QJsonObject{{"time", Time(v.lastDownload.time)},
                                             {"card", Card(v.lastDownload.card)},
                                             {"companyOrWorkshop", Text(v.lastDownload.companyOrWorkshop)}});
    } else {
        for (const char* key : {"vehicle", "currentDateTime", "downloadablePeriod", "cardSlots", "lastDownload"})
            o.insert(key, QJsonValue());
    }
    o.insert("companyLocks", Array(v.companyLocks, [](const TCompanyLockView& l) {
                 return QJsonObject{{"lockIn", Time(l.lockIn)},
                                    {"lockOut", Time(l.lockOut)},
                                    {"companyName", Text(l.companyName)},
                                    {"companyAddress", Text(l.companyAddress)},
                                    {"companyCard", Card(l.companyCard)}};
             }));
    o.insert("controls", Array(v.controls, [](const TVuControlView& c) {
                 return QJsonObject{{"time", Time(c.time)},
                                    {"type", ControlType(c.type)},
                                    {"controlCard", Card(c.controlCard)},
                                    {"downloadPeriodBegin", Time(c.downloadPeriodBegin)},
                                    {"downloadPeriodEnd", Time(c.downloadPeriodEnd)}};
             }));
    o.insert("cardInsertions", Array(v.cardInsertions, [](const TCardInsertionView& c) {
                 return QJsonObject{{"surname", Text(c.surname)},
                                    {"firstNames", Text(c.firstNames)},
                                    {"card", Card(c.card)},
                                    {"cardExpiry", Date(c.cardExpiry)},
                                    {"slot", SlotName(c.slot)},
                                    {"insertion", Time(c.insertion)},
                                    {"withdrawal", Time(c.withdrawal)},
                                    {"odometerAtInsertionKm", Km(c.odometerAtInsertionKm)},
                                    {"odometerAtWithdrawalKm", Km(c.odometerAtWithdrawalKm)},
                                    {"previousVehicle", QJsonObject{{"registration", Registration(c.previousVehicle)},
                                                                    {"withdrawal", Time(c.previousWithdrawal)}}},
                                    {"manualEntry", c.manualEntry}};
             }));
    // The shared Place object, with the card of the record added to it.
    o.insert("places", Array(v.places, [](const TVuPlaceView& p) {
                 QJsonObject place = Place(p.place);
                 place.insert("card", Card(p.card));
                 return place;
             }));
    o.insert("specificConditions", Array(v.specificConditions, Condition));
    // A day has one entry in "slots" for each slot record, each with its own totals and spans.
    // distanceKm is null when unknown, unlike the card days, where it is always a number.
    o.insert("activities", Array(v.activities, [](const TVuActivityDay& d) {
                 QJsonArray bySlot;
                 for (const TSlotActivity& s : d.perSlot)
                     bySlot.append(QJsonObject{{"slot", SlotName(s.slot)}, {"totals", Totals(s.totals)}, {"spans", Spans(s.spans)}});
                 return QJsonObject{{"date", Text(IsoDate(d.date))},
                                    {"odometerMidnightKm", Km(d.odometerMidnightKm)},
                                    {"distanceKm", d.distanceKm ? QJsonValue(static_cast<qint64>(*d.distanceKm)) : QJsonValue()},
                                    {"activityRecords", d.hasActivityRecords},
                                    {"slots", bySlot},
                                    {"notRecordedAfter", NotRecordedAfter(d)}};
             }));
    o.insert("faults", Array(v.faults, VuIncident));
    o.insert("events", Array(v.events, VuIncident));
    // The whole control block is null when the download has none.
    o.insert("overSpeedingControl",
             v.overSpeedingControl ? QJsonValue(QJsonObject{{"lastControl", Time(v.overSpeedingControl->lastControl)},
                                                            {"firstOverSpeedingSince", Time(v.overSpeedingControl->firstSince)},
                                                            {"numberSince", v.overSpeedingControl->numberSince}})
                                   : QJsonValue());
    // "similarEvents" is always written here, and no purpose name is looked up, unlike VuIncident.
    o.insert("overSpeedingEvents", Array(v.overSpeedingEvents, [](const TOverSpeedingEventView& e) {
                 return QJsonObject{{"type", e.type},
                                    {"typeName", Name(EventFaultTypeName(e.type))},
                                    {"purpose", e.purpose},
                                    {"begin", Time(e.begin)},
                                    {"end", Time(e.end)},
                                    {"maxSpeedKmh", e.maxSpeedKmh},
                                    {"averageSpeedKmh", e.averageSpeedKmh},
                                    {"driverCardBegin", Card(e.card)},
                                    {"similarEvents", e.similarEvents}};
             }));
    o.insert("timeAdjustments", Array(v.timeAdjustments, [](const TTimeAdjustmentView& t) {
                 return QJsonObject{{"oldTime", Time(t.oldTime)},
                                    {"newTime", Time(t.newTime)},
                                    {"workshopName", Text(t.workshopName)},
                                    {"workshopAddress", Text(t.workshopAddress)},
                                    {"workshopCard", Card(t.workshopCard)}};
             }));
    // One entry per recorded minute: its begin and the speeds in km/h in the order they are
    // stored.
    o.insert("detailedSpeed", Array(v.detailedSpeed, [](const TSpeedMinuteView& m) {
                 QJsonArray speeds;
                 for (std::uint8_t s : m.speedsKmh)
                     speeds.append(s);
                 return QJsonObject{{"begin", Time(m.begin)}, {"speedsKmh", speeds}};
             }));
    o.insert("technicalData", Technical(v.technical));
    o.insert("gnssAccumulatedDriving", Array(v.gnssAccumulatedDriving, [](const TVuGnssAccumulatedDrivingView& g) {
                 return QJsonObject{{"time", Time(g.time)},
                                    {"driverCard", Card(g.driverCard)},
                                    {"coDriverCard", Card(g.coDriverCard)},
                                    {"gnss", Gnss(g.position)},
                                    {"odometerKm", Km(g.odometerKm)}};
             }));
    o.insert("borderCrossings", Array(v.borderCrossings, [](const TVuBorderCrossingView& b) {
                 return QJsonObject{{"driverCard", Card(b.driverCard)},
                                    {"coDriverCard", Card(b.coDriverCard)},
                                    {"countryLeft", Nation(b.countryLeft, b.countryLeftAlpha)},
                                    {"countryEntered", Nation(b.countryEntered, b.countryEnteredAlpha)},
                                    {"gnss", Gnss(b.position)},
                                    {"odometerKm", Km(b.odometerKm)}};
             }));
    o.insert("loadUnloadOperations", Array(v.loadUnloadOperations, [](const TVuLoadUnloadView& l) {
                 return QJsonObject{{"time", Time(l.time)},
                                    {"operationType", l.operation},
                                    {"driverCard", Card(l.driverCard)},
                                    {"coDriverCard", Card(l.coDriverCard)},
                                    {"gnss", Gnss(l.position)},
                                    {"odometerKm", Km(l.odometerKm)}};
             }));
    o.insert("powerSupplyInterruptions", Array(v.powerSupplyInterruptions, VuIncident));
    o.insert("readNotes", Array(v.notes, [](const TVuNoteView& n) {
                 // Notes left by the reader, each with its byte offset in the file.
                 return QJsonObject{{"offset", static_cast<qint64>(n.offset)}, {"text", Text(n.text)}};
             }));
    o.insert("blocks", Array(v.blocks, [](const TVuBlockView& b) {
                 // kind is "76 " plus the block's TREP in two hex digits. For example, 0x21 gives
                 // "76 21". day is null for a block that is not tied to one day.
                 return QJsonObject{{"kind", QStringLiteral("76 ") + Hex(b.trep, 2)},
                                    {"name", Name(b.name)},
                                    {"offset", static_cast<qint64>(b.offset)},
                                    {"size", static_cast<qint64>(b.size)},
                                    {"day", b.day ? QJsonValue(Text(IsoDate(*b.day))) : QJsonValue()}};
             }));
    return o;
}

// The top-level verdict comes from Overall(), and each certificate and each signed part carries
// its own verdict next to it.
QJsonObject VerificationJson(const TVerification& v)
{
    return {
        {"verdict", VerdictName(v.Overall())},
        {"certificates", Array(v.certificates, [](const TCertificateCheck& c) {
             // chainState is null when no chain state was computed. The reference and curve texts
             // are null when empty.
             return QJsonObject{{"subject", Text(c.subject)},
                                {"verdict", VerdictName(c.Verdict())},
                                {"state", StateName(c.state)},
                                {"authorityReference", Text(c.authorityReference, true)},
                                {"holderReference", Text(c.holderReference, true)},
                                {"signedBy", Text(c.signedBy, true)},
                                {"root", Text(c.root, true)},
                                {"generation", c.generation},
                                {"chainState", c.cvState ? QJsonValue(CvStateName(*c.cvState)) : QJsonValue()},
                                {"reason", Text(c.reason, true)},
                                {"curve", Text(c.curve, true)},
                                {"effective", Time(c.effective)},
                                {"expiration", Time(c.expiration)},
                                {"expired", c.expired},
                                {"onPath", c.onPath}};
         })},
        {"signedParts", Array(v.parts, [](const TSignedPartCheck& p) {
             // day is null for a part that is not tied to one day. reason goes through ReasonName,
             // so it is null when nothing is wrong.
             return QJsonObject{{"kind", Text(p.kind)},
                                {"name", Text(p.name, true)},
                                {"day", p.day ? QJsonValue(Text(IsoDate(*p.day))) : QJsonValue()},
                                {"index", p.index},
                                {"offset", static_cast<qint64>(p.offset)},
                                {"length", static_cast<qint64>(p.length)},
                                {"verdict", VerdictName(p.verdict)},
                                {"reason", ReasonName(p.reason)},
                                {"detail", Text(p.detail, true)},
                                {"generation", p.generation}};
         })},
        {"problems", Array(v.problems, [](const TVerificationProblem& p) {
             return QJsonObject{{"subject", Text(p.subject)}, {"kind", ProblemName(p.kind)}, {"detail", Text(p.detail, true)}};
         })},
    };
}
