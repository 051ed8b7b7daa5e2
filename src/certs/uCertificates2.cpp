/*
 * Builds and checks generation-2 certificate chains, and keeps the trust store those chains end
 * at. TTrustStore2 collects anchors. At construction it adds the built-in roots, each checked
 * against its listed hash. Later it adds keys folder files through AddFolder and AddCertificate.
 * Both go through AddAnchor, which sorts each certificate into roots_ or links_, and any failing
 * built-in root sets problem_. CheckCertificateChain hands the store and input to a one-shot
 * TChainBuilder, which resolves each certificate of the data recursively towards a trusted root
 * and folds the per-certificate checks into one verdict and reason. Signature checks between
 * certificates go through the store's mutex-guarded cache, and VerifySignedData uses the chain's
 * signer only once the chain is Valid.
 */
#include "uCertificates2.h"

#include "uCertificates.h"
#include "uTrustAnchors.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace {

// Upper size of a keys folder file. ReadSmallFile asks for one byte more, so an exact 4096-byte
// file is still accepted while a larger one is flagged.
constexpr std::size_t kMaxCertificateFile = 4096;
// Files past this many, in sorted order, are listed as skipped without being read.
constexpr std::size_t kMaxFolderCandidates = 256;
// Limit on Resolve's recursion depth. Past it a node is marked but left open rather than failed.
constexpr int kMaxChainDepth = 16;
// Once the cache holds this many entries, CheckCertificateSignature clears it completely before
// adding the next one.
constexpr std::size_t kMaxCachedChecks = 4096;

// Compares the leading bytes of the holder authorisation with the tachograph G2 AID; bytes after
// the AID are not looked at.
bool HasAid(const TCvCertificate& c)
{
    const auto cha = c.HolderAuthorisation();
    return std::equal(kTachographG2Aid.begin(), kTachographG2Aid.end(), cha.begin());
}

bool IsRootCa(const TCvCertificate& c)
{
    return HasAid(c) && c.EquipmentType() == equipment::kEuropeanRootCa;
}

// Turns a read error into text such as "at byte 12: " followed by the error's own description.
std::string ReadError(const TCvReadError& error)
{
    return "at byte " + std::to_string(error.offset) + ": " + error.what;
}

// Ranks Invalid 2, NotCheckable 1 and Valid 0, and returns the higher-ranked verdict, or a on a
// tie. For example, Worse(Valid, NotCheckable) is NotCheckable and Worse(NotCheckable, Invalid) is
// Invalid.
TSignatureVerdict Worse(TSignatureVerdict a, TSignatureVerdict b)
{
    const auto rank = [](TSignatureVerdict v) {
        return v == TSignatureVerdict::Invalid ? 2 : v == TSignatureVerdict::NotCheckable ? 1 : 0;
    };
    return rank(a) >= rank(b) ? a : b;
}

// One certificate of a chain being built: the data's, or the store's.
struct TNode {
    std::shared_ptr<const TCvCertificate> certificate;
    TCvCertificateCheck check;
    bool trusted = false; // a root of the store
    // Open means Resolve still has to decide the node. Resolving marks a node on the current
    // recursion stack, so a cycle of CARs returns at once instead of looping. Done means its check
    // is final.
    enum class TStatus : std::uint8_t { Open, Resolving, Done } status = TStatus::Open;
    // Index in nodes_ of the certificate whose key verified this one, or -1 when none did. Build
    // follows these indices upward to form the path.
    int authority = -1;
};

// Fills a check from the certificate's fields, leaving state at its default for the caller to set.
// With moment 0 both date flags stay false. A moment past ExpirationDate sets expired, but the
// state is not changed by it.
TCvCertificateCheck Describe(const TCvCertificate& c, TCvRole role, std::uint32_t moment)
{
    TCvCertificateCheck check;
    check.role = role;
    check.curve = c.Curve() ? c.Curve()->name : "";
    check.authorityReference = c.AuthorityReferenceText();
    check.holderReference = c.HolderReferenceText();
    check.equipmentType = c.EquipmentType();
    check.effective = c.EffectiveDate();
    check.expiration = c.ExpirationDate();
    if (moment != 0) {
        check.expired = moment > c.ExpirationDate();
        check.notYetEffective = moment < c.EffectiveDate();
    }
    return check;
}

