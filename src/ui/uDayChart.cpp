/*
 * Draws activity days as one 24-hour bar per row, and wraps the chart in a panel with a legend,
 * month navigation and a local-time switch. The ChartDays overloads turn card or VU days into
 * TChartDay rows. WithMissingDays sorts the rows by date and inserts gap rows for calendar days
 * without data. The InZone overloads shift UTC days and marks by a time zone's offset, cutting
 * spans at the shifted midnight. TDayChart paints rows, spans, marks and totals, and answers
 * tooltips by hit-testing the bar, while THourScale paints the hour labels above the scroll area
 * and follows the chart sideways. TActivityPanel keeps the UTC days and marks, hands the chart
 * converted copies whenever the zone changes, and keeps its month combo box in step with the
 * vertical scroll.
 */
#include "uDayChart.h"

#include "uLocaleTime.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uQtLanguage.h"
#include "uSettingsStore.h"
#include "uTranslation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTimeZone>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

using views::TActivity;

namespace {

// Seconds in a day. Throughout this file, t - t % kSecondsPerDay gives the midnight that rows are
// grouped by.
constexpr int kSecondsPerDay = 86400;
// The narrowest bar; a wider window gives the bars its width.
constexpr int kBarWidth = 24 * 20;
constexpr int kTotalsGap = 10;
// Each totals column is 62 pixels wide: an 8-pixel swatch, a gap, and the duration text.
constexpr int kTotalWidth = 62;
constexpr TActivity kDrawnActivities[] = {TActivity::Driving, TActivity::Work, TActivity::Availability,
                                          TActivity::BreakRest};
// Unknown time is no activity drawn in colour, but it is time of the day all the same.
constexpr TActivity kTotalledActivities[] = {TActivity::Driving, TActivity::Work, TActivity::Availability,
                                             TActivity::BreakRest, TActivity::Unknown};
// Five totalled activities at 62 pixels each give a 310-pixel totals column.
constexpr int kTotalsWidth = static_cast<int>(std::size(kTotalledActivities)) * kTotalWidth;

// The hatching for the part of a day after recording ends. The panel's legend swatch uses the same
// pattern so the two match.
constexpr Qt::BrushStyle kNotRecordedPattern = Qt::DiagCrossPattern;
// The outline colour of infringement marks, shared by PaintMarks and the marks legend.
const QColor kInfringementColour(0xB7, 0x1C, 0x1C);

// Times reaching the chart are either UTC or already shifted by InZone. Reading them as UTC
// therefore shows the wanted clock time without a second conversion.
QDateTime Utc(std::uint32_t timeReal) { return QDateTime::fromSecsSinceEpoch(timeReal, Qt::UTC); }

// Labels every second hour from 0 to 24: 13 labels, each centred in a 30-pixel box at its hour. On
// a 480-pixel bar the labels lie 40 pixels apart.
void PaintHours(QPainter& p, int left, int barWidth, int height)
{
    for (int h = 0; h <= 24; h += 2) {
        const int x = left + h * barWidth / 24;
        p.drawText(QRect(x - 15, 0, 30, height), Qt::AlignCenter, QString::number(h));
    }
}

// The hour scale over the scrolling chart, following it sideways.
class THourScale : public QWidget {
public:
    THourScale(TDayChart* chart, const QCheckBox* local, QWidget* parent) : QWidget(parent), chart_(chart), local_(local)
    {
        setObjectName(QStringLiteral("ChartHours"));
        setFixedHeight(TDayChart::kHeaderHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Text));
        // The chart's left edge in this widget's coordinates, found through the shared window.
        // When the scroll area moves the chart sideways this value changes, and the labels move
        // with it.
        const int origin = chart_->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
        // Only the bar's left edge and width are used, and those are the same for every row.
        const QRect bar = chart_->BarRect(0);
        // The date column says whether times are local or UTC. It reads the checkbox at paint
        // time, so a toggle only needs a repaint.
        p.drawText(QRect(origin + 4, 0, chart_->DateWidth() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   MessageText(local_->isChecked() ? msg::ChartTimesLocal : msg::ChartTimesUtc));
        PaintHours(p, origin + bar.left(), bar.width(), height());
    }

private:
    TDayChart* chart_;
    const QCheckBox* local_;
};

const QString kLocalTimeKey = QStringLiteral("ViewerLocalTime");

QString ClockText(std::uint32_t timeReal, std::uint32_t day)
{
    // The end of the day is 24:00, not the next day's 00:00.
    if (timeReal >= day + kSecondsPerDay)
        return QStringLiteral("24:00");
    // Any earlier time is formatted as UTC hours and minutes, which gives the shown clock for
    // shifted times too.
    return Utc(timeReal).toString(QStringLiteral("HH:mm"));
}

// Bars are thinner for what is less demanding, so that the eye finds the
// driving without telling colours apart.
int BarInset(TActivity activity)
{
    // paintEvent subtracts two from the inset and removes that much at top and bottom. Driving's 2
    // fills the bar's height, and BreakRest's 9 leaves 7 pixels off each side.
    switch (activity) {
    case TActivity::Driving: return 2;
    case TActivity::Work: return 5;
    case TActivity::Availability: return 7;
    case TActivity::BreakRest: return 9;
    case TActivity::Unknown: break;
    }
    // Unknown and any other value share the break's thin bar. Unknown is set apart by its grey
    // colour and hatching instead.
    return 9;
}

} // namespace

