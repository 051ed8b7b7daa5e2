// The report's pages: laid out twice, once to count the pages and once to
// paint them with "page N of M" in every footer. Sizes are in millimetres
// of an A4 page and turned into the device's pixels.
#include "uComplianceReport.h"

#include "uArchUtil.h"
#include "uLocaleTime.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uTranslation.h"
#include "uViewText.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace report {
namespace {

// The same margin on every side of the page.
constexpr double kMargin = 15;      // mm
constexpr double kHeaderSpace = 12; // mm above the body for the running header
constexpr double kFooterSpace = 10; // mm below it for the footer
constexpr double kCellPadding = 1.2;

// The explicit length means the string's size, not a terminating null, decides where the text
// ends.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Converts through the archive calendar. Seconds are dropped because the report shows minutes.
TCivilTime Civil(std::uint32_t time)
{
    const TArchiveTime t = ArchiveTimeFromTimeReal(time);
    return {t.year, t.month, t.day, t.hour, t.minute};
}

// "03.01.2024 06:00": the report is read by people, in the language of its
// texts; the same on every machine for one language.
QString Time(std::uint32_t time) { return LocaleDateTimeText(CurrentLanguage(), Civil(time)); }

// The rule messages are consecutive codes from ReportRuleFirst, in the order of compliance::TRule.
// A rule added to the enum needs its message at the same offset.
QString RuleText(compliance::TRule rule) { return MessageText(msg::ReportRuleFirst + static_cast<int>(rule)); }

struct TTable {
    std::vector<QString> headers;
    std::vector<double> widths; // mm, summing to the body's width
    std::vector<std::vector<QString>> rows;
    // This may be shorter than rows; a row without a tint is drawn with no fill.
    std::vector<QColor> tints; // per row; invalid: none
};

// One class serves both passes. With no painter it only advances y_, counts pages and notes
// overflows. With a painter it draws the same layout. Both passes must make identical page-break
// decisions, so each break depends only on measured heights, never on what was painted.
class TPages {
public:
    TPages(QPagedPaintDevice& device, QPainter* painter, int total, const TComplianceReport& report)
        : device_(device), painter_(painter), total_(total), report_(report)
    {
        // px_ is device pixels per millimetre: 300 / 25.4 ≈ 11.81 when the device reports no dpi.
        const double dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 300;
        px_ = dpi / 25.4;
        // The page size is turned back into millimetres. For example, an A4 page 2480 px wide at
        // 300 dpi gives 210 mm.
        width_ = device.width() / px_;
        height_ = device.height() / px_;
        body_ = QFont(QStringLiteral("DejaVu Sans"));
        body_.setStyleHint(QFont::SansSerif);
        body_.setPointSizeF(8.5);
        bold_ = body_;
        bold_.setBold(true);
        heading_ = bold_;
        heading_.setPointSizeF(11);
        title_ = bold_;
        title_.setPointSizeF(15);
        small_ = body_;
        small_.setPointSizeF(7);
        cell_ = body_;
        cell_.setPointSizeF(8);
        cellBold_ = cell_;
        cellBold_.setBold(true);
    }

    int Pages() const { return page_; }
    bool Overflows() const { return overflows_; }
    double BodyWidth() const { return width_ - 2 * kMargin; }