// nodes_ has a fixed layout. Index 0 is the equipment, 1 the member state, then the data's
// non-blank links in order, then from firstStored_ the store's links, then the store's roots. A
// builder is used for a single Build.
class TChainBuilder {
public:
    TChainBuilder(const TTrustStore2& store, const TChainInput& input) : store_(store), input_(input) {}

    TChainCheck Build()
    {
        Add(input_.equipment, TCvRole::Equipment);
        Add(input_.memberState, TCvRole::MemberState);
        std::vector<int> dataLinks;
        for (const auto& link : input_.links) {
            if (IsBlankCertificateFile(link))
                continue;
            dataLinks.push_back(static_cast<int>(nodes_.size()));
            Add(link, TCvRole::Link);
        }
        // Marks where the store's nodes start, so that only store certificates actually on the
        // path are reported after the given ones.
        firstStored_ = static_cast<int>(nodes_.size());
        for (const TCvAnchor& link : store_.Links())
            AddStored(link, TCvRole::Link, false);
        for (const TCvAnchor& root : store_.Roots())
            AddStored(root, TCvRole::Root, true);

        TChainCheck chain;
        // Set even when the equipment certificate is missing or malformed; in that case it is
        // null.
        chain.signer = nodes_[0].certificate;
        // A damaged store makes nothing checkable, so every given certificate is reported as
        // NotCheckable with the store's problem and nothing is resolved.
        if (!store_.Problem().empty()) {
            for (int i : Given(dataLinks)) {
                TCvCertificateCheck check = nodes_[static_cast<std::size_t>(i)].check;
                check.state = TCvState::NotCheckable;
                check.reason = store_.Problem();
                chain.certificates.push_back(check);
            }
            chain.verdict = TSignatureVerdict::NotCheckable;
            chain.reason = store_.Problem();
            return chain;
        }

        // Store links are resolved only when they turn up as candidates for one of these.
        for (int i : Given(dataLinks))
            Resolve(i, 0);
        // The path: from the equipment up, or from the member state when the
        // equipment has no authority to show.
        std::vector<int> path;
        // Walks authority indices from the equipment, then from the member state, stopping at -1
        // or at a node already taken. For example, 0→1→5 gives {0,1,5} and the second walk adds
        // nothing. If the equipment has no authority, the walks give {0} and then 1→5, so the path
        // is {0,1,5}.
        for (int start : {0, 1})
            for (int i = start; i >= 0 && std::find(path.begin(), path.end(), i) == path.end();
                 i = nodes_[static_cast<std::size_t>(i)].authority)
                path.push_back(i);
        for (int i : Given(dataLinks)) {
            TNode& node = nodes_[static_cast<std::size_t>(i)];
            node.check.onPath = std::find(path.begin(), path.end(), i) != path.end();
            chain.certificates.push_back(node.check);
        }
        // Store links and the root are appended in path order, so the root the path ends at comes
        // last.
        for (int i : path)
            if (i >= firstStored_)
                chain.certificates.push_back(nodes_[static_cast<std::size_t>(i)].check);

        // Starts at Valid and worsens it with each counted certificate.
        chain.verdict = TSignatureVerdict::Valid;
        for (const TCvCertificateCheck& check : chain.certificates) {
            // A link the path does not need counts only when it is spoilt.
            if (!check.onPath && check.Verdict() != TSignatureVerdict::Invalid)
                continue;
            chain.verdict = Worse(chain.verdict, check.Verdict());
        }
        // The failure nearest the root is the cause of those below it.
        for (auto it = chain.certificates.rbegin(); it != chain.certificates.rend(); ++it) {
            if (chain.verdict != TSignatureVerdict::Valid && it->Verdict() == chain.verdict &&
                (it->onPath || it->Verdict() == TSignatureVerdict::Invalid)) {
                chain.reason = std::string(CvRoleName(it->role)) +
                               (it->holderReference.empty() ? "" : " " + it->holderReference) + ": " + it->reason;
                break;
            }
        }
        // Only roots are trusted, so this records the CHR of the root at the end of the path.
        if (chain.verdict == TSignatureVerdict::Valid)
            for (int i : path)
                if (nodes_[static_cast<std::size_t>(i)].trusted)
                    chain.root = nodes_[static_cast<std::size_t>(i)].check.holderReference;
        return chain;
    }

private:
    // The indices reported for the data: 0 and 1, then the data links in their given order.
    std::vector<int> Given(const std::vector<int>& dataLinks) const
    {
        std::vector<int> given = {0, 1};
        given.insert(given.end(), dataLinks.begin(), dataLinks.end());
        return given;
    }

