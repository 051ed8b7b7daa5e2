#pragma once
// Generation-2 certificate chains and the signatures made with them:
//
//   equipment certificate (a card's or a VU's signing certificate)
//     <- member state certificate (its CAR)
//     <- link certificates, if any (a newer root's key signed by an older root)
//     <- a trusted EU root
//
// Trusted roots are the built-in ones whose bytes match their listed hash
// (uTrustAnchors) and self-signed root certificates found in a keys folder.
// Link certificates come with the data (a card's EF C109h) or from the keys
// folder; none is trusted by itself, each must chain to a root.
//
// A certificate's signature covers its body (7F4E, tag and length included)
// and is checked with its authority's key, hashed as that key's size asks.
// An expired certificate is noted with its dates; it is not a failure.
//
// Thread-safety: fill a store (constructor, AddFolder, AddCertificate) before
// sharing it; from then on every function here may run on any number of
// threads at once. The store's cache of checked certificate signatures is
// guarded by its own lock.

#include "uCvCertificate.h"
#include "uEcdsa.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

enum class TCvRole : std::uint8_t { Equipment, MemberState, Link, Root };

enum class TCvState : std::uint8_t {
    Valid,             // its signature verifies under its authority, which ends at a trusted root
    InvalidSignature,  // its authority is at hand, but the signature does not verify with its key
    AuthorityNotKnown, // nothing at hand and no trusted root is the authority its CAR names
    AuthorityNotValid, // its authority's key verifies it, but that authority is not valid
    WrongHolder,       // it verifies, but its holder authorisation does not fit its place
    Malformed,         // it cannot be read, or its key cannot be used
    Missing,           // the data holds none
    NotCheckable,      // the built-in roots are damaged, or OpenSSL failed
};

// "equipment certificate", "member state certificate", "link certificate", "root certificate".
const char* CvRoleName(TCvRole role);
// "valid", "invalid signature", "authority not known", ...
const char* CvStateName(TCvState state);
// Valid; Invalid for a bad signature, a wrong holder or a malformed
// certificate; NotCheckable otherwise.
TSignatureVerdict CvStateVerdict(TCvState state);

// A trusted root or a link certificate the store holds, and where it came from.
struct TCvAnchor {
    std::shared_ptr<const TCvCertificate> certificate;
    bool builtIn = false;
    std::filesystem::path file; // the built-in file's name, or the keys folder's file
};

struct TCvCertificateCheck {
    TCvRole role = TCvRole::Equipment;
    TCvState state = TCvState::Missing;
    std::string reason;             // why it is not valid; English
    int generation = 2;
    std::string curve;              // "brainpoolP256r1", ...; empty when unknown
    std::string authorityReference; // CAR, 16 hex digits; empty when unreadable
    std::string holderReference;    // CHR, 16 hex digits; empty when unreadable
    std::uint8_t equipmentType = 0;
    std::uint32_t effective = 0;    // seconds since 1970 UTC
    std::uint32_t expiration = 0;
    bool expired = false;           // at the moment of the check; noted only
    bool notYetEffective = false;   // at the moment of the check; noted only
    bool onPath = true;             // between the equipment and the root; false for a link not needed
    bool builtIn = false;           // a root compiled into the program
    std::filesystem::path file;     // a root's or the store's link's file; empty for the data's own

    TSignatureVerdict Verdict() const { return CvStateVerdict(state); }
};

struct TChainInput {
    std::span<const std::uint8_t> equipment;   // e.g. EF C101h, or a VU's certificate record
    std::span<const std::uint8_t> memberState; // e.g. EF C108h, or the member state certificate record
    std::vector<std::span<const std::uint8_t>> links; // e.g. EF C109h; blank ones are left out
    // Equipment types the equipment certificate may have; by default those
    // that sign downloads (driver card, workshop card, VU).
    std::vector<std::uint8_t> equipmentTypes = {equipment::kDriverCardSign, equipment::kWorkshopCardSign,
                                                equipment::kVehicleUnitSign};
    std::uint32_t moment = 0; // seconds since 1970 UTC for expired/not yet effective; 0: not judged
};

