// The viewer's compliance tab: the card's infringements of the driving, rest
// and working time rules, the week totals, the marks on the day chart, and
// the printable report of the card alone.

#include "uFormViewer.h"

#include "uBoxes.h"
#include "uComplianceReport.h"
#include "uDayChart.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uTranslation.h"
#include "uViewText.h"
#include "uViewerText.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

using namespace compliance;
using namespace viewer;

namespace {

// Each list cell that sorts by meaning holds its number under kSortRole; column 0 also holds under
// kStartRole the moment ShowInfringement opens, for an infringement its start and for a week its
// first second.
constexpr int kSortRole = Qt::UserRole + 2;
constexpr int kStartRole = Qt::UserRole + 3;

// Sorted by what the cell means (minutes, times, grade), not by its text:
// "10:00" comes after "9:00".
class TSortedItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Compares by the current sort column: when both cells hold a sort value they compare as
    // 64-bit integers, so measured minutes 540 and 600 order 540 first whatever their text reads.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kSortRole);
        const QVariant b = other.data(column, kSortRole);
        // When either cell lacks a sort value, as the rule and article columns of the
        // infringements or the weekly rest column of the weeks do, the text comparison decides.
        if (a.isValid() && b.isValid())
            return a.toLongLong() < b.toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

using report::Hours;
using report::SeverityText;
using report::SeverityTint;
using report::WeeklyRestText;

} // namespace

// Runs the single archive through the same builder and analysis a folder would use, with the
// file's modification time cut to 32-bit seconds, and the current time as the analysis moment; the
// result replaces any earlier report, and AddComplianceTab shows nothing until it is set.
void TFormViewer::AnalyseCompliance()
{
    // The card alone is the driver's history: the same merge and analysis
    // as a folder of archives, so that the tab and the printed report agree.
    THistoryBuilder builder;
    builder.Add(PathOfQString(path_), bytes_,
                static_cast<std::uint32_t>(QFileInfo(path_).lastModified().toSecsSinceEpoch()));
    compliance_ = std::make_unique<report::TComplianceReport>(report::AnalyseHistories(
        builder.Finish(), 0, 0, static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch())));
}

