/*
 * Verifies tachograph files and words the results as English lines. It also sets up the trust
 * material named by --keys: a directory for the generation-1 test root key and a generation-2
 * store that adds that folder's certificates to the built-in roots. VerifyImage sends card images
 * and VU downloads to their own verifiers. VerificationLines lists foreign-layout problems first,
 * then certificates, then signed parts, then the other problems, and ends with one verdict line
 * built from the verdict counts. The helpers in the anonymous namespace each format one kind of
 * item.
 */
#include "CliVerification.h"

#include "uCertificates.h"
#include "uPathQt.h"
#include "uViewText.h"

#include <QCoreApplication>
#include <QTextStream>

#include <filesystem>
#include <map>
#include <span>

using namespace views;

namespace {

// The explicit length converts the whole std::string as UTF-8, zero bytes included, rather than
// stopping at the first one.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Expiry is noted beside the verdict: it says nothing of the signatures.
QString Dates(const TCertificateCheck& c)
{
    // An expiration of 0 means the certificate has no dates to show, so the suffix is empty.
    if (c.expiration == 0)
        return {};
    const QString dates = Text(IsoDate(c.effective)) + QStringLiteral(" to ") + Text(IsoDate(c.expiration));
    // Gives "; EFF to EXP", or "; expired at the download (EFF to EXP)" when the check marked it
    // expired.
    return c.expired ? QStringLiteral("; expired at the download (%1)").arg(dates) : QStringLiteral("; %1").arg(dates);
}

// Only called when cvState is set (see CertificateLine), so the dereference below has a value. A
// valid certificate shows its holder reference, curve and root. Any other verdict shows the
// verdict, the CV state and the reason, with the curve after them.
QString Generation2CertificateLine(const TCertificateCheck& c)
{
    const QString subject = Text(c.subject) + QStringLiteral(" (generation 2): ");
    const QString curve = c.curve.empty() ? QString() : QStringLiteral(", ") + Text(c.curve);
    QString line;
    if (c.Verdict() == TVerdict::Valid) {
        line = subject + QStringLiteral("valid") + (c.holderReference.empty() ? QString() : QStringLiteral(", ") + Text(c.holderReference)) +
               curve + (c.root.empty() ? QString() : QStringLiteral(", chains to root ") + Text(c.root));
    } else {
        line = subject + VerdictName(c.Verdict()) + QStringLiteral(" (") + CvStateName(*c.cvState) +
               (c.reason.empty() ? QString() : QStringLiteral(": ") + Text(c.reason)) + QStringLiteral(")") + curve;
    }
    // A certificate that the chain did not use is still listed, with this marked.
    if (!c.onPath)
        line += QStringLiteral("; not needed by the chain");
    return line + Dates(c);
}

// Generation-2 checks, recognised by a cvState, get their own wording. Generation-1 ones are
// worded by state, and "missing" names the card file only for a card image, chosen by whether the
// subject is the card certificate.
QString CertificateLine(const TCertificateCheck& c, bool card)
{
    if (c.cvState)
        return Generation2CertificateLine(c);
    const QString subject = Text(c.subject) + QStringLiteral(": ");
    const QString authority = Text(c.authorityReference);
    switch (c.state) {
    case TCertificateCheck::TState::Valid:
        if (c.signedBy.empty())
            return subject + QStringLiteral("valid, chains to root ") + Text(c.root);
        return subject + QStringLiteral("valid, signed by %1, chains to root %2").arg(Text(c.signedBy), Text(c.root));
    case TCertificateCheck::TState::Invalid:
        return subject + QStringLiteral("invalid (does not open with the key of %1)").arg(authority);
    case TCertificateCheck::TState::NotOpened:
        return subject + QStringLiteral("not opened (authority %1 is not known)").arg(authority);
    case TCertificateCheck::TState::Missing:
        if (!card)
            return subject + QStringLiteral("missing (no overview could be read)");
        return subject + QStringLiteral("missing (no %1)")
                             .arg(c.subject == "card certificate" ? QStringLiteral("EF_Card_Certificate")
                                                                  : QStringLiteral("EF_CA_Certificate"));
    case TCertificateCheck::TState::Malformed:
        return subject + QStringLiteral("malformed (%1 bytes announced, %2 present; a certificate is %3)")
                             .arg(c.announced)
                             .arg(c.present)
                             .arg(kRawCertificateSize);
    }
    // Reached only by a state not listed in the switch: the subject alone.
    return subject;
}

QString ReasonText(const TSignedPartCheck& p, bool card)
{
    switch (p.reason) {
    case TSignedPartCheck::TReason::NoValidCertificate:
        // For generation 2 the detail is appended when there is one. Generation 1 gives the bare
        // phrase.
        if (p.generation == 2)
            return (card ? QStringLiteral("no valid generation-2 card certificate")
                         : QStringLiteral("no valid VU certificate")) +
                   (p.detail.empty() ? QString() : QStringLiteral(": ") + Text(p.detail));
        return card ? QStringLiteral("no valid card certificate") : QStringLiteral("no valid VU certificate");
    case TSignedPartCheck::TReason::NotVerified: return QStringLiteral("the check failed: ") + Text(p.detail);
    case TSignedPartCheck::TReason::SignatureMissing: return QStringLiteral("no signature block");
    case TSignedPartCheck::TReason::NoDataBlock: return QStringLiteral("no data block to check it against");
    case TSignedPartCheck::TReason::CutShort: return QStringLiteral("the data block is cut short");
    case TSignedPartCheck::TReason::Unreadable: return QStringLiteral("cannot be read: ") + Text(p.detail);
    case TSignedPartCheck::TReason::Generation2: return QStringLiteral("a smart tachograph (generation 2) part");
    case TSignedPartCheck::TReason::None: break;
    }
    // None gives an empty reason.
    return {};
}

QString PartLine(const TSignedPartCheck& p, bool card, int ofItsKind)
{
    QString subject;
    // Card parts are named by kind, name and generation. VU blocks are named by kind and name
    // ("unknown" if unnamed), then by their day, or by "#index" only when more than one block
    // shares the kind.
    if (card) {
        subject = QStringLiteral("signature of %1 (%2%3) at offset %4")
                      .arg(Text(p.kind), Text(p.name), p.generation == 2 ? QStringLiteral(", generation 2") : QString())
                      .arg(p.offset);
    } else {
        QString what = p.name.empty() ? QStringLiteral("unknown") : Text(p.name);
        if (p.day)
            what += QStringLiteral(" of ") + Text(IsoDate(*p.day));
        else if (ofItsKind > 1)
            what += QStringLiteral(" #%1").arg(p.index);
        subject = QStringLiteral("block %1 (%2) at offset %3").arg(Text(p.kind), what).arg(p.offset);
    }
    // Any verdict but NotCheckable is named as it is; only NotCheckable adds the reason in
    // parentheses.
    if (p.verdict != TVerdict::NotCheckable)
        return subject + QStringLiteral(": ") + VerdictName(p.verdict);
    return subject + QStringLiteral(": not checkable (%1)").arg(ReasonText(p, card));
}

QString ProblemLine(const TVerificationProblem& p)
{
    const QString subject = Text(p.subject) + QStringLiteral(": ");
    switch (p.kind) {
    case TVerificationProblem::TKind::ForeignLayout:
        return subject + QStringLiteral("not in the EU card layout (%1): cannot be verified").arg(Text(p.detail));
    case TVerificationProblem::TKind::Unreadable: return subject + QStringLiteral("cannot be read: ") + Text(p.detail);
    case TVerificationProblem::TKind::Incomplete: return subject + QStringLiteral("incomplete (%1)").arg(Text(p.detail));
    case TVerificationProblem::TKind::ExtraData:
        return subject + QStringLiteral("data no signature covers (%1)").arg(Text(p.detail));
    case TVerificationProblem::TKind::NoSignedPart: break;
    }
    // NoSignedPart, and any kind not listed, gives "holds nothing signed".
    return subject + QStringLiteral("holds nothing signed");
}

} // namespace

