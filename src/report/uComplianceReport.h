#pragma once
// The compliance report a company keeps: for each driver and period, the
// infringements with their article, times, measured value, limit and
// seriousness, the week totals, the periods without recorded activity, the
// rules that could not be decided, the archives its days came from (a
// table that runs over pages as any other), and lines for the driver's and the
// manager's signatures. Laid out for A4, in the interface language (texts
// from the catalogue), painted on any paged device: a PDF here, a printer in
// the window. QtGui only: no widgets.

#include "uDriverHistory.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

class QPagedPaintDevice;

namespace report {

struct TDriverReport {
    compliance::TDriverHistory history;
    compliance::TAnalysis analysis; // empty (begin = end = 0) when the period holds none of its data
    std::vector<QString> files;     // the archives its days came from, as shown to the user
};

struct TComplianceReport {
    std::vector<TDriverReport> drivers;
    std::vector<compliance::TDrivingWithoutCard> drivingWithoutCard; // within the period
    std::vector<compliance::THistoryFile> files;
    std::uint32_t from = 0; // the period asked for, TimeReal; 0: open
    std::uint32_t to = 0;
    std::uint32_t created = 0; // when the report was made
};

// Each driver's history analysed over [from, to) (0: open); the files'
// paths shown with shownPath.
TComplianceReport AnalyseHistories(compliance::THistories histories, std::uint32_t from, std::uint32_t to,
                                   std::uint32_t created);

// How the report falls on device's pages, without painting: the number of
// pages, and whether any block runs past the foot of a page's body.
struct TReportLayout {
    int pages = 0;
    bool overflows = false;
};
TReportLayout LayOutComplianceReport(QPagedPaintDevice& device, const TComplianceReport& report);

// Paints the report on device page after page. False when the device
// cannot be painted on.
bool PaintComplianceReport(QPagedPaintDevice& device, const TComplianceReport& report);
// The report as a PDF document (A4); empty when it could not be made.
QByteArray CompliancePdf(const TComplianceReport& report);

// The findings as the report, the viewer and the command line write them.
// Minutes as hours and minutes: "10:01", "-0:05".
QString Hours(long long minutes);
// "SI", "VSI", "MSI", or the catalogue's "below serious".
QString SeverityText(compliance::TSeverity severity);
// The background of an infringement of that severity; invalid (none) below serious.
QColor SeverityTint(compliance::TSeverity severity);
// The catalogue's "regular", "reduced", "short".
QString WeeklyRestKindText(compliance::TWeeklyRestKind kind);
// The weekly rest a week counts, "<start>, [≥ ]h:mm, <kind>", or the
// catalogue's "no weekly rest".
QString WeeklyRestText(const compliance::TAnalysis& a, const compliance::TWeek& week);

enum class TWriteOutcome : std::uint8_t { Written, Exists, Failed };
// Writes bytes to path through a temporary file beside it, synced, then
// renamed: never half a file. Without replace, never over an existing file
// (Exists). error says why it failed, in English.
TWriteOutcome WriteFileAtomically(const QString& path, const QByteArray& bytes, bool replace, QString& error);

} // namespace report
