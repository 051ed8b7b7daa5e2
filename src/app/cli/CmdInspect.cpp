// pellkit-cli inspect FILE [--identity]: the display tree of a card image or
// VU download of either generation, or the identification that names its
// archive; both say which generation was read.
// pellkit-cli inspect FILE... --json: everything decoded and verified, as
// one JSON document (docs/json.md).

#include "CliCommands.h"
#include "CliCommon.h"
#include "CliImage.h"
#include "CliJson.h"
#include "CliVerification.h"
#include "uCertificates2.h"

#include "uArchUtil.h"
#include "uCardCompleteness.h"
#include "uCardView.h"
#include "uCertificates.h"
#include "uDriverCardImage.h"
#include "uTachy1BDownload.h"
#include "uTachy1BStruct.h"
#include "uTachy1CBlock.h"
#include "uVuView.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

// Display trees are shallow; the bound only keeps a faulty tree from recursing forever.
constexpr int kMaxDepth = 32;

// Maps each byte to one character and takes the length from size(), so bytes above 127 and
// embedded NULs are kept.
QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// Formats as "YYYY-MM-DD hh:mm:ss", zero-padded to fixed widths. For example, month 3 and minute 7
// give "03" and "07".
QString TimeText(std::uint32_t timeReal)
{
    const TArchiveTime t = ArchiveTimeFromTimeReal(timeReal);
    // Each arg() replaces the lowest-numbered marker left, so the six calls fill %1 to %6 in
    // order.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

// Shows the nation byte as two hex digits, followed by its code in parentheses.
QString NationText(std::uint8_t nation)
{
    return Latin1(Hex2(nation)) + QStringLiteral(" (") + Latin1(NationCode(nation)) + QLatin1Char(')');
}

// Prints each item's caption indented two spaces per level, then recurses into its child. At depth
// kMaxDepth, the captions are still printed, but their children are not expanded.
void PrintTree(QTextStream& out, const TvtInfoProvide& node, int depth)
{
    const QString indent(2 * depth, QLatin1Char(' '));
    for (int i = 0; i < node.ItemCount(); ++i) {
        std::wstring caption;
        TvtInfoProvide* child = nullptr;
        // GetItem fills in the caption and, for an item with sub-items, the child. The child stays
        // null for a leaf.
        node.GetItem(i, caption, child);
        out << indent << QString::fromStdWString(caption) << '\n';
        if (child && depth < kMaxDepth)
            PrintTree(out, *child, depth + 1);
    }
}

// "1 (DF Tachograph)", "2.2 (DF Tachograph_G2)": the application the views
// read, or with identity the one the identification that names the archive
// comes from (the generation-1 one of a card holding both).
QString CardGenerationText(const TDriverCardImage& card, bool identity = false)
{
    // With identity, the first generation is named when it holds an identification, because that
    // is the one the archive name is taken from. Otherwise the generation is the one the views
    // read.
    const views::TGeneration generation = identity && card.Generation1().HasIdentification()
                                              ? views::TGeneration::First
                                              : views::ViewedGeneration(card);
    return QLatin1String(views::GenerationName(generation)) +
           (generation == views::TGeneration::First ? QStringLiteral(" (DF Tachograph)")
                                                    : QStringLiteral(" (DF Tachograph_G2)"));
}

// Writes into out, which InspectFile prints only when this returns. Any exception thrown here
// therefore discards everything written so far.
int InspectCard(QTextStream& out, const std::vector<std::uint8_t>& bytes, std::size_t start, bool identity)
{
    TMemoryStream stream(bytes);
    // The card image may begin after a header, so reading starts at the offset DetectImage found.
    stream.SetPosition(start);
    TDriverCardImage card;
    if (!identity) {
        card.Load(stream);
        // A generation-1 card's tree stays as it always was: its files at the top.
        if (card.HasGeneration2())
            PrintTree(out, card, 0);
        else
            PrintTree(out, card.Generation1(), 0);
        out << "generation: " << CardGenerationText(card) << '\n';
        // The tree is written before the read stop is checked, but the throw still discards it.
        // The offset is made absolute in the file by adding start.
        if (const auto stop = card.ReadStop())
            throw ETachoError(stop->text, start + stop->offset);
        return kExitOk;
    }
    // Only the identification is loaded for --identity, so damage elsewhere in the card does not
    // stop this path.
    card.LoadIdentification(stream);
    if (!card.HasIdentification())
        throw ETachoError(WhyNoIdentification(card) == TNoIdentification::Missing
                              ? std::string("no EF_Identification in the card image")
                              : NoIdentificationText(WhyNoIdentification(card)),
                          start);
    out << "nation: " << NationText(card.IssuingNation()) << '\n';
    out << "card number: " << Latin1(card.CardNumberText()) << '\n';
    out << "surname: " << Latin1(card.SurnameText()) << '\n';
    out << "first names: " << Latin1(card.FirstNamesText()) << '\n';
    const auto last = card.LastDownloadTime();
    // A card that was never downloaded prints "none" instead of a time.
    out << "last download: " << (last ? TimeText(*last) : QStringLiteral("none")) << '\n';
    out << "generation: " << CardGenerationText(card, true) << '\n';
    return kExitOk;
}

// Like InspectCard, this writes into out and throws on any failure, so the caller prints either
// the whole answer or nothing.
int InspectOverview(QTextStream& out, const std::vector<std::uint8_t>& bytes, bool identity)
{
    // The second byte is the TREP that names the generation. A download shorter than two bytes
    // falls back to 0.
    const std::uint8_t trep = bytes.size() > 1 ? bytes[1] : 0;
    const QLatin1String generation(views::GenerationName(views::VuGeneration(trep)));
    // Read whole whatever is shown: a download cut after its overview is no whole download.
    TMemoryStream stream(bytes);
    TVuDownload download;
    download.LoadFromStream(stream);
    // A TREP that is not generation 2 needs the generation-1 overview block. Without it, the read
    // stop is reported if there is one, or else a fixed text.
    if (!IsGeneration2Trep(trep)) {
        const TF7601* read = download.Overview();
        if (!read)
            throw std::runtime_error(download.Stop() ? DescribeStop(*download.Stop()) : "no overview in the VU download");
        const TF7601& overview = *read;
        if (!identity) {
            PrintTree(out, overview, 0);
        } else {
            out << "nation: " << NationText(overview.RegistrationNation()) << '\n';
            out << "registration: " << Latin1(overview.RegistrationText()) << '\n';
            out << "VIN: " << Latin1(overview.VinText()) << '\n';
            out << "current date-time: " << TimeText(overview.CurrentDateTime()) << '\n';
        }
        out << "generation: " << generation << '\n';
    } else if (!identity) {
        PrintTree(out, download, 0);
        out << "generation: " << generation << '\n';
    } else {
        // A smart download's overview may come anywhere, or not at all.
        const vu1c::TVuOverview* overview = download.SmartOverview();
        if (!overview)
            throw ETachoError("no overview (76 21 or 76 31) in the VU download", 0);
        // A smart overview may lack the registration nation, and "none" is printed then.
        out << "nation: "
            << (overview->HasRegistrationNation() ? NationText(overview->RegistrationNation()) : QStringLiteral("none"))
            << '\n';
        out << "registration: " << Latin1(overview->RegistrationText()) << '\n';
        out << "VIN: " << Latin1(overview->VinText()) << '\n';
        out << "current date-time: " << TimeText(overview->CurrentDateTime()) << '\n';
        out << "generation: " << generation << '\n';
    }
    // Even after a successful print, a read stop anywhere in the download throws, so no partial
    // answer is shown.
    if (const auto& stop = download.Stop())
        throw std::runtime_error(DescribeStop(*stop)); // which says its offset
    return kExitOk;
}

QString IncompleteText(const TCardCompleteness& completeness)
{
    return QStringLiteral("the card image is incomplete: ") + QString::fromStdString(completeness.Text());
}

// True when the card image holds every file a download holds; else says what it lacks on stderr.
bool CardIsComplete(const QString& command, const QString& path, const std::vector<std::uint8_t>& bytes,
                    std::size_t start)
{
    // Completeness is judged only on the bytes from the card image's start offset onwards.
    const TCardCompleteness completeness = CardImageCompleteness(std::span<const std::uint8_t>(bytes).subspan(start));
    if (completeness.Complete())
        return true;
    QTextStream(stderr) << "pellkit-cli " << command << ": " << path << ": " << IncompleteText(completeness) << '\n';
    return false;
}

// One file of the JSON document; ok turns false when it is not wholly read.
QJsonObject FileJson(const QString& path, const QCommandLineParser& parser, const TTrustStore2& roots2, bool& ok)
{
    // Each path is shown through ShownPath, the same form the other outputs use.
    QJsonObject file{{"path", ShownPath(path)}};
    // Marks the file as failed with a kind and error, sets ok to false and returns the object as
    // it stands, for an early return.
    const auto fail = [&](const char* kind, const QString& error) {
        file.insert("kind", kind);
        file.insert("error", error);
        ok = false;
        return file;
    };
    QString error;
    const auto bytes = ReadImageFile(path, error);
    if (!bytes)
        return fail("unreadable", error);
    const TImage image = DetectImage(*bytes);
    if (image.kind == TImageKind::Unknown)
        return fail("unknown", ImageProblem(path, image));

    // The stream reads the bytes that were already loaded, so the card and the VU branch both work
    // on the same buffer.
    TMemoryStream stream = TMemoryStream::Borrow(*bytes);
    if (image.kind == TImageKind::DriverCard) {
        file.insert("kind", "driver-card");
        stream.SetPosition(image.start);
        TDriverCardImage card;
        card.Load(stream);
        const views::TCardView view = views::ViewCard(card);
        file.insert("generation", views::GenerationName(view.generation));
        // The read stop's offset is relative to the image start, so adding image.start makes it an
        // offset in the file.
        if (const auto stop = card.ReadStop()) {
            // What was read before stays in the document.
            file.insert("error", QStringLiteral("cannot read the card image: ") +
                                     QString::fromStdString(DescribeNote({image.start + stop->offset, stop->text})));
            ok = false;
        }
        if (!view.completeness.Complete()) {
            // A reader's error says more: it stays.
            if (!file.contains("error"))
                file.insert("error", IncompleteText(view.completeness));
            ok = false;
        }
        // The card view is added even when reading stopped or files are missing, so the partial
        // content is still reported.
        file.insert("card", CardJson(view));
    } else {
        file.insert("kind", "vu-download");
        TVuDownload download;
        download.LoadFromStream(stream);
        const views::TVuView view = views::ViewVu(download);
        // A download whose first block cannot be read still has the format its first TREP names.
        file.insert("generation", views::GenerationName(download.Blocks().empty() ? views::VuGeneration((*bytes)[1])
                                                                                   : view.generation));
        QJsonObject vu = VuJson(view);
        // readStop is an object when reading stopped and null otherwise, so the key is always
        // present.
        if (const auto& stop = download.Stop()) {
            vu.insert("readStop", QJsonObject{{"blockOffset", static_cast<qint64>(stop->blockOffset)},
                                              {"offset", static_cast<qint64>(stop->offset)},
                                              {"reason", QString::fromStdString(stop->reason)}});
            file.insert("error", QString::fromStdString(DescribeStop(*stop)));
            ok = false;
        } else {
            vu.insert("readStop", QJsonValue());
        }
        file.insert("vu", vu);
    }
    // Each file gets a fresh certificate store with the trusted keys. The generation-2 root store
    // is loaded once by the caller and shared.
    TCertificateStore store;
    LoadTrustedKeys(parser, store);
    // Verification runs on every file that reached this point, including those with a read error
    // or missing files.
    file.insert("verification", VerificationJson(VerifyImage(*bytes, image, store, &roots2)));
    return file;
}

// The document as QJsonDocument indents it, written file by file: a
// thousand cards must not be held in memory at once.
int InspectJson(const QStringList& paths, const QCommandLineParser& parser)
{
    // Writes the raw bytes to stdout with fwrite, so no text stream sits in between and buffers
    // its own copy.
    const auto write = [](const QByteArray& text) {
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
    };
    bool ok = true;
    // The generation-2 trust store is loaded once for all files.
    const std::unique_ptr<TTrustStore2> roots2 = LoadTrustStore2(parser, QStringLiteral("inspect"));
    write("{\n    \"files\": [\n");
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // Only one file's object exists at a time. It is serialised, written and dropped before
        // the next file is read.
        const QByteArray file = QJsonDocument(FileJson(paths.at(i), parser, *roots2, ok)).toJson(QJsonDocument::Indented);
        // Two levels deeper than a document of its own.
        QByteArray nested;
        // Reserves room for eight spaces on each line plus the two-byte separator that follows.
        nested.reserve(file.size() + file.count('\n') * 8 + 2);
        qsizetype start = 0;
        // Prefixes each line with eight spaces. The trailing newline of toJson ends the last line
        // at size()-1, so start reaches size() and no newline is added. For example, "{\n
        // \"a\": 1\n}\n" becomes "        {\n            \"a\": 1\n        }".
        while (start < file.size()) {
            qsizetype end = file.indexOf('\n', start);
            if (end < 0)
                end = file.size();
            nested += "        ";
            nested += QByteArrayView(file).sliced(start, end - start);
            start = end + 1;
            if (start < file.size())
                nested += '\n';
        }
        // A comma follows every file except the last, as the JSON array syntax requires.
        nested += i + 1 < paths.size() ? ",\n" : "\n";
        write(nested);
        // The output is flushed after each file, so a reader of the pipe sees the files as they
        // are done.
        std::fflush(stdout);
    }
    // The keys follow "files" in the alphabetical order QJsonObject would give them, so the output
    // matches a document built whole.
    write("    ],\n    \"format\": \"pellkit-inspect\",\n    \"version\": 1\n}\n");
    // A single file that was not wholly read makes the whole run exit with kExitData, even though
    // every file is printed.
    return ok ? kExitOk : kExitData;
}

