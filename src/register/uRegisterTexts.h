#pragma once
// The register's words in the interface language (the catalogue), shared by
// the window's table and pellkit-cli register.

#include "uRegister.h"

#include <QString>

namespace reg {

QString KindText(TEntityKind kind);                // "Driver card", "Vehicle unit"
QString DueText(TDueState due);                    // "Up to date", "Due within 7 days", "Overdue"
QString VerdictText(views::TVerdict verdict);      // "Valid", "Invalid", "Not checkable"
// What the file is; an unreadable one with its reason; an archive whose date does not count, why.
QString OtherText(const TRegisterOther& other);
// The date of a time ("2023-04-28", UTC); "None recorded" for 0.
QString DownloadDateText(std::uint32_t time);
// A row's last download, saying so when it is its archive's file time.
QString LastDownloadText(const TRegisterRow& row);
// A card's expiry state: "Expired", "Expires within 30 days", "Valid"; empty without an expiry date.
QString ExpiryText(const TDeadline& expiry);
// A VU's next calibration date with its state; empty without one.
QString CalibrationText(const TDeadline& calibration);

} // namespace reg