    // A new page for a new driver (header names them) or for what follows.
    void NewPage(const QString& running)
    {
        running_ = running;
        // The first page needs no newPage, and the counting pass never calls it.
        if (page_ > 0 && painter_)
            device_.newPage();
        ++page_;
        // Each page's body starts below the running header.
        y_ = kMargin + kHeaderSpace;
        if (!painter_)
            return;
        painter_->setPen(QColor(0x55, 0x55, 0x55));
        Draw(small_, kMargin, kMargin, BodyWidth() / 2, MessageText(msg::ReportTitle), Qt::AlignLeft);
        Draw(small_, kMargin + BodyWidth() / 2, kMargin, BodyWidth() / 2, running_, Qt::AlignRight);
        Rule(kMargin + 4.5, 0.2);
        const double footer = height_ - kMargin - 4;
        Rule(footer - 1.5, 0.2);
        const QString created = MessageText(msg::ReportCreated)
                                    .arg(Time(report_.created) + QStringLiteral(" UTC"))
                                    .arg(compliance::kRuleSetVersion);
        Draw(small_, kMargin, footer, BodyWidth() * 0.7, created, Qt::AlignLeft);
        Draw(small_, kMargin + BodyWidth() * 0.7, footer, BodyWidth() * 0.3,
             MessageText(msg::ReportPage).arg(page_).arg(std::max(total_, page_)), Qt::AlignRight);
        painter_->setPen(Qt::black);
    }

    void Title(const QString& text)
    {
        const double h = Height(title_, text, BodyWidth());
        Draw(title_, kMargin, y_, BodyWidth(), text, Qt::AlignLeft);
        Placed(h);
        // Title calls no Fit because it always comes first on a freshly begun page.
        y_ += h + 3;
    }

    void Heading(const QString& text, double keepWithNext)
    {
        const double h = Height(heading_, text, BodyWidth());
        // keepWithNext is the height of what must follow on the same page. Given a table's header
        // and first row, it moves the heading to a new page rather than leaving it alone at a
        // page's foot.
        Fit(h + 2 + keepWithNext);
        y_ += 2;
        Draw(heading_, kMargin, y_, BodyWidth(), text, Qt::AlignLeft);
        Placed(h);
        y_ += h + 1.5;
    }

    void Paragraph(const QString& text, bool small = false)
    {
        const QFont& font = small ? small_ : body_;
        const double h = Height(font, text, BodyWidth());
        Fit(h);
        Draw(font, kMargin, y_, BodyWidth(), text, Qt::AlignLeft);
        Placed(h);
        y_ += h + 1;
    }

    // Label and value side by side.
    void Field(const QString& label, const QString& value)
    {
        const double labelWidth = 38;
        // The line is as tall as the taller of the label, wrapped in 38 mm, and the value, wrapped
        // in the rest of the body.
        const double h = std::max(Height(bold_, label, labelWidth), Height(body_, value, BodyWidth() - labelWidth));
        Fit(h);
        Draw(bold_, kMargin, y_, labelWidth, label, Qt::AlignLeft);
        Draw(body_, kMargin + labelWidth, y_, BodyWidth() - labelWidth, value, Qt::AlignLeft);
        Placed(h);
        y_ += h + 0.8;
    }

    double RowHeight(const std::vector<QString>& cells, const std::vector<double>& widths, const QFont& font) const
    {
        double h = 0;
        for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i)
            h = std::max(h, Height(font, cells[i], widths[i] - 2 * kCellPadding));
        return h + 2 * kCellPadding;
    }

    // Used both by Table and, as keepWithNext, by the Heading before it. The two therefore agree
    // on what must fit together.
    double FirstRowsHeight(const TTable& table) const
    {
        double h = RowHeight(table.headers, table.widths, cellBold_);
        if (!table.rows.empty())
            h += RowHeight(table.rows.front(), table.widths, cell_);
        return h;
    }