// The tree or the identification of one file; its exit status.
int InspectFile(const QString& command, const QString& path, bool identity)
{
    // Without readable input this returns kExitData and prints nothing.
    auto input = ReadImageInput(command, path);
    if (!input)
        return kExitData;
    const std::vector<std::uint8_t>& bytes = input->bytes;
    const TImage image = input->image;

    // The whole answer is built first, so that a failure prints no half tree.
    QString text;
    QTextStream out(&text);
    try {
        // Any image that is not a driver card is read as a VU download.
        const int status = image.kind == TImageKind::DriverCard ? InspectCard(out, bytes, image.start, identity)
                                                                : InspectOverview(out, bytes, identity);
        out.flush();
        QTextStream(stdout) << text;
        // Completeness is checked only after the tree is printed. An incomplete card still shows
        // what it holds and then exits with kExitData.
        if (image.kind == TImageKind::DriverCard && !CardIsComplete(command, path, bytes, image.start))
            return kExitData;
        return status == kExitOk ? kExitOk : kExitData;
    } catch (const std::exception& e) {
        QTextStream(stderr) << "pellkit-cli " << command << ": " << ShownPath(path) << ": cannot read the "
                            << (image.kind == TImageKind::DriverCard ? "card image" : "VU download") << ": "
                            << e.what() << '\n';
        return kExitData;
    }
}

} // namespace

