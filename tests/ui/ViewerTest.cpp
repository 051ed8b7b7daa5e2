// The viewer of an archive: what it shows of a built card and VU download,
// the real samples, the files it refuses, and the ways the main window opens
// it (its button's road, a dropped file, the command line's files) and
// keeps it in the interface language.

#include "UiTestSupport.h"

#include "CardImageBuilder.h"
#include "SmartVuBuilder.h"
#include "Samples.h"
#include "VuBlockBuilder.h"
#include "uDayChart.h"
#include "uFormViewer.h"
#include "uMessageCodes.h"
#include "uTranslation.h"
#include "uViewText.h"
#include "uViewerText.h"

#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <string>

using namespace pellkit::test;

namespace {

// Language index passed to ApplyLanguage, SetCurrentLanguage and MessageTextIn. The main window's
// combo box uses this value minus lang::First.
constexpr int kGerman = 5;

constexpr std::uint32_t kJan31 = 1706659200; // 2024-01-31 00:00 UTC
// The next day, 86400 seconds later, so the card crosses the month end.
constexpr std::uint32_t kFeb1 = kJan31 + 86400;

// In the card's records only the activity and the minute of the day vary (360 is 06:00). The first
// three ActivityChange arguments stay 0, false, false.
std::uint16_t Change(int activity, int minute) { return ActivityChange(0, false, false, activity, minute); }

// A card of two days across a month end: on the first, rest until 06:00,
// driving to 10:30, work to 11:00, availability to 12:00, then rest; on the
// second, driving all day.
Bytes TwoDayCard()
{
    // The lengths fit 12 bytes plus 2 per change: five changes give 22, one gives 14. The second
    // record's first argument repeats the first record's 22.
    const Bytes first = DailyRecord(0, 22, kJan31,
                                    {Change(kBreakRest, 0), Change(kDriving, 360), Change(kWork, 630),
                                     Change(kAvailability, 660), Change(kBreakRest, 720)});
    const Bytes second = DailyRecord(22, 14, kFeb1, {Change(kDriving, 0)});
    return MakeCardImage()
        .AddApplicationIdentification({.activityStructureLength = 36})
        .AddIdentification({.nation = 0x0D, .cardNumber = "DF000012345678", .expiryDate = 1830297600,
                            .surname = "MUSTERMANN", .firstNames = "ERIKA"})
        .AddCardDownload(kFeb1 + 3600)
        .AddDriverActivity(0, 22, Concat({first, second}))
        .Image();
}

// A VU download: its overview and one day on which the driver drives two
// hours and the co-driver works from 01:00.
Bytes OneDayVu()
{
    // Driver (slot 0): driving until the rest at 120, giving 120 driving and 1320 rest. Co-driver
    // (slot 1): work from minute 60 to midnight, giving 1380.
    const Bytes day = ActivitiesData({.day = kDay,
                                      .changes = {ActivityChange(0, false, false, kDriving, 0),
                                                  ActivityChange(1, true, false, kWork, 60),
                                                  ActivityChange(0, false, false, kBreakRest, 120)}});
    // The overview's time is one day after kDay. Response 0x02 carries the activity day and is
    // later listed as block "76 02" with its date.
    return MakeVuDownload({MakeOverviewResponse(0x0D, "AB 123 CD", "WDB9634031L123456", kDay + 86400),
                           MakeTransferResponse(0x02, day)});
}

// A card with two events: driving without an appropriate card on 2 January
// 2026, a card inserted while driving three weeks before.
Bytes CardWithTwoEvents()
{
    // Each event is 24 bytes: type 1, begin 4, end 4 (1800 s later), 2 bytes, and the plate padded
    // to 13.
    const auto event = [](std::uint8_t type, std::uint32_t begin) {
        return Concat({Bytes{type}, BE32(begin), BE32(begin + 1800), Bytes{0x11, 0x01}, Padded("AB 123 CD", 13)});
    };
    // The later event comes first in the file, yet the list shows the earlier one in row 0, so the
    // viewer orders by time. The buffer is zero-filled to six 24-byte slots.
    Bytes events = Concat({event(0x04, 1767333600), event(0x05, 1765634700)});
    events.resize(6 * 24, 0);
    return MakeCardImage()
        .AddApplicationIdentification({.noOfEventsPerType = 1})
        .AddIdentification({.nation = 0x0D, .cardNumber = "DF000012345678", .expiryDate = 1830297600,
                            .surname = "MUSTERMANN", .firstNames = "ERIKA"})
        .AddFile(0x0502, 0, events)
        .Image();
}

QStringList TabTexts(const QTabWidget& tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs.count(); ++i)
        texts << tabs.tabText(i);
    return texts;
}