    // The column headers again on every page the table runs onto.
    void Table(const TTable& table)
    {
        const double headerHeight = RowHeight(table.headers, table.widths, cellBold_);
        Fit(FirstRowsHeight(table));
        Row(table.headers, table.widths, cellBold_, QColor(0xE8, 0xE8, 0xE8), headerHeight);
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            const double h = RowHeight(table.rows[r], table.widths, cell_);
            // A row that would cross the body's foot starts a new page with the same running
            // header and repeats the column headers. A row taller than a whole body is still drawn
            // there, and Placed marks the overflow.
            if (y_ + h > Bottom()) {
                NewPage(running_);
                Row(table.headers, table.widths, cellBold_, QColor(0xE8, 0xE8, 0xE8), headerHeight);
            }
            Row(table.rows[r], table.widths, cell_, r < table.tints.size() ? table.tints[r] : QColor(), h);
        }
        y_ += 2;
    }

    // Two boxes, the driver's (named under the line) and the manager's, each
    // with a line to sign and one for the date.
    void Signatures(const QString& driver)
    {
        const double h = 30;
        // The 30 mm block and its 6 mm gap are kept together on one page.
        Fit(h + 6);
        y_ += 6;
        // Two boxes with 10 mm between them. On A4 the body is 180 mm wide, so each box is 85 mm.
        const double w = (BodyWidth() - 10) / 2;
        const std::tuple<int, double, QString> boxes[] = {{msg::ReportDriverSignature, kMargin, driver},
                                                          {msg::ReportManagerSignature, kMargin + w + 10, QString()}};
        for (const auto& [code, x, name] : boxes) {
            Draw(bold_, x, y_, w, MessageText(code), Qt::AlignLeft);
            if (painter_) {
                painter_->setPen(QPen(Qt::black, Px(0.25)));
                painter_->drawLine(QPointF(Px(x), Px(y_ + 17)), QPointF(Px(x + w), Px(y_ + 17)));
                painter_->drawLine(QPointF(Px(x), Px(y_ + 27)), QPointF(Px(x + w * 0.5), Px(y_ + 27)));
            }
            Draw(small_, x, y_ + 17.8, w, name, Qt::AlignLeft);
            Draw(small_, x, y_ + 27.8, w, MessageText(msg::ReportSignatureDate), Qt::AlignLeft);
        }
        Placed(h);
        y_ += h;
    }

private:
    double Px(double mm) const { return mm * px_; }
    double Bottom() const { return height_ - kMargin - kFooterSpace; }

    // A block h high drawn at y_: past the foot of the body, it runs into
    // the footer or off the page.
    void Placed(double h)
    {
        // The 0.01 mm allows for rounding in the measured heights.
        if (y_ + h > Bottom() + 0.01)
            overflows_ = true;
    }

    void Fit(double h)
    {
        // Breaks only when y_ is below the top of the body. A block taller than a whole body is
        // therefore placed on a fresh page instead of asking for page after page.
        if (y_ + h > Bottom() && y_ > kMargin + kHeaderSpace)
            NewPage(running_);
    }

    double Height(const QFont& font, const QString& text, double width) const
    {
        const QFontMetricsF metrics(font, &device_);
        // Measures the wrapped text in device pixels with an effectively unbounded height. The
        // result is turned back into millimetres, and is never less than one line, even for empty
        // text.
        const QRectF r = metrics.boundingRect(QRectF(0, 0, Px(width), 1e6), Qt::TextWordWrap, text);
        return std::max(r.height(), metrics.height()) / px_;
    }

    void Draw(const QFont& font, double x, double y, double w, const QString& text, Qt::Alignment align)
    {
        if (!painter_)
            return;
        painter_->setFont(font);
        // Same box height, top alignment and word wrap as Height, so painted text takes the space
        // that was measured for it.
        painter_->drawText(QRectF(Px(x), Px(y), Px(w), 1e6), static_cast<int>(align | Qt::AlignTop) | Qt::TextWordWrap,
                           text);
    }

    void Rule(double y, double thickness)
    {
        if (!painter_)
            return;
        painter_->setPen(QPen(QColor(0x99, 0x99, 0x99), Px(thickness)));
        painter_->drawLine(QPointF(Px(kMargin), Px(y)), QPointF(Px(width_ - kMargin), Px(y)));
    }

    void Row(const std::vector<QString>& cells, const std::vector<double>& widths, const QFont& font, const QColor& fill,
             double h)
    {
        if (painter_) {
            // Only a valid colour is filled: grey for column headers, a severity tint for
            // infringements.
            if (fill.isValid())
                painter_->fillRect(QRectF(Px(kMargin), Px(y_), Px(BodyWidth()), Px(h)), fill);
            painter_->setPen(Qt::black);
            double x = kMargin;
            for (std::size_t i = 0; i < cells.size() && i < widths.size(); ++i) {
                Draw(font, x + kCellPadding, y_ + kCellPadding, widths[i] - 2 * kCellPadding, cells[i], Qt::AlignLeft);
                x += widths[i];
            }
            painter_->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), Px(0.15)));
            painter_->drawLine(QPointF(Px(kMargin), Px(y_ + h)), QPointF(Px(width_ - kMargin), Px(y_ + h)));
            painter_->setPen(Qt::black);
        }
        Placed(h);
        y_ += h;
    }

    // References to the device and the report: both must outlive TPages.
    QPagedPaintDevice& device_;
    QPainter* painter_;
    int total_;
    const TComplianceReport& report_;
    double px_ = 1;
    double width_ = 210;
    double height_ = 297;
    double y_ = 0;
    int page_ = 0;
    bool overflows_ = false;
    QString running_;
    QFont body_, bold_, heading_, title_, small_, cell_, cellBold_;
};