struct TChainCheck {
    TSignatureVerdict verdict = TSignatureVerdict::NotCheckable;
    std::string reason; // the first certificate that fails and why; empty when valid
    // The equipment certificate, the member state certificate, the links of
    // the data in their order, then the keys folder's links on the path and
    // the root the path ends at.
    std::vector<TCvCertificateCheck> certificates;
    std::string root; // CHR of that root, when valid
    // The equipment certificate when it could be read: its key checks the
    // data's signatures.
    std::shared_ptr<const TCvCertificate> signer;
};

// What a keys folder gave.
struct TKeysFolderEntry {
    enum class TUse : std::uint8_t { Root, Link, Skipped };
    std::filesystem::path file;
    TUse use = TUse::Skipped;
    std::string holderReference; // CHR of a root or link
    std::string reason;          // why it was skipped
};

struct TKeysFolderLoad {
    bool read = false;   // the folder could be listed
    std::string problem; // when it could not
    std::vector<TKeysFolderEntry> entries;
};

class TTrustStore2 {
public:
    // A root as data: its bytes and the SHA-256 they must have.
    struct TRootData {
        std::string file;
        std::vector<std::uint8_t> bytes;
        std::string sha256;
    };

    // The built-in generation-2 roots.
    TTrustStore2();
    // Exactly these roots, each checked against its hash.
    explicit TTrustStore2(const std::vector<TRootData>& roots);

    TTrustStore2(const TTrustStore2&) = delete;
    TTrustStore2& operator=(const TTrustStore2&) = delete;

    // Root and link certificates of a keys folder: every regular file named
    // *.cer or *.bin (any case) of at most 4 KB that holds exactly one
    // certificate. A root must be self-signed, verify under its own key and
    // be an EU root CA's; a link is any other EU root CA's certificate.
    // Anything else is skipped and listed with the reason.
    TKeysFolderLoad AddFolder(const std::filesystem::path& folder);
    // One root or link certificate given as bytes, from file; empty when it
    // was taken, else why not.
    std::string AddCertificate(std::span<const std::uint8_t> bytes, const std::filesystem::path& file);

    const std::vector<TCvAnchor>& Roots() const { return roots_; }
    const std::vector<TCvAnchor>& Links() const { return links_; }
    // Empty while every built-in root matches its hash; else why none of the
    // store's verdicts can be "valid".
    const std::string& Problem() const { return problem_; }

    // The check of subject's signature with authority's key, cached.
    TSignatureCheck CheckCertificateSignature(const TCvCertificate& subject, const TCvCertificate& authority) const;

private:
    std::string AddAnchor(std::shared_ptr<const TCvCertificate> certificate, bool builtIn, const std::filesystem::path& file);

    std::vector<TCvAnchor> roots_;
    std::vector<TCvAnchor> links_;
    std::string problem_;

    mutable std::mutex cacheLock_;
    mutable std::map<std::vector<std::uint8_t>, TSignatureCheck> checked_; // guarded by cacheLock_
};

// Builds and checks the chain from the equipment certificate to a trusted root.
TChainCheck CheckCertificateChain(const TTrustStore2& store, const TChainInput& input);

// A signature over downloaded data (plain r | s) with the key of a
// certificate; not checkable when the certificate has no usable key.
TSignatureCheck VerifyCvSignature(const TCvCertificate& signer, std::span<const std::uint8_t> data,
                                  std::span<const std::uint8_t> signature);
// The same with a chain's equipment certificate; not checkable unless the
// chain is valid.
TSignatureCheck VerifySignedData(const TChainCheck& chain, std::span<const std::uint8_t> data,
                                 std::span<const std::uint8_t> signature);
