#pragma once
// The driver's days as a person reads them: one 24-hour bar per day, one
// colour per activity, the day's totals beside it; the exact times of the
// span under the mouse as its tooltip. TActivityPanel adds the legend and
// the way through the months around a scrolling chart.

#include "uActivityView.h"

#include <QColor>
#include <QString>
#include <QTimeZone>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPainter;
class QLabel;
class QScrollArea;
class QToolButton;

struct TChartDay {
    std::uint32_t date = 0; // 00:00 UTC of the day
    std::vector<views::TActivitySpan> spans;
    views::TActivityTotals totals;
    // Seconds after 00:00 from which the day is not recorded (drawn as such).
    std::optional<std::uint32_t> notRecordedAfter;
    // A day without data between two recorded days: a row that says so.
    bool missing = false;
    // A VU day with distance driven but no activity records.
    std::optional<std::uint32_t> drivenKmWithoutActivities;
};

// A period marked over the bars: an infringement outlined, time the driver
// must account for hatched.
struct TChartMark {
    enum class TKind : std::uint8_t { Infringement, Unknown };
    TKind kind = TKind::Infringement;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

std::vector<TChartDay> ChartDays(const std::vector<views::TCardActivityDay>& days);
std::vector<TChartDay> ChartDays(const std::vector<views::TVuActivityDay>& days, views::TSlot slot);
// Days sorted by date, with a missing row for every day without data between
// them; days whose date is not set keep their rows, without gaps to them.
std::vector<TChartDay> WithMissingDays(std::vector<TChartDay> days);
// The days as a clock in zone reads them: every span moved by the zone's
// offset at its start and cut at the zone's midnights, the totals counted
// again. Its times are the zone's wall-clock times written as if UTC, so
// that the chart draws them as it draws UTC.
std::vector<TChartDay> InZone(const std::vector<TChartDay>& days, const QTimeZone& zone);
// Marks and times as the chart draws them in zone: moved as the spans are.
std::vector<TChartMark> InZone(const std::vector<TChartMark>& marks, const QTimeZone& zone);
std::uint32_t InZone(std::uint32_t time, const QTimeZone& zone);

QColor ActivityColour(views::TActivity activity);
// The activity's name in the interface language.
QString ActivityText(views::TActivity activity);
// Minutes as "h:mm".
QString DurationText(int minutes);

class TDayChart : public QWidget {
    Q_OBJECT
public:
    explicit TDayChart(QWidget* parent = nullptr);

    void SetDays(std::vector<TChartDay> days);
    const std::vector<TChartDay>& Days() const { return days_; }
    void SetMarks(std::vector<TChartMark> marks);
    const std::vector<TChartMark>& Marks() const { return marks_; }
    // The row of the day that holds time, else the next day's; none after the last.
    std::optional<int> RowOfTime(std::uint32_t time) const;
    // The day shown as chosen (its date highlighted); none for -1.
    void SelectRow(int row);
    int SelectedRow() const { return selectedRow_; }

    static constexpr int kRowHeight = 22;
    static constexpr int kHeaderHeight = 18;
    // The row of the day's bar, its top at RowTop.
    int RowTop(int row) const { return kHeaderHeight + row * kRowHeight; }
    // Where the 24 hours of a row's bar lie.
    QRect BarRect(int row) const;
    // The span drawn at point, if any.
    const views::TActivitySpan* SpanAt(QPoint point) const;
    // What the tooltip says of a span: activity, from, to, length.
    static QString SpanText(const views::TActivitySpan& span);
    // What it says of the part of a day that is not recorded; empty for a whole day.
    static QString NotRecordedText(const TChartDay& day);
    // The day's totals as drawn beside its bar; unknown time when there is some.
    static QString TotalsText(const views::TActivityTotals& totals);
    // What a row without activities says instead: no data, or driven without records.
    static QString NoActivitiesText(const TChartDay& day);
    // A row's day as the interface language writes it: "Mo. 31.01.2024".
    static QString DayText(std::uint32_t date);
    // The first row of the month (UTC) of date, if any day lies in it.
    std::optional<int> FirstRowOfMonth(int year, int month) const;

    QSize sizeHint() const override;
    // Whether the chart draws its own hour scale (the panel keeps one above it).
    void SetOwnHours(bool own) { ownHours_ = own; }
    int DateWidth() const { return dateWidth_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintMarks(QPainter& p, int row, const QRect& bar) const;

    std::vector<TChartDay> days_;
    std::vector<TChartMark> marks_; // by start
    int selectedRow_ = -1;
    int dateWidth_ = 110;
    bool ownHours_ = true;
};

class TActivityPanel : public QWidget {
    Q_OBJECT
public:
    explicit TActivityPanel(std::vector<TChartDay> days, QWidget* parent = nullptr);

    TDayChart* chart;
    QComboBox* cbMonth;      // every month from the oldest day to the newest, those without data marked
    QWidget* hours;          // the hour scale, kept above the scrolling chart
    QCheckBox* cbLocalTime;  // the computer's local time instead of UTC; saved with the settings
    QToolButton* btnPrevious;
    QToolButton* btnNext;
    QScrollArea* scroll;

    // Brings the month's first day to the top.
    void ShowMonth(int index);
    // Chooses the day that holds time (UTC) and brings it into view.
    void ShowDay(std::uint32_t time);
    // Marks on the chart (times in UTC), and their legend when there are any.
    void SetMarks(std::vector<TChartMark> marks);
    QWidget* marksLegend; // hidden without marks
    // The chart in zone's local time, or in UTC.
    void ShowLocalTime(bool local, const QTimeZone& zone);

private:
    void FillMonths();
    std::vector<TChartDay> utcDays_;
    std::vector<TChartMark> utcMarks_;
    std::optional<QTimeZone> zone_; // the chart's local time; none for UTC
    void FollowScroll();
    bool following_ = false;
};
