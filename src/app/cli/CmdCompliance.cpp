// pellkit-cli compliance FILE|DIR... [--from DATE] [--to DATE] [--json]
// [--pdf FILE]: each driver's whole history from the archives given,
// checked against the driving, rest and working time rules.

#include "CliCommands.h"
#include "CliCommon.h"
#include "CliProgress.h"
#include "CliImage.h"

#include "uComplianceReport.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uRegister.h"
#include "uTranslation.h"
#include "uViewText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <chrono>
#include <optional>

using namespace compliance;

namespace {

// Converts a UTF-8 std::string to QString using its explicit length, so embedded zero bytes do not
// cut the text short.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
// A zero time stands for "no time" and becomes JSON null rather than an ISO string.
QJsonValue TimeJson(std::uint32_t time) { return time ? QJsonValue(Text(views::IsoDateTime(time))) : QJsonValue(); }
// An empty string becomes JSON null, so the JSON never holds "" for an absent value.
QJsonValue TextJson(const std::string& text) { return text.empty() ? QJsonValue() : QJsonValue(Text(text)); }

// "2024-01-03 06:00"
QString TimeText(std::uint32_t time)
{
    // Keeps the first ten characters of the ISO text, which are the date, and the five characters
    // after the separator at index 10, which are hours and minutes; seconds are dropped.
    const QString iso = Text(views::IsoDateTime(time));
    return iso.left(10) + QLatin1Char(' ') + iso.mid(11, 5);
}

using report::Hours;

// Any kind other than Split or Reduced comes out as "regular"; the name goes into the JSON and the
// text report.
const char* DailyRestKindName(TDailyRestKind kind)
{
    switch (kind) {
    case TDailyRestKind::Split: return "split";
    case TDailyRestKind::Reduced: return "reduced";
    case TDailyRestKind::Regular: break;
    }
    return "regular";
}

// Any kind other than Reduced or Short comes out as "regular".
const char* WeeklyRestKindName(TWeeklyRestKind kind)
{
    switch (kind) {
    case TWeeklyRestKind::Reduced: return "reduced";
    case TWeeklyRestKind::Short: return "short";
    case TWeeklyRestKind::Regular: break;
    }
    return "regular";
}

// Any reason other than DataBefore is named "data-after".
const char* NoteReasonName(TNoteReason reason)
{
    return reason == TNoteReason::DataBefore ? "data-before" : "data-after";
}

const char* NoteReasonText(TNoteReason reason)
{
    return reason == TNoteReason::DataBefore ? "not enough data: needs days before the first"
                                             : "not enough data: falls due after the last day";
}

// Minutes are whole seconds divided by 60 and rounded down: an end 5430 s after the start gives
// 90.
QJsonObject PeriodJson(std::uint32_t start, std::uint32_t end)
{
    return QJsonObject{{"start", TimeJson(start)}, {"end", TimeJson(end)}, {"minutes", static_cast<qint64>(end - start) / 60}};
}

// ---- the JSON document -------------------------------------------------------------

QJsonValue WeeklyRestJson(const TAnalysis& a, const std::optional<std::size_t>& index)
{
    // Returns JSON null when the week has no weekly rest or the index does not fit weeklyRests.
    if (!index || *index >= a.weeklyRests.size())
        return QJsonValue();
    const TWeeklyRest& r = a.weeklyRests[*index];
    QJsonObject o = PeriodJson(r.start, r.end);
    // Replaces the "minutes" key that PeriodJson computed from start and end with the rest's own
    // count.
    o.insert("minutes", r.minutes);
    o.insert("kind", WeeklyRestKindName(r.kind));
    o.insert("open", r.open);
    o.insert("compensationMinutes", r.compensationMinutes);
    o.insert("compensationDue", TimeJson(r.compensationDue));
    // compensatedBy is optional: a null value means the rest has not been marked compensated.
    o.insert("compensatedBy", r.compensatedBy ? TimeJson(*r.compensatedBy) : QJsonValue());
    return o;
}

QJsonValue DailyRestJson(const TAnalysis& a, const std::optional<std::size_t>& index)
{
    // Returns JSON null when the shift has no daily rest or the index does not fit dailyRests.
    if (!index || *index >= a.dailyRests.size())
        return QJsonValue();
    const TDailyRest& r = a.dailyRests[*index];
    QJsonObject o = PeriodJson(r.start, r.end);
    // As for weekly rests, the rest's own minutes replace the span that PeriodJson computed.
    o.insert("minutes", r.minutes);
    o.insert("kind", DailyRestKindName(r.kind));
    // firstPart is only present for a rest taken in two parts; otherwise it is null.
    o.insert("firstPart", r.firstPart ? QJsonValue(PeriodJson(r.firstPart->start, r.firstPart->end)) : QJsonValue());
    o.insert("interrupted", r.interrupted);
    o.insert("weekly", r.weekly);
    o.insert("open", r.open);
    return o;
}

// Builds one driver's JSON object from the merged card history and from its analysis. Weeks and
// shifts point into the rest lists by index, and those indexes are resolved here.
QJsonObject DriverJson(const report::TDriverReport& d)
{
    const TDriverHistory& h = d.history;
    const TAnalysis& a = d.analysis;
    QJsonArray weeks;
    for (const TWeek& w : a.weeks)
        weeks.append(QJsonObject{{"begin", TimeJson(w.begin)},
                                 {"drivingMinutes", w.drivingMinutes},
                                 {"workingMinutes", w.workingMinutes},
                                 {"complete", w.complete},
                                 {"weeklyRest", WeeklyRestJson(a, w.weeklyRest)}});
    QJsonArray shifts;
    for (const TShift& s : a.shifts)
        shifts.append(QJsonObject{{"start", TimeJson(s.start)},
                                  {"end", TimeJson(s.end)},
                                  {"drivingMinutes", s.drivingMinutes},
                                  {"workMinutes", s.workMinutes},
                                  {"availabilityMinutes", s.availabilityMinutes},
                                  {"multiManning", s.multiManning},
                                  {"open", s.open},
                                  {"dailyRest", DailyRestJson(a, s.dailyRest)}});
    QJsonArray unknown;
    for (const TPeriod& p : a.unknownPeriods)
        unknown.append(PeriodJson(p.start, p.end));
    QJsonArray infringements;
    for (const TInfringement& i : a.infringements)
        infringements.append(QJsonObject{{"rule", RuleName(i.rule)},
                                         {"article", Text(i.article)},
                                         {"start", TimeJson(i.start)},
                                         {"end", TimeJson(i.end)},
                                         {"measuredMinutes", i.measuredMinutes},
                                         {"limitMinutes", i.limitMinutes},
                                         {"severity", SeverityName(i.severity)}});
    QJsonArray notes;
    for (const TNote& n : a.notes)
        notes.append(QJsonObject{{"rule", RuleName(n.rule)},
                                 {"reason", NoteReasonName(n.reason)},
                                 {"start", TimeJson(n.start)},
                                 {"end", TimeJson(n.end)}});
    QJsonArray files;
    for (const QString& f : d.files)
        files.append(f);
    // An analysis whose end is not after its begin has no data in the period, so both period
    // bounds become null instead of the times of an empty range.
    const bool data = a.end > a.begin;
    return QJsonObject{{"card", Text(h.cardNumber)},
                       {"nation", QJsonObject{{"code", h.nation}, {"alpha", TextJson(h.nationAlpha)}}},
                       {"holder", QJsonObject{{"surname", Text(h.surname)}, {"firstNames", Text(h.firstNames)}}},
                       {"period", QJsonObject{{"begin", data ? TimeJson(a.begin) : QJsonValue()},
                                              {"end", data ? TimeJson(a.end) : QJsonValue()}}},
                       {"cardDays", h.cardDays},
                       {"vuDays", h.vuDays},
                       {"files", files},
                       {"weeks", weeks},
                       {"shifts", shifts},
                       {"unknownPeriods", unknown},
                       {"infringements", infringements},
                       {"notes", notes}};
}

// exitStatus and cancelled are written into the document, so a JSON reader sees the outcome
// without reading the process status; pdf holds the shown path, or empty when nothing was written.
QJsonObject DocumentJson(const report::TComplianceReport& r, int exitStatus, bool cancelled, const QString& pdf)
{
    QJsonArray drivers;
    for (const report::TDriverReport& d : r.drivers)
        drivers.append(DriverJson(d));
    QJsonArray withoutCard;
    for (const TDrivingWithoutCard& p : r.drivingWithoutCard) {
        QJsonObject o = PeriodJson(p.period.start, p.period.end);
        o.insert("registration", TextJson(p.registration));
        o.insert("vin", TextJson(p.vin));
        // p.file indexes r.files, giving each stretch of driving without a card the path of the VU
        // download it came from.
        o.insert("file", ShownPath(r.files[p.file].path));
        withoutCard.append(o);
    }
    QJsonArray files;
    for (const THistoryFile& f : r.files)
        files.append(QJsonObject{{"path", ShownPath(f.path)},
                                 {"kind", ArchiveKindName(f.kind)},
                                 {"download", TimeJson(f.download)},
                                 {"daysUsed", f.daysUsed},
                                 {"error", TextJson(f.error)},
                                 {"warning", TextJson(f.warning)}});
    // The format, version and ruleSetVersion fields tell a reader how to interpret the rest of the
    // document.
    return QJsonObject{{"format", "pellkit-compliance"},
                       {"version", 1},
                       {"ruleSetVersion", kRuleSetVersion},
                       {"exitStatus", exitStatus},
                       {"cancelled", cancelled},
                       {"from", TimeJson(r.from)},
                       {"to", TimeJson(r.to)},
                       {"drivers", drivers},
                       {"drivingWithoutCard", withoutCard},
                       {"files", files},
                       {"pdf", pdf.isEmpty() ? QJsonValue() : QJsonValue(pdf)}};
}

// ---- the text ----------------------------------------------------------------------

void PrintDriver(QTextStream& out, const report::TDriverReport& d)
{
    // Prints one driver section: the header, then weeks, shifts, infringements, unknown periods
    // and undecided rules. It ends with a blank line that separates drivers.
    const TDriverHistory& h = d.history;
    const TAnalysis& a = d.analysis;
    out << "Driver card " << Text(h.cardNumber);
    if (!h.nationAlpha.empty())
        out << " (" << Text(h.nationAlpha) << ')';
    // The name is built every time but printed only when at least one part is present, so a card
    // with no holder name shows no stray ", ".
    const QString name = (Text(h.surname) + QStringLiteral(", ") + Text(h.firstNames));
    if (!h.surname.empty() || !h.firstNames.empty())
        out << "  " << name;
    out << '\n';
    // Same no-data test as DriverJson. In that case the section stops after the header, with no
    // empty week or shift lists.
    if (a.end <= a.begin) {
        out << "  No data in the period.\n\n";
        return;
    }
    // The file count chooses the singular "archive" only for exactly one file.
    out << "  Period: " << TimeText(a.begin) << " to " << TimeText(a.end) << " UTC, from " << d.files.size()
        << (d.files.size() == 1 ? " archive" : " archives") << " (" << h.cardDays << " days from the card, "
        << h.vuDays << " completed from VU downloads)\n";

    out << "  Weeks:\n";
    for (const TWeek& w : a.weeks) {
        out << "    " << Text(views::IsoDate(w.begin)) << "  driving " << Hours(w.drivingMinutes).rightJustified(6)
            << "  working " << Hours(w.workingMinutes).rightJustified(6) << "  weekly rest ";
        // The index is checked against weeklyRests before use; a missing or unusable index prints
        // "none".
        if (w.weeklyRest && *w.weeklyRest < a.weeklyRests.size()) {
            const TWeeklyRest& r = a.weeklyRests[*w.weeklyRest];
            // A rest marked open is prefixed "at least", so its minutes read as a lower bound.
            out << TimeText(r.start) << ' ' << (r.open ? "at least " : "") << Hours(r.minutes) << ' '
                << WeeklyRestKindName(r.kind);
        } else {
            out << "none";
        }
        out << (w.complete ? "" : "  (incomplete week)") << '\n';
    }

    out << "  Shifts:\n";
    for (const TShift& s : a.shifts) {
        out << "    " << TimeText(s.start) << " - " << TimeText(s.end) << "  driving " << Hours(s.drivingMinutes).rightJustified(5)
            << "  work " << Hours(s.workMinutes).rightJustified(5) << "  availability "
            << Hours(s.availabilityMinutes).rightJustified(5);
        // A shift with a daily rest prints it; one without a rest prints "no daily rest yet" only
        // when open, and a closed shift prints nothing.
        if (s.dailyRest && *s.dailyRest < a.dailyRests.size()) {
            const TDailyRest& r = a.dailyRests[*s.dailyRest];
            out << "  daily rest " << Hours(r.minutes) << ' ' << DailyRestKindName(r.kind);
        } else if (s.open) {
            out << "  no daily rest yet";
        }
        out << (s.multiManning ? "  multi-manning" : "") << '\n';
    }

    out << "  Infringements:";
    if (a.infringements.empty())
        out << " none";
    out << '\n';
    for (const TInfringement& i : a.infringements)
        out << "    " << TimeText(i.start) << " - " << TimeText(i.end) << "  " << RuleName(i.rule) << "  "
            << Text(i.article) << "  measured " << Hours(i.measuredMinutes) << ", limit " << Hours(i.limitMinutes)
            << "  " << SeverityName(i.severity) << '\n';

    // The header stays on the same line as "none", so an empty list takes a single line.
    out << "  Unknown periods (counted as rest, for the driver to account for):";
    if (a.unknownPeriods.empty())
        out << " none";
    out << '\n';
    for (const TPeriod& p : a.unknownPeriods)
        out << "    " << TimeText(p.start) << " - " << TimeText(p.end) << "  " << Hours(p.Minutes()) << '\n';

    // The whole "Not decided" heading is left out when there are no notes, unlike the sections
    // above, which print "none".
    if (!a.notes.empty()) {
        out << "  Not decided:\n";
        for (const TNote& n : a.notes)
            out << "    " << TimeText(n.start) << " - " << TimeText(n.end) << "  " << RuleName(n.rule) << "  "
                << NoteReasonText(n.reason) << '\n';
    }
    out << '\n';
}

// Prints the driver sections, then the VU driving without a card. That last heading only appears
// when there are such periods.
void PrintReport(QTextStream& out, const report::TComplianceReport& r)
{
    if (r.drivers.empty())
        out << "No driver card data in the files given.\n";
    for (const report::TDriverReport& d : r.drivers)
        PrintDriver(out, d);
    if (r.drivingWithoutCard.empty())
        return;
    out << "Driving without a driver card:\n";
    for (const TDrivingWithoutCard& p : r.drivingWithoutCard)
        out << "  " << TimeText(p.period.start) << " - " << TimeText(p.period.end) << "  "
            << Hours(p.period.Minutes()) << "  " << Text(p.registration.empty() ? p.vin : p.registration) << "  "
            << ShownPath(r.files[p.file].path) << '\n';
}

// ---- the inputs --------------------------------------------------------------------

struct TInput {
    QString path;                    // as given or found
    // Decides the exit status when the file cannot be read: a named file's failure gives the data
    // exit status, while a file found in a folder only gets a message.
    bool named = false;              // given on the command line: its failure is the run's
    // Modification time in seconds, taken from the folder listing with negative values clamped to
    // 0; named files carry 0.
    std::uint32_t modified = 0;
};

} // namespace

