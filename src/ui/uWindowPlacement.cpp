/*
 * Saves and restores a window's place through settings keys written as comma-separated rectangles,
 * and keeps a shown window on its screen. Saving writes the normal frame as left, top, right,
 * bottom with right and bottom one past the edge, and ParseRectText reads that back into a QRect.
 * RestorePlacement moves the window to the stored top-left corner only and leaves its size alone.
 */
#include "uWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace {

// The values written under ShowCmd for normal, minimized and maximized.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

} // namespace

std::optional<QRect> ParseRectText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    int v[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // left, top, right, bottom with right and bottom just outside.
    return QRect(QPoint(v[0], v[1]), QPoint(v[2] - 1, v[3] - 1));
}

QString RectText(int a, int b, int c, int d)
{
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

void SavePlacement(const QWidget& window, QSettings& settings)
{
    const int showCmd = window.isMinimized() ? kShowMinimized : window.isMaximized() ? kShowMaximized : kShowNormal;
    const QRect r = window.frameGeometry();
    settings.setValue(QStringLiteral("ShowCmd"), showCmd);
    settings.setValue(QStringLiteral("Flags"), 0);
    settings.setValue(QStringLiteral("PixelsPerInch"), window.logicalDpiY());
    // MinMaxPos is always written as four -1s, and Flags and FormVersion as 0.
    settings.setValue(QStringLiteral("MinMaxPos"), RectText(-1, -1, -1, -1));
    // left + width is one past the right edge, matching what ParseRectText expects.
    settings.setValue(QStringLiteral("NormPos"), RectText(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    settings.setValue(QStringLiteral("FormVersion"), 0);
}

bool RestorePlacement(QWidget& window, const QSettings& settings)
{
    const std::optional<QRect> norm = ParseRectText(settings.value(QStringLiteral("NormPos")).toString());
    if (!norm || norm->width() <= 0 || norm->height() <= 0)
        return false;
    // A screen that has gone since must not leave the window out of reach.
    const QRect title(norm->topLeft(), QSize(std::min(norm->width(), 100), 20));
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(title)) {
            window.move(norm->topLeft());
            return true;
        }
    }
    return false;
}

void FitOnScreen(QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The frame is known once the window is shown; before, only its client area.
    const QRect frame = window.frameGeometry();
    const QSize margins(frame.width() - window.width(), frame.height() - window.height());
    // The client size is capped at the available area less the frame margins: a 1920 by 1040 area
    // with 16 by 39 of frame allows 1904 by 1001. The minimum size still wins over the fit.
    const QSize fits(std::min(window.width(), available.width() - margins.width()),
                     std::min(window.height(), available.height() - margins.height()));
    if (fits != window.size() && fits.width() > 0 && fits.height() > 0)
        window.resize(fits.expandedTo(window.minimumSize()));
    QRect at = window.frameGeometry();
    // Right and bottom are clamped before left and top, so a frame larger than the area ends with
    // its top-left corner on the area's.
    at.moveRight(std::min(at.right(), available.right()));
    at.moveBottom(std::min(at.bottom(), available.bottom()));
    at.moveLeft(std::max(at.left(), available.left()));
    at.moveTop(std::max(at.top(), available.top()));
    if (at.topLeft() != window.frameGeometry().topLeft())
        window.move(at.topLeft());
}