    // The node starts Done. A blank input gives Missing; an unreadable one or an unusable key
    // gives Malformed. Only a readable certificate with a usable key is reopened for Resolve.
    // Describe replaces the whole check, but it sets the same role.
    void Add(std::span<const std::uint8_t> bytes, TCvRole role)
    {
        TNode node;
        node.check.role = role;
        node.status = TNode::TStatus::Done;
        if (IsBlankCertificateFile(bytes)) {
            node.check.state = TCvState::Missing;
            node.check.reason = "the data holds none";
        } else if (TCvReadResult read = ReadCvCertificate(bytes, TCvTrailing::AllowPadding); !read) {
            node.check.state = TCvState::Malformed;
            node.check.reason = ReadError(read.error);
        } else {
            node.certificate = std::make_shared<const TCvCertificate>(std::move(*read.certificate));
            node.check = Describe(*node.certificate, role, input_.moment);
            if (!node.certificate->Key()) {
                node.check.state = TCvState::Malformed;
                node.check.reason = node.certificate->KeyProblem();
            } else {
                node.status = TNode::TStatus::Open;
            }
        }
        nodes_.push_back(std::move(node));
    }

    // Store roots are trusted, so they start Done and Valid. Store links stay Open and are
    // resolved like the data's links. builtIn and file are carried into the report.
    void AddStored(const TCvAnchor& anchor, TCvRole role, bool trusted)
    {
        TNode node;
        node.certificate = anchor.certificate;
        node.check = Describe(*anchor.certificate, role, input_.moment);
        node.check.builtIn = anchor.builtIn;
        node.check.file = anchor.file;
        node.trusted = trusted;
        if (trusted) {
            node.check.state = TCvState::Valid;
            node.status = TNode::TStatus::Done;
        }
        nodes_.push_back(std::move(node));
    }

    // Checks the holder authorisation against the node's role. The equipment needs the AID and one
    // of the input's equipment types, the member state needs the member state CA type, and links
    // and roots must be EU root CAs. expected receives the wording used in the reason.
    bool FitsItsPlace(const TNode& node, std::string& expected) const
    {
        const TCvCertificate& c = *node.certificate;
        switch (node.check.role) {
        case TCvRole::Equipment:
            expected = "an equipment's signing certificate";
            return HasAid(c) && std::find(input_.equipmentTypes.begin(), input_.equipmentTypes.end(),
                                          c.EquipmentType()) != input_.equipmentTypes.end();
        case TCvRole::MemberState:
            expected = "a member state CA's";
            return HasAid(c) && c.EquipmentType() == equipment::kMemberStateCa;
        case TCvRole::Link:
        case TCvRole::Root: break;
        }
        expected = "an EU root CA's";
        return IsRootCa(c);
    }