// Card days carry no driven distance. Each becomes a recorded row, with missing false, before the
// gaps are added.
std::vector<TChartDay> ChartDays(const std::vector<views::TCardActivityDay>& days)
{
    std::vector<TChartDay> out;
    out.reserve(days.size());
    for (const auto& d : days)
        out.push_back({d.date, d.spans, d.totals, d.notRecordedAfter, false, std::nullopt});
    return WithMissingDays(std::move(out));
}

// Takes the chosen slot's spans and totals from each VU day, with the slot used directly as an
// index into perSlot.
std::vector<TChartDay> ChartDays(const std::vector<views::TVuActivityDay>& days, views::TSlot slot)
{
    std::vector<TChartDay> out;
    out.reserve(days.size());
    const auto at = static_cast<std::size_t>(slot);
    for (const auto& d : days) {
        std::optional<std::uint32_t> driven;
        // The distance is kept only for days that views::DrivenWithoutActivities picks, so the
        // chart can say the vehicle moved although the slot shows nothing.
        if (views::DrivenWithoutActivities(d))
            driven = d.distanceKm;
        out.push_back({d.date, d.perSlot[at].spans, d.perSlot[at].totals, d.notRecordedAfter, false, driven});
    }
    return WithMissingDays(std::move(out));
}

// Returns the days sorted by date, with a gap row (date and missing flag only) for each calendar
// day that CalendarOfDates marks as not recorded. For example, if the calendar runs from the first
// day to the last and marks an unread day between them, the rows are first, gap, last.
std::vector<TChartDay> WithMissingDays(std::vector<TChartDay> days)
{
    // Downloads list their days in download order: the chart runs by date.
    std::stable_sort(days.begin(), days.end(), [](const TChartDay& a, const TChartDay& b) { return a.date < b.date; });
    // dates[i] is the midnight of days[i] in the same order, so both vectors are walked with the
    // one index next.
    std::vector<std::uint32_t> dates;
    dates.reserve(days.size());
    for (const TChartDay& d : days)
        dates.push_back(d.date - d.date % kSecondsPerDay);
    const std::vector<views::TCalendarDay> calendar = views::CalendarOfDates(dates);
    std::vector<TChartDay> out;
    out.reserve(calendar.size() + days.size());
    // The index of the first day not yet copied to out. It only moves forward, so every input day
    // is copied exactly once.
    std::size_t next = 0;
    // Days the calendar leaves out (their date not set) keep their rows where they sort.
    const auto before = [&](std::uint32_t date) {
        while (next < days.size() && dates[next] < date)
            out.push_back(std::move(days[next++]));
    };
    for (const views::TCalendarDay& c : calendar) {
        // Days dated before this calendar day go out first, so none is lost or moved after a later
        // date.
        before(c.date);
        if (!c.recorded) {
            TChartDay gap;
            gap.date = c.date;
            gap.missing = true;
            out.push_back(std::move(gap));
            continue;
        }
        // A day held twice keeps both rows, as read.
        while (next < days.size() && dates[next] == c.date)
            out.push_back(std::move(days[next++]));
    }
    // Days after the last calendar day are appended in date order.
    while (next < days.size())
        out.push_back(std::move(days[next++]));
    return out;
}

namespace {

qint64 OffsetAt(const QTimeZone& zone, std::uint32_t t)
{
    // The zone's offset from UTC in seconds at the UTC instant t, including any summer time then
    // in force.
    return zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc()));
}

// Clamps a shifted time into the uint32 range, so a negative result becomes 0 and an overflowing
// one becomes UINT32_MAX instead of wrapping.
std::uint32_t Moved(qint64 t) { return static_cast<std::uint32_t>(std::clamp<qint64>(t, 0, UINT32_MAX)); }

} // namespace

// Shifts one instant by the zone's offset at that instant.
std::uint32_t InZone(std::uint32_t time, const QTimeZone& zone) { return Moved(qint64(time) + OffsetAt(zone, time)); }

std::vector<TChartMark> InZone(const std::vector<TChartMark>& marks, const QTimeZone& zone)
{
    // Works on a copy, so the caller's UTC marks stay as they are for later zone changes.
    std::vector<TChartMark> out = marks;
    for (TChartMark& m : out) {
        // As a span: one offset, taken at its start.
        const qint64 shift = OffsetAt(zone, m.start);
        m.start = Moved(qint64(m.start) + shift);
        m.end = Moved(qint64(m.end) + shift);
    }
    return out;
}

