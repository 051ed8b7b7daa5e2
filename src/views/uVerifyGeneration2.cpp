/*
 * Verifies the smart tachograph side of a card image or VU download and appends the findings to a
 * TVerification. For a card, AddCardGeneration2 loads the image as a generation-2 card and checks
 * its ECDSA certificate chain against the given roots. It then marks truncated certificate files,
 * judges each signed file's data against its signature through that chain, and reports data or
 * signature blocks found more than once. For a VU, SmartVuChain builds the chain once,
 * AddSmartVuCertificates records it, and CheckSmartVuPart is called for each smart block with that
 * same chain. Judge, the shared last step, runs no signature check unless the chain itself is
 * valid.
 */
#include "uVerifyGeneration2.h"

#include "u1bUtils.h"
#include "uCard1CFile.h"
#include "uCardBlocks.h"
#include "uMemoryStream.h"
#include "uTachy1BDownload.h"

#include <map>

namespace views {

namespace {

// Collapses the detailed CV states into the coarser certificate states. States about the
// authority, and the not-checkable state, fall through to NotOpened; the detailed state is still
// kept in cvState, which TCertificateCheck::Verdict reads first.
TCertificateCheck::TState NearestState(TCvState state)
{
    switch (state) {
    case TCvState::Valid: return TCertificateCheck::TState::Valid;
    case TCvState::InvalidSignature:
    case TCvState::WrongHolder: return TCertificateCheck::TState::Invalid;
    case TCvState::Missing: return TCertificateCheck::TState::Missing;
    case TCvState::Malformed: return TCertificateCheck::TState::Malformed;
    case TCvState::AuthorityNotKnown:
    case TCvState::AuthorityNotValid:
    case TCvState::NotCheckable: break;
    }
    return TCertificateCheck::TState::NotOpened;
}

// Equipment certificates take the caller's label, such as "card certificate" or "VU certificate",
// which is what MarkCutShort later matches on. Other roles are labelled with their role name.
const char* Subject(TCvRole role, const char* equipmentSubject)
{
    return role == TCvRole::Equipment ? equipmentSubject : CvRoleName(role);
}

void AddChain(TVerification& v, const TChainCheck& chain, const char* equipmentSubject)
{
    // Only a certificate that checked valid gets the chain's root recorded, so no line names a
    // root it was not traced to.
    for (const TCvCertificateCheck& c : chain.certificates) {
        TCertificateCheck line = CertificateLine(c, equipmentSubject);
        if (line.state == TCertificateCheck::TState::Valid)
            line.root = chain.root;
        v.certificates.push_back(std::move(line));
    }
}

// A certificate file the download cut short is no forgery: it cannot be checked.
void MarkCutShort(TVerification& v, std::size_t first, const char* subject, const TCardBlockSpan& block)
{
    // The search starts at first, so it looks only at lines this chain has just added. Nothing
    // changes when the block is complete. Otherwise only the first line with a matching subject is
    // rewritten, to Malformed with CV state NotCheckable and both sizes in the reason, e.g. "cut
    // short: 400 bytes announced, 250 there".
    for (std::size_t i = first; i < v.certificates.size(); ++i) {
        TCertificateCheck& c = v.certificates[i];
        if (c.subject != subject || block.Complete())
            continue;
        c.state = TCertificateCheck::TState::Malformed;
        c.cvState = TCvState::NotCheckable;
        c.announced = block.announced;
        c.present = block.bodyLength;
        c.reason = "cut short: " + std::to_string(block.announced) + " bytes announced, " +
                   std::to_string(block.bodyLength) + " there";
        return;
    }
}

// Blocks of the smart tachograph application met again for one file: only
// the first data and signature block of a file are checked.
void AddRepeatedBlocks(TVerification& v, std::span<const std::uint8_t> image, std::size_t offsetInFile)
{
    // Groups the generation-2 blocks by file id and block kind. Offsets are collected in image
    // order and shifted by offsetInFile so they count from the start of the whole file.
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::size_t>> offsets;
    for (const TCardBlockHeader& block : SplitCardBlocks(image))
        if (IsGeneration2Kind(block.kind))
            offsets[{block.fid, block.kind}].push_back(block.headerOffset + offsetInFile);
    // Each key with two or more blocks yields one ExtraData problem, naming the first offset as
    // the one read and listing the rest. For example, offsets 100, 900 and 1500 give "3
    // generation-2 data blocks of ...h: only the one at offset 100 is read, not those at offsets
    // 900, 1500".
    for (const auto& [key, at] : offsets) {
        if (at.size() < 2)
            continue;
        std::string list;
        for (std::size_t i = 1; i < at.size(); ++i)
            list += (i > 1 ? ", " : "") + std::to_string(at[i]);
        v.problems.push_back({"card image", TVerificationProblem::TKind::ExtraData,
                              std::to_string(at.size()) +
                                  (key.second == cardkind::kDataG2 ? " generation-2 data blocks of "
                                                                   : " generation-2 signature blocks of ") +
                                  Hex4(key.first) + "h: only the one at offset " + std::to_string(at.front()) +
                                  " is read, not " + (at.size() > 2 ? "those at offsets " : "the one at offset ") +
                                  list});
    }
}

// Sets part.verdict only when a signature check decides it. A chain that is not valid stops here
// with NoValidCertificate and the chain's reason. A signature the check could not evaluate gets
// NotVerified with the check's reason.
void Judge(TSignedPartCheck& part, const TChainCheck& chain, std::span<const std::uint8_t> data,
           std::span<const std::uint8_t> signature)
{
    if (chain.verdict != TSignatureVerdict::Valid) {
        part.reason = TSignedPartCheck::TReason::NoValidCertificate;
        part.detail = chain.reason;
        return;
    }
    const TSignatureCheck check = VerifySignedData(chain, data, signature);
    switch (check.verdict) {
    case TSignatureVerdict::Valid: part.verdict = TVerdict::Valid; return;
    case TSignatureVerdict::Invalid: part.verdict = TVerdict::Invalid; return;
    case TSignatureVerdict::NotCheckable: break;
    }
    part.reason = TSignedPartCheck::TReason::NotVerified;
    part.detail = check.reason;
}

} // namespace

// Copies the CV check field by field and adds the display subject, generation 2 and the coarse
// state from NearestState. onPath is carried over because TVerification::Count counts a
// certificate line only when it is set.
TCertificateCheck CertificateLine(const TCvCertificateCheck& c, const char* equipmentSubject)
{
    TCertificateCheck line;
    line.subject = Subject(c.role, equipmentSubject);
    line.generation = 2;
    line.cvState = c.state;
    line.state = NearestState(c.state);
    line.reason = c.reason;
    line.curve = c.curve;
    line.authorityReference = c.authorityReference;
    line.holderReference = c.holderReference;
    line.effective = c.effective;
    line.expiration = c.expiration;
    line.expired = c.expired;
    line.onPath = c.onPath;
    return line;
}

void AddCardGeneration2(TVerification& v, std::span<const std::uint8_t> image, std::size_t offsetInFile,
                        const TTrustStore2& roots)
{
    // If the image holds no generation-2 application, Present() is false and nothing at all is
    // added to v.
    TMemoryStream stream = TMemoryStream::Borrow(image);
    T1CDriverCard card;
    card.LoadImage(stream);
    if (!card.Present())
        return;

    // Returns the body of a slot's data block, or an empty span when the card lacks the file, so a
    // missing certificate reaches the chain check as empty input.
    const auto body = [&card](int slot) {
        const card1c::TEFFile* file = card.Slot(slot);
        return file ? card.DataBody(*file) : std::span<const std::uint8_t>();
    };
    TChainInput input;
    input.equipment = body(T1CDriverCard::kCardSignCertificate);
    input.memberState = body(T1CDriverCard::kCACertificate);
    // A link certificate file that is empty or blank is left out, so the chain is then tried
    // without a link.
    if (const auto link = body(T1CDriverCard::kLinkCertificate); !link.empty() && !IsBlankCertificateFile(link))
        input.links = {link};
    input.equipmentTypes = {equipment::kDriverCardSign, equipment::kWorkshopCardSign};
    // The chain is judged as of the card's last download time; a card without one is judged at 0.
    input.moment = card.LastDownloadTime().value_or(0);
    const TChainCheck chain = CheckCertificateChain(roots, input);
    // Remembered so that MarkCutShort only touches the certificate lines this chain adds.
    const std::size_t first = v.certificates.size();
    AddChain(v, chain, "card certificate");
    const std::pair<int, const char*> certificateFiles[] = {{T1CDriverCard::kCardSignCertificate, "card certificate"},
                                                            {T1CDriverCard::kCACertificate, "member state certificate"},
                                                            {T1CDriverCard::kLinkCertificate, "link certificate"}};
    for (const auto& [slot, subject] : certificateFiles)
        if (const card1c::TEFFile* file = card.Slot(slot); file && file->HasData())
            MarkCutShort(v, first, subject, *file->DataBlock());

    // Counts the parts already in v by kind, so a generation-2 file whose kind the generation-1
    // pass already listed gets the next index. For example, a kind present once already gets index
    // 2 here.
    std::map<std::string, int> seen;
    for (const TSignedPartCheck& p : v.parts)
        ++seen[p.kind];
    for (const card1c::TEFFile* file : card.Files()) {
        const int slot = T1CDriverCard::SlotOfFid(file->Fid());
        // Never signed by the card.
        if (slot == T1CDriverCard::kICC || slot == T1CDriverCard::kIC || T1CDriverCard::IsCertificate(slot))
            continue;
        TSignedPartCheck part;
        part.generation = 2;
        part.kind = file->Name();
        part.name = Hex4(file->Fid()) + "h";
        part.index = ++seen[part.kind];
        // A file with no data block is located by its signature block, so its part still gets an
        // offset.
        const TCardBlockSpan& block = file->HasData() ? *file->DataBlock() : *file->SignatureBlock();
        part.offset = block.headerOffset + offsetInFile;
        part.length = file->HasData() ? block.bodyLength : 0;
        // The reasons are tried in order: no data block, no signature, then either block cut
        // short. Only a file that passes all three reaches Judge.
        if (!file->HasData())
            part.reason = TSignedPartCheck::TReason::NoDataBlock;
        else if (!file->HasSignature())
            part.reason = TSignedPartCheck::TReason::SignatureMissing;
        else if (!file->DataBlock()->Complete() || !file->SignatureBlock()->Complete())
            part.reason = TSignedPartCheck::TReason::CutShort;
        else
            Judge(part, chain, card.DataBody(*file), card.SignatureBody(*file));
        v.parts.push_back(part);
    }
    // Runs over the whole image, so repeats are found even for blocks the card loader skipped.
    AddRepeatedBlocks(v, image, offsetInFile);
}

// Without a smart overview, the certificates and moment stay empty. The chain is still checked, so
// the caller always has a TChainCheck to pass to each smart part.
TChainCheck SmartVuChain(const TVuDownload& vu, const TTrustStore2& roots)
{
    TChainInput input;
    if (const vu1c::TVuOverview* overview = vu.SmartOverview()) {
        input.equipment = overview->VuCertificate();
        input.memberState = overview->MemberStateCertificate();
        input.moment = overview->CurrentDateTime();
    }
    input.equipmentTypes = {equipment::kVehicleUnitSign};
    return CheckCertificateChain(roots, input);
}

void AddSmartVuCertificates(TVerification& v, const TChainCheck& chain) { AddChain(v, chain, "VU certificate"); }

void CheckSmartVuPart(TSignedPartCheck& part, std::span<const std::uint8_t> download, const TVuBlockEntry& entry,
                      const TChainCheck& chain)
{
    part.generation = 2;
    std::vector<std::uint8_t> signedBytes;
    std::size_t length = 0;
    // Each range is tested as offset <= total and then size <= total - offset, so no sum can wrap.
    // For example, offset 100 with size 50 in a 120-byte download fails, because 50 > 20.
    bool inside = entry.signatureOffset <= download.size() &&
                  entry.signatureSize <= download.size() - entry.signatureOffset;
    for (const TByteRange& range : entry.signedRanges) {
        length += range.size;
        inside = inside && range.offset <= download.size() && range.size <= download.size() - range.offset;
    }
    // The length adds up every range the entry claims, even when some lie outside the download.
    part.length = length;
    // A zero-size signature is reported as missing before the bounds test, so it takes precedence
    // over CutShort.
    if (entry.signatureSize == 0) {
        part.reason = TSignedPartCheck::TReason::SignatureMissing;
        return;
    }
    if (!inside) {
        part.reason = TSignedPartCheck::TReason::CutShort;
        return;
    }
    // The ranges are joined in entry order into one buffer, which is the exact byte sequence the
    // signature is checked against.
    signedBytes.reserve(length);
    for (const TByteRange& range : entry.signedRanges)
        signedBytes.insert(signedBytes.end(), download.begin() + static_cast<std::ptrdiff_t>(range.offset),
                           download.begin() + static_cast<std::ptrdiff_t>(range.offset + range.size));
    Judge(part, chain, signedBytes, download.subspan(entry.signatureOffset, entry.signatureSize));
}

} // namespace views
