// Dates and times in the interface language's own format, the same on any
// machine: four-digit years, a 24-hour clock, and texts that sort as time.

#include "uLocaleTime.h"
#include "uLocalization.h"

#include <gtest/gtest.h>

namespace {

constexpr TCivilTime kAfternoon{2026, 12, 13, 14, 5};
constexpr TCivilTime kMorning{2026, 1, 2, 6, 0};

std::int64_t Key(const TCivilTime& t)
{
    return (((t.year * 100LL + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute;
}

TEST(LocaleTime, AsEachLanguageWritesIt)
{
    struct Case {
        int language;
        const char* afternoon;
        const char* morningDate;
    };
    const Case cases[] = {
        {5, "13.12.2026 14:05", "02.01.2026"},     // German: the locale's two-digit year made four
        {lang::English, "13/12/2026 14:05", "02/01/2026"},
        {16, "2026. 12. 13. 14:05", "2026. 01. 02."},
        {20, "2026-12-13 14:05", "2026-01-02"},
        {11, "13/12/2026 14:05", "2/1/2026"},      // Greek: its 12-hour clock not taken
        {10, "13.12.2026 14.05", "02.01.2026"},
        {0, "13/12/2026 14:05", "02/01/2026"},     // no language set yet: English
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LocaleDateTimeText(c.language, kAfternoon), QString::fromUtf8(c.afternoon)) << c.language;
        EXPECT_EQ(LocaleDateText(c.language, kMorning), QString::fromUtf8(c.morningDate)) << c.language;
    }
}

TEST(LocaleTime, EveryLanguageWritesTheWholeYearAndReadsBackItsOwnTexts)
{
    const TCivilTime earlier{2025, 12, 13, 23, 59};
    for (const lang::TLanguage& l : lang::kLanguages) {
        for (const TCivilTime& t : {kAfternoon, kMorning, earlier}) {
            const QString text = LocaleDateTimeText(l.code, t);
            EXPECT_TRUE(text.contains(QString::number(t.year))) << l.name << " " << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("AM")) || text.contains(QStringLiteral("PM"))) << l.name;
            EXPECT_EQ(LocaleTimeSortKey(l.code, text), Key(t)) << l.name << " " << text.toStdString();
            // A date alone, or followed by other words, sorts as its midnight.
            EXPECT_EQ(LocaleTimeSortKey(l.code, LocaleDateText(l.code, t) + QStringLiteral(" (x)")),
                      Key({t.year, t.month, t.day, 0, 0}))
                << l.name;
        }
        // As text, "02.01.2026" comes before "13.12.2025" in many languages; as time never.
        EXPECT_LT(LocaleTimeSortKey(l.code, LocaleDateTimeText(l.code, earlier)),
                  LocaleTimeSortKey(l.code, LocaleDateTimeText(l.code, kMorning)))
            << l.name;
    }
}

TEST(LocaleTime, OtherTextsHaveNoTimeKey)
{
    for (const char* text : {"", "AB 123 CD", "123456", "2026", "13.12.", "99.99.2026 14:05", "Fahrerkarte"})
        EXPECT_FALSE(LocaleTimeSortKey(5, QString::fromUtf8(text)).has_value()) << text;
}

} // namespace
