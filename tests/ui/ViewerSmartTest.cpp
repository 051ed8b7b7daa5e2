// The viewer on smart tachograph data: which generation it says it shows,
// the tabs generation 2 adds on built cards and VU downloads, the positions
// as text and as links to the map application, and the real smart samples.

#include "UiTestSupport.h"

#include "Samples.h"
#include "SmartCardBuilder.h"
#include "SmartVuBuilder.h"
#include "uDayChart.h"
#include "uFormViewer.h"
#include "uMessageCodes.h"
#include "uTranslation.h"
#include "uViewerText.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <filesystem>
#include <string>

using namespace pellkit::test;

namespace {

// Takes the geo: addresses the viewer hands to the system.
class TMapRecorder : public QObject {
    Q_OBJECT
public:
    // The constructor makes this object the handler for geo: URLs, so QDesktopServices::openUrl
    // calls Open here instead of starting an application. The destructor removes the handler, so
    // no later openUrl call reaches an object that has been destroyed.
    TMapRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("geo"), this, "Open"); }
    ~TMapRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("geo")); }
    // Each geo URL the viewer asked to open, in order of arrival. The map test expects exactly one
    // entry after three clicks.
    QList<QUrl> opened;
public slots:
    // setUrlHandler finds this method by its name string, so it must stay a slot that takes one
    // QUrl.
    void Open(const QUrl& url) { opened << url; }
};

// Returns the captions in index order, so a comparison checks both which tabs exist and the order
// they appear in.
QStringList TabTexts(const QTabWidget& tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs.count(); ++i)
        texts << tabs.tabText(i);
    return texts;
}

// Returns the current language's text for each code, in the order given, ready to compare with
// TabTexts.
QStringList Texts(const std::initializer_list<int> codes)
{
    QStringList texts;
    for (const int code : codes)
        texts << MessageText(code);
    return texts;
}

// Takes the list by value and sorts that copy, so comparisons that ignore row order leave the
// caller's list as it was.
QStringList Sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

// Searches every descendant of the viewer by object name and returns null when no such list
// exists. The tests assert non-null before they use the result.
QTreeWidget* List(const TFormViewer& viewer, const char* name)
{
    return viewer.findChild<QTreeWidget*>(QString::fromLatin1(name));
}

// Reads one column of the top-level rows in their current display order. Child rows are not
// included.
QStringList Column(const QTreeWidget& list, int column)
{
    QStringList cells;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        cells << list.topLevelItem(i)->text(column);
    return cells;
}

// Returns the row's rectangle clipped to the column's horizontal span, in viewport coordinates.
// The height 1 << 20 only needs to exceed the row, so the row's own height is kept. Example: row y
// 20–40 and column x 100, width 80 give x 100–180, y 20–40, and the centre of that is the click
// point.
QRect CellRect(const QTreeWidget& list, int row, int column)
{
    return list.visualItemRect(list.topLevelItem(row))
        .intersected(
            QRect(list.header()->sectionViewportPosition(column), 0, list.header()->sectionSize(column), 1 << 20));
}

// 48 deg 30.5' N, 3 deg 15.2' W: where the builders put every other record.
const QString kBuiltPosition = QStringLiteral("48.50833° N, 3.25333° W");
// The same position as kBuiltPosition, written as a geo URL with signed coordinates: west becomes
// a negative longitude, still with five decimals.
const QUrl kBuiltUrl(QStringLiteral("geo:48.50833,-3.25333"));
// Matches any known position text: whole degrees, exactly five decimals and a hemisphere letter
// for each axis. The tests use it where the coordinates are not fixed in advance.
const QRegularExpression kPositionPattern(QStringLiteral("^\\d+\\.\\d{5}° [NS], \\d+\\.\\d{5}° [EW]$"));

// The fixture supplies the dir that files are written to and the boxes that record the message
// boxes shown.
class SmartViewer : public TViewerTest {};

