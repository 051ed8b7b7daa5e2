/*
 * Loads and saves the device settings and the clock-source flag in the settings store, and runs
 * the settings and clock exchanges on a serial port. OnPort opens the port through TPortGuard and
 * runs a flow's lambda inside it, turning any open failure or exception into kResultBadFrame.
 * Greet performs a handshake and reports it. SendSettings and SendClock each chain a handshake, a
 * write and the end command. The status callback is optional throughout.
 */
#include "uDeviceFlows.h"

#include "uArdoVexa.h"
#include "uMessageCodes.h"
#include "uTranslation.h"

#include "uSettingsStore.h"

#include <algorithm>
#include <exception>

namespace {

int ReadInt(const QSettings& s, const QString& key, int fallback)
{
    bool ok = false;
    const int v = s.value(key).toInt(&ok);
    // A missing value or one that is not an integer, such as "yes", gives the fallback.
    return ok ? v : fallback;
}

// Any nonzero integer reads as true, so a saved 2 is true.
bool ReadBool(const QSettings& s, const QString& key, bool fallback) { return ReadInt(s, key, fallback ? 1 : 0) != 0; }

bool Saved(QSettings& s)
{
    // sync writes pending values before status is read, so a failed write shows here.
    s.sync();
    return s.status() == QSettings::NoError;
}

void Say(const TFlowStatus& status, int code, const QString& tail)
{
    // An empty callback is skipped. The tail is appended with no separator of its own.
    if (status)
        status(MessageText(code) + tail);
}

TVexaDateTime ToVexa(const QDateTime& local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

} // namespace

TVexaSettings LoadVexaSettings(bool* keyExists, TSavedVexaSettings* saved)
{
    const auto settings = VexaSettings();
    QSettings& s = *settings;
    TVexaSettings v;
    // True when the group holds any key at all, even an unreadable one.
    if (keyExists)
        *keyExists = !s.childKeys().isEmpty();
    v.activities = ReadBool(s, QStringLiteral("Activity"), v.activities);
    v.events = ReadBool(s, QStringLiteral("Events"), v.events);
    v.overview = ReadBool(s, QStringLiteral("Overview"), v.overview);
    v.speed = ReadBool(s, QStringLiteral("Speed"), v.speed);
    v.technicalData = ReadBool(s, QStringLiteral("TechnicalData"), v.technicalData);
    v.vexaLanguage = ReadInt(s, QStringLiteral("VexaLanguage"), v.vexaLanguage);
    v.mode = ReadInt(s, QStringLiteral("Mode"), v.mode);
    if (saved) {
        // Counts a key as saved only when it holds an integer. Overview is not tracked.
        const auto has = [&](const char* key) {
            bool ok = false;
            s.value(QLatin1String(key)).toInt(&ok);
            return ok;
        };
        *saved = {has("Activity"), has("Events"), has("Speed"), has("TechnicalData"), has("VexaLanguage"),
                  has("Mode")};
    }
    return v;
}

bool SaveVexaSettings(const TVexaSettings& v)
{
    const auto settings = VexaSettings();
    QSettings& s = *settings;
    s.setValue(QStringLiteral("Activity"), v.activities ? 1 : 0);
    s.setValue(QStringLiteral("Events"), v.events ? 1 : 0);
    s.setValue(QStringLiteral("Overview"), v.overview ? 1 : 0);
    s.setValue(QStringLiteral("Speed"), v.speed ? 1 : 0);
    s.setValue(QStringLiteral("TechnicalData"), v.technicalData ? 1 : 0);
    s.setValue(QStringLiteral("VexaLanguage"), v.vexaLanguage);
    s.setValue(QStringLiteral("Mode"), v.mode);
    s.endGroup();
    return Saved(s);
}

int DialogMode(int savedMode)
{
    // 0 and 1 pass unchanged; any other value is clamped, so -1 becomes 2 and 300 becomes 255.
    if (savedMode == 0 || savedMode == 1)
        return savedMode;
    return std::clamp(savedMode, kMinLastDays, kMaxLastDays);
}

int DialogVexaLanguage(int savedLanguage)
{
    // Anything outside 0 to 22 selects no language.
    return savedLanguage >= 0 && savedLanguage < kVexaLanguageCount ? savedLanguage : -1;
}

bool LoadUseRealtimeClock()
{
    const auto settings = VexaSettings();
    QSettings& s = *settings;
    // An unsaved or unreadable value means the device clock is used.
    return ReadBool(s, QStringLiteral("useRealtimeClock"), true);
}

bool SaveUseRealtimeClock(bool useDeviceClock)
{
    const auto settings = VexaSettings();
    QSettings& s = *settings;
    s.setValue(QStringLiteral("useRealtimeClock"), useDeviceClock ? 1 : 0);
    s.endGroup();
    return Saved(s);
}

namespace {

// Opens the port, runs the flow's exchanges on it and closes it on every way
// out; a failed write or a lost line ends the flow with -1.
template <class Exchanges>
int OnPort(ISerialPort& port, const QString& portName, bool* inUse, Exchanges exchanges)
{
    // The guard closes the port on every return. inUse is cleared first, so an earlier true does
    // not linger.
    TPortGuard guard(port);
    if (inUse)
        *inUse = false;
    try {
        guard.Open(portName.toStdString());
    } catch (const EPortInUse&) {
        if (inUse)
            *inUse = true;
        return kResultBadFrame;
    } catch (const std::exception&) {
        return kResultBadFrame;
    }
    try {
        // Exceptions from the exchanges also end the flow with kResultBadFrame.
        return exchanges();
    } catch (const std::exception&) {
        return kResultBadFrame;
    }
}

// The opening handshake (67h or 70h), with its result and the Vexa's values
// on the status line.
int Greet(int (*handshake)(ISerialPort&, std::uint16_t&, std::uint16_t&), ISerialPort& port,
          const TFlowStatus& status)
{
    std::uint16_t value1 = 0;
    std::uint16_t value2 = 0;
    const int hello = handshake(port, value1, value2);
    Say(status, msg::ConnectionResult, QString::number(hello));
    if (hello == kResultOk)
        Say(status, msg::VexaAnswered, QStringLiteral("%1, %2").arg(value1).arg(value2));
    return hello;
}

} // namespace

int SendSettings(ISerialPort& port, const QString& portName, const TVexaSettings& settings, const TFlowStatus& status,
                 bool* inUse)
{
    return OnPort(port, portName, inUse, [&] {
        // A failed greeting returns its code and skips the write and the end command.
        if (const int hello = Greet(ConfigurationHandshake, port, status); hello != kResultOk)
            return hello;
        const int written = WriteSettings(settings.vexaLanguage, settings.mode, settings.activities, settings.events,
                                          settings.speed, settings.technicalData, port);
        Say(status, msg::SettingsWriteResult, QString::number(written));
        // A failed write returns before the end command. The end command's own code is only
        // reported, never returned.
        if (written != kResultOk)
            return written;
        Say(status, msg::EndSettingsResult, QString::number(EndSettings(port)));
        return kResultOk;
    });
}

int SendClock(ISerialPort& port, const QString& portName, const QDateTime& localMoment, bool useDeviceClock,
              const TFlowStatus& status, bool* inUse)
{
    return OnPort(port, portName, inUse, [&] {
        if (const int hello = Greet(ClockHandshake, port, status); hello != kResultOk)
            return hello;
        int result = WriteClock(ToVexa(localMoment), useDeviceClock, port);
        Say(status, msg::SettingsWriteResult, QString::number(result));
        const int end = EndSettings(port);
        Say(status, msg::EndSettingsResult, QString::number(end));
        // The end command is sent whatever the write gave, and its failure overrides the write's
        // code. A write of 0 with an end of 5 returns 5, while a write of 3 with an end of 0
        // returns 3.
        if (end != kResultOk)
            result = end;
        return result;
    });
}