// Widths in mm from shares of the body's width.
std::vector<double> Widths(const TPages& pages, std::initializer_list<double> shares)
{
    double sum = 0;
    for (double s : shares)
        sum += s;
    std::vector<double> out;
    for (double s : shares)
        out.push_back(pages.BodyWidth() * s / sum);
    return out;
}

// Surname, then first names. Only when both are empty is the card number used instead.
QString DriverName(const compliance::TDriverHistory& h)
{
    const QString name = (Text(h.surname) + QLatin1Char(' ') + Text(h.firstNames)).trimmed();
    return name.isEmpty() ? Text(h.cardNumber) : name;
}

QString PeriodText(std::uint32_t begin, std::uint32_t end)
{
    return Time(begin) + QStringLiteral(" \u2013 ") + Time(end);
}

void DriverSection(TPages& pages, const TDriverReport& d)
{
    const compliance::TDriverHistory& h = d.history;
    const compliance::TAnalysis& a = d.analysis;
    // The nation code is shown in parentheses only when the history has one.
    const QString card = Text(h.cardNumber) + (h.nationAlpha.empty() ? QString() : QStringLiteral(" (%1)").arg(Text(h.nationAlpha)));
    pages.NewPage(DriverName(h) + QStringLiteral(" \u00B7 ") + card);
    pages.Title(MessageText(msg::ReportTitle));
    pages.Field(MessageText(msg::ReportDriver), DriverName(h));
    pages.Field(MessageText(msg::ReportCard), card);
    // An analysis with no data of the period has begin = end = 0, which shows as "none".
    const bool data = a.end > a.begin;
    pages.Field(MessageText(msg::ReportPeriod), data ? PeriodText(a.begin, a.end) : MessageText(msg::ReportNone));
    // With no archives the field says "none". Otherwise the archives are listed as a table after
    // the findings.
    if (d.files.empty())
        pages.Field(MessageText(msg::ReportArchives), MessageText(msg::ReportNone));
    pages.Paragraph(MessageText(msg::ReportTimesUtc), true);

    TTable infringements{{MessageText(msg::ReportColumnRule), MessageText(msg::ReportColumnArticle),
                          MessageText(msg::ReportColumnFrom), MessageText(msg::ReportColumnTo),
                          MessageText(msg::ReportColumnMeasured), MessageText(msg::ReportColumnLimit),
                          MessageText(msg::ReportColumnSeverity)},
                         Widths(pages, {38, 22, 31, 31, 20, 14, 24}),
                         {},
                         {}};
    for (const compliance::TInfringement& i : a.infringements) {
        infringements.rows.push_back({RuleText(i.rule), QString::fromStdString(i.article), Time(i.start), Time(i.end),
                                      Hours(i.measuredMinutes), Hours(i.limitMinutes), SeverityText(i.severity)});
        infringements.tints.push_back(SeverityTint(i.severity));
    }
    // The heading is kept with the table's header and first row. That also applies when the table
    // is empty and a "none" paragraph follows instead.
    pages.Heading(MessageText(msg::ReportInfringements), pages.FirstRowsHeight(infringements));
    if (infringements.rows.empty()) {
        pages.Paragraph(MessageText(msg::ReportNoInfringement));
    } else {
        pages.Table(infringements);
        pages.Paragraph(MessageText(msg::ReportSeverityLegend), true);
    }

    TTable weeks{{MessageText(msg::ReportColumnWeek), MessageText(msg::ReportColumnDriving),
                  MessageText(msg::ReportColumnWorking), MessageText(msg::ReportColumnWeeklyRest)},
                 Widths(pages, {40, 20, 20, 100}),
                 {},
                 {}};
    for (const compliance::TWeek& w : a.weeks) {
        QString week = LocaleDateText(CurrentLanguage(), Civil(w.begin));
        if (!w.complete)
            week += QStringLiteral(" (") + MessageText(msg::ReportWeekIncomplete) + QLatin1Char(')');
        weeks.rows.push_back({week, Hours(w.drivingMinutes), Hours(w.workingMinutes), WeeklyRestText(a, w)});
    }
    pages.Heading(MessageText(msg::ReportWeeks), pages.FirstRowsHeight(weeks));
    if (weeks.rows.empty())
        pages.Paragraph(MessageText(msg::ReportNone));
    else
        pages.Table(weeks);

    TTable unknown{{MessageText(msg::ReportColumnFrom), MessageText(msg::ReportColumnTo),
                    MessageText(msg::ReportColumnDuration)},
                   Widths(pages, {40, 40, 100}),
                   {},
                   {}};
    for (const compliance::TPeriod& p : a.unknownPeriods)
        unknown.rows.push_back({Time(p.start), Time(p.end), Hours(p.Minutes())});
    pages.Heading(MessageText(msg::ReportUnknownPeriods), pages.FirstRowsHeight(unknown));
    if (unknown.rows.empty())
        pages.Paragraph(MessageText(msg::ReportNone));
    else
        pages.Table(unknown);

    // Rules that could not be decided get a section only when there are any. The other sections
    // always appear, with "none" when empty.
    if (!a.notes.empty()) {
        TTable notes{{MessageText(msg::ReportColumnRule), MessageText(msg::ReportColumnFrom),
                      MessageText(msg::ReportColumnTo), MessageText(msg::ReportColumnReason)},
                     Widths(pages, {44, 31, 31, 74}),
                     {},
                     {}};
        for (const compliance::TNote& n : a.notes)
            notes.rows.push_back({RuleText(n.rule), Time(n.start), Time(n.end),
                                  MessageText(n.reason == compliance::TNoteReason::DataBefore ? msg::ReportNeedsDataBefore
                                                                                             : msg::ReportNeedsDataAfter)});
        pages.Heading(MessageText(msg::ReportNotes), pages.FirstRowsHeight(notes));
        pages.Table(notes);
    }
    // A year's downloads run to pages: after the findings, one per row.
    if (!d.files.empty()) {
        TTable archives{{MessageText(msg::ReportArchives)}, Widths(pages, {1}), {}, {}};
        for (const QString& f : d.files)
            archives.rows.push_back({f});
        pages.Table(archives);
    }
    pages.Signatures(DriverName(h));
}

