// The compliance report on A4: whatever a driver's section holds, nothing
// runs past the foot of a page.

#include "uComplianceReport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Builds a report with one driver whose section lists the given number of archive paths. Each
// index is zero-padded to four digits (7 becomes 0007), so every path has the same length.
report::TComplianceReport OneDriver(int archives)
{
    report::TComplianceReport r;
    report::TDriverReport d;
    d.history.cardNumber = "D000000000000100";
    d.history.surname = "DOE";
    d.history.firstNames = "JANE";
    for (int i = 0; i < archives; ++i)
        d.files.push_back(QStringLiteral("/srv/tachograph/archives/2024/drivers/C_20240101_%1_D_DOE_D000000000000100.DDD")
                              .arg(i, 4, 10, QLatin1Char('0')));
    r.drivers.push_back(std::move(d));
    return r;
}

// Lays the report out on a PDF writer that writes into memory. Page size, margins and resolution
// are fixed here, so the page count depends only on the report.
report::TReportLayout LayOut(const report::TComplianceReport& r)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    return report::LayOutComplianceReport(writer, r);
}

TEST(ReportLayout, TheArchivesOfADriverRunOntoFurtherPagesWithinTheBody)
{
    struct TCase {
        int archives;
        int minPages;
    };
    // With 0 or 3 archives the section needs at least one page; 400 archives must spread over at
    // least four. In every case no line may run past the foot of a page.
    for (const TCase c : {TCase{0, 1}, TCase{3, 1}, TCase{400, 4}}) {
        const report::TReportLayout layout = LayOut(OneDriver(c.archives));
        EXPECT_GE(layout.pages, c.minPages) << c.archives << " archives";
        EXPECT_FALSE(layout.overflows) << c.archives << " archives";
    }
}

} // namespace

// Gives the report a platform to draw with and runs the tests.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // This runs before QGuiApplication is built, so gtest strips its own flags from argv first and
    // Qt only sees what is left.
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
