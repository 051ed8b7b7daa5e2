// What the viewer shows beside the recorded days: days and months without
// data, unknown time, a VU day driven without activity records, a card filed
// without identification, the calibrations, the events listed once by time,
// and the keys that close and scroll it.

#include "UiTestSupport.h"

#include "CardImageBuilder.h"
#include "VuBlockBuilder.h"
#include "uCommitTexts.h"
#include "uDayChart.h"
#include "uFormViewer.h"
#include "uMessageCodes.h"
#include "uSettingsStore.h"
#include "uTranslation.h"
#include "uViewerText.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QCheckBox>
#include <QTreeWidget>

using namespace pellkit::test;

namespace {

constexpr std::uint32_t kDec30 = 1703894400; // 2023-12-30 00:00 UTC
constexpr std::uint32_t kFeb2 = 1706832000;  // 2024-02-02 00:00 UTC

// Two days a month apart: rest, then from 10:00 the card away from any VU
// with nothing entered (unknown); and driving all day.
Bytes CardWithAGap(bool identified = true)
{
    const Bytes first = DailyRecord(0, 16, kDec30,
                                    {ActivityChange(0, false, false, kBreakRest, 0),
                                     ActivityChange(0, false, true, kBreakRest, 600)});
    const Bytes second = DailyRecord(16, 14, kFeb2, {ActivityChange(0, false, false, kDriving, 0)});
    CardImageBuilder card = MakeCardImage();
    card.AddApplicationIdentification({.activityStructureLength = 30});
    if (identified)
        card.AddIdentification({.nation = 0x0D, .cardNumber = "DF000012345678", .expiryDate = 1830297600,
                                .surname = "MUSTERMANN", .firstNames = "ERIKA"});
    return card.AddCardDownload(kFeb2 + 86400).AddDriverActivity(0, 16, Concat({first, second})).Image();
}

// A VU download: a day of driving, the next driven 250 km without any
// activity record, a day missing, a last day; events and faults in two
// blocks that both hold them; three calibrations.
Bytes VuWithGapsAndCalibrations()
{
    const auto day = [](std::uint32_t date, std::uint32_t odometer, std::vector<std::uint16_t> changes) {
        return MakeTransferResponse(0x02, ActivitiesData({.day = date, .odometerMidnight = odometer,
                                                          .changes = std::move(changes)}));
    };
    const std::vector<std::uint16_t> driving{ActivityChange(0, false, false, kDriving, 0)};
    return MakeVuDownload({MakeOverviewResponse(0x0D, "AB 123 CD", "WDB9634031L123456", kDay + 5 * 86400),
                           day(kDay, 1000, driving), day(kDay + 86400, 1250, {}),
                           day(kDay + 3 * 86400, 1400, driving),
                           MakeTransferResponse(0x03, EventsFaultsData(2, 2, 0, 0)),
                           MakeTransferResponse(0x03, EventsFaultsData(2, 2, 0, 0)),
                           MakeTransferResponse(0x05, TechnicalData(3))});
}

class ViewerGaps : public TViewerTest {};

} // namespace

TEST_F(ViewerGaps, DaysAndMonthsWithoutDataAreRowsThatSaySo)
{
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("gap.ddd"), CardWithAGap())));
    EXPECT_TRUE(viewer.Problem().isEmpty()) << viewer.Problem().toStdString();
    TActivityPanel& panel = *viewer.activityPanels.front();
    const auto& days = panel.chart->Days();

    // Every day from Dec 30 to Feb 2, the 34 between them marked missing.
    ASSERT_EQ(days.size(), 35u);
    EXPECT_EQ(days.front().date, kDec30);
    EXPECT_EQ(days.back().date, kFeb2);
    for (std::size_t i = 1; i + 1 < days.size(); ++i) {
        EXPECT_TRUE(days[i].missing) << i;
        EXPECT_EQ(days[i].date, kDec30 + i * 86400) << i;
        EXPECT_EQ(TDayChart::NoActivitiesText(days[i]), MessageText(msg::ChartDayNoData)) << i;
    }
    EXPECT_FALSE(days.front().missing);
    EXPECT_TRUE(TDayChart::NoActivitiesText(days.front()).isEmpty());

    // The unknown time from 10:00 is in the day's totals.
    EXPECT_EQ(days.front().totals.unknown, 14 * 60);
    EXPECT_TRUE(TDayChart::TotalsText(days.front().totals)
                    .endsWith(MessageText(msg::ActivityUnknown) + QStringLiteral(" 14:00")))
        << TDayChart::TotalsText(days.front().totals).toStdString();
    EXPECT_FALSE(TDayChart::TotalsText(days.back().totals).contains(MessageText(msg::ActivityUnknown)));

    // January has no day with data: kept in the list, marked, and shown when chosen.
    ASSERT_EQ(panel.cbMonth->count(), 3);
    EXPECT_FALSE(panel.cbMonth->itemText(0).contains(MessageText(msg::ChartMonthNoData)));
    EXPECT_TRUE(panel.cbMonth->itemText(1).contains(MessageText(msg::ChartMonthNoData)));
    EXPECT_FALSE(panel.cbMonth->itemText(2).contains(MessageText(msg::ChartMonthNoData)));
    EXPECT_EQ(panel.chart->FirstRowOfMonth(2024, 1), 2);

    // Month names in the interface language, not the system's.
    {
        SetCurrentLanguage(5);
        TFormViewer german;
        german.ApplyLanguage(5);
        ASSERT_TRUE(german.OpenFile(WriteFile(dir, QStringLiteral("gap.ddd"), CardWithAGap())));
        EXPECT_EQ(german.activityPanels.front()->cbMonth->itemText(1),
                  QStringLiteral("Januar 2024 — ") + MessageTextIn(5, msg::ChartMonthNoData));
        SetCurrentLanguage(lang::English);
    }

    // The hour scale stays above the scrolling chart; the bars take the window's width.
    viewer.resize(1600, 700);
    viewer.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.scroll->isAncestorOf(panel.hours));
    EXPECT_TRUE(panel.hours->isVisible());
    const int wide = panel.chart->BarRect(0).width();
    viewer.resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_GT(wide, panel.chart->BarRect(0).width());
}