void AddKeysOption(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("keys"),
                      QStringLiteral("Directory holding %1, the test root key (default: the program's directory), "
                                     "and generation-2 root and link certificates (*.cer, *.bin) beside the "
                                     "built-in EU roots.")
                          .arg(QLatin1String(kTestRootKeyFile)),
                      QStringLiteral("DIR")});
}

std::unique_ptr<TTrustStore2> LoadTrustStore2(const QCommandLineParser& parser, const QString& command)
{
    // The store is always returned. Problems with the built-in roots, or with the folder, are only
    // printed, so the command goes on with what loaded.
    auto store = std::make_unique<TTrustStore2>();
    QTextStream err(stderr);
    if (!store->Problem().empty())
        err << "pellkit-cli " << command << ": " << Text(store->Problem()) << '\n';
    if (!parser.isSet(QStringLiteral("keys")))
        return store;
    const QString folder = parser.value(QStringLiteral("keys"));
    const TKeysFolderLoad load = store->AddFolder(PathOfQString(folder));
    if (!load.read)
        err << "pellkit-cli " << command << ": --keys " << folder << ": " << Text(load.problem) << '\n';
    // Skipped entries are printed unless their reason is exactly "not a certificate", so files
    // such as the test root key pass quietly.
    for (const TKeysFolderEntry& entry : load.entries)
        // Other files of the folder (the test root key) are no certificates: only a certificate that fails is told.
        if (entry.use == TKeysFolderEntry::TUse::Skipped && entry.reason != "not a certificate")
            err << "pellkit-cli " << command << ": " << ShownPath(entry.file)
                << ": not used as a generation-2 root or link: " << Text(entry.reason) << '\n';
    return store;
}

