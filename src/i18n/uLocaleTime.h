#pragma once
// Dates and times as the windows write them in the interface language: its
// locale's short date, always with a four-digit year (a two-digit year is
// ambiguous in a legal record), and a 24-hour clock. Worked out once per
// language: the viewer writes thousands of them. The CLI, the JSON and the
// files keep ISO 8601.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

struct TCivilTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

// "13.12.2026" (German), "13/12/2026" (English), "2026. 12. 13." (Hungarian);
// a language without texts writes as English does.
QString LocaleDateText(int language, const TCivilTime& t);
// "13.12.2026 14:05".
QString LocaleDateTimeText(int language, const TCivilTime& t);
// The date, or date and time, a text of the two above starts with, as a
// number that sorts as time does (yyyyMMddhhmm); none for any other text.
std::optional<std::int64_t> LocaleTimeSortKey(int language, QStringView text);
