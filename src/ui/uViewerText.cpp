/*
 * Turns the values of the record views into text for the viewer, in the language CurrentLanguage
 * returns and through the message catalogue. Archive time values are converted to civil fields and
 * written by the locale helpers, with 0 standing for no time and giving an empty text. Codes are
 * written as two capital hex digits and an "h", followed by a catalogue name where the code falls
 * in a known range, or by the data's own name where one is given.
 */
#include "uViewerText.h"

#include "uArchUtil.h"
#include "uLocaleTime.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uTranslation.h"
#include "uViewText.h"

#include <cmath>

namespace viewer {

QString Caption(int code) { return MessageText(code); }

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

namespace {

TCivilTime Civil(std::uint32_t timeReal)
{
    // Only year to minute are passed on, so seconds never reach the text.
    const TArchiveTime t = ArchiveTimeFromTimeReal(timeReal);
    return {t.year, t.month, t.day, t.hour, t.minute};
}

} // namespace

QString Time(std::uint32_t timeReal)
{
    // Not through QDateTime: a smart card's lists call this some thousand times.
    return timeReal == 0 ? QString() : LocaleDateTimeText(CurrentLanguage(), Civil(timeReal));
}

QString Date(std::uint32_t timeReal)
{
    return timeReal == 0 ? QString() : LocaleDateText(CurrentLanguage(), Civil(timeReal));
}

QString Period(std::uint32_t begin, std::uint32_t end)
{
    // Empty only when both ends are 0; one end 0 leaves that side empty, as in " – " followed by
    // the end.
    if (begin == 0 && end == 0)
        return {};
    return Time(begin) + QStringLiteral(" – ") + Time(end);
}

QString NationText(std::uint8_t nation, const std::string& alpha)
{
    // The alphabetic nation code wins; without it the number shows as a code, 0x11 giving "11h".
    if (!alpha.empty())
        return Utf8(alpha);
    return HexCode(nation);
}

QString Registration(const views::TRegistrationView& r)
{
    if (r.number.empty())
        return {};
    return Utf8(r.number) + QStringLiteral(" (") + NationText(r.nation, r.nationAlpha) + QLatin1Char(')');
}

QString CardText(const std::optional<views::TCardNumberView>& card)
{
    if (!card)
        return {};
    return Utf8(card->number) + QStringLiteral(" (") + NationText(card->nation, card->nationAlpha) + QLatin1Char(')');
}

// "3Ah": the digits in capitals, the suffix not, as the data dictionary writes codes.
QString HexCode(std::uint8_t code)
{
    // Padded before capitals: 10 gives "a", then "0a", then "0A", then "0Ah".
    return QString::number(code, 16).rightJustified(2, QLatin1Char('0')).toUpper() + QLatin1Char('h');
}

QString CodeText(std::uint8_t code, const std::string& name)
{
    return name.empty() ? HexCode(code) : HexCode(code) + QLatin1Char(' ') + Utf8(name);
}

QString CalibrationPurposeText(std::uint8_t purpose)
{
    // Purposes 1 to 4 map onto consecutive catalogue entries from CalibrationPurposeFirst, so 3
    // gives CalibrationPurposeFirst + 2; 80h and above share the manufacturer name; 0 and 5 to 7Fh
    // show the code alone.
    if (purpose >= 1 && purpose <= 4)
        return HexCode(purpose) + QLatin1Char(' ') + Caption(msg::CalibrationPurposeFirst + purpose - 1);
    if (purpose >= 0x80)
        return HexCode(purpose) + QLatin1Char(' ') + Caption(msg::CalibrationPurposeManufacturer);
    return HexCode(purpose);
}

QString EventFaultText(std::uint8_t type)
{
    struct TGroup {
        std::uint8_t first;
        std::uint8_t last;
        int code;
    };
    // Each group maps its range onto consecutive catalogue codes from its own code, so 23h gives
    // EventSensorSecurityFirst + 3. Types between groups and below 80h, such as 1Dh or 41h, show
    // the code alone.
    static constexpr TGroup kGroups[] = {
        {0x00, 0x0F, msg::EventGeneralFirst},        {0x10, 0x1C, msg::EventVuSecurityFirst},
        {0x20, 0x25, msg::EventSensorSecurityFirst}, {0x30, 0x3A, msg::FaultEquipmentFirst},
        {0x40, 0x40, msg::FaultCard},
    };
    for (const TGroup& g : kGroups)
        if (type >= g.first && type <= g.last)
            return HexCode(type) + QLatin1Char(' ') + Caption(g.code + type - g.first);
    if (type >= 0x80)
        return HexCode(type) + QLatin1Char(' ') + Caption(msg::EventFaultManufacturer);
    return HexCode(type);
}

QString Km(const std::optional<std::uint32_t>& km) { return km ? QString::number(*km) : QString(); }

QString SlotText(views::TSlot slot)
{
    return Caption(slot == views::TSlot::Driver ? msg::SlotDriver : msg::SlotCoDriver);
}

QString PlaceEntryText(std::uint8_t entryType)
{
    // For 0 to 5, even is a begin and odd an end, 2 and 3 add manual and 4 and 5 assumed: 5 gives
    // an end, assumed.
    if (entryType > 5)
        return HexCode(entryType);
    QString text = Caption(entryType % 2 == 0 ? msg::WorkPeriodBegin : msg::WorkPeriodEnd);
    if (entryType >= 2)
        text += QStringLiteral(" (") + Caption(entryType < 4 ? msg::WorkPeriodManual : msg::WorkPeriodAssumed) +
            QLatin1Char(')');
    return text;
}

namespace {

// Five decimals are about a metre: finer than any GNSS record holds.
QString Axis(double degrees, QChar positive, QChar negative)
{
    // The sign moves into the letter: -0.5 with N and S gives "0.50000° S".
    return QString::number(std::fabs(degrees), 'f', 5) + QStringLiteral("° ") + (degrees < 0 ? negative : positive);
}

} // namespace

QString PositionText(const views::TGnssPositionView& position)
{
    // Either coordinate missing makes the whole position unknown.
    if (!position.latitude || !position.longitude)
        return Caption(msg::PositionUnknown);
    return Axis(*position.latitude, QLatin1Char('N'), QLatin1Char('S')) + QStringLiteral(", ") +
        Axis(*position.longitude, QLatin1Char('E'), QLatin1Char('W'));
}

QUrl PositionUrl(const views::TGnssPositionView& position)
{
    if (!position.latitude || !position.longitude)
        return {};
    // Signed decimal degrees, latitude first, five decimals each: -33.5 and 151.25 give
    // geo:-33.50000,151.25000.
    return QUrl(QStringLiteral("geo:%1,%2")
                    .arg(QString::number(*position.latitude, 'f', 5), QString::number(*position.longitude, 'f', 5)));
}

} // namespace viewer
