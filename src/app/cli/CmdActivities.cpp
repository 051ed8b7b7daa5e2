// pellkit-cli activities FILE... [--csv]: the driver activity spans of card
// images and VU downloads, one per line, with start and end in ISO 8601 UTC.

#include "CliCommands.h"
#include "CliCommon.h"
#include "CliImage.h"

#include "uActivityView.h"
#include "uCardCompleteness.h"
#include "uCardView.h"
#include "uDriverCardImage.h"
#include "uPathQt.h"
#include "uTachy1BDownload.h"
#include "uViewText.h"
#include "uVuView.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <exception>
#include <optional>

using namespace views;

namespace {

// Converts the whole std::string as UTF-8 by its explicit length.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString CsvField(const QString& text)
{
    // Only a comma, a double quote, CR or LF makes a field need quoting. Quotes inside it are
    // doubled: a"b,c becomes "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Writes either CSV, whose header is printed once when the writer is built, or aligned text. It
// keeps a reference to the stream, so the stream must outlive it.
class TSpanWriter {
public:
    TSpanWriter(QTextStream& out, bool csv) : out_(out), csv_(csv)
    {
        if (csv_)
            out_ << "file,source,date,slot,start,end,minutes,activity,crew,card_inserted,manual_entry\n";
    }

    void Span(const QString& file, const char* source, std::uint32_t date, const TActivitySpan& s)
    {
        const QString start = Text(IsoDateTime(s.start));
        const QString end = Text(IsoDateTime(s.end));
        if (csv_) {
            out_ << CsvField(file) << ',' << source << ',' << Text(IsoDate(date)) << ',' << SlotName(s.slot) << ','
                 << start << ',' << end << ',' << s.Minutes() << ',' << ActivityName(s.activity) << ','
                 << (s.crew ? "crew" : "single") << ',' << (s.cardInserted ? "yes" : "no") << ','
                 << (s.manualEntry ? "yes" : "no") << '\n';
            return;
        }
        // Text columns are padded for alignment: minutes right-justified to 4, activity
        // left-justified to 12 and slot to 9. Manual entry is shown only when set.
        out_ << start << "  " << end << "  " << QString::number(s.Minutes()).rightJustified(4) << "  "
             << QString::fromLatin1(ActivityName(s.activity)).leftJustified(12) << "  "
             << QString::fromLatin1(SlotName(s.slot)).leftJustified(9) << "  " << (s.crew ? "crew  " : "single") << "  "
             << (s.cardInserted ? "card" : "no card") << (s.manualEntry ? "  entered by hand" : "") << '\n';
    }

    // Which application or download format the spans come from; said in the
    // text only where it is news (smart tachograph data), so that the lines
    // of generation-1 files stay as they were.
    void Source(const QString& text)
    {
        if (!csv_ && !text.isEmpty())
            out_ << text << '\n';
    }

    // A stretch without spans, in the text only: the CSV holds spans alone.
    void Stretch(std::uint32_t from, std::uint32_t to, const QString& what)
    {
        // An empty or reversed range prints nothing. Minutes use integer division: 5400 seconds
        // give 90.
        if (csv_ || to <= from)
            return;
        out_ << Text(IsoDateTime(from)) << "  " << Text(IsoDateTime(to)) << "  "
             << QString::number((to - from) / 60).rightJustified(4) << "  " << what << '\n';
    }

    // Days missing between the day before (when there is one) and date.
    void Gap(std::optional<std::uint32_t> previous, std::uint32_t date)
    {
        // Dates are in seconds. With previous at day D and date at D + 3·86400, the line runs from
        // D + 86400 to date, which is 2880 minutes of "no day recorded"; consecutive days print
        // nothing.
        if (previous && date > *previous + kDay)
            Stretch(*previous + kDay, date, QStringLiteral("no day recorded"));
    }

    // A template, so card and VU days share it; any Day with date and notRecordedAfter, and a
    // RecordedUntil overload, works.
    template <class Day> void Tail(const Day& day)
    {
        if (day.notRecordedAfter)
            Stretch(RecordedUntil(day), day.date + kDay, QStringLiteral("not recorded"));
    }

private:
    static constexpr std::uint32_t kDay = 86400;
    QTextStream& out_;
    bool csv_;
};

QString GenerationText(TGeneration generation, bool card)
{
    // First-generation data gives an empty text, which Source prints as nothing.
    if (generation == TGeneration::First)
        return {};
    return QStringLiteral("generation %1: %2").arg(QLatin1String(GenerationName(generation)),
                                                   card ? QStringLiteral("DF Tachograph_G2 of the card")
                                                        : QStringLiteral("smart tachograph VU download"));
}

// False when the file gave no activities or not all of them.
bool WriteFile(TSpanWriter& writer, const QString& path, QTextStream& err)
{
    auto input = ReadImageInput(QStringLiteral("activities"), path);
    // A missing input means false, with no message added here.
    if (!input)
        return false;
    const QString shown = ShownPath(path);
    TMemoryStream stream = TMemoryStream::Borrow(input->bytes);
    if (input->image.kind == TImageKind::DriverCard) {
        // A card image starts at image.start; the VU branch reads the stream from where
        // TMemoryStream::Borrow placed it.
        stream.SetPosition(input->image.start);
        TDriverCardImage card;
        card.Load(stream);
        writer.Source(GenerationText(ViewedGeneration(card), true));
        std::optional<std::uint32_t> previous;
        for (const TCardActivityDay& day : CardActivityDays(card)) {
            writer.Gap(previous, day.date);
            for (const TActivitySpan& span : day.spans)
                writer.Span(shown, "card", day.date, span);
            writer.Tail(day);
            previous = day.date;
        }
        // Checked after the spans are written, so what was read is still printed before the file
        // counts as failed. The note's offset is shifted by image.start to count from the start of
        // the input.
        if (const auto stop = card.ReadStop()) {
            err << "pellkit-cli activities: " << shown << ": cannot read the card image: "
                << QString::fromStdString(DescribeNote({input->image.start + stop->offset, stop->text})) << '\n';
            return false;
        }
        // Reached only when reading did not stop, so an incomplete card is reported with the files
        // it lacks.
        if (const TCardCompleteness completeness = CardCompleteness(card); !completeness.Complete()) {
            err << "pellkit-cli activities: " << shown << ": the card image is incomplete: "
                << QString::fromStdString(completeness.Text()) << '\n';
            return false;
        }
        return true;
    }
    TVuDownload download;
    download.LoadFromStream(stream);
    // The generation is taken from the first block's trep; a download with no blocks prints no
    // source line.
    if (!download.Blocks().empty())
        writer.Source(GenerationText(VuGeneration(download.Blocks().front().trep), false));
    std::optional<std::uint32_t> previous;
    for (const TVuActivityDay& day : VuActivityDays(download)) {
        writer.Gap(previous, day.date);
        // A day driven without activity records gets one stretch from its start to RecordedUntil,
        // showing the distance.
        if (DrivenWithoutActivities(day))
            writer.Stretch(day.date, RecordedUntil(day),
                           QStringLiteral("no activity recorded: %1 km driven").arg(*day.distanceKm));
        for (const TSlotActivity& slot : day.perSlot)
            for (const TActivitySpan& span : slot.spans)
                writer.Span(shown, "vu", day.date, span);
        writer.Tail(day);
        previous = day.date;
    }
    if (const auto& stop = download.Stop()) {
        err << "pellkit-cli activities: " << shown << ": " << QString::fromStdString(DescribeStop(*stop)) << '\n';
        return false;
    }
    return true;
}

} // namespace

int RunActivities(const QStringList& args)
{
    QCommandLineParser parser;
    SetUpParser(parser, QStringLiteral(
        "Prints the driver activity spans of driver card images and VU downloads, one per line: start and end "
        "(ISO 8601, UTC), minutes, activity (break/rest, availability, work, driving, or unknown on a card "
        "away from any VU), slot, single or crew, and whether a card was inserted. A span lasts until the next "
        "change, the day's last one until 24:00; nothing after the moment the data was read out is known (a card's "
        "last download, or its newest day's last change; a VU's current date-time), and a line says from when "
        "the day is not recorded. Lines also name days missing between recorded days and VU days driven "
        "without activity records (the CSV holds the spans alone). Both generations are read: a card holding both "
        "applications gives the activities of its generation-2 one, and a line before the spans of generation-2 "
        "data says so. Exit status 4 when a file is not tachograph data or cannot be read whole, or is a card "
        "image that lacks files every card download holds (they are named): its activities may be cut off."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Card images and VU downloads; - reads standard input."),
                                 QStringLiteral("FILE..."));
    const QCommandLineOption csvOption(
        QStringLiteral("csv"),
        QStringLiteral("Comma-separated values with a header line: file, source (card or vu), date, slot, start, "
                       "end, minutes, activity, crew, card_inserted, manual_entry"));
    parser.addOption(csvOption);

    QStringList paths;
    // A value here means the command has already finished, with that status.
    if (const auto done = ParseFilesCommand(parser, args, paths))
        return *done;
    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool csv = parser.isSet(csvOption);
    TSpanWriter writer(out, csv);
    bool ok = true;
    for (const QString& path : paths) {
        // The file name is printed as a heading only in text mode with more than one file; CSV
        // rows carry the file name in their own column.
        if (!csv && paths.size() > 1)
            out << ShownPath(path) << ":\n";
        // Both flushes keep the order of output and messages: lines written so far reach stdout
        // before WriteFile writes to err, and its spans before the next file begins.
        out.flush();
        // WriteFile comes first so it runs for every file even after a failure; with ok &&
        // WriteFile, the files after a failing one would be skipped.
        ok = WriteFile(writer, path, err) && ok;
        out.flush();
    }
    return ok ? kExitOk : kExitData;
}