    void Resolve(int index, int depth)
    {
        TNode& node = nodes_[static_cast<std::size_t>(index)];
        // A Done node keeps its result. A Resolving node is on the stack, and its state is not
        // Valid yet, so as a candidate it can at most yield AuthorityNotValid.
        if (node.status != TNode::TStatus::Open)
            return;
        const std::string car = node.check.authorityReference;
        // Records AuthorityNotKnown but leaves the node Open, so a later call that reaches it at a
        // smaller depth can still resolve it.
        if (depth > kMaxChainDepth) {
            node.check.state = TCvState::AuthorityNotKnown;
            node.check.reason = "its chain is longer than " + std::to_string(kMaxChainDepth) + " certificates";
            return; // left open: a shorter way may still reach it
        }
        node.status = TNode::TStatus::Resolving;

        std::vector<int> candidates;
        // The equipment may only be signed by node 1. Every other node searches from index 2 on,
        // skipping itself, for any certificate whose CHR equals its CAR.
        if (node.check.role == TCvRole::Equipment) {
            if (nodes_[1].certificate && nodes_[1].check.holderReference == car)
                candidates.push_back(1);
        } else {
            // Trusted roots first, then the links that lead to the same key.
            for (bool trusted : {true, false})
                for (std::size_t i = 2; i < nodes_.size(); ++i)
                    if (static_cast<int>(i) != index && nodes_[i].trusted == trusted && nodes_[i].certificate &&
                        nodes_[i].check.holderReference == car)
                        candidates.push_back(static_cast<int>(i));
        }

        // The result stays at this when there is no candidate at all.
        TCvState state = TCvState::AuthorityNotKnown;
        std::string reason = "its authority " + car + " is not known (no root or link certificate at hand holds it)";
        // Outcomes are ranked: Valid ends the loop, and otherwise AuthorityNotValid beats
        // InvalidSignature, which beats NotCheckable. A weaker later outcome never replaces a
        // stronger one. For example, a bad signature, then one that verifies under an invalid
        // authority, then a NotCheckable one leaves AuthorityNotValid.
        for (int candidate : candidates) {
            Resolve(candidate, depth + 1);
            const TNode& authority = nodes_[static_cast<std::size_t>(candidate)];
            if (!authority.certificate->Key())
                continue;
            const TSignatureCheck signature = store_.CheckCertificateSignature(*node.certificate, *authority.certificate);
            // Valid needs both a verifying signature and a Valid authority; trusted roots always
            // meet the second condition.
            if (signature.verdict == TSignatureVerdict::Valid && authority.check.state == TCvState::Valid) {
                state = TCvState::Valid;
                node.authority = candidate;
                break;
            }
            if (signature.verdict == TSignatureVerdict::Valid) {
                state = TCvState::AuthorityNotValid;
                reason = "its authority " + car + " is not valid";
                // The authority is kept even though it is not valid, so that the path and the
                // reason show where the chain breaks.
                node.authority = candidate;
            } else if (state != TCvState::AuthorityNotValid) {
                if (signature.verdict == TSignatureVerdict::Invalid) {
                    state = TCvState::InvalidSignature;
                    reason = signature.reason + " with the key of " + car;
                } else if (state != TCvState::InvalidSignature) {
                    state = TCvState::NotCheckable;
                    reason = signature.reason;
                }
            }
        }
        std::string expected;
        // The holder is checked only after a valid chain, so WrongHolder can only replace Valid.
        if (state == TCvState::Valid && !FitsItsPlace(node, expected)) {
            state = TCvState::WrongHolder;
            reason = "its holder authorisation " + HexText(node.certificate->HolderAuthorisation()) + " is not " + expected;
        }
        node.check.state = state;
        node.check.reason = state == TCvState::Valid ? std::string() : reason;
        node.status = TNode::TStatus::Done;
    }

    const TTrustStore2& store_;
    // Both are references. CheckCertificateChain's temporary builder lives only for the duration
    // of that call.
    const TChainInput& input_;
    std::vector<TNode> nodes_;
    int firstStored_ = 0;
};

// Reads up to one byte over the limit; gcount gives the number of bytes read. A file that cannot
// be opened gives zero bytes, which AddFolder reports as not a certificate.
std::vector<std::uint8_t> ReadSmallFile(const std::filesystem::path& file, bool& tooLarge)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(kMaxCertificateFile + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    tooLarge = bytes.size() > kMaxCertificateFile;
    return bytes;
}

// Lower-cases the extension so that ".CER" or ".Bin" also qualify.
bool CandidateName(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".cer" || extension == ".bin";
}

} // namespace

// Root falls through to the return after the switch, so every path of the function returns a name.
const char* CvRoleName(TCvRole role)
{
    switch (role) {
    case TCvRole::Equipment: return "equipment certificate";
    case TCvRole::MemberState: return "member state certificate";
    case TCvRole::Link: return "link certificate";
    case TCvRole::Root: break;
    }
    return "root certificate";
}