// Order of work: parse options, expand folders, read every input into the history builder, report
// per-file problems, analyse, then write the optional PDF and print text or JSON. The status only
// gets worse along the way, through WorseExit.
int RunCompliance(const QStringList& args)
{
    QCommandLineParser parser;
    SetUpParser(parser, QStringLiteral(
        "Checks each driver's activities against the EU driving, rest and working time rules (Regulation (EC) "
        "No 561/2006 and Directive 2002/15/EC): daily, weekly and fortnightly driving, breaks, daily and weekly "
        "rests and their compensation, multi-manning, weekly working time, breaks in working time and night "
        "work, each infringement graded SI, VSI, MSI or below serious (Regulation (EU) 2016/403). The days of "
        "every card image of a driver card (either generation) are merged, the newest download winning a day "
        "two hold; VU downloads complete the days no card archive holds and the rest of a day the card was "
        "read out in, from the time the card was in the "
        "slot. One section per driver card: the period, the week totals, the shifts, the infringements, the "
        "periods without recorded activity (counted as rest, for the driver to account for) and the rules "
        "that could not be decided for want of data. A VU's driving without a card is listed apart. Folders "
        "are read as register reads them. Times are UTC. Exit status 0 when analysed, whatever was found; 4 "
        "when a FILE named cannot be read or is no tachograph data (the rest is still analysed; files in a "
        "folder that are no tachograph data are only listed, those that are but cannot be used are named on "
        "standard error); 5 when a folder cannot be read or the PDF cannot be written; 6 when interrupted (Ctrl-C)."));
    parser.addPositionalArgument(QStringLiteral("FILE|DIR"),
                                 QStringLiteral("Card images, VU downloads, folders of them; - reads standard input."),
                                 QStringLiteral("FILE|DIR..."));
    parser.addOption({QStringLiteral("from"),
                      QStringLiteral("The first day of the period, YYYY-MM-DD (UTC). The weeks before it are read "
                                     "to decide the rules that look back."),
                      QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("The last day of the period, YYYY-MM-DD (UTC)."),
                      QStringLiteral("DATE")});
    AddJsonOption(parser);
    parser.addOption({QStringLiteral("pdf"),
                      QStringLiteral("Also write the printable report to FILE (A4, in the interface language), with "
                                     "lines for the driver's and the manager's signatures."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("force"), QStringLiteral("Replace the --pdf FILE when it exists.")});

    QStringList given;
    // A value here means the parser has already finished the run, for example with help or a usage
    // error, and that value is the exit status.
    if (const auto done = ParseFilesCommand(parser, args, given))
        return *done;
    const QString command = args.first();

    std::uint32_t from = 0;
    std::uint32_t to = 0;
    if (parser.isSet(QStringLiteral("from"))) {
        const auto day = ParseDayOption(parser.value(QStringLiteral("from")));
        if (!day)
            return UsageError(command, QStringLiteral("--from takes a date YYYY-MM-DD"));
        from = *day;
    }
    if (parser.isSet(QStringLiteral("to"))) {
        const auto day = ParseDayOption(parser.value(QStringLiteral("to")));
        if (!day)
            return UsageError(command, QStringLiteral("--to takes a date YYYY-MM-DD"));
        // One day in seconds is added, so the end is exclusive and the named day is included:
        // --from D --to D gives a period of exactly one day.
        to = *day + 86400;
    }
    // An unset --to stays 0 and is not compared; with both given, the inclusive --to day must not
    // be before --from.
    if (to != 0 && to <= from)
        return UsageError(command, QStringLiteral("--to is before --from"));
    const QString pdf = parser.value(QStringLiteral("pdf"));
    if (parser.isSet(QStringLiteral("pdf")) && pdf.isEmpty())
        return UsageError(command, QStringLiteral("--pdf takes a file name"));
    const bool force = parser.isSet(QStringLiteral("force"));
    // Refused before the reading, which may take long.
    if (!pdf.isEmpty() && !force && QFileInfo(PathOfQString(pdf)).exists()) {
        // Uses the storage exit status, the same one a failed PDF write gets later.
        QTextStream(stderr) << "pellkit-cli " << command << ": " << ShownPath(pdf) << " exists; give --force to replace it\n";
        return kExitStorage;
    }

    QTextStream err(stderr);
    int status = kExitOk;
    std::vector<TInput> inputs;
    for (const QString& path : given) {
        // "-" is standard input and is never tested as a folder; folders are expanded into their
        // archive files, which are not named.
        if (path != QLatin1String("-") && QFileInfo(QStringOfPath(PathOfQString(path))).isDir()) {
            std::vector<reg::TRegisterFolderError> errors;
            // ListArchiveFiles gathers unreadable subfolders in errors and still returns what it
            // found. Each unreadable folder sets the storage status, but the run goes on.
            for (const reg::TArchiveFile& f : reg::ListArchiveFiles({PathOfQString(path)}, errors))
                inputs.push_back({QStringOfPath(f.path), false, static_cast<std::uint32_t>(std::max<std::int64_t>(f.modified, 0))});
            for (const auto& e : errors) {
                err << "pellkit-cli " << command << ": "
                    << MessageText(msg::RegisterFolderUnreadable).arg(ShownPath(e.folder), Text(e.reason)) << '\n';
                status = WorseExit(status, kExitStorage);
            }
            continue;
        }
        inputs.push_back({path, true, 0});
    }

    // Installed before reading, so Ctrl-C during a long read is seen at the next file through
    // Interrupted().
    InstallInterruptHandler();
    // Weeks around the period decide the rules that look back and ahead.
    THistoryBuilder builder(ContextOf(from, to));
    // Set when reading stops early; the analysis still runs on what was read, but nothing is
    // written.
    bool cancelled = false;
    {
        TArchiveReadProgress progress;
        progress.Update(0, inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // Checked before each file, so the file being read when Ctrl-C comes is finished
            // first.
            if (Interrupted()) {
                cancelled = true;
                break;
            }
            const TInput& input = inputs[i];
            QString error;
            std::optional<std::vector<std::uint8_t>> bytes;
            if (input.named) {
                bytes = ReadImageFile(input.path, error);
            } else {
                // Found in a folder: a FIFO put in a file's place is named, never waited on.
                TFileContent content = ReadWholeFile(PathOfQString(input.path), kMaxImageFileSize, TOpenRule::RegularOnly);
                if (content.Ok())
                    bytes = std::move(content.bytes);
                else
                    error = content.failure == TReadFailure::TooLarge
                                ? QStringLiteral("too large to be a tachograph download")
                                : QString::fromStdString(content.Reason());
            }
            // Unreadable inputs are still handed to the builder, so every input processed gets a
            // file entry and the index i below still matches inputs[i].
            if (!bytes)
                builder.AddUnreadable(PathOfQString(input.path), error.toStdString());
            else
                builder.Add(PathOfQString(input.path), *bytes, input.modified);
            progress.Update(i + 1, inputs.size());
        }
    }
    THistories histories = builder.Finish();
    // One file entry per input read, in order.
    for (std::size_t i = 0; i < histories.files.size(); ++i) {
        const THistoryFile& f = histories.files[i];
        const QString shown = ShownPath(f.path);
        // The bound guards the index; after an interruption, histories.files holds only the inputs
        // read before it.
        const bool named = i < inputs.size() && inputs[i].named;
        // Only a named file that could not be read makes the run fail with the data status. Folder
        // files get messages but never change the status.
        if (!f.Read() && named) {
            // ReadImageFile's own sentence names the file already.
            const QString reason = Text(f.error);
            err << "pellkit-cli " << command << ": " << (reason.contains(shown) ? reason : shown + QStringLiteral(": ") + reason) << '\n';
            status = WorseExit(status, kExitData);
        } else if (!f.Read() && !f.notTachograph) {
            // An archive in a folder left out of the analysis: the user must
            // know its days are missing, though the folder's other files count.
            err << "pellkit-cli " << command << ": " << shown << ": " << Text(f.error) << " (not analysed)\n";
        } else if (!f.warning.empty()) {
            err << "pellkit-cli " << command << ": " << shown << ": " << Text(f.warning)
                << " (what was read before is analysed)\n";
        }
    }
    // The current time in seconds is passed on to the analysis.
    const auto now = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
    const report::TComplianceReport result = report::AnalyseHistories(std::move(histories), from, to, now);
    // On interruption the PDF is skipped and no text report is printed. JSON, if asked for, still
    // describes the partial analysis with the cancelled status.
    if (cancelled) {
        err << "pellkit-cli " << command << ": interrupted; nothing was written\n";
        if (JsonRequested(parser))
            PrintJson(DocumentJson(result, kExitCancelled, true, QString()));
        return kExitCancelled;
    }

    QString written;
    if (!pdf.isEmpty()) {
        // An empty byte array from CompliancePdf means layout failed. That is treated as a failed
        // write with its own reason, and no file is touched.
        const QByteArray document = report::CompliancePdf(result);
        QString reason;
        const report::TWriteOutcome outcome =
            document.isEmpty() ? report::TWriteOutcome::Failed
                               : report::WriteFileAtomically(pdf, document, force, reason);
        if (document.isEmpty())
            reason = QStringLiteral("the report could not be laid out");
        // written holds the shown path only after a successful write; it fills the JSON "pdf"
        // field and the closing text line.
        if (outcome == report::TWriteOutcome::Written) {
            written = ShownPath(pdf);
        } else {
            err << "pellkit-cli " << command << ": "
                << (outcome == report::TWriteOutcome::Exists
                        ? ShownPath(pdf) + QStringLiteral(" exists; give --force to replace it")
                        : QStringLiteral("cannot write %1: %2").arg(ShownPath(pdf), reason))
                << '\n';
            // A PDF failure does not stop the report: the text or JSON is still printed, with the
            // storage status.
            status = WorseExit(status, kExitStorage);
        }
    }
    if (JsonRequested(parser)) {
        PrintJson(DocumentJson(result, status, false, written));
    } else {
        QTextStream out(stdout);
        PrintReport(out, result);
        if (!written.isEmpty())
            out << "Report written to " << written << '\n';
    }
    return status;
}
