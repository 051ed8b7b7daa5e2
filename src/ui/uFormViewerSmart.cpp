// The viewer's lists of what smart tachographs add: the GNSS positions of
// every three hours of driving, border crossings, loading and unloading, the
// vehicle units a card was used in, the VU's sensors, cards and consents,
// and the notes of the readers.

#include "uFormViewer.h"

#include "uBoxes.h"
#include "uMessageCodes.h"
#include "uTranslation.h"
#include "uViewerText.h"

#include <QDesktopServices>
#include <QTabWidget>
#include <QTreeWidget>

using namespace views;
using namespace viewer;

namespace {

// The geo: address of a position cell, written by MakeLinks and read back by the click handler.
constexpr int kPositionRole = Qt::UserRole + 2;

// Codes 1 to 3 have captions; any other code, 0 included, shows as HexCode gives it.
QString OperationText(std::uint8_t operation)
{
    switch (operation) {
    case 1: return Caption(msg::OperationLoad);
    case 2: return Caption(msg::OperationUnload);
    case 3: return Caption(msg::OperationLoadUnload);
    default: return HexCode(operation);
    }
}

// Codes 0 to 2 have captions, others show as HexCode gives them, always after the load type
// caption.
QString LoadTypeText(std::uint8_t loadType)
{
    QString type;
    switch (loadType) {
    case 0: type = Caption(msg::LoadTypeUndefined); break;
    case 1: type = Caption(msg::LoadTypeGoods); break;
    case 2: type = Caption(msg::LoadTypePassengers); break;
    default: type = HexCode(loadType); break;
    }
    return Caption(msg::LoadType) + QStringLiteral(": ") + type;
}

// A serial of 0 shows as an empty cell.
QString SerialText(const TSerialNumberView& s)
{
    return s.serialNumber == 0 ? QString() : QString::number(s.serialNumber);
}

// The serial, then the approval number after a dash when present, then the date in parentheses
// when not 0; a sensor with none of these gives an empty text.
QString SensorText(const TSensorView& s)
{
    QString text = SerialText(s.serialNumber);
    if (!s.approvalNumber.empty())
        text += QStringLiteral(" — ") + Utf8(s.approvalNumber);
    if (s.date != 0)
        text += QStringLiteral(" (") + Date(s.date) + QLatin1Char(')');
    return text;
}

} // namespace

// Appends two-column rows of caption and value: the map version only when it has text, then one
// row for each paired sensor, coupled external GNSS, card used and ITS consent, in that order.
void viewer::AddSmartTechnical(const TVuTechnicalView& t, QList<QStringList>& rows)
{
    if (!t.digitalMapVersion.empty())
        rows << QStringList{Caption(msg::DigitalMapVersion), Utf8(t.digitalMapVersion)};
    for (const auto& s : t.sensorsPaired)
        rows << QStringList{Caption(msg::PairedSensor), SensorText(s)};
    for (const auto& s : t.externalGnssCoupled)
        rows << QStringList{Caption(msg::ExternalGnss), SensorText(s)};
    for (const auto& c : t.cardsUsed)
        rows << QStringList{Caption(msg::CardUsed), CardText(c.card)};
    for (const auto& c : t.itsConsents)
        rows << QStringList{Caption(msg::ItsConsent),
                            CardText(c.card) + QStringLiteral(": ") +
                                Caption(c.consent ? msg::ConsentGiven : msg::ConsentRefused)};
}