TEST_F(SmartViewer, ShowsAVersion2CardFromItsSmartApplication)
{
    SmartCard card;
    // Version 2 brings border crossings and load/unload lists as extra position tabs. In
    // AVersion1CardAloneHasNoVersion2Tabs only GNSS driving is left.
    card.version = 2;
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    // The viewer's problem text is streamed on failure, so a refused open says why.
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("smart.ddd"), MakeSmartCardImage(card))))
        << viewer.Problem().toStdString();
    // A file that opens can still carry a problem text; this built card should have none.
    EXPECT_TRUE(viewer.Problem().isEmpty()) << viewer.Problem().toStdString();

    const QString identity = viewer.lbIdentity->text();
    for (const QString& part : {QStringLiteral("SMART, TEST HOLDER"), QStringLiteral("G2000000000001")})
        EXPECT_TRUE(identity.contains(part)) << identity.toStdString();
    // The generation text joins the smart version and the note that generation 1 data is also
    // present, with "; " between them. Without that second application the text is
    // GenerationSecond alone.
    const QString generation =
        MessageText(msg::GenerationSecondV2) + QStringLiteral("; ") + MessageText(msg::AlsoGeneration1);
    EXPECT_EQ(viewer.GenerationText(), generation);
    EXPECT_TRUE(identity.contains(generation)) << identity.toStdString();

    // This tab list differs from a plain card's: it adds Positions after Places and Vehicle units
    // after it.
    EXPECT_EQ(TabTexts(*viewer.pcTabs),
              Texts({msg::TabActivities, msg::TabCompliance, msg::TabVehicles, msg::TabPlaces, msg::TabPositions,
                     msg::TabVehicleUnits,
                     msg::TabEventsFaults, msg::TabControls, msg::TabTechnical, msg::TabSignatures, msg::TabRecords}));
    // Positions is a nested tab widget, reached by its object name rather than through pcTabs.
    auto* positions = viewer.findChild<QTabWidget*>(QStringLiteral("pcPositions"));
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(TabTexts(*positions), Texts({msg::TabGnssDriving, msg::TabBorderCrossings, msg::TabLoadUnload}));

    // The days of the smart application's activity file, not the other one's.
    ASSERT_EQ(viewer.activityPanels.size(), 1);
    // Only one activity panel exists, and its chart has the builder's two days. The first day
    // totals 240 driving minutes.
    const auto& days = viewer.activityPanels.front()->chart->Days();
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].date, card.firstDay);
    EXPECT_EQ(days[0].totals.driving, 240);

    QTreeWidget* vehicles = List(viewer, "lvVehicles");
    ASSERT_NE(vehicles, nullptr);
    // Column 5 holds the VIN. The values are sorted before comparing because row order is not
    // under test here.
    EXPECT_EQ(vehicles->headerItem()->text(5), MessageText(msg::Vin));
    EXPECT_EQ(Sorted(Column(*vehicles, 5)),
              (QStringList{QStringLiteral("VIN00000000000000"), QStringLiteral("VIN00000000000001"),
                           QStringLiteral("VIN00000000000002")}));

    // Every list of positions: known ones as text, the unknown one said so.
    const QString unknown = MessageText(msg::PositionUnknown);
    // Each entry names a list, its position column and its row count. lvLoadUnload has six rows,
    // yet only three carry a position.
    const struct {
        const char* list;
        int column;
        int rows;
    } lists[] = {{"lvPlaces", 5, 3}, {"lvGnssDriving", 1, 3}, {"lvBorderCrossings", 3, 3}, {"lvLoadUnload", 2, 6}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        QTreeWidget* list = List(viewer, l.list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->headerItem()->text(l.column), MessageText(msg::ColumnPosition));
        ASSERT_EQ(list->topLevelItemCount(), l.rows);
        // The load type entries have none.
        QStringList cells = Column(*list, l.column);
        // Once empty cells are dropped, every list leaves the same three positions: two built ones
        // and one unknown.
        cells.removeAll(QString());
        EXPECT_EQ(Sorted(cells), Sorted({kBuiltPosition, unknown, kBuiltPosition}));
    }
    // Column 1 holds the operation. Three operations and three "Load type: …" entries make up the
    // six rows.
    QStringList operations = Column(*List(viewer, "lvLoadUnload"), 1);
    operations.sort();
    EXPECT_EQ(
        operations,
        Sorted(QStringList{MessageText(msg::OperationLoad), MessageText(msg::OperationUnload),
                           MessageText(msg::OperationLoadUnload),
                           MessageText(msg::LoadType) + QStringLiteral(": ") + MessageText(msg::LoadTypeGoods),
                           MessageText(msg::LoadType) + QStringLiteral(": ") + MessageText(msg::LoadTypePassengers),
                           MessageText(msg::LoadType) + QStringLiteral(": ") + MessageText(msg::LoadTypeGoods)}));
    EXPECT_EQ(List(viewer, "lvVehicleUnits")->topLevelItemCount(), 3);
}

