/*
 * Shared command-line plumbing for the commands: option setup, parsing with --help, --lang, --port
 * and --json, wrapping of help text, error and result lines, the mapping of link result codes to
 * exit statuses, date options and a progress bar on stderr. A command calls SetUpParser, adds its
 * own options, then calls ParsePortCommand or ParseFilesCommand. Both go through ParseArguments
 * and either return a finished exit status or leave the interface language set and the port or the
 * file list filled in. PortArgument records the chosen port in g_port, so that PrintPortInUse can
 * later name the device of this run. Result codes become English text through CliResultText, or
 * catalogue text through PrintResultError and ReportSettingsResult, and exit statuses through
 * ExitStatusOfResult.
 */
#include "CliCommon.h"

#include "uArdoVexa.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uQtSerialPort.h"
#include "uTranslation.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimeZone>

#include <algorithm>

#include <cstdio>

namespace {

// The port of this run, for the hint on a device the user may not open.
QString g_port;

QString Size(std::int64_t bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

} // namespace

int HelpWidth()
{
    // The manual page is filled by its reader: it asks for lines unbroken.
    bool set = false;
    // qEnvironmentVariableIntValue leaves set false when the variable is absent or is not an
    // integer. That case, and a value of zero or below, falls back to 80 columns.
    const int width = qEnvironmentVariableIntValue("PELLKIT_HELP_WIDTH", &set);
    return set && width > 0 ? width : 80;
}

void SetUpParser(QCommandLineParser& parser, const QString& description)
{
    parser.setApplicationDescription(description);
    // With this mode, "-help" or "-port" is read as a long option, not as a cluster of one-letter
    // flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its --help-all shows Qt's own options.
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")});
    // Every command gets --lang here. ApplyLanguage reads it later, in ParseArguments.
    AddLanguageOption(parser);
}

// The returned optional works as a stop signal. A value is the exit status the command should
// return at once, and nullopt means parsing succeeded and the command goes on. args.value(0)
// yields an empty string rather than failing when args is empty.
std::optional<int> ParseArguments(QCommandLineParser& parser, const QStringList& args, bool withPort)
{
    const QString command = args.value(0);
    if (!parser.parse(args))
        return UsageError(command, parser.errorText());
    // --help is checked before ApplyLanguage. A request with --help and an invalid --lang
    // therefore still prints the help and exits with kExitOk.
    if (parser.isSet(QStringLiteral("help"))) {
        QString help = parser.helpText();
        // helpText() names the executable only; show how the command is called.
        const int end = help.indexOf(QLatin1Char('\n'));
        const QString first = help.left(end);
        const int options = first.indexOf(QStringLiteral(" [options]"));
        if (first.startsWith(QStringLiteral("Usage: ")) && options > 0)
            help.replace(0, options, QStringLiteral("Usage: pellkit-cli ") + command);
        QTextStream(stdout) << WrapText(help + QLatin1Char('\n') + HelpEpilogue(withPort), HelpWidth());
        return kExitOk;
    }
    // The language is set only once parsing has succeeded and no help was asked for, so the
    // translated messages of the command itself use it.
    if (!ApplyLanguage(parser, command))
        return kExitUsage;
    return std::nullopt;
}

// withPort is true so that the help includes the port syntax. Any positional argument is refused,
// and the first one is named in the message. On success PortArgument has also stored the port for
// PortOfThisRun.
std::optional<int> ParsePortCommand(QCommandLineParser& parser, const QStringList& args, QString& port)
{
    if (const auto done = ParseArguments(parser, args, true))
        return done;
    const QString command = args.first();
    if (!parser.positionalArguments().isEmpty())
        return UsageError(command,
                          QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    const auto name = PortArgument(parser, command);
    if (!name)
        return kExitUsage;
    port = *name;
    return std::nullopt;
}

// Files may be named more than once, but "-" only once, because standard input can be consumed a
// single time. The port section is left out of the help here.
std::optional<int> ParseFilesCommand(QCommandLineParser& parser, const QStringList& args, QStringList& files)
{
    if (const auto done = ParseArguments(parser, args))
        return done;
    files = parser.positionalArguments();
    if (files.isEmpty())
        return UsageError(args.first(), QStringLiteral("FILE is required"));
    if (files.count(QStringLiteral("-")) > 1)
        return UsageError(args.first(), QStringLiteral("standard input (-) can be read once only"));
    return std::nullopt;
}

// Fixed English text, built per platform at compile time. The port section comes only when
// withPort is set. The exit codes listed must match the kExit constants and ExitStatusOfResult.
QString HelpEpilogue(bool withPort)
{
    QString text = QStringLiteral(
        "Exit status:\n"
        "  0  success\n"
        "  1  another failure: no message catalogue, an unexpected error\n"
        "  2  usage error: an unknown option, a missing or wrong value\n"
        "  3  the port or the Vexa: cannot be opened, no answer, a refusal\n"
        "  4  the data: cannot be read, failed the check, not tachograph data,\n"
        "     not valid\n"
        "  5  the storage: not everything was stored or written\n"
        "  6  cancelled by the user (Ctrl-C)\n"
        "  With several files, the highest status of theirs.\n");
    if (withPort) {
#ifdef Q_OS_WIN
        text += QStringLiteral(
            "\nPort:\n"
            "  --port takes COMn, the port's name in the Device Manager (COM1, COM5, ...).\n"
            "  Without --port, the port chosen in the window (the setting Vexa/Port).\n");
#else
        text += QStringLiteral(
            "\nPort:\n"
            "  --port takes a device path (/dev/ttyUSB0) or COMn. COMn is the device\n"
            "  named by the setting Ports/COMn when there is one (a section [Ports]\n"
            "  with COM5=/dev/ttyUSB0 in the settings file), else /dev/ttyS(n-1):\n"
            "  COM1 is /dev/ttyS0. Without --port, the port chosen in the window (the\n"
            "  setting Port in [Vexa]). The user needs access to the device (the group\n"
            "  dialout on Debian: sudo adduser $USER dialout, then log in again).\n");
#endif
    }
#ifdef Q_OS_WIN
    text += QStringLiteral(
        "\nFiles:\n"
        "  settings   the registry key HKEY_CURRENT_USER\\Software\\Morvane\\Pellkit\n"
        "             (the group Vexa: Language, DestDir, defaultCardFileformat, ...)\n"
        "  spool      %APPDATA%\\Morvane\\Pellkit\\spool: each download until all of it\n"
        "             is stored; store a leftover with 'pellkit-cli store FILE --dest DIR'\n"
        "  archives   the destination: --dest DIR, else the saved DestDir\n"
        "  catalogue  languages.db beside the executable\n");
#else
    text += QStringLiteral(
        "\nFiles:\n"
        "  settings   ~/.config/Morvane/Pellkit.conf, an INI file ($XDG_CONFIG_HOME\n"
        "             for ~/.config when set); the section [Vexa] holds Language,\n"
        "             DestDir, defaultCardFileformat, defaultVehicleFileformat, ...\n"
        "  spool      ~/.local/share/Morvane/Pellkit/spool ($XDG_DATA_HOME for\n"
        "             ~/.local/share when set): each download until all of it is\n"
        "             stored; store a leftover with 'pellkit-cli store FILE --dest DIR'\n"
        "  archives   the destination: --dest DIR, else the saved DestDir\n"
        "  catalogue  languages.db beside the executable\n");
#endif
    return text;
}

// Lines that already fit are copied unchanged. A longer line is broken at spaces, and its
// continuation lines are indented to a "hang" column.
QString WrapText(const QString& text, int width)
{
    QString wrapped;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.size() <= width) {
            wrapped += line + QLatin1Char('\n');
            continue;
        }
        // Where the text of the line starts: after its indentation, or after
        // the gap of two spaces or more that ends an option's names.
        qsizetype hang = 0;
        while (hang < line.size() && line.at(hang) == QLatin1Char(' '))
            ++hang;
        const qsizetype gap = line.indexOf(QStringLiteral("  "), hang);
        if (hang > 0 && gap > 0 && gap < width * 2 / 3) {
            hang = gap;
            while (hang < line.size() && line.at(hang) == QLatin1Char(' '))
                ++hang;
        }
        const QString indent(hang, QLatin1Char(' '));
        QString rest = line;
        while (rest.size() > width) {
            // lastIndexOf searches back from column width, so the piece kept is at most width
            // characters. When the only space found lies inside the hang, the line is broken at
            // the first space after width instead, so that word overflows. With no space at all,
            // the rest stays on one line.
            qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), width);
            if (cut <= hang)
                cut = rest.indexOf(QLatin1Char(' '), width); // one word longer than the line
            if (cut < 0)
                break;
            wrapped += rest.left(cut) + QLatin1Char('\n');
            // trimmed() drops the surplus spaces around the break, so each continuation starts
            // exactly at the indent.
            rest = indent + rest.mid(cut + 1).trimmed();
        }
        wrapped += rest + QLatin1Char('\n');
    }
    wrapped.chop(1); // the split added a line after the last newline
    return wrapped;
}