// Builds the tab from the first driver's analysis only, keeps the new widgets in the public
// pointers, appends the tab after those already in pcTabs, and marks every activity panel that
// exists at that moment.
void TFormViewer::AddComplianceTab()
{
    if (!compliance_)
        return;
    const report::TDriverReport* driver = compliance_->drivers.empty() ? nullptr : &compliance_->drivers.front();
    // A default analysis to point at when the report has no driver, so the tab still shows zero
    // counts and empty lists.
    static const TAnalysis kNone;
    const TAnalysis& a = driver ? driver->analysis : kNone;

    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabCompliance"));
    auto* layout = new QVBoxLayout(tab);

    // Each bool adds 0 or 1: three infringements, one very serious and one most serious, give
    // counts 3, 1 and 1.
    int vsi = 0;
    int msi = 0;
    for (const TInfringement& i : a.infringements) {
        vsi += i.severity == TSeverity::VerySerious;
        msi += i.severity == TSeverity::MostSerious;
    }
    lbCompliance = new QLabel(tab);
    lbCompliance->setObjectName(QStringLiteral("lbCompliance"));
    lbCompliance->setWordWrap(true);
    QString summary = Caption(msg::ReportInfringements) + QStringLiteral(": ") +
                      Caption(msg::InfringementCount).arg(a.infringements.size()).arg(vsi).arg(msi);
    // An empty analysis, whose end does not pass its begin, shows no period.
    if (a.end > a.begin)
        summary += QStringLiteral(" \u2014 ") + Caption(msg::ReportPeriod) + QStringLiteral(": ") + Period(a.begin, a.end);
    summary += QStringLiteral(" \u2014 ") + Caption(msg::ReportTimesUtc);
    lbCompliance->setText(summary);

    btnSavePdf = new QPushButton(Caption(msg::ComplianceSavePdf), tab);
    btnSavePdf->setObjectName(QStringLiteral("btnSavePdf"));
    btnPrint = new QPushButton(Caption(msg::CompliancePrint), tab);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    connect(btnSavePdf, &QPushButton::clicked, this, &TFormViewer::ChooseAndSavePdf);
    connect(btnPrint, &QPushButton::clicked, this, &TFormViewer::PrintCompliance);
    auto* top = new QHBoxLayout;
    top->addWidget(lbCompliance, 1);
    top->addWidget(btnSavePdf);
    top->addWidget(btnPrint);
    layout->addLayout(top);

    lvInfringements = NewList("lvInfringements", {msg::ReportColumnRule, msg::ReportColumnArticle, msg::ReportColumnFrom,
                                                  msg::ReportColumnTo, msg::ReportColumnMeasured, msg::ReportColumnLimit,
                                                  msg::ReportColumnSeverity});
    lvInfringements->setToolTip(Caption(msg::ComplianceOpenDay));
    QList<QTreeWidgetItem*> items;
    for (const TInfringement& i : a.infringements) {
        // The rule's caption is the message code ReportRuleFirst plus the rule's enum value, so
        // those codes must follow the enum's order.
        auto* item = new TSortedItem(QStringList{Caption(msg::ReportRuleFirst + static_cast<int>(i.rule)),
                                                 QString::fromStdString(i.article), Time(i.start), Time(i.end),
                                                 Hours(i.measuredMinutes), Hours(i.limitMinutes),
                                                 SeverityText(i.severity)});
        // Kept on column 0 so that activating any cell of the row finds the start.
        item->setData(0, kStartRole, static_cast<qint64>(i.start));
        item->setData(2, kSortRole, static_cast<qint64>(i.start));
        item->setData(3, kSortRole, static_cast<qint64>(i.end));
        item->setData(4, kSortRole, i.measuredMinutes);
        item->setData(5, kSortRole, i.limitMinutes);
        item->setData(6, kSortRole, static_cast<int>(i.severity));
        // A severity with no tint leaves the row's default background.
        if (const QColor tint = SeverityTint(i.severity); tint.isValid())
            for (int c = 0; c < 7; ++c)
                item->setBackground(c, tint);
        for (const int c : {4, 5})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    lvInfringements->addTopLevelItems(items);
    // The severity column, the last, is left at its width.
    for (int c = 0; c < 6; ++c)
        lvInfringements->resizeColumnToContents(c);
    lvInfringements->setSortingEnabled(true);
    // Column -1 leaves no heading marked as the sort key until the user clicks one.
    lvInfringements->sortByColumn(-1, Qt::AscendingOrder);
    // Activation (a double click or Enter) opens the infringement's day in the chart.
    connect(lvInfringements, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { ShowInfringement(item); });

    lvWeeks = NewList("lvWeeks", {msg::ReportColumnWeek, msg::ReportColumnDriving, msg::ReportColumnWorking,
                                  msg::ReportColumnWeeklyRest});
    QList<QTreeWidgetItem*> weeks;
    for (const TWeek& w : a.weeks) {
        QString week = Date(w.begin);
        if (!w.complete)
            week += QStringLiteral(" (") + Caption(msg::ReportWeekIncomplete) + QLatin1Char(')');
        auto* item = new TSortedItem(QStringList{week, Hours(w.drivingMinutes), Hours(w.workingMinutes), WeeklyRestText(a, w)});
        item->setData(0, kStartRole, static_cast<qint64>(w.begin));
        // A week sorts by its first second, not by the date text with its possible note.
        item->setData(0, kSortRole, static_cast<qint64>(w.begin));
        item->setData(1, kSortRole, w.drivingMinutes);
        item->setData(2, kSortRole, w.workingMinutes);
        for (const int c : {1, 2})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        weeks << item;
    }
    lvWeeks->addTopLevelItems(weeks);
    for (int c = 0; c < 3; ++c)
        lvWeeks->resizeColumnToContents(c);
    lvWeeks->setSortingEnabled(true);
    lvWeeks->sortByColumn(-1, Qt::AscendingOrder);
    // A week's row opens its first day through the same start role.
    connect(lvWeeks, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { ShowInfringement(item); });

    // The infringements take three parts of the height and the weeks two.
    auto* split = new QSplitter(Qt::Vertical, tab);
    split->addWidget(lvInfringements);
    auto* weeksBox = new QWidget;
    auto* weeksLayout = new QVBoxLayout(weeksBox);
    weeksLayout->setContentsMargins(0, 0, 0, 0);
    weeksLayout->addWidget(new QLabel(Caption(msg::ReportWeeks)));
    weeksLayout->addWidget(lvWeeks);
    split->addWidget(weeksBox);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);
    pcTabs->addTab(tab, Caption(msg::TabCompliance));

    // One list of marks, infringements then periods of unknown activity, given to every panel
    // alike.
    std::vector<TChartMark> marks;
    marks.reserve(a.infringements.size() + a.unknownPeriods.size());
    for (const TInfringement& i : a.infringements)
        marks.push_back({TChartMark::TKind::Infringement, i.start, i.end});
    for (const TPeriod& p : a.unknownPeriods)
        marks.push_back({TChartMark::TKind::Unknown, p.start, p.end});
    for (TActivityPanel* panel : activityPanels)
        panel->SetMarks(marks);
}

