// The viewer's compliance tab: a card's infringements listed, sorted by what
// they mean, each opening its day in the chart; the chart's marks; the week
// totals; the report saved as a PDF.

#include "UiTestSupport.h"

#include "CardImageBuilder.h"
#include "VuBlockBuilder.h"
#include "uComplianceReport.h"
#include "uDayChart.h"
#include "uFormViewer.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace pellkit::test;

namespace {

constexpr std::uint32_t kMon = 1706486400; // 2024-01-29 00:00 UTC, a Monday
constexpr std::uint32_t kDaySeconds = 86400;
constexpr int kGerman = 5;

// Shorthand for ActivityChange with its first three arguments held fixed, so each record below
// reads as an activity and the minute of the day it starts.
std::uint16_t Change(int activity, int minute) { return ActivityChange(0, false, false, activity, minute); }

// Two days: on the first, twelve hours' driving from 06:00 without a
// break; on the second, a clean four hours. Read out on the third day.
Bytes LongDayCard()
{
    // Rest from midnight, driving from minute 360 (06:00) until minute 1080 (18:00): 720 minutes,
    // which is twelve hours without a break.
    const Bytes first = DailyRecord(0, 18, kMon, {Change(kBreakRest, 0), Change(kDriving, 360), Change(kBreakRest, 1080)});
    // Driving from minute 480 to minute 720 (08:00 to 12:00) gives the clean four hours on the
    // next day, kMon plus one day.
    const Bytes second = DailyRecord(18, 18, kMon + kDaySeconds,
                                     {Change(kBreakRest, 0), Change(kDriving, 480), Change(kBreakRest, 720)});
    // The download time is kMon plus two days and one hour, which is 01:00 on the third day, after
    // both recorded days.
    return MakeCardImage()
        .AddApplicationIdentification({.activityStructureLength = 36})
        .AddIdentification({.nation = 0x0D, .cardNumber = "DF000012345678", .expiryDate = 1830297600,
                            .surname = "MUSTERMANN", .firstNames = "ERIKA"})
        .AddCardDownload(kMon + 2 * kDaySeconds + 3600)
        .AddDriverActivity(0, 18, Concat({first, second}))
        .Image();
}

// Inherits fresh settings, English, recorded boxes and a temporary folder from TViewerTest.
class ViewerCompliance : public TViewerTest {};

} // namespace

TEST_F(ViewerCompliance, ListsTheInfringementsSortedByMeaningAndOpensTheirDay)
{
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("card.ddd"), LongDayCard())));
    ASSERT_NE(viewer.lvInfringements, nullptr);
    ASSERT_NE(viewer.Compliance(), nullptr);
    ASSERT_EQ(viewer.Compliance()->drivers.size(), 1u);
    const compliance::TAnalysis& a = viewer.Compliance()->drivers.front().analysis;

    // The twelve hours' driving: over the daily limit and without a break.
    QTreeWidget& list = *viewer.lvInfringements;
    // The list must hold exactly one row per infringement in the driver's analysis.
    ASSERT_EQ(list.topLevelItemCount(), static_cast<int>(a.infringements.size()));
    QStringList rules;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rules << list.topLevelItem(i)->text(0);
    // A rule's name is the message at ReportRuleFirst offset by the TRule value. On failure, the
    // names actually listed are printed joined by bars.
    EXPECT_TRUE(rules.contains(MessageText(msg::ReportRuleFirst + static_cast<int>(compliance::TRule::DailyDriving))))
        << rules.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(rules.contains(MessageText(msg::ReportRuleFirst + static_cast<int>(compliance::TRule::Break))));
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        if (list.topLevelItem(i)->text(0) ==
            MessageText(msg::ReportRuleFirst + static_cast<int>(compliance::TRule::DailyDriving))) {
            // Column 4 holds the measured time. For the daily-driving row, that is 720 minutes,
            // shown as "12:00".
            EXPECT_EQ(list.topLevelItem(i)->text(4), QStringLiteral("12:00"));
        }
    }
    // The booleans add as 0 or 1, so vsi and msi count the very serious and most serious
    // infringements that fill the summary label's message.
    int vsi = 0;
    int msi = 0;
    for (const auto& i : a.infringements) {
        vsi += i.severity == compliance::TSeverity::VerySerious;
        msi += i.severity == compliance::TSeverity::MostSerious;
    }
    EXPECT_TRUE(viewer.lbCompliance->text().contains(
        MessageText(msg::InfringementCount).arg(a.infringements.size()).arg(vsi).arg(msi)))
        << viewer.lbCompliance->text().toStdString();

    // Measured times sort as minutes: "12:00" after "4:30", where text puts it before.
    list.sortByColumn(4, Qt::AscendingOrder);
    // At least two rows are needed for the order check to test anything.
    ASSERT_GE(list.topLevelItemCount(), 2);
    int previous = -1;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QStringList hm = list.topLevelItem(i)->text(4).split(QLatin1Char(':'));
        // "h:mm" becomes minutes: "4:30" gives 270 and "12:00" gives 720. Because previous starts
        // at -1, the first row always passes.
        const int minutes = hm[0].toInt() * 60 + hm[1].toInt();
        EXPECT_LE(previous, minutes) << "row " << i;
        previous = minutes;
    }

    // Every infringement is outlined on the chart; activating one chooses its day.
    TActivityPanel& panel = *viewer.activityPanels.front();
    // Marks of other kinds are ignored. Only the infringement marks must match the analysis one
    // for one.
    EXPECT_EQ(std::count_if(panel.chart->Marks().begin(), panel.chart->Marks().end(),
                            [](const TChartMark& m) { return m.kind == TChartMark::TKind::Infringement; }),
              static_cast<long>(a.infringements.size()));
    EXPECT_FALSE(panel.marksLegend->isHidden());
    // Emitting the signal stands in for the user activating the first row. The viewer must then
    // switch to the activity panel and select chart row 0, the first day.
    emit list.itemActivated(list.topLevelItem(0), 0);
    EXPECT_EQ(viewer.pcTabs->currentWidget(), &panel);
    EXPECT_EQ(panel.chart->SelectedRow(), 0);

    // The weeks beside: the one week of the data with its driving and working.
    ASSERT_EQ(viewer.lvWeeks->topLevelItemCount(), 1);
    // Both days fall in the week starting kMon: 720 + 240 = 960 minutes of driving, shown as
    // 16:00. The working column shows the same total.
    EXPECT_EQ(viewer.lvWeeks->topLevelItem(0)->text(1), QStringLiteral("16:00"));
    EXPECT_EQ(viewer.lvWeeks->topLevelItem(0)->text(2), QStringLiteral("16:00"));
}