// Always returns kExitUsage, so a caller can write "return UsageError(...)".
int UsageError(const QString& command, const QString& text)
{
    QTextStream(stderr) << "pellkit-cli " << command << ": " << text << "\n"
                        << "Run 'pellkit-cli " << command << " --help' for its options.\n";
    return kExitUsage;
}

QString CliResultText(int code, bool clock)
{
    // This is checked before the switch because, for a clock write, kResultCancelled is the
    // device's refusal and not the user's cancel.
    if (clock && code == kResultCancelled)
        return QStringLiteral("the Vexa refused the date and time (status 74h)");
    // English text that does not depend on --lang, used in lines for scripts and in the JSON
    // "text". Unlisted codes get a generic sentence rather than an empty one.
    switch (code) {
    case kResultOk: return QStringLiteral("success");
    case kResultBadFrame:
        return QStringLiteral("the COM port cannot be used, or the Vexa's answer is malformed");
    case kResultBadLength: return QStringLiteral("the Vexa's answer does not have the length it declares");
    case kResultBadChecksum: return QStringLiteral("the Vexa's answer is damaged (checksum error)");
    case kResultBadDataFile: return QStringLiteral("the Vexa's data file is malformed or holds an unreadable image");
    case kResultEndOfFile: return QStringLiteral("the end of the Vexa's data file was reached");
    case kResultNoAnswer: return QStringLiteral("the Vexa did not answer within 10 seconds");
    case kResultRefused: return QStringLiteral("the Vexa refused the request");
    case kResultRefused71: return QStringLiteral("the Vexa refused the settings (status 71h)");
    case kResultRefused72: return QStringLiteral("the Vexa refused the settings (status 72h)");
    case kResultRefused73: return QStringLiteral("the Vexa refused the settings (status 73h)");
    case kResultOpenRefused80: return QStringLiteral("the Vexa refused to open its data file (status 80h)");
    case kResultOpenRefused81: return QStringLiteral("the Vexa refused to open its data file (status 81h)");
    case kResultBlockRefused:
        return QStringLiteral("the Vexa refused to send a data block or to end the download");
    case kResultEmptyFile: return QStringLiteral("the Vexa's data file is empty");
    case kResultCancelled: return QStringLiteral("cancelled by the user");
    case kResultClockRefused75: return QStringLiteral("the Vexa refused the date and time (status 75h)");
    case kResultDataFileTooLong:
        return QStringLiteral("the Vexa sent more data than its data file declares, or than a Vexa holds");
    case kResultEmptyBlocks: return QStringLiteral("the Vexa sent block after block without data");
    default: return QStringLiteral("unexpected result code");
    }
}