// Only the first panel is shown, and it must be a page of pcTabs itself; an item with no start
// role reads as 0.
void TFormViewer::ShowInfringement(QTreeWidgetItem* item)
{
    if (!item || activityPanels.isEmpty())
        return;
    const auto start = static_cast<std::uint32_t>(item->data(0, kStartRole).toLongLong());
    TActivityPanel* panel = activityPanels.front();
    pcTabs->setCurrentWidget(panel);
    panel->ShowDay(start);
}

// Fails with a message when no report was made or the PDF came out empty; any write outcome other
// than Written returns false.
bool TFormViewer::SaveCompliancePdf(const QString& path, QString& error) const
{
    if (!compliance_) {
        error = Caption(msg::ReportNoDrivers);
        return false;
    }
    const QByteArray pdf = report::CompliancePdf(*compliance_);
    if (pdf.isEmpty()) {
        error = Caption(msg::ComplianceNotMade);
        return false;
    }
    // The user chose the name and confirmed any replacement in the dialog.
    return report::WriteFileAtomically(path, pdf, true, error) == report::TWriteOutcome::Written;
}

// Qt's own save dialog opens in the archive's folder with the archive's name and a pdf suffix:
// "week.card.ddd" proposes "week.card.pdf", and a typed name without suffix gets ".pdf".
void TFormViewer::ChooseAndSavePdf()
{
    QFileDialog chooser(this, Caption(msg::ComplianceSaveTitle));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.setFileMode(QFileDialog::AnyFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog, true);
    chooser.setNameFilter(Caption(msg::CompliancePdfFilter));
    chooser.setDefaultSuffix(QStringLiteral("pdf"));
    const QFileInfo archive(path_);
    chooser.setDirectory(archive.absolutePath());
    chooser.selectFile(archive.completeBaseName() + QStringLiteral(".pdf"));
    // A cancelled dialog or one with no file chosen saves nothing and says nothing.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString path = chooser.selectedFiles().front();
    QString error;
    // The failure box names the chosen path in the system's separators with the reason
    // SaveCompliancePdf gave.
    if (!SaveCompliancePdf(path, error))
        Boxes().ErrorBox(Caption(msg::ComplianceSaveFailed).arg(QDir::toNativeSeparators(path), error));
}

// Prints the report on A4 at high resolution under the archive's base name; a cancelled dialog
// prints nothing, a failed painting names the printer in an error box.
void TFormViewer::PrintCompliance()
{
    if (!compliance_)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QFileInfo(path_).completeBaseName());
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!report::PaintComplianceReport(printer, *compliance_))
        Boxes().ErrorBox(Caption(msg::ComplianceNotPrinted).arg(printer.printerName()));
}