void LoadTrustedKeys(const QCommandLineParser& parser, TCertificateStore& store)
{
    const QString option = QStringLiteral("keys");
    // Only the directory is handed to the store; finding and reading the key file is left to
    // TCertificateStore.
    const QString keys = parser.isSet(option) ? parser.value(option) : QCoreApplication::applicationDirPath();
    store.SetTrustedKeyDirectory(PathOfQString(keys));
}

TVerification VerifyImage(const std::vector<std::uint8_t>& bytes, const TImage& image, TCertificateStore& store,
                          const TTrustStore2* roots2)
{
    const auto all = std::span<const std::uint8_t>(bytes);
    // A card is verified on the bytes from image.start on, with image.start passed along as well.
    if (image.kind == TImageKind::DriverCard)
        return VerifyCardImage(all.subspan(image.start), store, image.start, roots2);
    // The download starts at the overview's 76h, before the two bytes DetectImage skips.
    return VerifyVuDownload(all, store, 0, roots2);
}

QStringList VerificationLines(const TVerification& v)
{
    const bool card = v.cardImage;
    // Counting parts per kind up front lets PartLine add "#index" only to a kind that occurs more
    // than once: three blocks of one kind give a count of 3 for each of them.
    std::map<std::string, int> kinds;
    for (const auto& p : v.parts)
        ++kinds[p.kind];
    QStringList lines;
    // Foreign-layout problems come before the certificates; all other problems come after the
    // parts.
    for (const auto& p : v.problems)
        if (p.kind == TVerificationProblem::TKind::ForeignLayout)
            lines << ProblemLine(p);
    for (const auto& c : v.certificates)
        lines << CertificateLine(c, card);
    for (const auto& p : v.parts)
        lines << PartLine(p, card, kinds[p.kind]);
    for (const auto& p : v.problems)
        if (p.kind != TVerificationProblem::TKind::ForeignLayout)
            lines << ProblemLine(p);

    const int invalid = v.Count(TVerdict::Invalid);
    const int unchecked = v.Count(TVerdict::NotCheckable);
    switch (v.Overall()) {
    case TVerdict::Valid: lines << QStringLiteral("verdict: every certificate and signature is valid"); break;
    case TVerdict::Invalid:
        lines << (unchecked > 0 ? QStringLiteral("verdict: invalid (%1 invalid, %2 not checkable)").arg(invalid).arg(unchecked)
                                : QStringLiteral("verdict: invalid (%1 invalid)").arg(invalid));
        break;
    case TVerdict::NotCheckable:
        // The count shown is at least 1, so an overall NotCheckable verdict with no part counted
        // as not checkable reads "1 not checkable" rather than 0.
        lines << QStringLiteral("verdict: not verified (%1 not checkable)").arg(std::max(unchecked, 1));
        break;
    }
    return lines;
}