// Rebuilds the days on shifted midnights: each span goes to the day of its shifted start and is
// cut where that day ends. For example, a span from 22:00 to 01:00 UTC, in a zone one hour ahead,
// becomes 23:00 to 24:00 on one day and 00:00 to 02:00 on the next.
std::vector<TChartDay> InZone(const std::vector<TChartDay>& days, const QTimeZone& zone)
{
    // The map is ordered by date, so the rows come out sorted, and lookups create days on demand.
    std::map<std::uint32_t, TChartDay> byDate;
    const auto dayOf = [&byDate](std::uint32_t t) -> TChartDay& {
        const std::uint32_t date = t - t % kSecondsPerDay;
        TChartDay& day = byDate[date];
        day.date = date;
        return day;
    };
    for (const TChartDay& d : days) {
        // Gap rows carry no data. WithMissingDays adds them again for the shifted dates.
        if (d.missing)
            continue;
        // Each input day yields a row at its shifted date even without spans, so a day without
        // activities is not dropped.
        TChartDay& first = dayOf(InZone(d.date, zone));
        if (d.drivenKmWithoutActivities)
            first.drivenKmWithoutActivities = d.drivenKmWithoutActivities;
        for (const views::TActivitySpan& span : d.spans) {
            // One offset per span keeps its length across a change of summer time.
            const qint64 shift = OffsetAt(zone, span.start);
            std::uint32_t start = Moved(qint64(span.start) + shift);
            const std::uint32_t end = Moved(qint64(span.end) + shift);
            while (start < end) {
                TChartDay& day = dayOf(start);
                views::TActivitySpan part = span;
                part.start = start;
                // Each part ends at the earlier of the span's end and the next midnight, and start
                // then moves there, so the loop ends once it reaches end. A span with start equal
                // to end adds nothing.
                part.end = static_cast<std::uint32_t>(std::min<qint64>(end, qint64(day.date) + kSecondsPerDay));
                day.spans.push_back(part);
                // Totals are summed from the parts, so each day counts only the time it shows.
                day.totals.Add(part);
                start = part.end;
            }
        }
        if (d.notRecordedAfter) {
            // The recording's end is shifted into the zone and stored as seconds from the midnight
            // of the day that contains it.
            const std::uint32_t until = views::RecordedUntil(d.date, d.notRecordedAfter);
            const std::uint32_t from = InZone(until, zone);
            TChartDay& day = dayOf(from);
            day.notRecordedAfter = from - day.date;
        }
    }
    std::vector<TChartDay> out;
    out.reserve(byDate.size());
    for (auto& [date, day] : byDate)
        out.push_back(std::move(day));
    // The gap rows are worked out anew for the shifted dates.
    return WithMissingDays(std::move(out));
}

QColor ActivityColour(TActivity activity)
{
    switch (activity) {
    case TActivity::BreakRest: return QColor(0x7C, 0xB3, 0x42);    // green
    case TActivity::Availability: return QColor(0x42, 0x8B, 0xCA); // blue
    case TActivity::Work: return QColor(0xF0, 0xA2, 0x02);         // amber
    case TActivity::Driving: return QColor(0xD3, 0x2F, 0x2F);      // red
    case TActivity::Unknown: break;
    }
    // Unknown, and any other value, is drawn grey.
    return QColor(0xBD, 0xBD, 0xBD);
}

QString ActivityText(TActivity activity)
{
    switch (activity) {
    case TActivity::BreakRest: return MessageText(msg::ActivityBreakRest);
    case TActivity::Availability: return MessageText(msg::ActivityAvailability);
    case TActivity::Work: return MessageText(msg::ActivityWork);
    case TActivity::Driving: return MessageText(msg::ActivityDriving);
    case TActivity::Unknown: break;
    }
    return MessageText(msg::ActivityUnknown);
}

QString DurationText(int minutes)
{
    // Formats minutes as h:mm with the minutes zero-padded, so 125 gives 2:05 and 1440 gives
    // 24:00.
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// ---- the chart

TDayChart::TDayChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DayChart"));
    // Mouse tracking delivers MouseMove without a button held, which lets event() move the tooltip
    // along the spans.
    setMouseTracking(true);
    // The widget is opaque because paintEvent fills every exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Room for the widest day of the week, with two-digit day and month.
    constexpr std::uint32_t kMonday21Dec2026 = 1797811200;
    // Measures seven consecutive days' text and keeps the widest. That covers every weekday name
    // at the given day and month lengths.
    dateWidth_ = 0;
    for (std::uint32_t d = 0; d < 7; ++d)
        dateWidth_ = std::max(dateWidth_, fontMetrics().horizontalAdvance(DayText(kMonday21Dec2026 + d * kSecondsPerDay)));
    // Twelve pixels of margin around the text, which paintEvent draws at x 4 in a box dateWidth_ -
    // 8 wide.
    dateWidth_ += 12;
    // The minimum width keeps the bar at least kBarWidth wide.
    setMinimumWidth(sizeHint().width());
}

void TDayChart::SetDays(std::vector<TChartDay> days)
{
    days_ = std::move(days);
    // The minimum size is the full height of every row, so the resizable scroll area scrolls
    // instead of squeezing rows, and resize applies it at once. RowOfTime's binary search needs
    // days_ in date order, which rows passed through WithMissingDays have.
    setMinimumSize(sizeHint());
    updateGeometry();
    resize(sizeHint());
    update();
}

void TDayChart::SetMarks(std::vector<TChartMark> marks)
{
    marks_ = std::move(marks);
    // Sorted by start, because PaintMarks stops at the first mark that starts after the row's day.
    std::sort(marks_.begin(), marks_.end(), [](const TChartMark& a, const TChartMark& b) { return a.start < b.start; });
    update();
}