int RunInspect(const QStringList& args)
{
    QCommandLineParser parser;
    SetUpParser(parser, QStringLiteral(
        "Shows what a driver card image or VU download holds, told by its content: its display tree, or with "
        "--identity the identification that names its archive. With --json, every file given is decoded in "
        "full (activities, identity, lists, certificates and each signed part's verdict) into one JSON "
        "document. Both generations are read; the output says which one (a card holding both applications is "
        "viewed from its generation-2 one). Exit status 4 when a file is not tachograph data, cannot be read whole, or is a "
        "card image that lacks files every card download holds (they are named)."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A card image or VU download; - reads standard input."),
                                 QStringLiteral("FILE..."));
    const QCommandLineOption identityOption(QStringLiteral("identity"),
                                            QStringLiteral("Print only the identification that names the archive."));
    parser.addOption(identityOption);
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("Print everything decoded and verified as one JSON document (docs/json.md)."));
    parser.addOption(jsonOption);
    AddKeysOption(parser);

    QStringList paths;
    // ParseFilesCommand yields an exit status when parsing ends the command, for example on help
    // or a usage error.
    if (const auto done = ParseFilesCommand(parser, args, paths))
        return *done;
    // --identity and --json are refused together, and JSON output bypasses the per-file text path
    // completely.
    if (parser.isSet(jsonOption)) {
        if (parser.isSet(identityOption))
            return UsageError(args.first(), QStringLiteral("--identity and --json do not go together"));
        return InspectJson(paths, parser);
    }
    int status = kExitOk;
    for (const QString& path : paths) {
        // Each file's output is headed by its path only when there are several files.
        if (paths.size() > 1)
            QTextStream(stdout) << ShownPath(path) << ":\n";
        // Every file is inspected even after one fails. WorseExit keeps the worse of the statuses
        // seen so far.
        status = WorseExit(status, InspectFile(args.first(), path, parser.isSet(identityOption)));
    }
    return status;
}
