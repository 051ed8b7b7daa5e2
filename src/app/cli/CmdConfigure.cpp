// pellkit-cli configure --port PORT [--vexa-language N] [--mode ...] [--activities on|off] ...:
// the settings flow of the configuration dialog. Every value not given is the
// dialog's saved one; all of them are saved, as the dialog's OK saves them,
// before the Vexa is reached.

#include "CliCommands.h"
#include "CliCommon.h"

#include "uDeviceFlows.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uQtSerialPort.h"
#include "uTranslation.h"

#include <QJsonObject>
#include <QTextStream>

namespace {

// One row of this table drives an on/off option from end to end: registering it, parsing it and
// printing it. Each row holds member pointers to the setting and to its "was saved" flag, and its
// default is used here only in the help text.
struct TSwitch {
    const char* option;
    const char* what;
    bool TVexaSettings::*field;
    bool TSavedVexaSettings::*saved;
    bool byDefault;
};

const TSwitch kSwitches[] = {
    {"activities", "activities", &TVexaSettings::activities, &TSavedVexaSettings::activities, true},
    {"events", "events and faults", &TVexaSettings::events, &TSavedVexaSettings::events, true},
    {"speed", "detailed speed", &TVexaSettings::speed, &TSavedVexaSettings::speed, false},
    {"technical", "technical data", &TVexaSettings::technicalData, &TSavedVexaSettings::technicalData, false},
};

// Precedence is given, then saved, then default: a value set on the command line is reported as
// given even if it was also saved.
const char* Origin(bool given, bool saved) { return given ? "given" : saved ? "saved" : "default"; }

// Mode 0 and mode 1 are named; any other value is shown as a count of last days, so 7 prints "last
// 7 days".
QString ModeText(int mode)
{
    if (mode == 0)
        return QStringLiteral("since the previous download");
    if (mode == 1)
        return QStringLiteral("total");
    return QStringLiteral("last %1 days").arg(mode);
}

// Out-of-range entries, including the -1 that "none" sets, print as "none"; others show the number
// with the English language name.
QString VexaLanguageText(int entry)
{
    if (entry < 0 || entry >= kVexaLanguageCount)
        return QStringLiteral("none");
    return QStringLiteral("%1 (%2)").arg(entry).arg(MessageTextIn(lang::English, msg::kVexaLanguageCodes[entry]));
}

// What goes to the Vexa, and where each value came from: a value the user
// never chose must not go unnoticed.
void PrintSettings(const TVexaSettings& s, const TSavedVexaSettings& saved, const QCommandLineParser& parser)
{
    // Written to standard error, so the summary is seen whether or not --json is given.
    QTextStream err(stderr);
    const auto line = [&](const QString& what, const QString& value, const char* origin) {
        err << "  " << what.leftJustified(18) << value.leftJustified(30) << origin << '\n';
    };
    err << "Sending to the Vexa:\n";
    line(QStringLiteral("Vexa language"), VexaLanguageText(s.vexaLanguage),
         Origin(parser.isSet(QStringLiteral("vexa-language")), saved.vexaLanguage));
    line(QStringLiteral("mode"), ModeText(s.mode), Origin(parser.isSet(QStringLiteral("mode")), saved.mode));
    for (const TSwitch& sw : kSwitches)
        line(QString::fromLatin1(sw.what), s.*sw.field ? QStringLiteral("on") : QStringLiteral("off"),
             Origin(parser.isSet(QString::fromLatin1(sw.option)), saved.*sw.saved));
}

// Mirrors ModeText for JSON output: an out-of-range language gives null in both language fields,
// and lastDays is present only for modes 2 and above.
QJsonObject SettingsJson(const TVexaSettings& s)
{
    QJsonObject json;
    const bool language = s.vexaLanguage >= 0 && s.vexaLanguage < kVexaLanguageCount;
    json.insert("vexaLanguage", language ? QJsonValue(s.vexaLanguage) : QJsonValue());
    json.insert("vexaLanguageName",
                language ? QJsonValue(MessageTextIn(lang::English, msg::kVexaLanguageCodes[s.vexaLanguage]))
                         : QJsonValue());
    json.insert("mode", s.mode == 0 ? QStringLiteral("since-previous")
                        : s.mode == 1 ? QStringLiteral("total")
                                      : QStringLiteral("last-days"));
    json.insert("lastDays", s.mode >= 2 ? QJsonValue(s.mode) : QJsonValue());
    json.insert("activities", s.activities);
    json.insert("events", s.events);
    json.insert("speed", s.speed);
    json.insert("technicalData", s.technicalData);
    return json;
}

// Only the exact lowercase words "on" and "off" are accepted; anything else gives nullopt, which
// the caller turns into a usage error.
std::optional<bool> OnOff(const QString& value)
{
    if (value == QLatin1String("on"))
        return true;
    if (value == QLatin1String("off"))
        return false;
    return std::nullopt;
}

} // namespace

