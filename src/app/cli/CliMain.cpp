// pellkit-cli: the desktop program's operations for scripts and headless machines.

#include "CliCommands.h"
#include "CliCommon.h"

#include "uCommitTexts.h"
#include "uPathText.h"
#include "uQtSerialPort.h"
#include "uTranslation.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <memory>
#include <string_view>

namespace {

struct Command {
    const char* name;
    const char* summary;
    int (*run)(const QStringList& args);
};

const Command kCommands[] = {
    {"probe", "Ask the Vexa for its configuration handshake.", RunProbe},
    {"fetch", "Copy the Vexa's raw data file to a file; the Vexa keeps it.", RunFetch},
    {"inspect", "Show what card images or VU downloads hold: tree, identity, JSON.", RunInspect},
    {"verify", "Check the certificates and every signed part of card or VU data.", RunVerify},
    {"activities", "List the driver activity spans of card images and VU downloads.", RunActivities},
    {"register", "List driver cards and vehicle units with their next download due.", RunRegister},
    {"compliance", "Check each driver's history against the driving and rest time rules.", RunCompliance},
    {"store", "Split saved data files into named archives in the destination.", RunStore},
    {"validate", "Check saved data files as a download is checked.", RunValidate},
    {"download", "Download the Vexa's data file into named archives.", RunDownload},
    {"configure", "Send the download settings to the Vexa.", RunConfigure},
    {"set-clock", "Set the Vexa's clock.", RunSetClock},
};

// The whole help (full) on --help; a usage error shows the commands only.
void PrintUsage(FILE* out, bool full)
{
    QString text;
    QTextStream s(&text);
    s << "Usage: pellkit-cli COMMAND [options]\n";
    if (full)
        s << "The desktop program's operations for scripts: empties a Vexa (a pocket download device for\n"
             "digital tachographs) over a serial line and stores its downloads as named archives.\n";
    s << "\nCommands:\n";
    for (const Command& c : kCommands)
        s << "  " << QString::fromLatin1(c.name).leftJustified(12) << c.summary << '\n';
    s << "\nRun 'pellkit-cli COMMAND --help' for a command's options; 'pellkit-cli --version' for the version.\n";
    if (full)
        s << '\n' << HelpEpilogue(true);
    s.flush();
    QTextStream(out) << WrapText(text, HelpWidth());
}

// After a failure: how to join the device's group, when the port of this
// run is a device the user may not open and its group would let them.
void HintPortAccess()
{
    const QString port = PortOfThisRun();
    if (port.isEmpty() || !PortAccessDenied(port))
        return;
    const QString group = DeviceGroup(port);
    if (group.isEmpty())
        return;
    const QString text = PortAccessDeniedText(ResolvePortName(port), group); // before a line is begun: it may throw
    QTextStream(stderr) << "hint: " << text << '\n';
}

// The arguments after the program's name. A file name need not be UTF-8:
// each keeps its bytes (PathOfQString gives them back), where Qt's own list
// has U+FFFD in their place.
QStringList Arguments(int argc, char** argv)
{
#ifdef Q_OS_WIN
    // From the wide command line: UTF-16 like the names themselves.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return args;
#else
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromStdU16String(DecodeNameBytes(argv[i]));
    return args;
#endif
}

// Painting a PDF needs the fonts of a GUI application. The command line shows
// no window, so it asks for no display: the offscreen platform.
bool NeedsFonts(int argc, char** argv)
{
    if (argc < 2 || std::string_view(argv[1]) != "compliance")
        return false;
    for (int i = 2; i < argc; ++i)
        if (std::string_view(argv[i]) == "--pdf" || std::string_view(argv[i]).starts_with("--pdf="))
            return true;
    return false;
}

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    if (!NeedsFonts(argc, argv))
        return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Run from cron or a service, there is no runtime folder; nothing here needs one.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (!text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
                QTextStream(stderr) << text << '\n';
        });
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previous);
    return app;
}

} // namespace

int main(int argc, char** argv)
{
    const auto app = MakeApplication(argc, argv);
    QCoreApplication::setOrganizationName("Morvane");
    QCoreApplication::setApplicationName("Pellkit");
    QCoreApplication::setApplicationVersion(PELLKIT_VERSION);

    QStringList args = Arguments(argc, argv);
    if (args.isEmpty()) {
        PrintUsage(stderr, false);
        return kExitUsage;
    }
    // "help COMMAND" is "COMMAND --help".
    if (args.first() == "help" && args.size() == 2)
        args = QStringList{args.at(1), QStringLiteral("--help")};
    if (args.first() == "--help" || args.first() == "-h" || args.first() == "help") {
        PrintUsage(stdout, true);
        return kExitOk;
    }
    if (args.first() == "--version") {
        QTextStream(stdout) << "pellkit-cli " << PELLKIT_VERSION << '\n';
        return kExitOk;
    }
    try {
        ReportSpoolLeftovers();
        for (const Command& c : kCommands) {
            if (args.first() != QLatin1String(c.name))
                continue;
            const int status = c.run(args);
            if (status == kExitDevice)
                HintPortAccess();
            return status;
        }
    } catch (const ESQLite& e) {
        // Without its catalogue the program has nothing to say: name the file at least.
        QTextStream(stderr) << "pellkit-cli: " << e.what() << ": cannot read the message catalogue "
                            << CataloguePath() << '\n';
        return kExitFailed;
    } catch (const std::exception& e) {
        QTextStream(stderr) << "pellkit-cli: " << e.what() << '\n';
        return kExitFailed;
    }
    QTextStream(stderr) << "pellkit-cli: unknown command '" << args.first() << "'\n\n";
    PrintUsage(stderr, false);
    return kExitUsage;
}
