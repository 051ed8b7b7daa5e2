/*
 * Shared helpers for the windows. They build the program title and open a folder in the file
 * manager, with a message box when that fails. They choose a font whose face can write the script
 * of a language's charset, and record that charset on the widget, where WidgetCharset reads it
 * back through kCharsetProperty. They also remove a window's minimize and maximize buttons, hold a
 * wait cursor for a scope, paint pending updates and give a hint when access to a serial port is
 * denied.
 */
#include "uFormSupport.h"

#include "uBoxes.h"
#include "uCommitTexts.h"
#include "uMessageCodes.h"
#include "uTranslation.h"
#include "uQtSerialPort.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWidget>

// Messages of the pellkit.status category are logged from warnings up, unless the logging rules
// enable more.
Q_LOGGING_CATEGORY(lcStatus, "pellkit.status", QtWarningMsg)

QString ProgramTitle() { return QStringLiteral("Pellkit " PELLKIT_VERSION); }

// Replaceable at run time: ShowFolder calls whatever function this holds.
std::function<bool(const QUrl&)> OpenUrlHook = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

void ShowFolder(const QString& folder)
{
    // A false return from the hook shows the failure, with the folder in native separators.
    if (!OpenUrlHook(QUrl::fromLocalFile(folder)))
        Boxes().MessageBox(MessageText(msg::OpenFolderFailed).arg(QDir::toNativeSeparators(folder)));
}

namespace {

QFontDatabase::WritingSystem ScriptOf(std::uint8_t charset)
{
    // Two charset codes map to their own scripts; every other code is treated as Latin.
    switch (charset) {
    case 161: return QFontDatabase::Greek;
    case 204: return QFontDatabase::Cyrillic;
    default: return QFontDatabase::Latin; // Baltic is Latin with its own accents
    }
}

bool CanWrite(const QString& family, QFontDatabase::WritingSystem script)
{
    // An empty family fails at once.
    return !family.isEmpty() && QFontDatabase::writingSystems(family).contains(script);
}

// The face that really draws font: a family the system lacks, or an alias
// such as "Sans Serif", is whatever fontconfig picks for it.
QString DrawnFamily(const QFont& font) { return QFontInfo(font).family(); }

// A face that writes script, sans-serif like the windows' own: the face of
// the application's font, the system's sans-serif face, a face named sans,
// and only then any face that writes it.
QString SansSerifFamilyFor(QFontDatabase::WritingSystem script)
{
    QFont sans(QStringLiteral("Sans Serif"));
    sans.setStyleHint(QFont::SansSerif);
    for (const QString& family : {DrawnFamily(QApplication::font()), DrawnFamily(sans)})
        if (CanWrite(family, script))
            return family;
    const QStringList families = QFontDatabase::families(script);
    for (const QString& family : families)
        if (family.contains(QStringLiteral("Sans"), Qt::CaseInsensitive) &&
            !family.contains(QStringLiteral("Mono"), Qt::CaseInsensitive) && !QFontDatabase::isFixedPitch(family))
            return family;
    // Empty only when no installed face writes the script.
    return families.isEmpty() ? QString() : families.front();
}

} // namespace

QFont FormFont(const QString& family, int pointSize)
{
    // A family that is not installed falls back to the application's font; either way the point
    // size asked for is set.
    QFont font = QFontDatabase::families().contains(family) ? QFont(family) : QApplication::font();
    font.setPointSize(pointSize);
    return font;
}

void ApplyCharset(QWidget& widget, const QFont& base, std::uint8_t charset)
{
    // Recorded on the widget for WidgetCharset, before the font is chosen.
    widget.setProperty(kCharsetProperty, static_cast<int>(charset));
    const QFontDatabase::WritingSystem script = ScriptOf(charset);
    QFont font = base;
    // The base font is kept when its drawn face writes the script. Otherwise only the family
    // changes, keeping size and style, and nothing changes if no face is found.
    if (!CanWrite(DrawnFamily(base), script)) {
        if (const QString chosen = SansSerifFamilyFor(script); !chosen.isEmpty())
            font.setFamily(chosen);
    }
    widget.setFont(font);
}

std::uint8_t WidgetCharset(const QWidget& widget)
{
    const QVariant v = widget.property(kCharsetProperty);
    // A widget that ApplyCharset never touched reads as charset 1.
    return v.isValid() ? static_cast<std::uint8_t>(v.toInt()) : 1;
}

void DropMinMaxBoxes(QWidget& window)
{
    Qt::WindowFlags flags = window.windowFlags();
    // CustomizeWindowHint makes the explicit hints replace the platform's defaults, so the title,
    // system menu and close button are kept while the minimize and maximize hints are cleared.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowMinMaxButtonsHint);
    // setWindowFlags on a visible window hides it, so this belongs before show().
    window.setWindowFlags(flags);
}

// Paired with the destructor: the override cursor is a stack, and this object's entry is popped
// when it leaves scope.
TWaitCursor::TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

TWaitCursor::~TWaitCursor() { QApplication::restoreOverrideCursor(); }

// Paints pending updates while clicks and keys stay queued until the event loop runs again.
void RepaintPending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

QString PortAccessHint(const QString& portName)
{
    // Empty when access to the port is not denied, or when no device group is known for it.
    // Otherwise the text names the resolved port and its group.
    if (!PortAccessDenied(portName))
        return {};
    const QString group = DeviceGroup(portName);
    return group.isEmpty() ? QString() : PortAccessDeniedText(ResolvePortName(portName), group);
}