class Viewer : public TViewerTest {};

// In German the names are German, the dates German, and the list still
// sorts them by time: as text "02.01.2026" comes before "13.12.2025".
TEST_F(Viewer, GermanEventsWithGermanDatesSortedByTime)
{
    // The current language is global. It is set back to English at the end, so later tests read
    // English texts.
    SetCurrentLanguage(kGerman);
    TFormViewer viewer;
    viewer.ApplyLanguage(kGerman);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("events.ddd"), CardWithTwoEvents())))
        << viewer.Problem().toStdString();
    auto* incidents = viewer.findChild<QTreeWidget*>(QStringLiteral("lvIncidents"));
    ASSERT_NE(incidents, nullptr);
    ASSERT_EQ(incidents->topLevelItemCount(), 2);
    // Reads columns 1 to 3 of a row: the event name, its begin and its end.
    const auto row = [&](int i) {
        const QTreeWidgetItem* item = incidents->topLevelItem(i);
        return QStringList{item->text(1), item->text(2), item->text(3)};
    };
    const QStringList earlier{QStringLiteral("05h Einstecken der Karte während des Fahrens"),
                              QStringLiteral("13.12.2025 14:05"), QStringLiteral("13.12.2025 14:35")};
    const QStringList later{QStringLiteral("04h Fahren ohne geeignete Karte"), QStringLiteral("02.01.2026 06:00"),
                            QStringLiteral("02.01.2026 06:30")};
    EXPECT_EQ(row(0), earlier);
    EXPECT_EQ(row(1), later);
    // Sorting on either date column must order by time, in both directions, not by the German date
    // text.
    for (const int column : {2, 3}) {
        incidents->sortByColumn(column, Qt::DescendingOrder);
        EXPECT_EQ(row(0), later) << column;
        incidents->sortByColumn(column, Qt::AscendingOrder);
        EXPECT_EQ(row(0), earlier) << column;
    }
    // The expiry date comes out in German form; the English test expects 01/01/2028 for the same
    // card.
    EXPECT_TRUE(viewer.lbIdentity->text().contains(QStringLiteral("01.01.2028"))) << viewer.lbIdentity->text().toStdString();

    // A VU's signed blocks by the German names of its data.
    TFormViewer vu;
    vu.ApplyLanguage(kGerman);
    ASSERT_TRUE(vu.OpenFile(WriteFile(dir, QStringLiteral("vu.ddd"), OneDayVu())));
    QStringList parts;
    for (int i = 0; i < vu.lvSignatures->topLevelItemCount(); ++i)
        parts << vu.lvSignatures->topLevelItem(i)->text(0);
    EXPECT_TRUE(parts.contains(QStringLiteral("76 01 (Übersicht)"))) << parts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(parts.contains(QStringLiteral("76 02 (Aktivitäten) ") + viewer::Date(kDay)))
        << parts.join(QLatin1Char('|')).toStdString();
    SetCurrentLanguage(lang::English);
}