TEST_F(ViewerGaps, VuDayDrivenWithoutRecordsAndTheCalibrationsAndEvents)
{
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("vu.ddd"), VuWithGapsAndCalibrations())));
    const auto& days = viewer.activityPanels[0]->chart->Days();
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(TDayChart::NoActivitiesText(days[1]), MessageText(msg::ChartDrivenWithoutActivities).arg(250));
    EXPECT_TRUE(days[2].missing);
    EXPECT_TRUE(TDayChart::NoActivitiesText(days[0]).isEmpty());
    EXPECT_TRUE(TDayChart::NoActivitiesText(days[3]).isEmpty());

    // Both events blocks hold the same records: each listed once, by time.
    auto* incidents = viewer.findChild<QTreeWidget*>(QStringLiteral("lvIncidents"));
    ASSERT_NE(incidents, nullptr);
    ASSERT_EQ(incidents->topLevelItemCount(), 4);
    for (int i = 1; i < incidents->topLevelItemCount(); ++i)
        EXPECT_LE(incidents->topLevelItem(i - 1)->text(2), incidents->topLevelItem(i)->text(2));

    // The calibrations: the last one and the next due first, the records oldest first.
    ASSERT_NE(viewer.lbCalibration, nullptr);
    const QString summary = viewer.lbCalibration->text();
    EXPECT_TRUE(summary.contains(MessageText(msg::LastCalibration).arg(viewer::Time(kDay + 10),
                                                                        viewer::CalibrationPurposeText(1))))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(MessageText(msg::NextCalibrationDue).arg(viewer::Date(kDay + 86400 * 700))))
        << summary.toStdString();
    auto* calibrations = viewer.findChild<QTreeWidget*>(QStringLiteral("lvCalibrations"));
    ASSERT_NE(calibrations, nullptr);
    ASSERT_EQ(calibrations->topLevelItemCount(), 3);
    EXPECT_EQ(calibrations->topLevelItem(0)->text(1), viewer::CalibrationPurposeText(3));
    EXPECT_EQ(calibrations->topLevelItem(2)->text(1), viewer::CalibrationPurposeText(1));
    EXPECT_TRUE(viewer::CalibrationPurposeText(4).endsWith(MessageText(msg::CalibrationPurposeFirst + 3)));
}

TEST_F(ViewerGaps, CardWithoutIdentificationSaysWhyAtTheTop)
{
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("Unknown_NOCARD.DDD"), CardWithAGap(false))));
    EXPECT_EQ(viewer.Problem(),
              MessageText(msg::ViewerNoIdentification).arg(NoIdentificationReasonText(TNoIdentification::Missing)));
    EXPECT_TRUE(viewer.lbProblem->isVisibleTo(&viewer));
    // What it holds is still shown.
    EXPECT_EQ(viewer.activityPanels.front()->chart->Days().size(), 35u);
}

TEST_F(ViewerGaps, KeysScrollAndClose)
{
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* viewer = OpenViewer(WriteFile(dir, QStringLiteral("gap.ddd"), CardWithAGap()), lang::English);
        ASSERT_NE(viewer, nullptr);
        QPointer<TFormViewer> alive(viewer);
        viewer->resize(1100, 500);
        viewer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
        QCoreApplication::processEvents();

        QScrollBar* bar = viewer->activityPanels.front()->scroll->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        QTest::keyClick(viewer, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(bar->value(), 0);
        QTest::keyClick(viewer, Qt::Key_PageDown);
        EXPECT_EQ(bar->value(), std::min(bar->pageStep(), bar->maximum()));
        QTest::keyClick(viewer, Qt::Key_PageUp);
        EXPECT_EQ(bar->value(), 0);

        QTest::keySequence(viewer, keys);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << keys.toString().toStdString();
        delete alive.data();
    }
}

