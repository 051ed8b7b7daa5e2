// pellkit-cli register [DIR...] [--json]: every driver card and vehicle unit
// of the archives in the folders, with the last download and when the next
// one is due, the most urgent first; the files that are no such archive are
// listed apart.

#include "CliCommands.h"
#include "CliCommon.h"
#include "CliProgress.h"
#include "CliVerification.h"

#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uRegister.h"
#include "uRegisterCompliance.h"
#include "uRegisterTexts.h"
#include "uTranslation.h"
#include "uViewText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>


namespace {

// Decodes the std::string as UTF-8, with its length taken from size().
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// ---- the table ------------------------------------------------------------------

// Blank for a row not yet due: the marks stand out.
QString DueMark(const reg::TRegisterRow& row) { return row.due == reg::TDueState::Ok ? QString() : reg::DueText(row.due); }

// Each column is as wide as its widest cell across all rows, the header included. Rows may have
// different numbers of cells.
void PrintTable(QTextStream& out, const std::vector<QStringList>& table)
{
    std::vector<qsizetype> widths;
    for (const QStringList& line : table)
        for (qsizetype i = 0; i < line.size(); ++i) {
            // A row longer than the ones before adds a column of width 0, which is then widened to
            // its cell.
            if (widths.size() <= static_cast<std::size_t>(i))
                widths.push_back(0);
            widths[static_cast<std::size_t>(i)] = std::max(widths[static_cast<std::size_t>(i)], line.at(i).size());
        }
    for (const QStringList& line : table) {
        QString text;
        for (qsizetype i = 0; i < line.size(); ++i)
            text += (i ? QStringLiteral("  ") : QString()) + line.at(i).leftJustified(widths[static_cast<std::size_t>(i)]);
        // The state column is blank for a row not yet due: trim only the end.
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        out << text.left(end) << '\n';
    }
}

void PrintRegister(QTextStream& out, const reg::TRegister& r, const QStringList& folders)
{
    // Card and VU rows share columns, so each shared header names both meanings, such as card
    // number / registration.
    const QString slash = QStringLiteral(" / ");
    // An empty register prints one message with the folders listed, but the table of other files
    // below is still printed.
    if (r.rows.empty()) {
        out << MessageText(msg::RegisterEmpty).arg(folders.join(QStringLiteral(", "))) << '\n';
    } else {
        std::vector<QStringList> table;
        table.push_back({MessageText(msg::RegisterColumnState), MessageText(msg::RegisterColumnKind),
                         MessageText(msg::RegisterColumnCardNumber) + slash + MessageText(msg::RegisterColumnRegistration),
                         MessageText(msg::RegisterColumnHolder) + slash + MessageText(msg::RegisterColumnVin),
                         MessageText(msg::RegisterColumnNation), MessageText(msg::RegisterColumnCardExpiry),
                         MessageText(msg::RegisterColumnValidity) + slash + MessageText(msg::RegisterColumnCalibration),
                         MessageText(msg::RegisterColumnLastDownload), MessageText(msg::RegisterColumnNextDue),
                         MessageText(msg::RegisterColumnDaysLeft), MessageText(msg::RegisterColumnSignature),
                         MessageText(msg::RegisterColumnArchives)});
        for (const reg::TRegisterRow& row : r.rows) {
            const bool card = row.kind == reg::TEntityKind::DriverCard;
            // A lastDownload of 0 means no download is known. Next due and days left then show "-"
            // instead of numbers derived from zero.
            const bool none = row.lastDownload == 0;
            table.push_back({DueMark(row), reg::KindText(row.kind),
                             Text(card ? row.cardNumber : row.registration), Text(card ? row.holder : row.vin),
                             Text(row.nation), Text(row.cardExpiry),
                             card ? reg::ExpiryText(row.expiry) : reg::CalibrationText(row.nextCalibration),
                             reg::LastDownloadText(row),
                             none ? QStringLiteral("-") : Text(views::IsoDate(row.nextDue)),
                             none ? QStringLiteral("-") : QString::number(row.daysLeft), reg::VerdictText(row.verdict),
                             QString::number(row.archives)});
        }
        PrintTable(out, table);
    }
    // The table of other files, with its title, appears only when such files exist.
    if (r.others.empty())
        return;
    out << '\n' << MessageText(msg::RegisterOthersTitle) << '\n';
    std::vector<QStringList> table{{MessageText(msg::RegisterColumnFile), MessageText(msg::RegisterColumnReason)}};
    for (const reg::TRegisterOther& other : r.others)
        table.push_back({ShownPath(other.path), reg::OtherText(other)});
    PrintTable(out, table);
}

// ---- the JSON document ------------------------------------------------------------

QJsonValue TimeJson(std::uint32_t time) { return time ? QJsonValue(Text(views::IsoDateTime(time))) : QJsonValue(); }
// An empty text becomes JSON null, so a script sees "absent" and not "".
QJsonValue TextJson(const std::string& text) { return text.empty() ? QJsonValue() : QJsonValue(Text(text)); }

// Ok and any value outside the listed cases both give "ok".
const char* DueName(reg::TDueState due)
{
    switch (due) {
    case reg::TDueState::Overdue: return "overdue";
    case reg::TDueState::DueSoon: return "due-soon";
    case reg::TDueState::Ok: break;
    }
    return "ok";
}

// NotTachograph and any value outside the listed cases both give "not-tachograph".
const char* OtherName(reg::TOtherKind kind)
{
    switch (kind) {
    case reg::TOtherKind::Unreadable: return "unreadable";
    case reg::TOtherKind::InvalidSignature: return "invalid-signature";
    case reg::TOtherKind::FutureDownload: return "future-download";
    case reg::TOtherKind::NotTachograph: break;
    }
    return "not-tachograph";
}

// A date taken from the data is labelled "card" or "vu" by the row's kind. File times get
// "file-time", and a row with no source gets null.
QJsonValue SourceJson(const reg::TRegisterRow& row)
{
    switch (row.lastDownloadSource) {
    case reg::TDateSource::Data: return row.kind == reg::TEntityKind::DriverCard ? "card" : "vu";
    case reg::TDateSource::FileTime: return "file-time";
    case reg::TDateSource::None: break;
    }
    return QJsonValue();
}

// A deadline's state by the words given for ok, soon and past; null without a date.
QJsonValue DeadlineJson(const reg::TDeadline& deadline, const char* ok, const char* soon, const char* past)
{
    // A deadline without a state is null. Otherwise the state maps to the caller's word, so cards
    // and VUs can use their own terms.
    if (!deadline.state)
        return QJsonValue();
    switch (*deadline.state) {
    case reg::TDueState::Overdue: return past;
    case reg::TDueState::DueSoon: return soon;
    case reg::TDueState::Ok: break;
    }
    return ok;
}

QJsonObject RowJson(const reg::TRegisterRow& row)
{
    const bool card = row.kind == reg::TEntityKind::DriverCard;
    // The nation has both its numeric code and its alpha form, and the alpha form is null when
    // empty.
    const std::string alpha = views::NationAlpha(row.nationCode);
    QJsonObject o{{"kind", card ? "driver-card" : "vehicle-unit"},
                  {"nation", QJsonObject{{"code", row.nationCode}, {"alpha", TextJson(alpha)}}},
                  {"lastDownload", TimeJson(row.lastDownload)},
                  {"lastDownloadSource", SourceJson(row)},
                  {"nextDue", TimeJson(row.nextDue)},
                  {"daysLeft", row.lastDownload ? QJsonValue(row.daysLeft) : QJsonValue()},
                  {"due", DueName(row.due)},
                  {"verdict", views::VerdictName(row.verdict)},
                  {"archives", row.archives},
                  {"latest", ShownPath(row.latest)}};
    if (card) {
        o.insert("cardNumber", Text(row.cardNumber));
        o.insert("holder", Text(row.holder));
        o.insert("cardExpiry", TextJson(row.cardExpiry));
        o.insert("expiryState", DeadlineJson(row.expiry, "valid", "expires-soon", "expired"));
        // The infringement counts are null when not counted. When present, they carry the window
        // in days they cover.
        o.insert("recentInfringements",
                 row.recentInfringements ? QJsonValue(QJsonObject{{"all", row.recentInfringements->all},
                                                                  {"vsi", row.recentInfringements->vsi},
                                                                  {"msi", row.recentInfringements->msi},
                                                                  {"days", reg::kRecentInfringementDays}})
                                         : QJsonValue());
    } else {
        o.insert("registration", Text(row.registration));
        o.insert("vin", Text(row.vin));
        o.insert("nextCalibration", TimeJson(row.nextCalibration.time));
        o.insert("calibrationState", DeadlineJson(row.nextCalibration, "ok", "due-soon", "overdue"));
    }
    return o;
}

// QJsonObject orders keys alphabetically, so the order written here does not show in the output.
QJsonObject RegisterJson(const reg::TRegister& r, const QStringList& folders, std::uint32_t today, int exitStatus)
{
    QJsonArray rows;
    for (const auto& row : r.rows)
        rows.append(RowJson(row));
    QJsonArray others;
    for (const auto& other : r.others)
        others.append(QJsonObject{{"path", ShownPath(other.path)},
                                  {"kind", OtherName(other.kind)},
                                  {"reason", TextJson(other.reason)},
                                  {"download", TimeJson(other.download)}});
    QJsonArray unreadable;
    for (const auto& folder : r.unreadableFolders)
        unreadable.append(QJsonObject{{"folder", ShownPath(folder.folder)}, {"reason", Text(folder.reason)}});
    return QJsonObject{{"format", "pellkit-register"},
                       {"version", 1},
                       {"exitStatus", exitStatus},
                       {"cancelled", r.cancelled},
                       {"today", Text(views::IsoDate(today))},
                       {"folders", QJsonArray::fromStringList(folders)},
                       {"rows", rows},
                       {"others", others},
                       {"unreadableFolders", unreadable}};
}

} // namespace