// The English counterpart of PrintResultError. The text comes from CliResultText without the clock
// case.
void PrintError(int code, const QString& detail)
{
    QTextStream err(stderr);
    err << "error " << code << ": " << CliResultText(code);
    if (!detail.isEmpty())
        err << ": " << detail;
    err << '\n';
}

void PrintResultError(int code, const QString& detail)
{
    const QString text = ResultText(code); // before a line is begun: it may throw
    QTextStream err(stderr);
    err << "error " << code << ": " << text;
    if (!detail.isEmpty())
        err << ": " << detail;
    err << '\n';
}

std::function<void(const QString&)> VerboseLines(const QCommandLineParser& parser)
{
    // The flag is read once and captured by value, so the returned function no longer refers to
    // parser. The calling command must have added a verbose option to the parser.
    const bool verbose = parser.isSet(QStringLiteral("verbose"));
    return [verbose](const QString& line) {
        if (verbose)
            QTextStream(stderr) << line << '\n';
    };
}

void PrintPortInUse(int result)
{
    // Needs PortArgument to have run first. Otherwise PortOfThisRun is empty and no device can be
    // named.
    const QString device = QDir::toNativeSeparators(ResolvePortName(PortOfThisRun()));
    const QString text = MessageText(msg::PortInUse).arg(device); // before a line is begun: it may throw
    QTextStream(stderr) << "error " << result << ": " << text << '\n';
}

