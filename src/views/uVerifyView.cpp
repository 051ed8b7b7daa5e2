/*
 * Checks the signatures of a card image or VU download and gathers the result in a TVerification:
 * certificate lines, one part per signed file or block, and problems that leave the whole not
 * checkable. VerifyCardImage first rejects foreign block layouts and loads the generation-1 card.
 * It then puts the card's certificates into the shared TCertificateStore and verifies each signed
 * file, before handing the same image to the generation-2 pass and adding completeness and
 * extra-data findings. VerifyVuDownload does the same for VU blocks: the generation-1 overview's
 * certificates serve the older blocks and one smart chain serves all smart blocks. Overall then
 * reduces everything to a single verdict.
 */
#include "uVerifyView.h"

#include "uCard1BFile.h"
#include "uCardBlocks.h"
#include "uCard1CFile.h"
#include "uCardCompleteness.h"
#include "uCertificates.h"
#include "uTachy1BDownload.h"
#include "uVerifyGeneration2.h"

#include <algorithm>
#include <map>
#include <set>

namespace views {

namespace {

// Compares pointers, so an authority counts as trusted only if it is the very object the store
// lists among its trusted keys.
bool IsTrustedKey(const TCertificateStore& store, const TCertificate* certificate)
{
    for (const auto& key : store.TrustedKeys())
        if (key.get() == certificate)
            return true;
    return false;
}

// Taken at once: the store's slots change with the next certificate set.
TCertificateCheck Check(const std::string& subject, const TCertificateStore& store, const TCertificate& c)
{
    TCertificateCheck check;
    check.subject = subject;
    check.authorityReference = c.AuthorityReferenceText();
    if (!c.Opened()) {
        check.state = TCertificateCheck::TState::NotOpened;
    } else if (!c.Valid()) {
        check.state = TCertificateCheck::TState::Invalid;
    } else {
        check.state = TCertificateCheck::TState::Valid;
        check.holderReference = c.HolderReferenceText();
        const TCertificate* authority = FindCertificate(store, c.AuthorityReferenceText());
        // When the authority is not in the store, or is itself a trusted key, the chain ends there
        // and the authority's reference is the root. Otherwise that authority is recorded as the
        // signer and its own authority as the root, so a line shows at most two links.
        if (!authority || IsTrustedKey(store, authority)) {
            check.root = c.AuthorityReferenceText();
        } else {
            check.signedBy = authority->HolderReferenceText();
            check.root = authority->AuthorityReferenceText();
        }
    }
    return check;
}

// A line for a certificate the input does not hold at all; it carries no references.
TCertificateCheck MissingCertificate(const std::string& subject)
{
    TCertificateCheck check;
    check.subject = subject;
    check.state = TCertificateCheck::TState::Missing;
    return check;
}

// ---- card ----

// Files the card download never signs.
bool IsUnsignedFile(int slot)
{
    // These are the two identification files and the two certificate files; every other present
    // slot becomes a signed part.
    return slot == T1BDriverCard::kICC || slot == T1BDriverCard::kIC || slot == T1BDriverCard::kCardCertificate ||
           slot == T1BDriverCard::kCACertificate;
}

// Blocks the EU layout does not have, found by stepping from header to
// header by the announced lengths: such an image cannot be checked.
std::string ForeignLayout(std::span<const std::uint8_t> image)
{
    std::set<std::uint16_t> unknownFiles;
    std::set<std::uint8_t> unknownKinds;
    std::set<std::uint16_t> signatureLengths;
    for (const TCardBlockHeader& block : SplitCardBlocks(image)) {
        // The smart tachograph application's blocks have a layout of their own.
        if (IsGeneration2Kind(block.kind))
            continue;
        // Three findings are told apart: a file id outside the slot table; a kind above 1 on a
        // known file; and a signature block whose length is not kSignatureSize.
        if (T1BDriverCard::SlotOfFid(block.fid) < 0)
            unknownFiles.insert(block.fid);
        else if (block.kind > 1)
            unknownKinds.insert(block.kind);
        else if (block.kind == 1 && block.length != TEFFile::kSignatureSize)
            signatureLengths.insert(block.length);
    }
    // The findings are joined with commas. An empty text means the layout is accepted and the
    // caller goes on.
    std::string text;
    const auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    for (std::uint16_t fid : unknownFiles)
        add("unknown file " + Hex4(fid) + "h");
    for (std::uint8_t kind : unknownKinds)
        add("blocks of kind " + Hex2(kind) + "h");
    for (std::uint16_t length : signatureLengths)
        add("signature blocks of " + std::to_string(length) + " bytes");
    return text;
}

// The card's certificate file as one whole certificate, or its check when it is not.
const TCertificate* CardCertificate(TVerification& v, TCertificateStore& store, const T1BDriverCard& card, int slot,
                                    const std::string& subject, bool memberState)
{
    // There are three outcomes. A missing file gives a Missing line and null. A body whose
    // announced or present size is not kRawCertificateSize gives a Malformed line with both sizes
    // and null. Otherwise the certificate is put into the store, checked and returned.
    const TEFFile* file = card.Slot(slot);
    if (!file || !file->HasData) {
        v.certificates.push_back(MissingCertificate(subject));
        return nullptr;
    }
    const auto body = card.DataBody(*file);
    if (file->BodyLength != kRawCertificateSize || body.size() != kRawCertificateSize) {
        TCertificateCheck check = MissingCertificate(subject);
        check.state = TCertificateCheck::TState::Malformed;
        check.announced = file->BodyLength;
        check.present = body.size();
        v.certificates.push_back(check);
        return nullptr;
    }
    const std::span<const std::uint8_t, kRawCertificateSize> raw(body.data(), kRawCertificateSize);
    // VerifyCardImage sets the member state certificate first, so the store can already find the
    // card certificate's authority when Check runs.
    const TCertificate* certificate =
        memberState ? SetMemberStateCertificate(store, raw) : SetVuCertificate(store, raw); // the equipment slot serves the card too
    v.certificates.push_back(Check(subject, store, *certificate));
    return certificate;
}

// Blocks the walk read over again, and bytes after its last block: the walk
// keeps the last block of each file, so an earlier one is checked by nothing.
std::vector<std::string> ExtraData(const T1BDriverCard& card, std::size_t offsetInFile)
{
    std::vector<std::string> found;
    // Only blocks in known slots with kind 0 (data) or 1 (signature) are grouped, by file and
    // kind.
    std::map<std::pair<std::uint16_t, std::uint8_t>, std::vector<std::size_t>> offsets;
    for (const TCardBlock& block : card.Blocks())
        if (block.slot >= 0 && block.kind <= 1)
            offsets[{block.fid, block.kind}].push_back(block.headerOffset + offsetInFile);
    // Here the last block is the one named as read, and every earlier offset is listed. For
    // example, offsets 10 and 300 give "2 data blocks of <slot>: only the one at offset 300 is
    // read, not the one at offset 10".
    for (const auto& [key, at] : offsets) {
        if (at.size() < 2)
            continue;
        std::string list;
        for (std::size_t i = 0; i + 1 < at.size(); ++i)
            list += (i ? ", " : "") + std::to_string(at[i]);
        found.push_back(std::to_string(at.size()) + (key.second == 0 ? " data blocks of " : " signature blocks of ") +
                        T1BDriverCard::SlotName(T1BDriverCard::SlotOfFid(key.first)) + ": only the one at offset " +
                        std::to_string(at.back()) + " is read, not the " +
                        (at.size() > 2 ? "ones at offsets " : "one at offset ") + list);
    }
    // end is where the bytes the last walked block consumed stop. With no blocks, end stays 0 and
    // the whole image counts as trailing bytes.
    std::size_t end = 0;
    if (!card.Blocks().empty()) {
        const TCardBlock& last = card.Blocks().back();
        end = last.headerOffset + TCardBlockHeader::kSize + last.consumed;
    }
    // For example, a 1000-byte image whose blocks end at 960 reports "40 bytes after the last
    // file, at offset 960", with offsetInFile added to that offset.
    if (const std::size_t size = card.RawImage().size(); end < size)
        found.push_back(std::to_string(size - end) + " bytes after the last file, at offset " +
                        std::to_string(end + offsetInFile));
    return found;
}

// Whether the file's signature block holds fewer bytes than it announces.
bool SignatureCutShort(const T1BDriverCard& card, std::uint16_t fid)
{
    // Keeps the file's last signature block, the same one ExtraData reports as read.
    const TCardBlock* signature = nullptr;
    for (const TCardBlock& block : card.Blocks())
        if (block.fid == fid && block.kind == 1)
            signature = &block;
    // Compares the announced end with the image size, so a block that reaches exactly the end of
    // the image counts as whole.
    return signature && signature->headerOffset + TCardBlockHeader::kSize + signature->length > card.RawImage().size();
}

// Where the walk met the file's first block of that kind, from the image start.
std::optional<std::size_t> HeaderOffset(const T1BDriverCard& card, std::uint16_t fid, std::uint8_t kind)
{
    // Unlike SignatureCutShort, this returns the first matching block; none when the file has no
    // block of that kind.
    for (const TCardBlock& block : card.Blocks())
        if (block.fid == fid && block.kind == kind)
            return block.headerOffset;
    return std::nullopt;
}

} // namespace

const TTrustStore2& BuiltInTrustStore2()
{
    // Built once on first use and shared by every verification that passes no roots of its own.
    static const TTrustStore2 store;
    return store;
}

const char* VerdictName(TVerdict verdict)
{
    switch (verdict) {
    case TVerdict::Valid: return "valid";
    case TVerdict::Invalid: return "invalid";
    case TVerdict::NotCheckable: break;
    }
    return "not checkable";
}

// A generation-2 line decides through its CV state. Any other line decides through its coarse
// state, where Missing, Malformed and NotOpened are all not checkable.
TVerdict TCertificateCheck::Verdict() const
{
    if (cvState) {
        switch (CvStateVerdict(*cvState)) {
        case TSignatureVerdict::Valid: return TVerdict::Valid;
        case TSignatureVerdict::Invalid: return TVerdict::Invalid;
        case TSignatureVerdict::NotCheckable: return TVerdict::NotCheckable;
        }
    }
    switch (state) {
    case TState::Valid: return TVerdict::Valid;
    case TState::Invalid: return TVerdict::Invalid;
    default: return TVerdict::NotCheckable;
    }
}

// Certificate lines count only when onPath is set, and each problem adds one to the not-checkable
// count.
int TVerification::Count(TVerdict verdict) const
{
    int n = 0;
    for (const auto& c : certificates)
        n += c.onPath && c.Verdict() == verdict ? 1 : 0;
    for (const auto& p : parts)
        n += p.verdict == verdict ? 1 : 0;
    if (verdict == TVerdict::NotCheckable)
        n += static_cast<int>(problems.size());
    return n;
}

// The order matters. For example, one invalid part alongside three problems gives Invalid. A
// verification with no parts is never valid, even when nothing failed.
TVerdict TVerification::Overall() const
{
    if (Count(TVerdict::Invalid) > 0)
        return TVerdict::Invalid;
    if (Count(TVerdict::NotCheckable) > 0 || parts.empty())
        return TVerdict::NotCheckable;
    return TVerdict::Valid;
}

TVerification VerifyCardImage(std::span<const std::uint8_t> image, TCertificateStore& store, std::size_t offsetInFile,
                              const TTrustStore2* roots2)
{
    const TTrustStore2& roots = roots2 ? *roots2 : BuiltInTrustStore2();
    TVerification v;
    v.cardImage = true;
    // Certificates and signatures found in a foreign layout would mean nothing.
    if (const std::string foreign = ForeignLayout(image); !foreign.empty()) {
        // Returns before loading, so neither the generation-1 files nor the generation-2 pass are
        // checked.
        v.problems.push_back({"card image", TVerificationProblem::TKind::ForeignLayout, foreign});
        return v;
    }
    TMemoryStream stream = TMemoryStream::Borrow(image);
    T1BDriverCard card;
    try {
        card.LoadImage(stream);
    } catch (const ETachoError& e) {
        v.problems.push_back({"card image", TVerificationProblem::TKind::Unreadable,
                              e.Reason() + " at offset " + std::to_string(e.Offset() + offsetInFile)});
        // The generation-2 pass still runs on the same image. No generation-1 parts, completeness
        // or extra-data findings are added in this case.
        AddCardGeneration2(v, image, offsetInFile, roots);
        return v;
    }

    // A card of the smart tachograph application alone has no generation-1 certificates to miss.
    bool generation1 = false;
    // Any present slot other than the two identification files counts as generation-1 content.
    for (int slot = 0; slot < T1BDriverCard::kSlotCount; ++slot)
        generation1 = generation1 || (slot != T1BDriverCard::kICC && slot != T1BDriverCard::kIC && card.Slot(slot));
    const bool generation2 = std::any_of(card.Blocks().begin(), card.Blocks().end(),
                                         [](const TCardBlock& b) { return IsGeneration2Kind(b.kind); });
    const TCertificate* cardCertificate = nullptr;
    // Certificates are examined when the image has generation-1 files, or when it has no
    // generation-2 blocks either. An image with neither therefore still reports both certificates.
    if (generation1 || !generation2) {
        CardCertificate(v, store, card, T1BDriverCard::kCACertificate, "member state certificate", true);
        cardCertificate = CardCertificate(v, store, card, T1BDriverCard::kCardCertificate, "card certificate", false);
    }

    for (int slot = 0; slot < T1BDriverCard::kSlotCount; ++slot) {
        const TEFFile* file = card.Slot(slot);
        if (!file || IsUnsignedFile(slot))
            continue;
        TSignedPartCheck part;
        part.kind = file->Name();
        part.name = Hex4(file->Fid()) + "h";
        // Each generation-1 slot occurs at most once, so its index is always 1.
        part.index = 1;
        // The data block the signature covers; a file without one, its signature block.
        const auto header = file->HasData && file->BodyOffset >= static_cast<std::int32_t>(TCardBlockHeader::kSize)
                                ? static_cast<std::size_t>(file->BodyOffset) - TCardBlockHeader::kSize
                                : HeaderOffset(card, file->Fid(), 1).value_or(0);
        part.offset = header + offsetInFile;
        part.verdict = TVerdict::NotCheckable;
        const auto body = card.DataBody(*file);
        // A block cut short claims more than the file holds: only what is there is the part.
        part.length = std::min<std::size_t>(file->BodyLength, body.size());
        // The reasons are tried in order. A card certificate that is missing or not valid marks
        // every signed file NoValidCertificate, and only a whole file with its whole signature
        // reaches VerifySignature.
        if (!file->HasData)
            part.reason = TSignedPartCheck::TReason::NoDataBlock;
        else if (!file->HasSignature)
            part.reason = TSignedPartCheck::TReason::SignatureMissing;
        else if (!cardCertificate || !cardCertificate->Valid())
            part.reason = TSignedPartCheck::TReason::NoValidCertificate;
        else if (body.size() != file->BodyLength || SignatureCutShort(card, file->Fid()))
            part.reason = TSignedPartCheck::TReason::CutShort;
        else
            part.verdict = VerifySignature(body, file->Signature, *cardCertificate) ? TVerdict::Valid : TVerdict::Invalid;
        v.parts.push_back(part);
    }
    // Runs after the generation-1 parts are in v, so the generation-2 indexes continue from them.
    AddCardGeneration2(v, image, offsetInFile, roots);
    // Added after both passes, so an image is flagged only when neither application produced a
    // part.
    if (v.parts.empty())
        v.problems.push_back({"card image", TVerificationProblem::TKind::NoSignedPart, ""});
    // Every application the image holds must hold its own files: signatures
    // that hold over what is there say nothing of what is gone.
    if (const TCardCompleteness completeness = CardImageCompleteness(image); !completeness.Complete())
        v.problems.push_back({"card image", TVerificationProblem::TKind::Incomplete, completeness.Text()});
    for (std::string& extra : ExtraData(card, offsetInFile))
        v.problems.push_back({"card image", TVerificationProblem::TKind::ExtraData, std::move(extra)});
    return v;
}

TVerification VerifyVuDownload(std::span<const std::uint8_t> download, TCertificateStore& store,
                               std::size_t offsetInFile, const TTrustStore2* roots2)
{
    TVerification v;
    TMemoryStream stream = TMemoryStream::Borrow(download);
    TVuDownload vu;
    vu.LoadFromStream(stream);

    const TCertificate* vuCertificate = nullptr;
    // Each certificate is checked right after it is set, because the store's slots change with the
    // next certificate set.
    if (const TF7601* overview = vu.Overview()) {
        const TCertificate* ms = SetMemberStateCertificate(store, overview->MemberStateCertificate().data);
        v.certificates.push_back(Check("member state certificate", store, *ms));
        vuCertificate = SetVuCertificate(store, overview->VUCertificate().data);
        v.certificates.push_back(Check("VU certificate", store, *vuCertificate));
    }
    // The smart tachograph chain, when anything of that generation is there.
    const bool smart = vu.SmartOverview() || (vu.Stop() && IsGeneration2Trep(vu.Stop()->trep)) ||
                       std::any_of(vu.Blocks().begin(), vu.Blocks().end(), [](const TVuBlockEntry& e) { return e.Smart(); });
    TChainCheck smartChain;
    // A download with smart content gets the smart chain's lines. One with neither smart content
    // nor a generation-1 overview gets both generation-1 certificates marked missing.
    if (smart) {
        smartChain = SmartVuChain(vu, roots2 ? *roots2 : BuiltInTrustStore2());
        AddSmartVuCertificates(v, smartChain);
    } else if (!vu.Overview()) {
        v.certificates.push_back(MissingCertificate("member state certificate"));
        v.certificates.push_back(MissingCertificate("VU certificate"));
    }

    // Counts parts per TREP, so repeated blocks of one kind are numbered 1, 2, 3 in download
    // order.
    std::map<std::uint8_t, int> seen;
    for (const TVuBlockEntry& entry : vu.Blocks()) {
        TSignedPartCheck part;
        part.kind = "76 " + Hex2(entry.trep);
        part.name = VuBlockName(entry.trep);
        // Activity blocks, generation-1 or smart, also record the day they cover.
        if (const auto* day = dynamic_cast<const TF7602*>(entry.block))
            part.day = day->dateOfDayDownloaded;
        else if (const auto* smartDay = dynamic_cast<const vu1c::TVuActivities*>(entry.block))
            part.day = smartDay->DateOfDayDownloaded();
        part.index = ++seen[entry.trep];
        part.offset = entry.offset + offsetInFile;
        part.length = entry.signedSize;
        if (entry.Smart()) {
            CheckSmartVuPart(part, download, entry, smartChain);
        } else if (!vuCertificate || !vuCertificate->Valid()) {
            part.reason = TSignedPartCheck::TReason::NoValidCertificate;
        } else {
            // The signature is the fixed-size slice at the entry's SignatureOffset; the signed
            // bytes are signedSize bytes from signedOffset.
            const std::span<const std::uint8_t, kVuSignatureSize> signature(download.data() + entry.SignatureOffset(),
                                                                           kVuSignatureSize);
            const bool holds = VerifySignature(download.subspan(entry.signedOffset, entry.signedSize), signature,
                                               *vuCertificate);
            part.verdict = holds ? TVerdict::Valid : TVerdict::Invalid;
        }
        v.parts.push_back(part);
    }

    if (const auto& stop = vu.Stop()) {
        const std::string where = " at offset " + std::to_string(stop->offset + offsetInFile);
        // A stop at a TREP with a name, or at a generation-2 TREP, becomes an unreadable part. Any
        // other stop becomes a problem giving the unchecked tail: for example, a 5000-byte
        // download stopped at a block at 4200 reports "800 bytes from there are not checked".
        if (stop->trep != 0 && (VuBlockName(stop->trep)[0] != '\0' || IsGeneration2Trep(stop->trep))) {
            // A block that is there but cannot be checked; whatever follows it cannot even be found.
            TSignedPartCheck part;
            part.kind = "76 " + Hex2(stop->trep);
            part.name = VuBlockName(stop->trep);
            part.index = ++seen[stop->trep];
            part.offset = stop->blockOffset + offsetInFile;
            part.generation = IsGeneration2Trep(stop->trep) ? 2 : 1;
            part.reason = TSignedPartCheck::TReason::Unreadable;
            part.detail = stop->reason + where;
            v.parts.push_back(part);
        } else {
            v.problems.push_back({"VU download", TVerificationProblem::TKind::Unreadable,
                                  stop->reason + where + "; " + std::to_string(vu.Size() - stop->blockOffset) +
                                      " bytes from there are not checked"});
        }
    }
    // Without any part, the download is reported as having nothing signed, which also keeps
    // Overall from being Valid.
    if (v.parts.empty())
        v.problems.push_back({"VU download", TVerificationProblem::TKind::NoSignedPart, ""});
    return v;
}

} // namespace views