TEST_F(ViewerGaps, LocalTimeMovesSpansAcrossMidnightAndIsSaved)
{
    using views::TActivity;
    const auto span = [](std::uint32_t start, std::uint32_t end, TActivity activity) {
        views::TActivitySpan s;
        s.start = start;
        s.end = end;
        s.activity = activity;
        return s;
    };
    // Rest to 22:00 UTC, then driving to midnight; the next day read out at 02:00 UTC.
    TChartDay first;
    first.date = kDec30;
    first.spans = {span(kDec30, kDec30 + 22 * 3600, TActivity::BreakRest),
                   span(kDec30 + 22 * 3600, kDec30 + 86400, TActivity::Driving)};
    TChartDay second;
    second.date = kDec30 + 86400;
    second.spans = {span(kDec30 + 86400, kDec30 + 86400 + 7200, TActivity::Driving)};
    second.notRecordedAfter = 7200;
    for (TChartDay* d : {&first, &second})
        for (const auto& s : d->spans)
            d->totals.Add(s);

    const std::vector<TChartDay> local = InZone({first, second}, QTimeZone(3600));
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[0].date, kDec30);
    EXPECT_EQ((std::array{local[0].totals.breakRest, local[0].totals.driving}), (std::array{22 * 60, 60}));
    EXPECT_EQ(local[0].spans.front().start, kDec30 + 3600);
    // The hour driven before UTC's midnight is the next local day's first.
    EXPECT_EQ(local[1].totals.driving, 60 + 120);
    EXPECT_EQ(local[1].notRecordedAfter, 3u * 3600);
    EXPECT_EQ(TDayChart::NotRecordedText(local[1]), MessageText(msg::ActivityNotRecorded) + QStringLiteral(": 03:00–24:00"));

    // The choice is kept for the next viewer.
    {
        TFormViewer viewer;
        ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("gap.ddd"), CardWithAGap())));
        EXPECT_FALSE(viewer.activityPanels.front()->cbLocalTime->isChecked());
        viewer.activityPanels.front()->cbLocalTime->setChecked(true);
    }
    EXPECT_TRUE(VexaSettings()->value(QStringLiteral("ViewerLocalTime")).toBool());
    TFormViewer viewer;
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("gap.ddd"), CardWithAGap())));
    TActivityPanel& panel = *viewer.activityPanels.front();
    EXPECT_TRUE(panel.cbLocalTime->isChecked());
    panel.ShowLocalTime(false, QTimeZone::utc());
    EXPECT_EQ(panel.chart->Days().size(), 35u);
}

// Marks and the day an infringement is shown on move with the days when the
// chart is in local time, and back.
TEST_F(ViewerGaps, LocalTimeMovesMarksAndTheDayShown)
{
    std::vector<TChartDay> days(2);
    days[0].date = kDec30;
    days[1].date = kDec30 + 86400;
    TActivityPanel panel(days);
    panel.ShowLocalTime(false, QTimeZone::utc());
    // 23:30 to 00:30 UTC: 00:30 to 01:30 of the next day an hour east.
    const std::uint32_t start = kDec30 + 23 * 3600 + 1800;
    const TChartMark mark{TChartMark::TKind::Infringement, start, start + 3600};
    panel.SetMarks({mark});
    const QTimeZone east(3600);
    const auto shown = [&panel] {
        const TChartMark& m = panel.chart->Marks().at(0);
        return std::pair(m.start, m.end);
    };
    struct Step {
        const char* what;
        bool local;
        bool marksAgain; // set the marks after the switch
        std::pair<std::uint32_t, std::uint32_t> mark;
        int row;
    } steps[] = {
        {"UTC", false, false, {start, start + 3600}, 0},
        {"switched to local", true, false, {start + 3600, start + 7200}, 1},
        {"marks set while local", true, true, {start + 3600, start + 7200}, 1},
        {"back to UTC", false, false, {start, start + 3600}, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        panel.ShowLocalTime(s.local, east);
        if (s.marksAgain)
            panel.SetMarks({mark});
        EXPECT_EQ(shown(), s.mark);
        panel.ShowDay(start);
        EXPECT_EQ(panel.chart->SelectedRow(), s.row);
    }
}

// A day dated "not set" keeps its row, without a row for every day between
// it and the others.
TEST(DayChartDays, DaysWhoseDateIsNotSetKeepTheirRowsWithoutGaps)
{
    constexpr std::uint32_t kUnknownDay = 0xFFFFFFFFu - 0xFFFFFFFFu % 86400;
    std::vector<TChartDay> days(4);
    for (std::size_t i = 0; i < days.size(); ++i)
        days[i].date = std::array{kUnknownDay, kDec30 + 2 * 86400, 0u, kDec30}[i];
    std::vector<std::pair<std::uint32_t, bool>> rows;
    for (const TChartDay& d : WithMissingDays(days))
        rows.emplace_back(d.date, d.missing);
    EXPECT_EQ(rows, (std::vector<std::pair<std::uint32_t, bool>>{
                        {0u, false}, {kDec30, false}, {kDec30 + 86400, true}, {kDec30 + 2 * 86400, false}, {kUnknownDay, false}}));
}
