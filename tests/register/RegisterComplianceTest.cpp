// The register's count of a driver's recent infringements: those of the last
// days of the card's data, never older ones, nothing for what is no card.

#include "CardImageBuilder.h"
#include "VuBlockBuilder.h"
#include "uRegisterCompliance.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>

using namespace pellkit::test;

namespace {

constexpr std::uint32_t kMon = 1706486400; // 2024-01-29 00:00 UTC, a Monday
constexpr std::uint32_t kDaySeconds = 86400;

std::uint16_t Change(int activity, int minute) { return ActivityChange(0, false, false, activity, minute); }

// Twelve hours' driving without a break on the day long, a clean four hours
// on the day clean; read out an hour into the day after the later of them.
Bytes Card(std::uint32_t longDay, std::uint32_t cleanDay)
{
    const Bytes first = DailyRecord(0, 18, longDay, {Change(kBreakRest, 0), Change(kDriving, 360), Change(kBreakRest, 1080)});
    const Bytes second = DailyRecord(18, 18, cleanDay, {Change(kBreakRest, 0), Change(kDriving, 480), Change(kBreakRest, 720)});
    const bool longFirst = longDay < cleanDay;
    return MakeCardImage()
        .AddApplicationIdentification({.activityStructureLength = 36})
        .AddIdentification({.nation = 0x0D, .cardNumber = "DF000012345678", .surname = "DRIVER", .firstNames = "A"})
        .AddCardDownload(std::max(longDay, cleanDay) + kDaySeconds + 3600)
        .AddDriverActivity(0, 18, longFirst ? Concat({first, second}) : Concat({second, first}))
        .Image();
}

} // namespace

TEST(RegisterCompliance, CountsTheLastDaysOfTheCardsDataOnly)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::uint32_t longDay;
        std::uint32_t cleanDay;
        bool counted; // the long day lies within the last 28 days of the data
    } cases[] = {
        {"recent", kMon + kDaySeconds, kMon, true},
        {"old", kMon, kMon + 40 * kDaySeconds, false},
    };
    reg::TRegister r;
    for (const auto& c : cases) {
        const std::string path = dir.filePath(QString::fromLatin1(c.name)).toStdString();
        const Bytes bytes = Card(c.longDay, c.cleanDay);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        reg::TRegisterRow row;
        row.cardNumber = "DF000012345678";
        row.nationCode = 0x0D;
        row.latest = path;
        r.rows.push_back(row);
    }
    // Rows that are counted for nothing: a VU, a card whose archive is gone.
    reg::TRegisterRow vu;
    vu.kind = reg::TEntityKind::VehicleUnit;
    vu.latest = r.rows.front().latest;
    r.rows.push_back(vu);
    reg::TRegisterRow gone;
    gone.cardNumber = "DF000012345678";
    gone.nationCode = 0x0D;
    gone.latest = dir.filePath(QStringLiteral("gone")).toStdString();
    r.rows.push_back(gone);

    reg::CountRecentInfringements(r);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(r.rows[i].recentInfringements) << cases[i].name;
        const reg::TInfringementCount& n = *r.rows[i].recentInfringements;
        EXPECT_EQ(n.all > 0, cases[i].counted) << cases[i].name;
        EXPECT_LE(n.vsi + n.msi, n.all) << cases[i].name;
    }
    EXPECT_FALSE(r.rows[2].recentInfringements);
    EXPECT_FALSE(r.rows[3].recentInfringements);

    // Stopped before it began: nothing counted.
    reg::TRegister stopped;
    stopped.rows = {r.rows[0]};
    stopped.rows[0].recentInfringements.reset();
    const std::atomic<bool> cancel{true};
    reg::CountRecentInfringements(stopped, &cancel);
    EXPECT_FALSE(stopped.rows[0].recentInfringements);
}