// Returns the row whose day holds time, otherwise the next row after time, or nothing when time
// lies beyond the last row. With rows for day 0 and day 2, a time in day 1 gives day 2's row.
std::optional<int> TDayChart::RowOfTime(std::uint32_t time) const
{
    // after points to the first row dated later than time.
    const auto after = std::upper_bound(days_.begin(), days_.end(), time,
                                        [](std::uint32_t t, const TChartDay& d) { return t < d.date; });
    // prev(after) is dated no later than time, so the subtraction cannot wrap.
    if (after != days_.begin() && time - std::prev(after)->date < kSecondsPerDay)
        return static_cast<int>(std::prev(after) - days_.begin());
    if (after == days_.end())
        return std::nullopt;
    return static_cast<int>(after - days_.begin());
}

void TDayChart::SelectRow(int row)
{
    // Any row out of range, such as -1, clears the selection.
    selectedRow_ = row >= 0 && row < static_cast<int>(days_.size()) ? row : -1;
    update();
}

QSize TDayChart::sizeHint() const
{
    // The width is the date column, the narrowest bar, the gap, the totals and an 8-pixel margin.
    // The height ends at the top of the row past the last one, plus 4.
    return {dateWidth_ + kBarWidth + kTotalsGap + kTotalsWidth + 8, RowTop(static_cast<int>(days_.size())) + 4};
}

QRect TDayChart::BarRect(int row) const
{
    // Whole minutes per pixel or not, the bar takes what the window gives.
    const int barWidth = std::max(kBarWidth, width() - dateWidth_ - kTotalsGap - kTotalsWidth - 8);
    // The bar sits 2 pixels inside its row at top and bottom.
    return {dateWidth_, RowTop(row) + 2, barWidth, kRowHeight - 4};
}

const views::TActivitySpan* TDayChart::SpanAt(QPoint point) const
{
    if (point.y() < kHeaderHeight)
        return nullptr;
    const int row = (point.y() - kHeaderHeight) / kRowHeight;
    if (row < 0 || row >= static_cast<int>(days_.size()))
        return nullptr;
    const QRect bar = BarRect(row);
    // right() + 1 admits the pixel just past the bar's last one, where 24:00 falls.
    if (point.x() < bar.left() || point.x() > bar.right() + 1)
        return nullptr;
    const TChartDay& day = days_[static_cast<std::size_t>(row)];
    // The second of the day under the pointer. For example, 120 pixels into a 480-pixel bar is 120
    // * 86400 / 480 = 21600, which is 06:00.
    const std::uint32_t at =
        day.date + static_cast<std::uint32_t>(static_cast<qint64>(point.x() - bar.left()) * kSecondsPerDay / bar.width());
    // A span shorter than a pixel is found where it is drawn: the nearest one.
    const views::TActivitySpan* best = nullptr;
    std::uint32_t bestDistance = UINT32_MAX;
    for (const auto& span : day.spans) {
        // The distance in seconds is 0 inside [start, end), otherwise the gap to the nearer edge.
        // The end is exclusive, so a time equal to end is 1 away.
        const std::uint32_t distance = at < span.start ? span.start - at : at >= span.end ? at - span.end + 1 : 0;
        if (distance < bestDistance) {
            best = &span;
            bestDistance = distance;
        }
    }
    // One pixel's worth of seconds, 180 on a 480-pixel bar. The nearest span counts only within
    // that distance, and among equal distances the earlier span in the list wins.
    const std::uint32_t pixel = static_cast<std::uint32_t>(kSecondsPerDay / bar.width());
    return bestDistance <= pixel ? best : nullptr;
}

QString TDayChart::SpanText(const views::TActivitySpan& span)
{
    // The span's day comes from its start, so a span ending at that day's midnight reads 24:00.
    const std::uint32_t day = span.start - span.start % kSecondsPerDay;
    return QStringLiteral("%1: %2–%3 (%4)")
        .arg(ActivityText(span.activity), ClockText(span.start, day), ClockText(span.end, day),
             DurationText(span.Minutes()));
}

QString TDayChart::NotRecordedText(const TChartDay& day)
{
    // A day whose recording runs to its end has no such text.
    if (!day.notRecordedAfter)
        return {};
    return QStringLiteral("%1: %2–24:00")
        .arg(MessageText(msg::ActivityNotRecorded), ClockText(views::RecordedUntil(day.date, day.notRecordedAfter), day.date));
}

// The four drawn activities are always listed, and Unknown only when it has time.
QString TDayChart::TotalsText(const views::TActivityTotals& totals)
{
    QStringList parts;
    for (const TActivity a : kDrawnActivities)
        parts << ActivityText(a) + QLatin1Char(' ') + DurationText(totals.Of(a));
    if (totals.unknown > 0)
        parts << ActivityText(TActivity::Unknown) + QLatin1Char(' ') + DurationText(totals.unknown);
    return parts.join(QStringLiteral(", "));
}

// A missing day outranks a driven-without-activities day. The driven text appears only when no
// span is drawn.
QString TDayChart::NoActivitiesText(const TChartDay& day)
{
    if (day.missing)
        return MessageText(msg::ChartDayNoData);
    if (day.drivenKmWithoutActivities && day.spans.empty())
        return MessageText(msg::ChartDrivenWithoutActivities).arg(*day.drivenKmWithoutActivities);
    return {};
}