int RunRegister(const QStringList& args)
{
    QCommandLineParser parser;
    SetUpParser(parser, QStringLiteral(
        "Reads every archive in the folders (default: the saved destination), whatever its name: driver card "
        "images and VU downloads are told by their content. One row per driver card (card number, holder, "
        "nation, card expiry) and per vehicle unit (registration, nation, VIN), with its latest download, "
        "the next download due by law (28 days after a card's last download, 90 days after a VU's), the days "
        "left, the signature verdict of the latest archive and how many archives hold it. The most urgent come "
        "first; overdue rows and rows due within 7 days are marked. Files that are no tachograph data and "
        "unreadable archives are listed apart. What is learnt of each file is kept in a "
        "cache in the per-user data folder, so that a second run reads only new and changed files. With --json, "
        "each driver card also has its infringements of the last 28 days of its data, over all the card's "
        "archives (counted again only when one of them changed). Exit "
        "status 5 when a folder cannot be read, 6 when interrupted (Ctrl-C)."));
    parser.addPositionalArgument(QStringLiteral("DIR"), QStringLiteral("folders of archives"), QStringLiteral("[DIR...]"));
    AddJsonOption(parser);
    parser.addOption({QStringLiteral("today"),
                      QStringLiteral("Count the days left from this date, YYYY-MM-DD (default: today, UTC)."),
                      QStringLiteral("DATE")});
    parser.addOption({QStringLiteral("no-cache"), QStringLiteral("Read every file; neither use nor update the cache.")});
    AddKeysOption(parser);

    // ParseArguments yields an exit status when parsing ends the command.
    if (const auto done = ParseArguments(parser, args))
        return *done;
    const QString command = args.first();

    QStringList folders = parser.positionalArguments();
    // With no DIR given, the destination saved in the settings is used. When none is saved, this
    // is a usage error.
    if (folders.isEmpty()) {
        const QString destination = VexaSettings()->value(QStringLiteral("DestDir")).toString();
        if (destination.isEmpty())
            return UsageError(command, QStringLiteral("no folder: give DIR, or choose a destination in the program"));
        folders << destination;
    }

    reg::TRegisterOptions options;
    if (parser.isSet(QStringLiteral("today"))) {
        // --today accepts only a valid YYYY-MM-DD. Anything else is a usage error, and no folder
        // is read.
        const auto today = ParseDayOption(parser.value(QStringLiteral("today")));
        if (!today)
            return UsageError(command, QStringLiteral("--today takes a date YYYY-MM-DD"));
        options.today = *today;
    } else {
        // today is seconds since the epoch, the same unit as the download times it is compared
        // with.
        options.today = static_cast<std::uint32_t>(QDateTime::currentSecsSinceEpoch());
    }
    // With --no-cache, cacheFile stays unset.
    if (!parser.isSet(QStringLiteral("no-cache")))
        options.cacheFile = reg::DefaultRegisterCache();
    // Trusted keys are looked for in the program's own folder unless --keys is given.
    const QString keys = parser.isSet(QStringLiteral("keys")) ? parser.value(QStringLiteral("keys"))
                                                              : QCoreApplication::applicationDirPath();
    options.trustedKeys = PathOfQString(keys);

    InstallInterruptHandler();
    // Ctrl-C is polled in the progress callbacks and turned into this flag, which BuildRegister is
    // given a pointer to.
    std::atomic<bool> cancel{false};
    options.cancel = &cancel;
    TArchiveReadProgress progress;
    options.progress = [&](std::size_t done, std::size_t total) {
        if (Interrupted())
            cancel = true;
        progress.Update(done, total);
    };

    // Paths are kept for reading and shown names for the output, in the same order as the folders.
    std::vector<std::filesystem::path> paths;
    QStringList shownFolders;
    for (const QString& folder : folders) {
        paths.push_back(PathOfQString(folder));
        shownFolders << ShownPath(folder);
    }
    // The count of each driver's infringements is for scripts: the table keeps its columns.
    TArchiveReadProgress counting(msg::RegisterCounting);
    if (JsonRequested(parser)) {
        options.countInfringements = true;
        // Counting comes after reading, so the first counting callback finishes the reading
        // progress before the counting progress starts.
        options.countProgress = [&](std::size_t done, std::size_t total) {
            if (Interrupted())
                cancel = true;
            progress.Finish();
            counting.Update(done, total);
        };
    }
    const reg::TRegister result = reg::BuildRegister(paths, options);
    // Both progress displays are finished here, whether or not counting ran.
    progress.Finish();
    counting.Finish();
    // A cancelled run exits with kExitCancelled before any folder errors or tables are printed.
    if (result.cancelled) {
        QTextStream(stderr) << "pellkit-cli " << command << ": " << MessageText(msg::RegisterCancelled) << '\n';
        // A script asked for a document: what was read before the cancel.
        if (JsonRequested(parser))
            PrintJson(RegisterJson(result, shownFolders, options.today, kExitCancelled));
        return kExitCancelled;
    }

    QTextStream err(stderr);
    // Each unreadable folder is reported on stderr, in both text and JSON mode.
    for (const auto& folder : result.unreadableFolders)
        err << "pellkit-cli " << command << ": "
            << MessageText(msg::RegisterFolderUnreadable).arg(ShownPath(folder.folder), Text(folder.reason)) << '\n';

    // One unreadable folder makes the status kExitStorage, even when rows were found in the
    // others.
    const int status = result.unreadableFolders.empty() ? kExitOk : kExitStorage;
    if (JsonRequested(parser)) {
        PrintJson(RegisterJson(result, shownFolders, options.today, status));
    } else {
        QTextStream out(stdout);
        PrintRegister(out, result, shownFolders);
    }
    return status;
}