int ReportSettingsResult(int result, bool clock, bool portInUse)
{
    // On failure, the catalogue's headline for the settings or the clock comes first. It is
    // followed either by the port-in-use line or by the settings-specific result text, and both
    // paths map the result through ExitStatusOfResult.
    if (result != 0) {
        QTextStream(stderr) << MessageText(clock ? msg::ClockFailed : msg::SettingsFailed) << '\n';
        if (portInUse) {
            PrintPortInUse(result);
            return ExitStatusOfResult(result, clock);
        }
        const QString text = SettingsResultText(result, clock); // before a line is begun: it may throw
        QTextStream(stderr) << "error " << result << ": " << text << '\n';
        return ExitStatusOfResult(result, clock);
    }
    // A message for the user, in the user's language: scripts read the exit status.
    QTextStream(stderr) << MessageText(clock ? msg::ClockSent : msg::SettingsSent) << '\n';
    return kExitOk;
}

void AddLanguageOption(QCommandLineParser& parser)
{
    QString codes;
    // Builds "code name" pairs joined by ", ". The first pair gets no separator because codes is
    // still empty at that point.
    for (const lang::TLanguage& l : lang::kLanguages)
        codes += QStringLiteral("%1%2 %3").arg(codes.isEmpty() ? QString() : QStringLiteral(", ")).arg(l.code).arg(
            QString::fromLatin1(l.name));
    parser.addOption({QStringLiteral("lang"),
                      QStringLiteral("Language of the messages for people: %1. Default: the environment's "
                                     "(LC_ALL, LC_MESSAGES, LANG), else the program's saved choice, else "
                                     "English. Lines for scripts and JSON are English in every language.")
                          .arg(codes),
                      QStringLiteral("N")});
}

int DefaultLanguage()
{
    // A nonzero SystemLanguage() wins, and a zero one falls through to the saved choice.
    if (const int code = SystemLanguage())
        return code;
    const int saved = VexaSettings()->value(QStringLiteral("Language"), 0).toInt();
    // A saved value that is missing or names no known language falls back to English rather than
    // being passed on.
    return lang::FindLanguage(saved) ? saved : lang::English;
}

bool ApplyLanguage(const QCommandLineParser& parser, const QString& command)
{
    if (parser.isSet(QStringLiteral("lang"))) {
        bool ok = false;
        // Text that is not a number fails toInt, and a number that is not in the language table is
        // refused as well. Both give a usage error, and the current language is left unchanged.
        const int code = parser.value(QStringLiteral("lang")).toInt(&ok);
        if (!ok || !lang::FindLanguage(code)) {
            UsageError(command, QStringLiteral("--lang wants a language code from %1 to %2 (3 English)")
                                    .arg(lang::First)
                                    .arg(lang::Last));
            return false;
        }
        SetCurrentLanguage(code);
        return true;
    }
    SetCurrentLanguage(DefaultLanguage());
    return true;
}

int ExitStatusOfResult(int result, bool clock)
{
    // Only kResultBadDataFile counts as a data failure. Every other nonzero code, including
    // unknown ones, is reported as a failure of the port or the device.
    switch (result) {
    case kResultOk: return kExitOk;
    case kResultBadDataFile: return kExitData;
    case kResultCancelled: return clock ? kExitDevice : kExitCancelled;
    default: return kExitDevice;
    }
}

// This relies on the numeric order of the kExit constants. For example, a data failure (4) with a
// storage failure (5) gives 5, and a cancel (6) outranks everything else.
int WorseExit(int a, int b) { return std::max(a, b); }

std::optional<std::uint32_t> ParseDayOption(const QString& text)
{
    // Not Qt's ISO reading, which would take "2020-07-20T08:00" and "2020/07/20" too.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The year bounds keep every accepted day below 2^32 seconds since 1970, a range that runs out
    // early in 2106, so the cast below cannot wrap.
    if (!date.isValid() || date.year() < 1970 || date.year() > 2105)
        return std::nullopt;
    // Midnight UTC of the day. For example, "2020-07-20" gives 18463 days × 86400 = 1595203200.
    return static_cast<std::uint32_t>(QDateTime(date, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch());
}

void AddJsonOption(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("json"),
                      QStringLiteral("Print one JSON document on stdout (docs/scripting.md) instead of the lines; "
                                     "messages for people stay on stderr.")});
}