// A linear scan over rows in date order, so the first match is the month's earliest row. It
// returns nothing for a month without rows.
std::optional<int> TDayChart::FirstRowOfMonth(int year, int month) const
{
    for (std::size_t i = 0; i < days_.size(); ++i) {
        const QDate d = Utc(days_[i].date).date();
        if (d.year() == year && d.month() == month)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

bool TDayChart::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        // Tooltips have a priority: the span under the pointer first, then the day's no-activities
        // text, then the totals when right of the bar, then the not-recorded text. Otherwise any
        // tooltip is hidden.
        if (const views::TActivitySpan* span = SpanAt(help->pos()))
            QToolTip::showText(help->globalPos(), SpanText(*span), this);
        else if (const int row = (help->pos().y() - kHeaderHeight) / kRowHeight;
                 help->pos().y() >= kHeaderHeight && row < static_cast<int>(days_.size()) &&
                 !NoActivitiesText(days_[static_cast<std::size_t>(row)]).isEmpty())
            QToolTip::showText(help->globalPos(), NoActivitiesText(days_[static_cast<std::size_t>(row)]), this);
        else if (help->pos().y() >= kHeaderHeight && row < static_cast<int>(days_.size()) &&
                 help->pos().x() > BarRect(row).right())
            QToolTip::showText(help->globalPos(), TotalsText(days_[static_cast<std::size_t>(row)].totals), this);
        else if (help->pos().y() >= kHeaderHeight && row < static_cast<int>(days_.size()) &&
                 !NotRecordedText(days_[static_cast<std::size_t>(row)]).isEmpty())
            QToolTip::showText(help->globalPos(), NotRecordedText(days_[static_cast<std::size_t>(row)]), this);
        else
            QToolTip::hideText();
        // The tooltip event is taken as handled here and is not passed on to QWidget.
        return true;
    }
    if (e->type() == QEvent::MouseMove && QToolTip::isVisible()) {
        // The tooltip follows the span under the mouse, not the first one.
        const QPoint pos = mapFromGlobal(QCursor::pos());
        // If the pointer leaves every span, the text already shown stays.
        if (const views::TActivitySpan* span = SpanAt(pos))
            QToolTip::showText(QCursor::pos(), SpanText(*span), this);
    }
    return QWidget::event(e);
}