const char* CvStateName(TCvState state)
{
    switch (state) {
    case TCvState::Valid: return "valid";
    case TCvState::InvalidSignature: return "invalid signature";
    case TCvState::AuthorityNotKnown: return "authority not known";
    case TCvState::AuthorityNotValid: return "authority not valid";
    case TCvState::WrongHolder: return "wrong holder";
    case TCvState::Malformed: return "malformed";
    case TCvState::Missing: return "missing";
    case TCvState::NotCheckable: break;
    }
    return "not checkable";
}

// Missing and the authority states are NotCheckable rather than Invalid, because nothing was shown
// to be wrong.
TSignatureVerdict CvStateVerdict(TCvState state)
{
    switch (state) {
    case TCvState::Valid: return TSignatureVerdict::Valid;
    case TCvState::InvalidSignature:
    case TCvState::WrongHolder:
    case TCvState::Malformed: return TSignatureVerdict::Invalid;
    case TCvState::AuthorityNotKnown:
    case TCvState::AuthorityNotValid:
    case TCvState::Missing:
    case TCvState::NotCheckable: break;
    }
    return TSignatureVerdict::NotCheckable;
}

// --- TTrustStore2 ---

namespace {

// Keeps only generation-2 anchors and copies their bytes into vectors the store's data owns.
std::vector<TTrustStore2::TRootData> BuiltInRoots()
{
    std::vector<TTrustStore2::TRootData> roots;
    for (const TBuiltInAnchor& anchor : BuiltInAnchors())
        if (anchor.generation == 2)
            roots.push_back({std::string(anchor.file), {anchor.bytes.begin(), anchor.bytes.end()}, std::string(anchor.sha256)});
    return roots;
}

} // namespace

TTrustStore2::TTrustStore2() : TTrustStore2(BuiltInRoots()) {}

// Each root must match its hash, parse, be self-signed and pass AddAnchor. Only the first failure
// is kept in problem_, and later roots are still loaded.
TTrustStore2::TTrustStore2(const std::vector<TRootData>& roots)
{
    for (const TRootData& root : roots) {
        std::string problem;
        if (!MatchesListedHash(root.bytes, root.sha256)) {
            problem = "does not match its published SHA-256";
        } else if (TCvReadResult read = ReadCvCertificate(root.bytes); !read) {
            problem = "cannot be read (" + ReadError(read.error) + ")";
        } else {
            auto certificate = std::make_shared<const TCvCertificate>(std::move(*read.certificate));
            if (!certificate->SelfSigned())
                problem = "is not self-signed";
            else
                problem = AddAnchor(std::move(certificate), true, root.file);
        }
        if (!problem.empty() && problem_.empty())
            problem_ = "the built-in EU root " + root.file + " " + problem;
    }
}

// Checks run in order: usable key, then EU root CA holder. A certificate that is not self-signed
// becomes a link without any signature check here; it is checked when a chain resolves through it.
// A self-signed one becomes a root only if its self-signature verifies. Returns an empty string on
// success.
std::string TTrustStore2::AddAnchor(std::shared_ptr<const TCvCertificate> certificate, bool builtIn,
                                    const std::filesystem::path& file)
{
    if (!certificate->Key())
        return "its key cannot be used: " + certificate->KeyProblem();
    if (!IsRootCa(*certificate))
        return "it is not an EU root CA's certificate (holder authorisation " +
               HexText(certificate->HolderAuthorisation()) + ")";
    if (!certificate->SelfSigned()) {
        links_.push_back({std::move(certificate), builtIn, file});
        return {};
    }
    const TSignatureCheck self = CheckCertificateSignature(*certificate, *certificate);
    if (self.verdict != TSignatureVerdict::Valid)
        return "its self-signature is " + std::string(SignatureVerdictName(self.verdict)) + ": " + self.reason;
    roots_.push_back({std::move(certificate), builtIn, file});
    return {};
}

// Anything added this way is marked as not built in.
std::string TTrustStore2::AddCertificate(std::span<const std::uint8_t> bytes, const std::filesystem::path& file)
{
    TCvReadResult read = ReadCvCertificate(bytes);
    if (!read)
        return "not a certificate (" + ReadError(read.error) + ")";
    return AddAnchor(std::make_shared<const TCvCertificate>(std::move(*read.certificate)), false, file);
}

