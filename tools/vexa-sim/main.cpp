// vexa-sim: a simulated Vexa on a pseudo-terminal, and the packer of its data files.

#include "ContainerBuilder.h"
#include "SimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

using namespace pellkit::test;

namespace {

// Writes the message to stderr with the program's prefix and hands back the status for the caller
// to return. Usage errors pass 2; failures while reading or writing files keep the default 1.
int Fail(const QString& message, int status = 1)
{
    QTextStream(stderr) << "vexa-sim: " << message << '\n';
    return status;
}

// Loads the whole file into out. If the file cannot be opened, error gets the path and Qt's
// reason, out is left unchanged and the result is false. An empty file gives an empty out and
// true.
bool ReadWhole(const QString& path, Bytes& out, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray all = f.readAll();
    out.assign(all.begin(), all.end());
    return true;
}

// Decimal, or hexadecimal with 0x.
bool ParseNumber(const QString& text, long min, long max, long& value)
{
    bool ok = false;
    const QString t = text.trimmed();
    // The prefix check ignores case, so "0X1ff" and "0x1FF" both give 511. Text without the prefix
    // is read as decimal, so "81" here is eighty-one. Trimming first lets " 512 " pass.
    const qlonglong v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16)
                                                                                 : t.toLongLong(&ok, 10);
    // The bounds are inclusive. They are checked on the 64-bit value before it is narrowed to
    // long, so an out-of-range input is rejected rather than wrapped.
    if (!ok || v < min || v > max)
        return false;
    value = static_cast<long>(v);
    return true;
}

// Qt names the program by its full path and knows nothing of the command.
void PrintHelp(const QCommandLineParser& p, const char* usage)
{
    QString help = p.helpText();
    // Qt's first line holds the program's full path. Only the text before the first newline is
    // swapped for the given usage line, so the newline and the rest of the help stay.
    help.replace(0, help.indexOf('\n'), QString::fromLatin1(usage));
    QTextStream(stdout) << help;
}