QString TDayChart::DayText(std::uint32_t date)
{
    const QDate d = Utc(date).date();
    const int language = CurrentLanguage();
    // The short weekday name in the interface language, followed by that language's date format.
    return LanguageLocale(language).dayName(d.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ') +
        LocaleDateText(language, {d.year(), d.month(), d.day(), 0, 0});
}

void TDayChart::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // Only the exposed area is cleared, since the widget is opaque.
    p.fillRect(e->rect(), palette().base());
    const QColor grid = palette().color(QPalette::Mid);
    const QColor text = palette().color(QPalette::Text);

    // The hours over the bars, unless the panel keeps them in view.
    p.setPen(text);
    // The panel turns ownHours_ off and paints the hours in THourScale instead.
    if (ownHours_)
        PaintHours(p, dateWidth_, BarRect(0).width(), kHeaderHeight);

    // Only rows meeting the exposed area are painted. last is clamped to the final row, so an
    // empty chart paints no rows.
    const int first = std::max(0, (e->rect().top() - kHeaderHeight) / kRowHeight);
    const int last = std::min(static_cast<int>(days_.size()) - 1, (e->rect().bottom() - kHeaderHeight) / kRowHeight);
    for (int row = first; row <= last; ++row) {
        const TChartDay& day = days_[static_cast<std::size_t>(row)];
        const int top = RowTop(row);
        const QDate date = Utc(day.date).date();
        // Odd rows get the alternate shade.
        if (row % 2 == 1)
            p.fillRect(QRect(0, top, width(), kRowHeight), palette().alternateBase());
        // A new month is marked by a line.
        if (row > 0 && Utc(days_[static_cast<std::size_t>(row - 1)].date).date().month() != date.month()) {
            p.setPen(text);
            p.drawLine(0, top, width(), top);
        }
        p.setPen(text);
        // A selected row highlights only its date cell, whose text then uses the highlighted-text
        // colour.
        if (row == selectedRow_) {
            p.fillRect(QRect(0, top, dateWidth_ - 2, kRowHeight), palette().highlight());
            p.setPen(palette().color(QPalette::HighlightedText));
        }
        p.drawText(QRect(4, top, dateWidth_ - 8, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   DayText(day.date));

        const QRect bar = BarRect(row);
        const int barWidth = bar.width();
        // The bar's background is the window colour, so time without a span reads as empty.
        p.fillRect(bar, palette().window());
        // A day with a no-activities text shows it over the bar. A missing day is also dotted, and
        // continue skips its hatching, grid, marks and totals.
        if (const QString none = NoActivitiesText(day); !none.isEmpty()) {
            if (day.missing)
                p.fillRect(bar, QBrush(grid, Qt::Dense6Pattern));
            p.setPen(text);
            p.drawText(bar.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, none);
            if (day.missing)
                continue;
        }
        // Nothing is known after the data was read out: hatched, never a colour.
        if (day.notRecordedAfter) {
            // Seconds after midnight scaled to pixels and capped at a full day. For example, 64800
            // seconds (18:00) on 480 pixels gives 360.
            const int x = static_cast<int>(std::min<qint64>(*day.notRecordedAfter, kSecondsPerDay) * barWidth / kSecondsPerDay);
            p.fillRect(QRect(bar.left() + x, bar.top(), bar.width() - x, bar.height()), QBrush(grid, kNotRecordedPattern));
        }
        for (const auto& span : day.spans) {
            // x0 and x1 are the span's offsets into the day in pixels. The end is clipped to
            // midnight so no span is drawn past the bar.
            const auto x0 = static_cast<int>(static_cast<qint64>(span.start - day.date) * barWidth / kSecondsPerDay);
            const auto x1 = static_cast<int>(static_cast<qint64>(std::min<std::uint32_t>(span.end, day.date + kSecondsPerDay) -
                                                                 day.date) *
                                             barWidth / kSecondsPerDay);
            const int inset = BarInset(span.activity);
            // A span is at least one pixel wide, so one shorter than a pixel still shows, which
            // SpanAt matches with its one-pixel tolerance. The height loses 2 * (inset - 2):
            // nothing for Driving, 14 pixels for BreakRest.
            const QRect r(bar.left() + x0, bar.top() + inset - 2, std::max(1, x1 - x0), bar.height() - 2 * (inset - 2));
            p.fillRect(r, ActivityColour(span.activity));
            // Unknown spans are hatched over their grey so they differ from the empty bar.
            if (span.activity == TActivity::Unknown)
                p.fillRect(r, QBrush(grid, Qt::BDiagPattern));
        }
        p.setPen(grid);
        // Grid lines at 0, 6, 12, 18 and 24 hours.
        for (int h = 0; h <= 24; h += 6)
            p.drawLine(bar.left() + h * barWidth / 24, bar.top(), bar.left() + h * barWidth / 24, bar.bottom());
        // Marks are painted after spans and grid, so they lie on top.
        PaintMarks(p, row, bar);

        // The totals: a swatch of each colour and its time.
        int x = bar.right() + kTotalsGap;
        for (const TActivity a : kTotalledActivities) {
            p.fillRect(QRect(x, top + 7, 8, 8), ActivityColour(a));
            p.setPen(text);
            p.drawText(QRect(x + 11, top, kTotalWidth - 12, kRowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       DurationText(day.totals.Of(a)));
            x += kTotalWidth;
        }
    }
}

void TDayChart::PaintMarks(QPainter& p, int row, const QRect& bar) const
{
    // dayBegin to dayEnd is the row's day. The x lambda clamps a time into it, so a mark running
    // over several days draws only its part in this row.
    const std::uint32_t dayBegin = days_[static_cast<std::size_t>(row)].date;
    const std::uint32_t dayEnd = dayBegin + kSecondsPerDay;
    const auto x = [&](std::uint32_t t) {
        return bar.left() + static_cast<int>(static_cast<qint64>(std::clamp(t, dayBegin, dayEnd) - dayBegin) * bar.width() /
                                             kSecondsPerDay);
    };
    const QColor hatch = palette().color(QPalette::Text);
    // Marks are few against the days: those of the rows painted are found by a scan.
    for (const TChartMark& m : marks_) {
        // marks_ is sorted by start, so once a mark starts after this day all later ones do too.
        if (m.start >= dayEnd)
            break;
        if (m.end <= dayBegin)
            continue;
        const int x0 = x(m.start);
        // A mark is at least one pixel wide.
        const int x1 = std::max(x0 + 1, x(m.end));
        // Unknown-kind marks are hatched in the text colour. Every other kind is outlined 2 pixels
        // wide in kInfringementColour, reaching one pixel above the bar.
        if (m.kind == TChartMark::TKind::Unknown) {
            p.fillRect(QRect(x0, bar.top(), x1 - x0, bar.height()), QBrush(hatch, Qt::BDiagPattern));
        } else {
            p.setPen(QPen(kInfringementColour, 2));
            // No brush, so the rectangle is only an outline over the spans.
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRect(x0, bar.top() - 1, x1 - x0, bar.height() + 1));
        }
    }
}

// ---- the panel

TActivityPanel::TActivityPanel(std::vector<TChartDay> days, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ActivityPanel"));
    chart = new TDayChart;
    // utcDays_ keeps the days as given. Every zone change converts from it, never from an already
    // converted copy.
    utcDays_ = std::move(days);
    cbLocalTime = new QCheckBox(MessageText(msg::ChartLocalTime));
    cbLocalTime->setObjectName(QStringLiteral("cbLocalTime"));
    // The panel starts in local time, using the system zone, when the stored setting says so.
    cbLocalTime->setChecked(VexaSettings()->value(kLocalTimeKey, false).toBool());
    if (cbLocalTime->isChecked())
        zone_ = QTimeZone::systemTimeZone();
    chart->SetDays(zone_ ? InZone(utcDays_, *zone_) : utcDays_);

    // The legend: every colour named.
    auto* legend = new QHBoxLayout;
    for (const TActivity a : kTotalledActivities) {
        QPixmap swatch(12, 12);
        swatch.fill(ActivityColour(a));
        // The Unknown swatch is hatched like Unknown spans.
        if (a == TActivity::Unknown) {
            QPainter painter(&swatch);
            painter.fillRect(swatch.rect(), QBrush(palette().color(QPalette::Mid), Qt::BDiagPattern));
        }
        auto* icon = new QLabel;
        icon->setPixmap(swatch);
        legend->addWidget(icon);
        legend->addWidget(new QLabel(ActivityText(a)));
        legend->addSpacing(10);
    }
    {
        QPixmap swatch(12, 12);
        swatch.fill(palette().color(QPalette::Window));
        QPainter painter(&swatch);
        // The not-recorded swatch is the window colour with the chart's hatching in the grid
        // colour.
        painter.fillRect(swatch.rect(), QBrush(palette().color(QPalette::Mid), kNotRecordedPattern));
        painter.end();
        auto* icon = new QLabel;
        icon->setPixmap(swatch);
        legend->addWidget(icon);
        legend->addWidget(new QLabel(MessageText(msg::ActivityNotRecorded)));
    }
    // marksLegend stays hidden until SetMarks receives marks.
    marksLegend = new QWidget;
    marksLegend->setObjectName(QStringLiteral("marksLegend"));
    {
        auto* marks = new QHBoxLayout(marksLegend);
        marks->setContentsMargins(10, 0, 0, 0);
        QPixmap outline(12, 12);
        outline.fill(palette().color(QPalette::Window));
        QPainter painter(&outline);
        painter.setPen(QPen(kInfringementColour, 2));
        // The outline swatch is drawn like an infringement mark.
        painter.drawRect(outline.rect().adjusted(1, 1, -1, -1));
        painter.end();
        auto* outlineIcon = new QLabel;
        outlineIcon->setPixmap(outline);
        marks->addWidget(outlineIcon);
        marks->addWidget(new QLabel(MessageText(msg::ReportInfringements)));
        marks->addSpacing(10);
        QPixmap hatched(12, 12);
        hatched.fill(palette().color(QPalette::Window));
        // The same painter is reused for the second pixmap after end() released the first.
        painter.begin(&hatched);
        painter.fillRect(hatched.rect(), QBrush(palette().color(QPalette::Text), Qt::BDiagPattern));
        painter.end();
        auto* hatchedIcon = new QLabel;
        hatchedIcon->setPixmap(hatched);
        marks->addWidget(hatchedIcon);
        auto* unknown = new QLabel(MessageText(msg::ChartToAccountFor));
        unknown->setToolTip(MessageText(msg::ReportUnknownPeriods));
        marks->addWidget(unknown);
    }
    marksLegend->setVisible(false);
    legend->addWidget(marksLegend);
    legend->addStretch(1);

    btnPrevious = new QToolButton;
    btnPrevious->setObjectName(QStringLiteral("btnPrevious"));
    btnPrevious->setArrowType(Qt::LeftArrow);
    btnPrevious->setToolTip(MessageText(msg::PreviousMonth));
    cbMonth = new QComboBox;
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    btnNext = new QToolButton;
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setArrowType(Qt::RightArrow);
    btnNext->setToolTip(MessageText(msg::NextMonth));
    legend->addWidget(btnPrevious);
    legend->addWidget(cbMonth);
    legend->addWidget(btnNext);
    legend->addSpacing(10);
    legend->addWidget(cbLocalTime);
    // FillMonths runs after the arrow buttons exist, because it enables them.
    FillMonths();

    scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollChart"));
    scroll->setWidget(chart);
    // The chart takes the width it is given; its minimum size keeps every row.
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Base);
    // The hours move out of the chart into THourScale, which stays above the scroll area while
    // rows scroll.
    chart->SetOwnHours(false);
    hours = new THourScale(chart, cbLocalTime, this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(legend);
    // The empty-data message is decided once, from the chart's rows at construction.
    if (chart->Days().empty()) {
        auto* none = new QLabel(MessageText(msg::NoActivities));
        none->setObjectName(QStringLiteral("lbNoActivities"));
        layout->addWidget(none);
    }
    layout->addWidget(hours);
    layout->setSpacing(2);
    layout->addWidget(scroll, 1);
    // The hour scale repaints on sideways scrolling, which moves its origin.
    connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, hours, qOverload<>(&QWidget::update));

    connect(cbMonth, &QComboBox::activated, this, &TActivityPanel::ShowMonth);
    // The arrows step one month, clamped to the first and last entries.
    connect(btnPrevious, &QToolButton::clicked, this, [this] { ShowMonth(std::max(0, cbMonth->currentIndex() - 1)); });
    connect(btnNext, &QToolButton::clicked, this,
            [this] { ShowMonth(std::min(cbMonth->count() - 1, cbMonth->currentIndex() + 1)); });
    // Vertical scrolling updates the month shown in the combo box.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &TActivityPanel::FollowScroll);
    // The latest days first come into view: they are what is looked for.
    if (cbMonth->count() > 0) {
        cbMonth->setCurrentIndex(cbMonth->count() - 1);
        // The queued call runs from the event loop after the constructor returns, when the scroll
        // bar's range can reflect the chart's full height.
        QMetaObject::invokeMethod(
            this, [this] { scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum()); },
            Qt::QueuedConnection);
    }
    // A toggle stores the choice and converts the chart to the system zone or back to UTC.
    connect(cbLocalTime, &QCheckBox::toggled, this, [this](bool local) {
        VexaSettings()->setValue(kLocalTimeKey, local);
        ShowLocalTime(local, QTimeZone::systemTimeZone());
    });
}