// A column below 0 makes no links and connects no handler. Otherwise one click handler is
// connected to the list, and it opens a position only for a cell that holds one, so clicks
// elsewhere do nothing.
void TFormViewer::MakeLinks(QTreeWidget* list, const QList<QTreeWidgetItem*>& items, const TListLinks& links)
{
    if (links.column < 0)
        return;
    const QColor link = list->palette().color(QPalette::Link);
    const QString hint = Caption(msg::OpenPositionHint);
    // Pairs items and urls by index and stops at the shorter: five items with three urls link only
    // the first three.
    for (int i = 0; i < items.size() && i < links.urls.size(); ++i) {
        // A row whose position gave no address stays plain text.
        if (links.urls[i].isEmpty())
            continue;
        QTreeWidgetItem* item = items[i];
        item->setData(links.column, kPositionRole, links.urls[i]);
        item->setForeground(links.column, link);
        QFont font = item->font(links.column);
        font.setUnderline(true);
        item->setFont(links.column, font);
        item->setToolTip(links.column, hint);
    }
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int clicked) {
        const QUrl url = item->data(clicked, kPositionRole).toUrl();
        if (!url.isEmpty())
            OpenPosition(url, item->text(clicked));
    });
}

void TFormViewer::OpenPosition(const QUrl& url, const QString& shown)
{
    if (!QDesktopServices::openUrl(url))
        Boxes().ErrorBox(Caption(msg::PositionNotOpened).arg(shown));
}

// The group is added to pcTabs at once, so it stands where it was made, before any tab added after
// it.
QTabWidget* TFormViewer::PositionsGroup()
{
    // One tab for the lists of positions: beside the others they would not
    // fit the window's tab bar in the longer languages.
    auto* group = new QTabWidget;
    group->setObjectName(QStringLiteral("pcPositions"));
    pcTabs->addTab(group, Caption(msg::TabPositions));
    return group;
}

// Expects the list to be a page of pcTabs, takes it out and adds it to the group under the same
// caption.
void TFormViewer::IntoGroup(QTabWidget* group, QTreeWidget* list)
{
    const int index = pcTabs->indexOf(list);
    const QString caption = pcTabs->tabText(index);
    pcTabs->removeTab(index);
    group->addTab(list, caption);
}

// Needs cardView_ set. The driving positions list is always made, even empty; the vehicle units
// list stays a tab of its own outside the group.
void TFormViewer::AddCardGnssTabs()
{
    const TCardView& v = *cardView_;
    QTabWidget* group = PositionsGroup();
    QList<QStringList> rows;
    QList<QUrl> urls;
    for (const auto& g : v.gnssAccumulatedDriving) {
        rows << QStringList{Time(g.time), PositionText(g.position), Km(g.odometerKm)};
        urls << PositionUrl(g.position);
    }
    IntoGroup(group,
              AddList("lvGnssDriving", msg::TabGnssDriving, {msg::ColumnTime, msg::ColumnPosition, msg::ColumnOdometer},
                      rows, {1, urls}));

    // Version 1 cards have no such files: no empty tab that would say none happened.
    if (v.generation == TGeneration::SecondV2) {
        // Rows and urls are reused, so each list starts from empty; without the clearing the
        // earlier list's rows and addresses would join it.
        rows.clear();
        urls.clear();
        for (const auto& b : v.borderCrossings) {
            rows << QStringList{Time(b.position.time), NationText(b.countryLeft, b.countryLeftAlpha),
                                NationText(b.countryEntered, b.countryEnteredAlpha), PositionText(b.position),
                                Km(b.odometerKm)};
            urls << PositionUrl(b.position);
        }
        IntoGroup(group,
                  AddList("lvBorderCrossings", msg::TabBorderCrossings,
                          {msg::ColumnTime, msg::ColumnCountryLeft, msg::ColumnCountryEntered, msg::ColumnPosition,
                           msg::ColumnOdometer},
                          rows, {3, urls}));

        rows.clear();
        urls.clear();
        for (const auto& l : v.loadUnloadOperations) {
            rows << QStringList{Time(l.time), OperationText(l.operationType), PositionText(l.position),
                                Km(l.odometerKm)};
            urls << PositionUrl(l.position);
        }
        // These rows come after the operations and have no address: with two operations and three
        // load type entries there are five rows but two urls, and MakeLinks links only the first
        // two.
        for (const auto& l : v.loadTypeEntries)
            rows << QStringList{Time(l.time), LoadTypeText(l.loadType), QString(), QString()};
        IntoGroup(group,
                  AddList("lvLoadUnload", msg::TabLoadUnload,
                          {msg::ColumnTime, msg::ColumnType, msg::ColumnPosition, msg::ColumnOdometer}, rows,
                          {2, urls}));
    }

    // Urls need no clearing here: this list is given no links.
    rows.clear();
    for (const auto& u : v.vehicleUnitsUsed)
        rows << QStringList{Time(u.time), HexCode(u.manufacturerCode), HexCode(u.deviceId), Utf8(u.softwareVersion)};
    AddList("lvVehicleUnits", msg::TabVehicleUnits,
            {msg::ColumnTime, msg::Manufacturer, msg::ColumnDeviceId, msg::SoftwareVersion}, rows);
}