// Parses and checks every option into a ServeOptions, then returns RunServer's result as the exit
// status. Bad options exit with 2, an unreadable data file with 1.
int Serve(const QStringList& args)
{
    QCommandLineParser p;
    p.setApplicationDescription(
        "Serves a simulated Vexa on a pseudo-terminal until SIGTERM or SIGINT.\n"
        "Prints the pty's path as the first line of stdout (a new line after each --hangup).\n"
        "CMD and S are hexadecimal (81 or 0x81); N counts that command's requests from 1,\n"
        "and without N a rule applies to every request of CMD.");
    p.addHelpOption();
    const QCommandLineOption data("data", "The Vexa's data file (read once; never modified).", "FILE");
    // Because this option has a default, p.value(block) always has text. The block size is
    // therefore parsed and range-checked even when --block is not given.
    const QCommandLineOption block("block", "Data bytes per 81h answer (default 512).", "N", "512");
    const QCommandLineOption bps("bps", "Pace every answer at N bytes per second (5760 is 57600 baud).", "N");
    const QCommandLineOption link("link", "Create a symlink to the pty.", "PATH");
    const QCommandLineOption journal("journal", "Write one JSON line per request, answer and state change.", "FILE");
    const QCommandLineOption values("values", "The two 16-bit values of 67h/70h/80h (default 1,512).", "A,B");
    const QCommandLineOption status("status", "Answer status S to CMD (every request, or the Nth).", "CMD=S[:N]");
    const QCommandLineOption silent("silent", "Do not answer CMD.", "CMD[:N]");
    const QCommandLineOption corrupt("corrupt", "Answer CMD with a wrong checksum.", "CMD[:N]");
    const QCommandLineOption noise("noise", "Send junk bytes before every answer.");
    const QCommandLineOption stall("stall", "Send only the first K bytes of the answer to CMD.", "CMD[:N]:K");
    const QCommandLineOption hangup("hangup", "Close the line halfway through the answer to CMD, then open a new pty.",
                                    "CMD[:N]");
    const QCommandLineOption empty("empty", "Answer CMD with status 00h and no data.", "CMD[:N]");
    const QCommandLineOption flood("flood", "Send K junk bytes after the answer to CMD.", "CMD[:N]:K");
    const QCommandLineOption endless("endless", "Never end the data file: blocks of zeros follow it for ever.");
    p.addOptions({data, block, bps, link, journal, values, status, silent, corrupt, noise, stall, hangup, empty, flood,
                  endless});
    // parse() rather than process() lets the error go through Fail with exit 2, instead of Qt's
    // own handling.
    if (!p.parse(args))
        return Fail(p.errorText() + "\nRun 'vexa-sim serve --help' for the options.", 2);
    if (p.isSet("help")) {
        PrintHelp(p, "Usage: vexa-sim serve --data FILE [options]");
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return Fail("unexpected argument '" + p.positionalArguments().first() + "'", 2);
    if (!p.isSet(data))
        return Fail("serve needs --data FILE", 2);

    ServeOptions o;
    QString error;
    // The data file is read before any number is checked. An unreadable file is reported even when
    // --block or --values is also wrong.
    if (!ReadWhole(p.value(data), o.device.data, error))
        return Fail(error);
    long n = 0;
    if (!ParseNumber(p.value(block), 1, 0xFFFE, n))
        return Fail("--block must be 1 to 65534", 2);
    o.device.block = static_cast<std::size_t>(n);
    // Without --bps, o.bps keeps whatever ServeOptions starts with.
    if (p.isSet(bps)) {
        if (!ParseNumber(p.value(bps), 1, 100000000, o.bps))
            return Fail("--bps must be a positive number", 2);
    }
    if (p.isSet(values)) {
        // "1,512" gives a=1 and b=512, and each half may be hex, as in "0x1,0x200". "1,2,3" or "1"
        // fail the count check.
        const QStringList ab = p.value(values).split(',');
        long a = 0, b = 0;
        if (ab.size() != 2 || !ParseNumber(ab[0], 0, 0xFFFF, a) || !ParseNumber(ab[1], 0, 0xFFFF, b))
            return Fail("--values takes two 16-bit numbers, A,B", 2);
        o.device.value1 = static_cast<std::uint16_t>(a);
        o.device.value2 = static_cast<std::uint16_t>(b);
    }
    // This table lets one loop parse all seven fault options. Rules are appended option by option
    // in this table's order, and within one option in command-line order. So "--hangup 81 --status
    // 81=02" stores the status rule first.
    const std::pair<const QCommandLineOption*, FaultKind> kinds[] = {{&status, FaultKind::Status},
                                                                     {&silent, FaultKind::Silent},
                                                                     {&corrupt, FaultKind::Corrupt},
                                                                     {&stall, FaultKind::Stall},
                                                                     {&hangup, FaultKind::Hangup},
                                                                     {&empty, FaultKind::Empty},
                                                                     {&flood, FaultKind::Flood}};
    for (const auto& [opt, kind] : kinds) {
        for (const QString& v : p.values(*opt)) {
            std::string why;
            // The first value that ParseFaultRule rejects stops the command with exit 2. The
            // message uses the option's first name and the reason it gives, e.g. "--stall: …".
            const auto rule = ParseFaultRule(kind, v.toStdString(), why);
            if (!rule)
                return Fail("--" + opt->names().first() + ": " + QString::fromStdString(why), 2);
            o.device.rules.push_back(*rule);
        }
    }
    o.device.noise = p.isSet(noise);
    o.device.endless = p.isSet(endless);
    // Unset --link or --journal give empty strings here.
    o.link = p.value(link).toStdString();
    o.journal = p.value(journal).toStdString();
    return RunServer(o);
}

// Builds the entries in command-line order and turns them into one container with MakeContainer.
// It then writes the container to OUT through QSaveFile. Exit 2 is for usage errors and 1 for
// read, pack or write failures.
int Pack(const QStringList& args)
{
    QCommandLineParser p;
    p.setApplicationDescription("Builds a Vexa data file; entries follow the order of the options.");
    p.addHelpOption();
    const QCommandLineOption card("card", "A driver card image, stored as is (part A7h).", "FILE");
    const QCommandLineOption cardViaVu("card-via-vu", "A driver card image, stored as read through a VU (part A6h).", "FILE");
    const QCommandLineOption vu("vu", "A VU download of either generation: its overview (76 01, 76 21 or 76 31) as part A1h, "
                                "the rest as A2h; a smart download without its overview as A2h alone.",
                                "FILE");
    const QCommandLineOption synthetic("synthetic-card", "A small made-up driver card (part A7h); repeatable.");
    const QCommandLineOption working("synthetic-driver",
                                     "A made-up driver card with 60 days of made-up activities up to yesterday "
                                     "(part A7h); repeatable.");
    const QCommandLineOption out(QStringList{"o", "output"}, "The data file to write.", "OUT");
    p.addOptions({card, cardViaVu, vu, synthetic, working, out});
    if (!p.parse(args))
        return Fail(p.errorText() + "\nRun 'vexa-sim pack --help' for the options.", 2);
    if (p.isSet("help")) {
        PrintHelp(p, "Usage: vexa-sim pack [--card FILE]... [--card-via-vu FILE]... [--vu FILE]... [--synthetic-card]... [--synthetic-driver]... -o OUT");
        return 0;
    }
    if (!p.positionalArguments().isEmpty())
        return Fail("unexpected argument '" + p.positionalArguments().first() + "'", 2);
    if (!p.isSet(out))
        return Fail("pack needs -o OUT", 2);

    // optionNames() keeps the command line's order, which the values per option do not.
    std::vector<TEntryParts> entries;
    // optionNames() yields one name per occurrence. used counts how many values of each option
    // have been taken, so the nth "card" takes values("card")[n-1]. For "--card a --vu b --card c"
    // the names are card, vu, card, giving files a, b, c in that order.
    QHash<QString, int> used;
    // Both synthetic kinds share this counter. "--synthetic-card --synthetic-driver" gives them
    // indices 1 and 2.
    int syntheticIndex = 0;
    for (const QString& name : p.optionNames()) {
        if (name == "synthetic-card") {
            entries.push_back(CardEntry(SyntheticCardImage(++syntheticIndex)));
            continue;
        }
        if (name == "synthetic-driver") {
            // The current time is read again for each occurrence and cut to 32 bits of seconds
            // since the epoch.
            const auto now = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
            entries.push_back(CardEntry(SyntheticWorkingCardImage(++syntheticIndex, 60, now)));
            continue;
        }
        // Skips names that are not inputs, such as "o", "output" or "help".
        if (name != "card" && name != "card-via-vu" && name != "vu")
            continue;
        const QString file = p.values(name).at(used[name]++);
        Bytes bytes;
        QString error;
        if (!ReadWhole(file, bytes, error))
            return Fail(error);
        // The entry builders signal input they refuse with EPackError. Its message is prefixed
        // with the file's path.
        try {
            if (name == "card")
                entries.push_back(CardEntry(bytes));
            else if (name == "card-via-vu")
                entries.push_back(CardViaVuEntry(bytes));
            else
                entries.push_back(VuEntry(bytes));
        } catch (const EPackError& e) {
            return Fail(file + ": " + QString::fromStdString(e.what()));
        }
    }
    // Reached when only -o was given.
    if (entries.empty())
        return Fail("nothing to pack: give --card, --card-via-vu, --vu, --synthetic-card or --synthetic-driver", 2);

    Bytes container;
    try {
        container = MakeContainer(entries);
    } catch (const EPackError& e) {
        return Fail(QString::fromStdString(e.what()));
    }
    // QSaveFile writes to a temporary file and replaces OUT only on commit. If opening, a short
    // write or the commit fails, an existing OUT is left as it was.
    QSaveFile f(p.value(out));
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(container.data()), static_cast<qint64>(container.size())) !=
            static_cast<qint64>(container.size()) ||
        !f.commit())
        return Fail(QStringLiteral("cannot write %1: %2").arg(p.value(out), f.errorString()));
    return 0;
}

// Prints the two commands' synopsis to the given stream. It goes to stdout when asked for and to
// stderr after a usage error.
void Usage(FILE* to)
{
    QTextStream(to) << "Usage: vexa-sim serve --data FILE [options]   serve a simulated Vexa on a pty\n"
                       "       vexa-sim pack [inputs] -o OUT           build a Vexa data file\n"
                       "Run 'vexa-sim COMMAND --help' for a command's options.\n";
}

} // namespace

// Dispatches on the first argument to serve or pack. No command exits with 2 after the usage text,
// as does an unknown one.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("vexa-sim");
    QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        Usage(stderr);
        return 2;
    }
    // Removing the command leaves the program name in args[0]. QCommandLineParser::parse expects
    // it there and skips it as the application's name.
    const QString command = args.takeAt(1);
    if (command == "serve")
        return Serve(args);
    if (command == "pack")
        return Pack(args);
    // Help is recognised as a command only in this first position. After serve or pack, --help
    // goes to that command's own parser.
    if (command == "--help" || command == "-h" || command == "help") {
        Usage(stdout);
        return 0;
    }
    QTextStream(stderr) << "vexa-sim: unknown command '" << command << "'\n";
    Usage(stderr);
    return 2;
}