void TActivityPanel::FillMonths()
{
    // The combo box emits no signals while it is rebuilt.
    const QSignalBlocker block(cbMonth);
    cbMonth->clear();
    // Month names in the interface language, whatever the system's.
    const QLocale locale = LanguageLocale(CurrentLanguage());
    std::vector<views::TCalendarDay> calendar;
    calendar.reserve(chart->Days().size());
    for (std::size_t i = 0; i < chart->Days().size(); ++i) {
        const TChartDay& day = chart->Days()[i];
        // Each recorded row is passed with its index, and missing rows without one, so a month
        // holding only gaps counts no recorded days.
        calendar.push_back({day.date, day.missing ? std::nullopt : std::optional<std::size_t>(i)});
    }
    // Months without data stay in the list, marked: a gap is something to see.
    for (const views::TCalendarMonth& m : views::CalendarMonths(calendar)) {
        QString name = locale.standaloneMonthName(m.month) + QLatin1Char(' ') + QString::number(m.year);
        if (m.recordedDays == 0)
            name += QStringLiteral(" — ") + MessageText(msg::ChartMonthNoData);
        // The item data is year * 100 + month, so March 2024 gives 202403. ShowMonth splits it
        // back with / 100 and % 100.
        cbMonth->addItem(name, m.year * 100 + m.month);
    }
    // With one month or none, there is nowhere to step.
    btnPrevious->setEnabled(cbMonth->count() > 1);
    btnNext->setEnabled(cbMonth->count() > 1);
}

