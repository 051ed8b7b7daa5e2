#pragma once
// How the viewer writes the values of the views: times, nations, card
// numbers, codes and GNSS positions, and the geo: address that hands a
// position to the system's map application.

#include "uActivityView.h"
#include "uRecordView.h"
#include "uVuView.h"

#include <QList>
#include <QStringList>

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <string>

namespace viewer {

// The catalogue's text in the interface language.
QString Caption(int code);

QString Utf8(const std::string& text);
// "31.01.2024 06:00" (UTC) as the interface language writes it; empty for 0,
// the time a record does not hold. Lists sort such texts with TimeSortKey.
QString Time(std::uint32_t timeReal);
QString Date(std::uint32_t timeReal);
QString Period(std::uint32_t begin, std::uint32_t end);
QString NationText(std::uint8_t nation, const std::string& alpha);
QString Registration(const views::TRegistrationView& registration);
QString CardText(const std::optional<views::TCardNumberView>& card);
QString HexCode(std::uint8_t code);
// An odometer that is not set shows as empty.
QString Km(const std::optional<std::uint32_t>& km);
QString SlotText(views::TSlot slot);
// Begin or end of a daily work period, and how its time was had when a
// smart tachograph says so; the code where it names neither.
QString PlaceEntryText(std::uint8_t entryType);
// The code beside its name: the names are the data's own vocabulary.
QString CodeText(std::uint8_t code, const std::string& name);
// An event or fault type, its code beside its name in the interface language.
QString EventFaultText(std::uint8_t type);
// A calibration's purpose, its code beside its name in the interface language.
QString CalibrationPurposeText(std::uint8_t purpose);

// "52.22500° N, 21.00833° E"; the catalogue's "unknown" where the VU
// recorded no position.
QString PositionText(const views::TGnssPositionView& position);
// geo:52.225,21.00833 (RFC 5870); empty where the position is unknown.
QUrl PositionUrl(const views::TGnssPositionView& position);

// The rows a smart VU adds to the technical list: map version, sensors,
// cards used, consents.
void AddSmartTechnical(const views::TVuTechnicalView& technical, QList<QStringList>& rows);

} // namespace viewer