TEST_F(Viewer, ShowsACardsIdentityDaysListsAndRecords)
{
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("card.bin"), TwoDayCard()))) << viewer.Problem().toStdString();
    EXPECT_TRUE(viewer.Problem().isEmpty()) << viewer.Problem().toStdString();

    const QString identity = viewer.lbIdentity->text();
    for (const QString& part : {QStringLiteral("MUSTERMANN, ERIKA"), QStringLiteral("DF000012345678"),
                                QStringLiteral("01/01/2028")})
        EXPECT_TRUE(identity.contains(part)) << identity.toStdString();
    // Nothing of the built card is signed with a known key.
    EXPECT_EQ(viewer.lbVerdict->text(), MessageText(msg::VerdictNotCheckable));
    EXPECT_GT(viewer.lvSignatures->topLevelItemCount(), 0);

    // A plain card gets neither a Positions nor a Vehicle units tab, unlike the smart card.
    EXPECT_EQ(TabTexts(*viewer.pcTabs),
              (QStringList{MessageText(msg::TabActivities), MessageText(msg::TabCompliance),
                           MessageText(msg::TabVehicles), MessageText(msg::TabPlaces),
                           MessageText(msg::TabEventsFaults), MessageText(msg::TabControls),
                           MessageText(msg::TabTechnical), MessageText(msg::TabSignatures),
                           MessageText(msg::TabRecords)}));

    // The chart: one bar per day, the day's totals, two months to go through.
    ASSERT_EQ(viewer.activityPanels.size(), 1);
    TActivityPanel& panel = *viewer.activityPanels.front();
    const TDayChart& chart = *panel.chart;
    ASSERT_EQ(chart.Days().size(), 2u);
    const views::TActivityTotals& first = chart.Days()[0].totals;
    // From the record: rest 0–360 and 720–1440, driving 360–630 (270), work 630–660 (30),
    // availability 660–720 (60).
    EXPECT_EQ((std::array{first.breakRest, first.driving, first.work, first.availability}),
              (std::array{360 + 720, 270, 30, 60}));
    // Read out at 01:00 on the newest day: nothing after is known, nor drawn as driving.
    EXPECT_EQ(chart.Days()[1].totals.driving, 60);
    // The card was downloaded at 01:00 on 1 February. notRecordedAfter is in seconds, so 3600 is
    // 01:00, and only 60 minutes of that day's driving count.
    EXPECT_EQ(chart.Days()[1].notRecordedAfter, 3600u);
    EXPECT_EQ(TDayChart::NotRecordedText(chart.Days()[1]), MessageText(msg::ActivityNotRecorded) + QStringLiteral(": 01:00–24:00"));
    // A fully recorded day has no not-recorded text.
    EXPECT_TRUE(TDayChart::NotRecordedText(chart.Days()[0]).isEmpty());
    // The two days fall in January and February, so the month box lists two months.
    EXPECT_EQ(panel.cbMonth->count(), 2);

    // What the mouse finds where the bar is drawn, and what its tooltip says.
    const QRect bar = chart.BarRect(0);
    // Turns a minute of the day into an x position across the bar's 1440 minutes. Minute 420
    // (07:00) lands 420/1440 of the way in, inside the 06:00–10:30 driving span.
    const auto at = [&](int minute) { return QPoint(bar.left() + minute * bar.width() / 1440, bar.center().y()); };
    const views::TActivitySpan* driving = chart.SpanAt(at(7 * 60));
    ASSERT_NE(driving, nullptr);
    EXPECT_EQ(driving->activity, views::TActivity::Driving);
    // The span text gives the name, the range and the duration as h:mm: 10:30 − 06:00 = 4:30.
    EXPECT_EQ(TDayChart::SpanText(*driving),
              MessageText(msg::ActivityDriving) + QStringLiteral(": 06:00–10:30 (4:30)"));
    EXPECT_EQ(TDayChart::SpanText(*chart.SpanAt(at(20 * 60))),
              MessageText(msg::ActivityBreakRest) + QStringLiteral(": 12:00–24:00 (12:00)"));
    // A point left of the bar hits no span.
    EXPECT_EQ(chart.SpanAt(QPoint(bar.left() - 5, bar.center().y())), nullptr);
    // Only two days exist, so the top of a third row lies past every bar and finds nothing.
    EXPECT_EQ(chart.SpanAt(QPoint(bar.center().x(), chart.RowTop(2) + 5)), nullptr);

    // The months: the first one's days come to the top.
    viewer.show();
    // Showing month 0 also selects it in the month box.
    panel.ShowMonth(0);
    EXPECT_EQ(panel.cbMonth->currentIndex(), 0);

    // The records: the card's files, made as they are opened.
    QTreeWidgetItem* root = viewer.tvRecords->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_GT(root->childCount(), 0);
    QTreeWidgetItem* withChildren = nullptr;
    for (int i = 0; i < root->childCount() && !withChildren; ++i)
        if (root->child(i)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
            withChildren = root->child(i);
    ASSERT_NE(withChildren, nullptr);
    EXPECT_EQ(withChildren->childCount(), 0);
    // Expanding the item fills in its children, which the next check sees.
    viewer.tvRecords->expandItem(withChildren);
    EXPECT_GT(withChildren->childCount(), 0);
}

