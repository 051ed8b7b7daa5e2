// pellkit-cli verify FILE: opens the certificate chain of a card image or VU
// download with the trusted roots and checks the signature of every signed
// part: each block of a VU download, each signed file of a card, of either
// generation. With --json, the verification of each file as inspect --json
// gives it.

#include "CliCommands.h"
#include "CliCommon.h"
#include "CliImage.h"
#include "CliJson.h"
#include "CliVerification.h"

#include "uCertificates.h"
#include "uCertificates2.h"
#include "uPathQt.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QTextStream>

namespace {

const char* KindName(TImageKind kind)
{
    switch (kind) {
    case TImageKind::DriverCard: return "driver-card";
    case TImageKind::VuOverview: return "vu-download";
    case TImageKind::Unknown: break;
    }
    return "unknown";
}

// One file of the document, its failure told on stderr too; its exit status.
int VerifyFileJson(const QString& command, const QString& path, const QCommandLineParser& parser,
                   const TTrustStore2& roots2, QJsonArray& files)
{
    QJsonObject file{{"path", path}};
    const auto fail = [&](const char* kind, const QString& error) {
        QTextStream(stderr) << "pellkit-cli " << command << ": " << error << '\n';
        file.insert("kind", kind);
        file.insert("error", error);
        file.insert("exitStatus", kExitData);
        files.append(file);
        return kExitData;
    };
    QString error;
    const auto bytes = ReadImageFile(path, error);
    if (!bytes)
        return fail("unreadable", error);
    const TImage image = DetectImage(*bytes);
    if (const QString problem = ImageProblem(path, image); !problem.isEmpty())
        return fail(KindName(image.kind), problem);

    TCertificateStore store;
    LoadTrustedKeys(parser, store);
    const views::TVerification verification = VerifyImage(*bytes, image, store, &roots2);
    const int status = verification.Overall() == views::TVerdict::Valid ? kExitOk : kExitData;
    file.insert("kind", KindName(image.kind));
    file.insert("exitStatus", status);
    file.insert("verification", VerificationJson(verification));
    files.append(file);
    return status;
}

} // namespace

int RunVerify(const QStringList& args)
{
    QCommandLineParser parser;
    SetUpParser(parser, QStringLiteral(
        "Opens the certificate chain of driver card images or VU downloads with the trusted roots and checks "
        "the signature of every signed part: each block of a VU download (76 01 to 76 05, and the smart "
        "tachograph's 76 21 to 76 35), each signed elementary file of a card of either generation; a smart "
        "tachograph chain must end at a built-in EU root or at a root or link certificate in --keys DIR. "
        "Expired certificates are noted with their dates; they do not change the verdict. One line per certificate and part, with its offset in the file, then the "
        "problems (a card image that lacks files every card download holds, data no signature covers), then the "
        "verdict. Exit status 0 only when every certificate and signature of every file was checked and is "
        "valid and nothing is missing, else 4."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A card image or VU download; - reads standard input."),
                                 QStringLiteral("FILE..."));
    AddKeysOption(parser);
    AddJsonOption(parser);

    QStringList paths;
    if (const auto done = ParseFilesCommand(parser, args, paths))
        return *done;
    const std::unique_ptr<TTrustStore2> roots2 = LoadTrustStore2(parser, args.first());
    if (JsonRequested(parser)) {
        int status = kExitOk;
        QJsonArray files;
        for (const QString& path : paths)
            status = WorseExit(status, VerifyFileJson(args.first(), path, parser, *roots2, files));
        PrintJson(QJsonObject{{"format", "pellkit-verify"}, {"version", 1}, {"exitStatus", status}, {"files", files}});
        return status;
    }
    QTextStream out(stdout);
    int status = kExitOk;
    for (const QString& path : paths) {
        if (paths.size() > 1)
            out << ShownPath(path) << ":\n" << Qt::flush;
        // Both generations are verified: only what is no image at all is refused.
        const auto file = ReadImageInput(args.first(), path);
        if (!file) {
            status = kExitData;
            continue;
        }
        // A store of its own: one file's certificates must not vouch for another's.
        TCertificateStore store;
        LoadTrustedKeys(parser, store);
        const views::TVerification verification = VerifyImage(file->bytes, file->image, store, roots2.get());
        for (const QString& line : VerificationLines(verification))
            out << line << '\n';
        out.flush();
        if (verification.Overall() != views::TVerdict::Valid)
            status = kExitData;
    }
    return status;
}