TEST_F(SmartViewer, APositionOpensInTheMapApplication)
{
    // The recorder is created before the viewer opens, so the handler is in place before any
    // click.
    TMapRecorder map;
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    SmartCard card;
    card.version = 2;
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("smart.ddd"), MakeSmartCardImage(card))));
    // The viewer is shown and then waited on until exposed, so visualItemRect and the header
    // positions return real geometry for the mouse clicks.
    viewer.show();
    QTreeWidget* places = List(viewer, "lvPlaces");
    viewer.pcTabs->setCurrentWidget(places);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));

    // Sorted newest first: the link follows its row.
    places->sortByColumn(0, Qt::DescendingOrder);
    ASSERT_EQ(places->topLevelItem(0)->text(5), kBuiltPosition);
    EXPECT_EQ(places->topLevelItem(0)->toolTip(5), MessageText(msg::OpenPositionHint));
    // A click at the cell's centre must reach the geo handler once, with kBuiltUrl.
    QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, CellRect(*places, 0, 5).center());
    EXPECT_EQ(map.opened, QList<QUrl>{kBuiltUrl});

    // Neither an unknown position nor another column opens anything.
    QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, CellRect(*places, 1, 5).center());
    QTest::mouseClick(places->viewport(), Qt::LeftButton, {}, CellRect(*places, 0, 0).center());
    // The count stays at one, so neither of the last two clicks reached the handler.
    EXPECT_EQ(map.opened.size(), 1);
    // No message box either: a click that opens nothing stays silent.
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(SmartViewer, AVersion1CardAloneHasNoVersion2Tabs)
{
    SmartCard card;
    // Without the generation 1 application, and with the version left at its default, the
    // generation text is GenerationSecond alone.
    card.generation1 = false;
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("v1.ddd"), MakeSmartCardImage(card))));
    EXPECT_EQ(viewer.GenerationText(), MessageText(msg::GenerationSecond));
    EXPECT_EQ(TabTexts(*viewer.pcTabs),
              Texts({msg::TabActivities, msg::TabCompliance, msg::TabVehicles, msg::TabPlaces, msg::TabPositions,
                     msg::TabVehicleUnits,
                     msg::TabEventsFaults, msg::TabControls, msg::TabTechnical, msg::TabSignatures, msg::TabRecords}));
    // The Positions tab stays, but it holds only the GNSS driving list.
    EXPECT_EQ(TabTexts(*viewer.findChild<QTabWidget*>(QStringLiteral("pcPositions"))), Texts({msg::TabGnssDriving}));
    EXPECT_TRUE(viewer.lbIdentity->text().contains(QStringLiteral("G2000000000001")));
}

