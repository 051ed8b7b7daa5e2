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
// The register's own reasons in the interface language, a reader's detail in them as it was said;
// with localeDates a date as the windows write them, else ISO 8601 (the CLI).
QString OtherText(const TRegisterOther& other, bool localeDates = false);
// The date of a time ("2023-04-28", UTC); "None recorded" for 0.
QString DownloadDateText(std::uint32_t time);
// The same in the user's locale, as the windows show dates (the CLI and JSON
// keep ISO 8601); the year always with its four digits.
QString LocaleDownloadDateText(std::uint32_t time);
// An ISO 8601 date ("2027-03-31") in the user's locale; as given when it is none.
QString LocaleDateText(const std::string& isoDate);
// Days left as a number; overdue in words ("Days overdue: 12"), not as a negative one.
QString DaysLeftText(int daysLeft);
// A row's last download, saying so when it is its archive's file time;
// in ISO 8601 for the CLI, in the user's locale for the windows.
QString LastDownloadText(const TRegisterRow& row, bool inLocale = false);
// A card's expiry state: "Expired", "Expires within 30 days", "Valid"; empty without an expiry date.
QString ExpiryText(const TDeadline& expiry);
// A VU's next calibration date with its state; empty without one.
QString CalibrationText(const TDeadline& calibration, bool inLocale = false);

} // namespace reg