// Listing stops at the first iterator error, and then read stays false. A failed type check just
// skips that file. Sorting makes the limit and the order of links independent of directory order.
TKeysFolderLoad TTrustStore2::AddFolder(const std::filesystem::path& folder)
{
    TKeysFolderLoad load;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (CandidateName(it->path()) && it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    if (ec) {
        load.problem = ec.message();
        return load;
    }
    load.read = true;
    std::sort(files.begin(), files.end());
    for (std::size_t i = 0; i < files.size(); ++i) {
        TKeysFolderEntry entry;
        entry.file = files[i];
        if (i >= kMaxFolderCandidates) {
            entry.reason = "more than " + std::to_string(kMaxFolderCandidates) + " candidate files in the folder";
            load.entries.push_back(entry);
            continue;
        }
        bool tooLarge = false;
        const std::vector<std::uint8_t> bytes = ReadSmallFile(files[i], tooLarge);
        // Lets the code tell afterwards whether AddAnchor added a root or a link.
        const std::size_t rootsBefore = roots_.size();
        if (tooLarge)
            entry.reason = "larger than a certificate";
        else if (bytes.size() < 2 || bytes[0] != 0x7F || bytes[1] != 0x21)
            entry.reason = "not a certificate";
        else
            entry.reason = AddCertificate(bytes, files[i]);
        if (entry.reason.empty()) {
            // The new anchor is last in whichever list grew.
            const bool root = roots_.size() > rootsBefore;
            entry.use = root ? TKeysFolderEntry::TUse::Root : TKeysFolderEntry::TUse::Link;
            entry.holderReference = (root ? roots_ : links_).back().certificate->HolderReferenceText();
        }
        load.entries.push_back(entry);
    }
    return load;
}

// Cached by subject bytes plus the authority's domain parameters and public point. NotCheckable
// results are not cached, so they are retried. The lock is not held during verification; two
// threads may verify the same pair, and emplace keeps the first result.
TSignatureCheck TTrustStore2::CheckCertificateSignature(const TCvCertificate& subject, const TCvCertificate& authority) const
{
    if (!authority.Key())
        return {TSignatureVerdict::NotCheckable, "the authority's key cannot be used"};
    // Keyed by everything the outcome depends on.
    std::vector<std::uint8_t> key(subject.Raw().begin(), subject.Raw().end());
    key.insert(key.end(), authority.DomainParameters().begin(), authority.DomainParameters().end());
    key.insert(key.end(), authority.PublicPoint().begin(), authority.PublicPoint().end());
    {
        const std::lock_guard lock(cacheLock_);
        if (const auto it = checked_.find(key); it != checked_.end())
            return it->second;
    }
    const TSignatureCheck check = VerifyEcdsa(*authority.Key(), subject.Body(), subject.Signature());
    if (check.verdict != TSignatureVerdict::NotCheckable) {
        const std::lock_guard lock(cacheLock_);
        if (checked_.size() >= kMaxCachedChecks)
            checked_.clear();
        checked_.emplace(std::move(key), check);
    }
    return check;
}

// --- chains and signatures ---

TChainCheck CheckCertificateChain(const TTrustStore2& store, const TChainInput& input)
{
    return TChainBuilder(store, input).Build();
}

TSignatureCheck VerifyCvSignature(const TCvCertificate& signer, std::span<const std::uint8_t> data,
                                  std::span<const std::uint8_t> signature)
{
    if (!signer.Key())
        return {TSignatureVerdict::NotCheckable, "the certificate's key cannot be used: " + signer.KeyProblem()};
    return VerifyEcdsa(*signer.Key(), data, signature);
}

TSignatureCheck VerifySignedData(const TChainCheck& chain, std::span<const std::uint8_t> data,
                                 std::span<const std::uint8_t> signature)
{
    // A chain from CheckCertificateChain is Valid only if the equipment was resolved, and that
    // required its key to be usable.
    if (chain.verdict != TSignatureVerdict::Valid || !chain.signer)
        return {TSignatureVerdict::NotCheckable,
                "no valid certificate: " + (chain.reason.empty() ? std::string("the chain was not checked") : chain.reason)};
    return VerifyEcdsa(*chain.signer->Key(), data, signature);
}