TEST_F(SmartViewer, ShowsAVersion2VuDownloadWithItsSmartLists)
{
    // Driving from minute 0 until rest at 180 gives 180 driving minutes. The counts 2, 1, 1 and 2
    // become the row counts checked in the list table below.
    const Bytes day = SmartActivitiesData(
        {.changes = {ActivityChange(0, false, false, kDriving, 0), ActivityChange(0, false, false, kBreakRest, 180)},
         .places = 2,
         .gnssAccumulatedDriving = 1,
         .borderCrossings = 1,
         .loadUnloadOperations = 2});
    // A record type no dictionary has, ahead of the day's arrays: kept, and noted.
    const Bytes download = MakeVuDownload({MakeSmartResponse(0x31, SmartOverviewData({})),
                                           MakeSmartResponse(0x32, Concat({RecordArray(0x7E, {Bytes(8, 0x11)}), day})),
                                           MakeSmartResponse(0x35, SmartTechnicalData({}))});
    // The unknown record array sits ahead of the day's data, so the viewer must step over it to
    // reach the day. The non-empty notes list at the end shows it was recorded.
    TFormViewer viewer;
    viewer.ApplyLanguage(lang::English);
    ASSERT_TRUE(viewer.OpenFile(WriteFile(dir, QStringLiteral("vu.ddd"), download)));
    EXPECT_TRUE(viewer.Problem().isEmpty()) << viewer.Problem().toStdString();
    const QString identity = viewer.lbIdentity->text();
    for (const QString& part :
         {QStringLiteral("AB 123 CD"), QStringLiteral("WDB9634031L123456"), MessageText(msg::GenerationSecondV2)})
        EXPECT_TRUE(identity.contains(part)) << identity.toStdString();
    // A VU download has no Compliance or Vehicles tab. It adds Card insertions, Calibrations and
    // Notes instead.
    EXPECT_EQ(
        TabTexts(*viewer.pcTabs),
        Texts({msg::TabActivities, msg::TabCardInsertions, msg::TabPlaces, msg::TabPositions, msg::TabEventsFaults,
               msg::TabControls, msg::TabTechnical, msg::TabCalibrations, msg::TabNotes, msg::TabSignatures,
               msg::TabRecords}));
    EXPECT_EQ(TabTexts(*viewer.findChild<QTabWidget*>(QStringLiteral("pcPositions"))),
              Texts({msg::TabGnssDriving, msg::TabBorderCrossings, msg::TabLoadUnload}));
    // Two panels exist, but only the first holds the built day: one day with 180 minutes of
    // driving.
    ASSERT_EQ(viewer.activityPanels.size(), 2);
    ASSERT_EQ(viewer.activityPanels[0]->chart->Days().size(), 1u);
    EXPECT_EQ(viewer.activityPanels[0]->chart->Days()[0].totals.driving, 180);

    const struct {
        const char* list;
        int column;
        int rows;
    } lists[] = {{"lvPlaces", 6, 2}, {"lvGnssDriving", 1, 1}, {"lvBorderCrossings", 3, 1}, {"lvLoadUnload", 2, 2}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.list);
        QTreeWidget* list = List(viewer, l.list);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->headerItem()->text(l.column), MessageText(msg::ColumnPosition));
        EXPECT_EQ(list->topLevelItemCount(), l.rows);
        // Every cell must match the pattern, so a cell showing the unknown-position text would
        // fail here.
        for (const QString& cell : Column(*list, l.column))
            EXPECT_TRUE(kPositionPattern.match(cell).hasMatch()) << cell.toStdString();
    }

    // Column 0 holds the field names. The three checked fields must each appear as a row.
    const QStringList technical = Column(*List(viewer, "lvTechnical"), 0);
    for (const int field : {msg::PairedSensor, msg::CardUsed, msg::ItsConsent})
        EXPECT_TRUE(technical.contains(MessageText(field))) << MessageText(field).toStdString();
    // lvNotes is asserted non-null before use. At least one note must come from the unknown record
    // type.
    ASSERT_NE(viewer.lvNotes, nullptr);
    EXPECT_GT(viewer.lvNotes->topLevelItemCount(), 0);
}