TEST_F(ViewerCompliance, FollowsTheLanguage)
{
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("card.ddd"), LongDayCard())));
    // The count is taken before the switch, so a rebuild in German must keep the same rows.
    const int rows = viewer.lvInfringements->topLevelItemCount();
    // Both the global language and the viewer's are changed, so MessageTextIn and the widgets are
    // compared in the same language.
    SetCurrentLanguage(kGerman);
    viewer.ApplyLanguage(kGerman);
    // Tab index 1 is the compliance tab.
    EXPECT_EQ(viewer.pcTabs->tabText(1), MessageTextIn(kGerman, msg::TabCompliance));
    EXPECT_EQ(viewer.btnSavePdf->text(), MessageTextIn(kGerman, msg::ComplianceSavePdf));
    EXPECT_EQ(viewer.lvInfringements->topLevelItemCount(), rows);
    // Marks survive the chart being made again.
    EXPECT_FALSE(viewer.activityPanels.front()->chart->Marks().empty());
}

TEST_F(ViewerCompliance, SavesTheReportAsPdfAndSaysWhyWhenItCannot)
{
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("card.ddd"), LongDayCard())));
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    ASSERT_TRUE(viewer.SaveCompliancePdf(path, error)) << error.toStdString();
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // A successful save must leave no temporary or hidden partial PDF files beside the report.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.tmp*"), QStringLiteral(".*pdf*")}, QDir::Files | QDir::Hidden).isEmpty());

    error.clear();
    // A path through folders that do not exist must fail and put a reason in error.
    EXPECT_FALSE(viewer.SaveCompliancePdf(dir.filePath(QStringLiteral("no/such/folder/report.pdf")), error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ViewerCompliance, AVuDownloadHasNoComplianceTab)
{
    // A VU download holding one day of driving has no driver card analysis, so no compliance list,
    // tab or mark legend may appear.
    const Bytes day = ActivitiesData({.day = kDay, .changes = {ActivityChange(0, false, false, kDriving, 0)}});
    const Bytes vu = MakeVuDownload({MakeOverviewResponse(0x0D, "AB 123 CD", "WDB9634031L123456", kDay + 86400),
                                     MakeTransferResponse(0x02, day)});
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("vu.ddd"), vu)));
    EXPECT_EQ(viewer.Compliance(), nullptr);
    EXPECT_EQ(viewer.lvInfringements, nullptr);
    EXPECT_EQ(viewer.findChild<QWidget*>(QStringLiteral("tabCompliance")), nullptr);
    for (const TActivityPanel* panel : viewer.activityPanels)
        EXPECT_TRUE(panel->marksLegend->isHidden());
}

TEST(DayChart, FindsTheRowOfATime)
{
    TDayChart chart;
    const auto day = [](std::uint32_t date) {
        TChartDay d;
        d.date = date;
        return d;
    };
    // Three days with a gap: the day after kMon plus one day is absent from the chart.
    chart.SetDays({day(kMon), day(kMon + kDaySeconds), day(kMon + 3 * kDaySeconds)});
    const struct {
        std::uint32_t time;
        std::optional<int> row;
    } cases[] = {
        {kMon - 1, 0},                   // before the first day: the first
        {kMon, 0},
        {kMon + kDaySeconds - 1, 0},
        {kMon + kDaySeconds, 1},
        {kMon + 2 * kDaySeconds + 7200, 2},     // a day the card does not hold: the next it does
        {kMon + 4 * kDaySeconds - 1, 2},
        {kMon + 4 * kDaySeconds, std::nullopt}, // after the last
    };
    for (const auto& c : cases)
        EXPECT_EQ(chart.RowOfTime(c.time), c.row) << c.time - kMon;
    chart.SelectRow(1);
    EXPECT_EQ(chart.SelectedRow(), 1);
    // Row 7 is outside the three rows, so the selection becomes -1 rather than keeping row 1.
    chart.SelectRow(7);
    EXPECT_EQ(chart.SelectedRow(), -1);
}