bool JsonRequested(const QCommandLineParser& parser) { return parser.isSet(QStringLiteral("json")); }

void PrintJson(const QJsonObject& document)
{
    QTextStream(stdout) << QJsonDocument(document).toJson(QJsonDocument::Indented);
}

QJsonObject ResultJson(int result, const QString& detail, bool clock, bool portInUse)
{
    // When portInUse is set, the text is a fixed sentence about the port, but "code" still carries
    // the result. "detail" is added only when it is non-empty, so otherwise the key is absent
    // rather than empty.
    QJsonObject error{{"code", result},
                      {"text", portInUse ? QStringLiteral("the port is in use by another program")
                                         : CliResultText(result, clock)}};
    if (!detail.isEmpty())
        error.insert("detail", detail);
    return error;
}

void AddPortOption(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("The Vexa's serial port: COMn or a device path (default: the port chosen in "
                                     "the program)."),
                      QStringLiteral("PORT")});
}

std::optional<QString> PortArgument(const QCommandLineParser& parser, const QString& command)
{
    // The saved setting is used only when --port is absent. A --port given with nothing but spaces
    // is not replaced by the setting; it is reported as "--port wants a port".
    QString port = parser.value(QStringLiteral("port")).trimmed();
    if (!parser.isSet(QStringLiteral("port")))
        port = VexaSettings()->value(QStringLiteral("Port")).toString().trimmed();
    if (port.isEmpty()) {
        UsageError(command, parser.isSet(QStringLiteral("port"))
                                ? QStringLiteral("--port wants a port")
                                : QStringLiteral("--port is required (no port is chosen in the program)"));
        return std::nullopt;
    }
    // g_port changes only on success, so PortOfThisRun stays empty after a refused port.
    g_port = port;
    return port;
}

QString PortOfThisRun() { return g_port; }

QString ProgressText(std::int64_t received, std::int64_t total, double seconds)
{
    QString text = Size(received);
    if (total > 0) {
        // Integer percent, capped at 100 when received reaches or passes total. For example, 51200
        // bytes of 102400 after 4 s gives "50.0 KiB  50%  12.5 KiB/s".
        const std::int64_t percent = received >= total ? 100 : received * 100 / total;
        text += QStringLiteral("  %1%").arg(percent);
    }
    if (seconds > 0.0)
        text += QStringLiteral("  %1/s").arg(Size(static_cast<std::int64_t>(static_cast<double>(received) / seconds)));
    return text;
}

QString TimeLeftText(std::int64_t received, std::int64_t total, double seconds)
{
    // The first half second says too little about the rate.
    if (total <= 0 || received <= 0 || received >= total || seconds <= 0.5)
        return {};
    // This is a linear extrapolation: remaining bytes × elapsed / received. For 51200 of 102400
    // bytes after 4 s, that gives 4 s, written "  0:04 left". 65 s would be "  1:05 left". Minutes
    // are not wrapped into hours.
    const auto left = static_cast<std::int64_t>(static_cast<double>(total - received) * seconds
                                                / static_cast<double>(received));
    return QStringLiteral("  %1:%2 left").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

// Whether the bar draws is decided once, at construction. The clock also starts there, so the rate
// counts time spent before the first Update.
TProgressBar::TProgressBar() : enabled_(StderrIsTerminal()), start_(std::chrono::steady_clock::now()) {}

void TProgressBar::Update(std::int64_t received, std::int64_t total)
{
    if (!enabled_)
        return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const QString text = ProgressText(received, total, seconds) + TimeLeftText(received, total, seconds);
    // Pad over the remains of a longer previous line.
    const int width = static_cast<int>(text.size());
    // '\r' returns to the start of the line. width_ is the widest line drawn so far, so a shorter
    // line is padded with the difference. For example, after a 30-character line, a 25-character
    // one gets 5 spaces.
    QTextStream(stderr) << '\r' << text << QString(std::max(0, width_ - width), QLatin1Char(' ')) << Qt::flush;
    width_ = std::max(width_, width);
    drawn_ = true;
}

void TProgressBar::Finish()
{
    // The newline is written only if Update drew something, so a silent or unused bar leaves no
    // blank line. Resetting drawn_ makes a second Finish do nothing.
    if (drawn_)
        QTextStream(stderr) << '\n' << Qt::flush;
    drawn_ = false;
}