TEST(ViewerText, PositionsAndWorkPeriodEntries)
{
    // This test uses no fixture. The language is set directly because the expected texts come from
    // MessageText in the current language.
    SetCurrentLanguage(lang::English);
    // A null text stands for the unknown-position message, and an empty url means PositionUrl
    // gives an empty URL. Example: -33.8568, -151.215 become "33.85680° S, 151.21500° W": each
    // sign turns into a hemisphere letter, and the geo URL keeps the signs.
    const struct {
        std::optional<double> latitude, longitude;
        const char* text;
        const char* url;
    } positions[] = {
        {52.225, 21.008333, "52.22500° N, 21.00833° E", "geo:52.22500,21.00833"},
        {-33.8568, -151.215, "33.85680° S, 151.21500° W", "geo:-33.85680,-151.21500"},
        {0.0, 0.0, "0.00000° N, 0.00000° E", "geo:0.00000,0.00000"},
        {std::nullopt, std::nullopt, nullptr, ""},
        {48.5, std::nullopt, nullptr, ""},
    };
    for (const auto& p : positions) {
        views::TGnssPositionView position;
        position.latitude = p.latitude;
        position.longitude = p.longitude;
        EXPECT_EQ(viewer::PositionText(position),
                  p.text ? QString::fromUtf8(p.text) : MessageText(msg::PositionUnknown));
        // An empty QUrl turns into an empty string, which matches the empty url entries.
        EXPECT_EQ(viewer::PositionUrl(position).toString(), QString::fromLatin1(p.url));
    }

    const QString begin = MessageText(msg::WorkPeriodBegin);
    const QString end = MessageText(msg::WorkPeriodEnd);
    // Both qualifiers follow the word after a space, inside parentheses.
    const QString manual = QStringLiteral(" (") + MessageText(msg::WorkPeriodManual) + QLatin1Char(')');
    const QString assumed = QStringLiteral(" (") + MessageText(msg::WorkPeriodAssumed) + QLatin1Char(')');
    // The index is the entry type: 0 and 1 are plain, 2 and 3 manual, 4 and 5 assumed. Type 6 has
    // no name, so it falls back to HexCode(6).
    const QStringList entries{begin,           end,           begin + manual,    end + manual,
                              begin + assumed, end + assumed, viewer::HexCode(6)};
    for (int type = 0; type < entries.size(); ++type)
        EXPECT_EQ(viewer::PlaceEntryText(static_cast<std::uint8_t>(type)), entries[type]) << type;
}

TEST_F(SmartViewer, OpensTheSmartSamplesWithTheirPositions)
{
    const std::filesystem::path samples = SamplesDir();
    const struct {
        const char* name;
        int generation;
        const char* positions; // a list that holds positions
    } files[] = {
        {"card-pl-gen2-a.ddd", msg::GenerationSecond, "lvGnssDriving"},
        {"card-pl-gen2-b.ddd", msg::GenerationSecond, "lvGnssDriving"},
        {"vu-pl-gen2v2.ddd", msg::GenerationSecondV2, "lvPlaces"},
    };
    int opened = 0;
    for (const auto& f : files) {
        const std::filesystem::path path = samples / f.name;
        // A missing sample is passed over without failing. The test is skipped only when none of
        // them opened.
        if (!std::filesystem::is_regular_file(path))
            continue;
        SCOPED_TRACE(f.name);
        TFormViewer viewer;
        viewer.ApplyLanguage(lang::English);
        ASSERT_TRUE(viewer.OpenFile(QString::fromStdString(path.string()))) << viewer.Problem().toStdString();
        EXPECT_TRUE(viewer.Problem().isEmpty()) << viewer.Problem().toStdString();
        EXPECT_TRUE(viewer.GenerationText().startsWith(MessageText(f.generation)))
            << viewer.GenerationText().toStdString();
        QTreeWidget* list = List(viewer, f.positions);
        ASSERT_NE(list, nullptr);
        EXPECT_GT(list->topLevelItemCount(), 0);
        // Days are summed across every panel, since a VU download has more than one.
        std::size_t days = 0;
        for (const TActivityPanel* panel : viewer.activityPanels)
            days += panel->chart->Days().size();
        EXPECT_GT(days, 0u);
        ++opened;
    }
    // The skip comes after the loop, so any samples that are present are still fully checked.
    if (opened == 0)
        GTEST_SKIP() << "no smart tachograph samples in " << samples << " (set PELLKIT_SAMPLES)";
}

} // namespace

#include "ViewerSmartTest.moc"
