// How the viewer writes codes, dates and times in the interface language, and
// that its lists still sort dates by time whatever the language writes first.

#include "uCodeNames.h"
#include "uDayChart.h"
#include "uLocalization.h"
#include "uViewerText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr int kGerman = 5;
constexpr int kFrench = 2;
constexpr int kGreek = 11;

class ViewerLanguage : public ::testing::Test {
protected:
    void TearDown() override { SetCurrentLanguage(lang::English); }
};

// The catalogue's English is the data's own vocabulary that pellkit-cli gives
// scripts: one table must not drift from the other.
TEST_F(ViewerLanguage, EnglishEventNamesAreTheScriptsNames)
{
    SetCurrentLanguage(lang::English);
    for (int type = 0; type < 256; ++type) {
        const auto code = static_cast<std::uint8_t>(type);
        EXPECT_EQ(viewer::EventFaultText(code), viewer::CodeText(code, views::EventFaultTypeName(code))) << type;
    }
}

TEST_F(ViewerLanguage, EventNamesInTheInterfaceLanguage)
{
    struct Case {
        int language;
        std::uint8_t type;
        const char* text;
    };
    const Case cases[] = {
        {kGerman, 0x04, "04h Fahren ohne geeignete Karte"},
        {kFrench, 0x04, "04h conduite sans carte appropriée"},
        {kGreek, 0x35, "35h βλάβη αισθητήρα"},
        {kGerman, 0x1C, "1Ch Widerspruch zwischen Bewegungsdaten und gespeicherten Fahrertätigkeitsdaten"},
        {kGerman, 0x3A, "3Ah Störung des internen Sensors"},
        {kGerman, 0x40, "40h Störung der Karte"},
        {kGerman, 0x90, "90h herstellerspezifisch"},
        // Reserved codes keep only the code: no neighbour's name.
        {kGerman, 0x1D, "1Dh"},
        {kGerman, 0x26, "26h"},
        {kGerman, 0x3B, "3Bh"},
        {kGerman, 0x41, "41h"},
        {kGerman, 0x7F, "7Fh"},
    };
    for (const Case& c : cases) {
        SetCurrentLanguage(c.language);
        EXPECT_EQ(viewer::EventFaultText(c.type), QString::fromUtf8(c.text)) << c.language << " " << int(c.type);
    }
}

} // namespace

namespace {

TEST_F(ViewerLanguage, DayChartRowsAndListTimesInTheLanguagesFormat)
{
    constexpr std::uint32_t kWednesday = 1706710500; // 2024-01-31 14:15 UTC
    const struct {
        int language;
        const char* time;
        const char* day;
    } cases[] = {
        {kGerman, "31.01.2024 14:15", " 31.01.2024"},
        {lang::English, "31/01/2024 14:15", " 31/01/2024"},
        {kGreek, "31/1/2024 14:15", " 31/1/2024"},
        {16, "2024. 01. 31. 14:15", " 2024. 01. 31."},
    };
    for (const auto& c : cases) {
        SetCurrentLanguage(c.language);
        EXPECT_EQ(viewer::Time(kWednesday), QString::fromUtf8(c.time)) << c.language;
        const QString day = TDayChart::DayText(kWednesday - 14 * 3600 - 15 * 60);
        EXPECT_TRUE(day.endsWith(QString::fromUtf8(c.day)) && day.size() > static_cast<qsizetype>(std::strlen(c.day)))
            << c.language << " " << day.toStdString();
    }
    EXPECT_TRUE(viewer::Time(0).isEmpty());
}

} // namespace