int RunConfigure(const QStringList& args)
{
    QCommandLineParser parser;
    SetUpParser(parser, QStringLiteral("Sends the download settings to the Vexa: which VU data it fetches, the "
                                       "language of its display and its download mode.\nValues not given are "
                                       "the saved ones; all of them are saved before the Vexa is reached."));
    AddPortOption(parser);
    QString entries;
    for (int entry = 0; entry < kVexaLanguageCount; ++entry)
        entries += QStringLiteral("%1%2 %3")
                       .arg(entry == 0 ? QString() : QStringLiteral(", "))
                       .arg(entry)
                       .arg(MessageTextIn(lang::English, msg::kVexaLanguageCodes[entry]));
    parser.addOption({QStringLiteral("vexa-language"),
                      QStringLiteral("Language of the Vexa's display, by its entry: %1; or 'none' (default: "
                                     "saved, else 0).")
                          .arg(entries),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("mode"),
                      QStringLiteral("since-previous, total, or the number of last days (2 to 255) (default: "
                                     "saved, else the last 2 days)."),
                      QStringLiteral("MODE")});
    for (const TSwitch& s : kSwitches)
        parser.addOption({QString::fromLatin1(s.option),
                          QStringLiteral("Fetch %1: on or off (default: saved, else %2).")
                              .arg(QString::fromLatin1(s.what), s.byDefault ? QStringLiteral("on") : QStringLiteral("off")),
                          QStringLiteral("on|off")});
    parser.addOption({QStringLiteral("verbose"), QStringLiteral("Show each exchange's result.")});
    AddJsonOption(parser);
    QString portName;
    if (const auto done = ParsePortCommand(parser, args, portName))
        return *done;
    const QString command = args.first();

    // As the dialog shows the saved values.
    TSavedVexaSettings saved;
    // saved receives, for each value, whether a saved setting existed; PrintSettings uses this to
    // tell "saved" from "default".
    TVexaSettings settings = LoadVexaSettings(nullptr, &saved);
    settings.mode = DialogMode(settings.mode);
    settings.vexaLanguage = DialogVexaLanguage(settings.vexaLanguage);

    if (parser.isSet(QStringLiteral("vexa-language"))) {
        const QString v = parser.value(QStringLiteral("vexa-language"));
        bool ok = false;
        const int n = v.toInt(&ok);
        // "none" is compared after toInt, whose ok stays false for it; it maps to -1.
        if (v == QLatin1String("none"))
            settings.vexaLanguage = -1;
        else if (ok && n >= 0 && n < kVexaLanguageCount)
            settings.vexaLanguage = n;
        else
            return UsageError(command, QStringLiteral("--vexa-language wants 0 to 22 or 'none'"));
    }
    if (parser.isSet(QStringLiteral("mode"))) {
        const QString v = parser.value(QStringLiteral("mode"));
        bool ok = false;
        const int days = v.toInt(&ok);
        // The word forms set modes 0 and 1; a number is accepted only between kMinLastDays and
        // kMaxLastDays.
        if (v == QLatin1String("since-previous"))
            settings.mode = 0;
        else if (v == QLatin1String("total"))
            settings.mode = 1;
        else if (ok && days >= kMinLastDays && days <= kMaxLastDays)
            settings.mode = days;
        else
            return UsageError(command, QStringLiteral("--mode wants since-previous, total or 2 to 255 days"));
    }
    // Only switches given on the command line are changed; the others keep their loaded values.
    for (const TSwitch& s : kSwitches) {
        const QString option = QString::fromLatin1(s.option);
        if (!parser.isSet(option))
            continue;
        const auto on = OnOff(parser.value(option));
        if (!on)
            return UsageError(command, QStringLiteral("--%1 wants on or off").arg(option));
        settings.*s.field = *on;
    }

    // The summary is printed and the settings saved before the port is opened, so a failed send
    // still leaves the chosen values saved.
    PrintSettings(settings, saved, parser);
    const bool kept = SaveVexaSettings(settings);
    // A failed save is only reported: the send still goes ahead, and the JSON "saved" field shows
    // false.
    if (!kept)
        QTextStream(stderr) << "pellkit-cli " << command << ": the settings could not be saved\n";

    TQtSerialPort port;
    bool inUse = false;
    const int result = SendSettings(port, portName, settings, VerboseLines(parser), &inUse);
    // The exit status comes only from the send result and from whether the port was in use; a
    // failed save does not change it.
    const int status = ReportSettingsResult(result, false, inUse);
    // The error object is null when the send succeeded, result 0; otherwise it describes the
    // failure.
    const QJsonValue error = result == 0 ? QJsonValue() : QJsonValue(ResultJson(result, {}, false, inUse));
    if (JsonRequested(parser))
        PrintJson(QJsonObject{{"format", "pellkit-configure"},
                              {"version", 1},
                              {"port", portName},
                              {"settings", SettingsJson(settings)},
                              {"saved", kept},
                              {"sent", result == 0},
                              {"exitStatus", status},
                              {"error", error}});
    return status;
}