void TActivityPanel::ShowLocalTime(bool local, const QTimeZone& zone)
{
    {
        // setChecked would emit toggled. The connected lambda would then store the setting and
        // call this function again.
        const QSignalBlocker block(cbLocalTime);
        cbLocalTime->setChecked(local);
    }
    zone_.reset();
    if (local)
        zone_ = zone;
    // Days and marks are both converted from the UTC originals.
    chart->SetDays(zone_ ? InZone(utcDays_, *zone_) : utcDays_);
    chart->SetMarks(zone_ ? InZone(utcMarks_, *zone_) : utcMarks_);
    // The months are rebuilt because shifted dates can move days across a month boundary.
    FillMonths();
    // After the refill, FollowScroll selects the month at the top of the view again.
    FollowScroll();
    hours->update();
}

void TActivityPanel::ShowMonth(int index)
{
    if (index < 0 || index >= cbMonth->count())
        return;
    const int key = cbMonth->itemData(index).toInt();
    // The key splits into year and month, and the row is the month's first row.
    const std::optional<int> row = chart->FirstRowOfMonth(key / 100, key % 100);
    {
        const QSignalBlocker block(cbMonth);
        cbMonth->setCurrentIndex(index);
    }
    if (row) {
        // following_ stops FollowScroll, which valueChanged triggers, from selecting another
        // month. That could happen when the scroll bar reaches its maximum before the month's
        // first row reaches the top.
        following_ = true;
        // RowTop minus the header height brings the month's first row to the top of the view.
        scroll->verticalScrollBar()->setValue(chart->RowTop(*row) - TDayChart::kHeaderHeight);
        following_ = false;
    }
}

void TActivityPanel::SetMarks(std::vector<TChartMark> marks)
{
    marksLegend->setVisible(!marks.empty());
    utcMarks_ = std::move(marks);
    chart->SetMarks(zone_ ? InZone(utcMarks_, *zone_) : utcMarks_);
}

void TActivityPanel::ShowDay(std::uint32_t time)
{
    // The time is shifted into the zone in the same way as the rows, so it finds the day shown.
    const std::optional<int> row = chart->RowOfTime(zone_ ? InZone(time, *zone_) : time);
    if (!row)
        return;
    chart->SelectRow(*row);
    const QDate d = QDateTime::fromSecsSinceEpoch(chart->Days()[static_cast<std::size_t>(*row)].date, Qt::UTC).date();
    following_ = true;
    // Keeps the middle of the row in view, with two rows of margin above and below.
    scroll->ensureVisible(0, chart->RowTop(*row) + TDayChart::kRowHeight / 2, 0, TDayChart::kRowHeight * 2);
    following_ = false;
    // The combo box follows the selected day's month. If that month is not listed, it is left as
    // it was.
    if (const int at = cbMonth->findData(d.year() * 100 + d.month()); at >= 0) {
        const QSignalBlocker block(cbMonth);
        cbMonth->setCurrentIndex(at);
    }
}

void TActivityPanel::FollowScroll()
{
    // The month list names the month at the top of the view.
    if (following_ || chart->Days().empty())
        return;
    // The row at the top of the view, from the scroll value in whole rows, clamped to the rows
    // there are.
    const int row = std::clamp((scroll->verticalScrollBar()->value()) / TDayChart::kRowHeight, 0,
                               static_cast<int>(chart->Days().size()) - 1);
    const QDate d = QDateTime::fromSecsSinceEpoch(chart->Days()[static_cast<std::size_t>(row)].date, Qt::UTC).date();
    // If that month is not listed, the combo box is left as it was.
    const int at = cbMonth->findData(d.year() * 100 + d.month());
    if (at >= 0) {
        const QSignalBlocker block(cbMonth);
        cbMonth->setCurrentIndex(at);
    }
}