// Each driver starts on a new page. An empty report still gets one page saying so. Driving without
// a card comes last, on a page of its own.
void Lay(TPages& pages, const TComplianceReport& report)
{
    for (const TDriverReport& d : report.drivers)
        DriverSection(pages, d);
    if (report.drivers.empty()) {
        pages.NewPage(QString());
        pages.Title(MessageText(msg::ReportTitle));
        pages.Paragraph(MessageText(msg::ReportNoDrivers));
    }
    if (report.drivingWithoutCard.empty())
        return;
    pages.NewPage(MessageText(msg::ReportDrivingWithoutCard));
    TTable table{{MessageText(msg::ReportColumnVehicle), MessageText(msg::ReportColumnFrom),
                  MessageText(msg::ReportColumnTo), MessageText(msg::ReportColumnDuration)},
                 Widths(pages, {70, 40, 40, 30}),
                 {},
                 {}};
    for (const compliance::TDrivingWithoutCard& p : report.drivingWithoutCard) {
        QString vehicle = Text(p.registration);
        if (!p.vin.empty())
            vehicle += (vehicle.isEmpty() ? QString() : QStringLiteral(" \u00B7 ")) + Text(p.vin);
        table.rows.push_back({vehicle, Time(p.period.start), Time(p.period.end), Hours(p.period.Minutes())});
    }
    pages.Heading(MessageText(msg::ReportDrivingWithoutCard), pages.FirstRowsHeight(table));
    pages.Table(table);
}

} // namespace