TEST_F(Viewer, ShowsAVuDownloadWithOneChartPerSlot)
{
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("vu.bin"), OneDayVu())));
    const QString identity = viewer.lbIdentity->text();
    for (const QString& part : {QStringLiteral("AB 123 CD"), QStringLiteral("WDB9634031L123456")})
        EXPECT_TRUE(identity.contains(part)) << identity.toStdString();
    EXPECT_EQ(viewer.lbVerdict->text(), MessageText(msg::VerdictNotCheckable));
    EXPECT_EQ(TabTexts(*viewer.pcTabs),
              (QStringList{MessageText(msg::TabActivities), MessageText(msg::TabCardInsertions),
                           MessageText(msg::TabPlaces), MessageText(msg::TabEventsFaults),
                           MessageText(msg::TabControls), MessageText(msg::TabTechnical),
                           MessageText(msg::TabSignatures), MessageText(msg::TabRecords)}));

    // One panel per slot: driver first, then co-driver.
    ASSERT_EQ(viewer.activityPanels.size(), 2);
    const auto& driver = viewer.activityPanels[0]->chart->Days();
    const auto& coDriver = viewer.activityPanels[1]->chart->Days();
    ASSERT_EQ(driver.size(), 1u);
    ASSERT_EQ(coDriver.size(), 1u);
    EXPECT_EQ(driver[0].totals.driving, 120);
    EXPECT_EQ(driver[0].totals.breakRest, 1320);
    // The co-driver works from 01:00 to midnight (1380 minutes) and never drives.
    EXPECT_EQ(coDriver[0].totals.work, 1380);
    EXPECT_EQ(coDriver[0].totals.driving, 0);
    EXPECT_GT(viewer.tvRecords->topLevelItem(0)->childCount(), 0);
}

TEST_F(Viewer, RefusesWhatItCannotReadWithAMessage)
{
    const struct {
        const char* name;
        Bytes bytes;
        int message;
    } cases[] = {
        {"text.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, msg::ViewerNotTachograph},
        {"empty.ddd", Bytes{}, msg::ViewerNotTachograph},
    };
    for (const auto& c : cases) {
        // The boxes are cleared for each case, so the count of one belongs to this file alone.
        boxes.boxes.clear();
        const QString path = WriteFile(dir, QString::fromLatin1(c.name), c.bytes);
        // A refused file gives no viewer and exactly one error box. The box's text includes the
        // path with native separators.
        EXPECT_EQ(OpenViewer(path, lang::English), nullptr) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.boxes[0].kind, TBox::Error);
        EXPECT_EQ(boxes.boxes[0].text, MessageText(c.message).arg(QDir::toNativeSeparators(path))) << c.name;
    }
    boxes.boxes.clear();
    // A missing file is refused too. Only the file name in the box's text is checked.
    EXPECT_EQ(OpenViewer(dir.filePath(QStringLiteral("absent.ddd")), lang::English), nullptr);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("absent.ddd")));

    // Cut short, of either generation: what was read is shown, and that the
    // rest is missing.
    Bytes cutCard = TwoDayCard();
    // The card loses its last 10 bytes, and the smart VU download loses half its bytes.
    cutCard.resize(cutCard.size() - 10);
    Bytes cutVu = MakeSmartVuDownload(2);
    cutVu.resize(cutVu.size() / 2);
    const struct {
        const char* name;
        Bytes bytes;
        const char* shown;
    } cuts[] = {
        {"cut.ddd", cutCard, "DF000012345678"},
        {"cut-smart-vu.ddd", cutVu, "WDB9634031L123456"},
        {"smart-garbage.ddd", Concat({Bytes{0x76, 0x21}, Bytes(300, 0x00)}), ""},
    };
    for (const auto& c : cuts) {
        TFormViewer viewer;
        // A cut file still opens. Problem must then be non-empty, and lbProblem visible in the
        // viewer, which is not shown on screen.
        ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QString::fromLatin1(c.name), c.bytes))) << c.name;
        EXPECT_FALSE(viewer.Problem().isEmpty()) << c.name;
        EXPECT_TRUE(viewer.lbProblem->isVisibleTo(&viewer)) << c.name;
        EXPECT_TRUE(viewer.lbIdentity->text().contains(QString::fromLatin1(c.shown))) << c.name;
    }
}