// Needs vuView_ set. The same lists as a card's with the driver's and co-driver's cards added, and
// no list of vehicle units.
void TFormViewer::AddVuGnssTabs()
{
    const TVuView& v = *vuView_;
    QTabWidget* group = PositionsGroup();
    QList<QStringList> rows;
    QList<QUrl> urls;
    for (const auto& g : v.gnssAccumulatedDriving) {
        rows << QStringList{Time(g.time), PositionText(g.position), Km(g.odometerKm), CardText(g.driverCard),
                            CardText(g.coDriverCard)};
        urls << PositionUrl(g.position);
    }
    IntoGroup(group,
              AddList("lvGnssDriving", msg::TabGnssDriving,
                      {msg::ColumnTime, msg::ColumnPosition, msg::ColumnOdometer, msg::SlotDriver, msg::SlotCoDriver},
                      rows, {1, urls}));

    // Only version 2 keeps border crossings and load operations, so other generations stop after
    // the driving positions.
    if (v.generation != TGeneration::SecondV2)
        return;
    rows.clear();
    urls.clear();
    for (const auto& b : v.borderCrossings) {
        rows << QStringList{Time(b.position.time),
                            NationText(b.countryLeft, b.countryLeftAlpha),
                            NationText(b.countryEntered, b.countryEnteredAlpha),
                            PositionText(b.position),
                            Km(b.odometerKm),
                            CardText(b.driverCard),
                            CardText(b.coDriverCard)};
        urls << PositionUrl(b.position);
    }
    IntoGroup(group,
              AddList("lvBorderCrossings", msg::TabBorderCrossings,
                      {msg::ColumnTime, msg::ColumnCountryLeft, msg::ColumnCountryEntered, msg::ColumnPosition,
                       msg::ColumnOdometer, msg::SlotDriver, msg::SlotCoDriver},
                      rows, {3, urls}));

    rows.clear();
    urls.clear();
    for (const auto& l : v.loadUnloadOperations) {
        rows << QStringList{Time(l.time),     OperationText(l.operation), PositionText(l.position),
                            Km(l.odometerKm), CardText(l.driverCard),     CardText(l.coDriverCard)};
        urls << PositionUrl(l.position);
    }
    IntoGroup(group,
              AddList("lvLoadUnload", msg::TabLoadUnload,
                      {msg::ColumnTime, msg::ColumnType, msg::ColumnPosition, msg::ColumnOdometer, msg::SlotDriver,
                       msg::SlotCoDriver},
                      rows, {2, urls}));
}

// No notes make no tab and leave lvNotes as it was.
void TFormViewer::AddNotes(const QList<QStringList>& notes)
{
    if (notes.isEmpty())
        return;
    lvNotes = AddList("lvNotes", msg::TabNotes, {msg::ColumnOffset, msg::ColumnNote}, notes);
    // Keeps the notes in the order the readers gave them, with the offsets right-aligned so their
    // digits line up.
    lvNotes->setSortingEnabled(false);
    for (int i = 0; i < lvNotes->topLevelItemCount(); ++i)
        lvNotes->topLevelItem(i)->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
}