QString Hours(long long minutes)
{
    // For example, 601 gives "10:01" and -5 gives "-0:05". The sign is taken first, and the hours
    // and minutes come from the absolute value.
    const QString sign = minutes < 0 ? QStringLiteral("-") : QString();
    minutes = std::llabs(minutes);
    return sign + QString::number(minutes / 60) + QLatin1Char(':') + QString::number(minutes % 60).rightJustified(2, QLatin1Char('0'));
}

QString SeverityText(compliance::TSeverity severity)
{
    return severity == compliance::TSeverity::BelowSerious ? MessageText(msg::ReportBelowSerious)
                                                           : QString::fromLatin1(compliance::SeverityName(severity));
}

QColor SeverityTint(compliance::TSeverity severity)
{
    switch (severity) {
    case compliance::TSeverity::MostSerious: return QColor(0xF6, 0xC9, 0xC9);
    case compliance::TSeverity::VerySerious: return QColor(0xFB, 0xE0, 0xC4);
    case compliance::TSeverity::Serious: return QColor(0xFF, 0xF3, 0xC4);
    case compliance::TSeverity::BelowSerious: break;
    }
    // An invalid colour, which Row draws as no fill.
    return {};
}

QString WeeklyRestKindText(compliance::TWeeklyRestKind kind)
{
    switch (kind) {
    case compliance::TWeeklyRestKind::Reduced: return MessageText(msg::ReportRestReduced);
    case compliance::TWeeklyRestKind::Short: return MessageText(msg::ReportRestShort);
    case compliance::TWeeklyRestKind::Regular: break;
    }
    return MessageText(msg::ReportRestRegular);
}

QString WeeklyRestText(const compliance::TAnalysis& a, const compliance::TWeek& week)
{
    // A week without a weekly rest, or with an index past the analysis's list, says "no weekly
    // rest".
    if (!week.weeklyRest || *week.weeklyRest >= a.weeklyRests.size())
        return MessageText(msg::ReportNoWeeklyRest);
    const compliance::TWeeklyRest& r = a.weeklyRests[*week.weeklyRest];
    return QStringLiteral("%1, %2%3, %4")
        .arg(Time(r.start), r.open ? QStringLiteral("\u2265 ") : QString(), Hours(r.minutes), WeeklyRestKindText(r.kind));
}

TReportLayout LayOutComplianceReport(QPagedPaintDevice& device, const TComplianceReport& report)
{
    // With no painter nothing is drawn, and the device gets no new pages.
    TPages pages(device, nullptr, 0, report);
    Lay(pages, report);
    return {pages.Pages(), pages.Overflows()};
}

bool PaintComplianceReport(QPagedPaintDevice& device, const TComplianceReport& report)
{
    // The first pass only counts pages, so that the second can write "page N of M" from its very
    // first footer.
    TPages count(device, nullptr, 0, report);
    Lay(count, report);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    TPages pages(device, &painter, count.Pages(), report);
    Lay(pages, report);
    // The result is painter.end()'s result, so a device that fails while finishing also reports
    // false.
    return painter.end();
}

} // namespace report