TEST_F(Viewer, OpensEverySample)
{
    const std::filesystem::path samples = SamplesDir();
    // The test skips when the folder is missing, and again when it holds no .ddd file.
    if (!std::filesystem::is_directory(samples))
        GTEST_SKIP() << "no samples folder " << samples << " (set PELLKIT_SAMPLES)";
    int opened = 0;
    std::size_t allDays = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        if (entry.path().extension() != ".ddd")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        TFormViewer viewer;
        viewer.ApplyLanguage(lang::English);
        // Each sample must give an identity, at least one activity panel, signatures and records.
        ASSERT_TRUE(viewer.OpenFile(QString::fromStdString(entry.path().string()))) << viewer.Problem().toStdString();
        EXPECT_FALSE(viewer.lbIdentity->text().isEmpty());
        ASSERT_FALSE(viewer.activityPanels.isEmpty());
        for (const TActivityPanel* panel : viewer.activityPanels)
            allDays += panel->chart->Days().size();
        EXPECT_GT(viewer.lvSignatures->topLevelItemCount(), 0);
        EXPECT_GT(viewer.tvRecords->topLevelItem(0)->childCount(), 0);
        ++opened;
    }
    if (opened == 0)
        GTEST_SKIP() << "no .ddd samples in " << samples;
    // Days are required only over all samples together; a single file may have none.
    EXPECT_GT(allDays, 0u);
}

TEST_F(Viewer, OpensFromTheMainWindowAndFollowsItsLanguage)
{
    TStartedWindow started(dir.path());
    TFicheDownloadVexa& window = started.window;
    window.show();
    const QString card = WriteFile(dir, QStringLiteral("card.ddd"), TwoDayCard());
    const QString vu = WriteFile(dir, QStringLiteral("vu.ddd"), OneDayVu());
    const QString text = WriteFile(dir, QStringLiteral("notes.txt"), Bytes{'x'});

    // The new buttons sit in the window, clear of every other control.
    for (QPushButton* b : {window.btnOpenArchive, window.btnRegister}) {
        EXPECT_TRUE(window.rect().contains(b->geometry()));
        for (QWidget* other : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != b && other->isVisible()) {
                EXPECT_FALSE(b->geometry().intersects(other->geometry()))
                    << b->objectName().toStdString() << " over " << other->objectName().toStdString();
            }
    }

    // Files dropped on the window: each one the viewer reads opens; the
    // other is told.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(card), QUrl::fromLocalFile(text), QUrl::fromLocalFile(vu)});
    // The window must accept the drag enter before the drop is sent.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // Of the three dropped files the text file is refused. The other two open as viewers in drop
    // order, and one box names notes.txt.
    ASSERT_EQ(window.Viewers.size(), 2);
    EXPECT_EQ(window.Viewers[0]->FilePath(), card);
    EXPECT_EQ(window.Viewers[1]->FilePath(), vu);
    EXPECT_TRUE(window.Viewers[0]->isVisible());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("notes.txt")));

    // The files of the command line take the same road.
    window.OpenFiles({card});
    ASSERT_EQ(window.Viewers.size(), 3);

    // A new flag: the open viewers speak it at once.
    window.cbLanguage->setCurrentIndex(kGerman - lang::First);
    window.cbLanguageChange();
    EXPECT_EQ(window.btnOpenArchive->text(), MessageTextIn(kGerman, msg::OpenArchiveButton));
    EXPECT_EQ(window.btnRegister->text(), MessageTextIn(kGerman, msg::RegisterButton));
    for (const auto& viewer : window.Viewers) {
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->pcTabs->tabText(0), MessageTextIn(kGerman, msg::TabActivities));
        // Each open viewer's title follows the German ViewerTitle pattern with its file name.
        EXPECT_EQ(viewer->windowTitle(),
                  MessageTextIn(kGerman, msg::ViewerTitle).arg(QFileInfo(viewer->FilePath()).fileName()));
    }
    // A closed viewer is gone and forgotten.
    window.Viewers[0]->close();
    // The viewer is deleted later, so posted deferred deletes are flushed for up to five seconds
    // until its entry in Viewers reads as null.
    EXPECT_TRUE(WaitFor([&] {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !window.Viewers[0];
    }, std::chrono::seconds(5)));
    SetCurrentLanguage(lang::English);
}

} // namespace
