/*
 * Checks RSA signatures and opens certificates with OpenSSL big-number arithmetic over fixed-size
 * blocks. A certificate opens when its authority is found by reference in a TCertificateStore: its
 * first block is raised to the authority's public key, and the recovered block's markers and SHA-1
 * hash must match before the holder's reference, modulus and exponent are taken from it.
 * VerifySignature raises a signature with the signer's key and compares the result with a padded
 * SHA-1 digest of the data. A store holds trusted keys plus one member-state and one VU slot, and
 * a certificate tied to a store clears its own slot when it is destroyed.
 */
#include "uCertificates.h"

#include "uFileRead.h"
#include "uTrustAnchors.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// 144 bytes in all: an 8-byte reference, a 128-byte modulus and an 8-byte exponent, the layout
// KeyOfFile reads.
constexpr std::size_t kTestRootKeyFileSize = 8 + 128 + 8;

struct BnDeleter {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct BnCtxDeleter {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnDeleter>;

// Gives the value of one hex digit in either case, or -1 for any other character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Bytes of a hex text; none when the text is not whole pairs of hex digits.
std::optional<std::vector<std::uint8_t>> HexBytes(const std::string& text)
{
    // An odd length cannot be whole pairs, so "ABC" gives none.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "1F" gives 1*16+15 = 31.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

BnPtr BigNumber(const std::vector<std::uint8_t>& bytes)
{
    // The bytes are read as a big-endian unsigned number; a null result is caught by the caller's
    // check.
    return BnPtr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// Replaces the block in place with block^exponent mod modulus. It returns false when a text is not
// hex, the modulus is empty or zero, or OpenSSL fails; on each failure before the final write the
// block is left as it was.
bool ModExp(std::span<std::uint8_t, kRsaBlockSize> block, const std::string& modulusText, const std::string& exponentText)
{
    const auto modulus = HexBytes(modulusText);
    const auto exponent = HexBytes(exponentText);
    if (!modulus || !exponent || modulus->empty())
        return false;
    BnPtr n = BigNumber(*modulus);
    BnPtr e = BigNumber(*exponent);
    BnPtr s(BN_bin2bn(block.data(), static_cast<int>(block.size()), nullptr));
    BnPtr r(BN_new());
    std::unique_ptr<BN_CTX, BnCtxDeleter> ctx(BN_CTX_new());
    // A zero modulus is refused here, since nothing can be reduced modulo zero.
    if (!n || !e || !s || !r || !ctx || BN_is_zero(n.get()))
        return false;
    if (BN_mod_exp(r.get(), s.get(), e.get(), n.get(), ctx.get()) != 1)
        return false;
    // The result is left-padded with zeros to the full block; a result wider than the block makes
    // BN_bn2binpad fail, and the call then returns false.
    return BN_bn2binpad(r.get(), block.data(), static_cast<int>(block.size())) == static_cast<int>(block.size());
}

// A key file's fields: reference 8 | modulus 128 | exponent 8.
std::optional<TTrustedKey> KeyOfFile(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() != kTestRootKeyFileSize)
        return std::nullopt;
    // The three parts become uppercase hex text of 16, 256 and 16 characters.
    return TTrustedKey{HexText(bytes.first(8)), HexText(bytes.subspan(8, 128)), HexText(bytes.subspan(136, 8))};
}

// The European root as the built-in data carries it; an empty key, which
// opens nothing, when its bytes are not those listed.
TTrustedKey EuropeanRootKey()
{
    // Only a generation-1 anchor whose bytes match its listed SHA-256 and that parses as a key
    // under the European reference is taken; the first such anchor wins.
    for (const TBuiltInAnchor& anchor : BuiltInAnchors()) {
        if (anchor.generation != 1 || !MatchesListedHash(anchor.bytes, anchor.sha256))
            continue;
        if (const auto key = KeyOfFile(anchor.bytes); key && key->ReferenceText == kEuropeanRootReference)
            return *key;
    }
    return {kEuropeanRootReference, "", ""};
}

// The test root's slot starts empty and is filled only by SetTrustedKeyDirectory.
std::vector<TTrustedKey> RealTrustedKeys()
{
    return {
        {kTestRootReference, "", ""},
        EuropeanRootKey(),
    };
}

// The test root key from its file, or none when the file is absent or is not
// exactly one key under the test root's reference.
std::optional<TTrustedKey> ReadTestRootKey(const std::filesystem::path& directory)
{
    // A FIFO in the key's place must not stop the program for good.
    const TFileContent file = ReadWholeFile(directory / kTestRootKeyFile, kTestRootKeyFileSize, TOpenRule::RegularOnly);
    // A failed read gives none, and a read of any size other than 144 bytes is refused by
    // KeyOfFile.
    if (!file.Ok())
        return std::nullopt;
    const auto key = KeyOfFile(file.bytes);
    if (!key || key->ReferenceText != kTestRootReference)
        return std::nullopt;
    return key;
}

} // namespace

// Writes two uppercase digits per byte, each followed by after: {0x0A, 0xFF} with " " gives "0A FF
// ", the last separator included.
std::string HexText(std::span<const std::uint8_t> bytes, std::string_view after)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * (2 + after.size()));
    for (std::uint8_t byte : bytes) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
        text += after;
    }
    return text;
}

void RsaPublicBlock(std::span<std::uint8_t, kRsaBlockSize> block, const std::string& modulusText,
                    const std::string& exponentText)
{
    // On failure the block becomes all zeros. That matches neither the 0x6A marker OpenCertificate
    // wants nor the 0x01 at position 1 of VerifySignature's expected block.
    if (!ModExp(block, modulusText, exponentText))
        std::fill(block.begin(), block.end(), std::uint8_t{0});
}

bool Sha1Digest(std::span<const std::uint8_t> data, std::span<std::uint8_t, kSha1Size> digest)
{
    unsigned int length = 0;
    // True only when OpenSSL succeeds and writes exactly kSha1Size bytes.
    return EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha1(), nullptr) == 1 &&
           length == kSha1Size;
}

// Builds the block a valid signature must raise to and compares it in full with the raised
// signature; a signer that is not valid is refused at once.
bool VerifySignature(std::span<const std::uint8_t> data, std::span<const std::uint8_t, kRsaBlockSize> signature,
                     const TCertificate& signer)
{
    static const std::uint8_t kSha1DigestInfo[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                                   0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
    if (!signer.Valid())
        return false;
    std::array<std::uint8_t, kRsaBlockSize> expected{};
    const std::size_t digestAt = kRsaBlockSize - kSha1Size;
    const std::size_t infoAt = digestAt - sizeof kSha1DigestInfo;
    expected[0] = 0x00;
    expected[1] = 0x01;
    // The expected block is 00 01, then FF, then a 00, the 15-byte prefix, and the SHA-1 digest at
    // the end. With a 128-byte block the digest starts at 108, the prefix at 93, the 00 sits at
    // 92, and FF fills 2 to 91.
    std::fill(expected.begin() + 2, expected.begin() + static_cast<std::ptrdiff_t>(infoAt - 1), std::uint8_t{0xFF});
    expected[infoAt - 1] = 0x00;
    std::copy(std::begin(kSha1DigestInfo), std::end(kSha1DigestInfo), expected.begin() + static_cast<std::ptrdiff_t>(infoAt));
    if (!Sha1Digest(data, std::span<std::uint8_t, kSha1Size>(expected.data() + digestAt, kSha1Size)))
        return false;

    std::array<std::uint8_t, kRsaBlockSize> block;
    std::copy(signature.begin(), signature.end(), block.begin());
    RsaPublicBlock(block, signer.ModulusText(), signer.ExponentText());
    // CRYPTO_memcmp takes the same time wherever the bytes differ.
    return CRYPTO_memcmp(block.data(), expected.data(), block.size()) == 0;
}

// --- TCertificate ---

TCertificate::TCertificate(std::span<const std::uint8_t, kRawCertificateSize> raw, TCertificateStore* store)
    : store_(store)
{
    std::copy(raw.begin(), raw.end(), raw_.begin());
    // Opening happens at construction, so the authority must already be in the store; without it
    // the certificate stays unopened.
    OpenCertificate(*this);
}

// A trusted key is its own authority and holder, and it counts as opened and valid without any
// check, even with empty modulus text.
TCertificate::TCertificate(const std::string& modulusText, const std::string& exponentText,
                           const std::string& keyReferenceText, TCertificateStore* store)
    : store_(store), authorityReferenceText_(keyReferenceText), modulusText_(modulusText),
      exponentText_(exponentText), holderReferenceText_(keyReferenceText), opened_(true), valid_(true)
{
    if (const auto bytes = HexBytes(keyReferenceText); bytes) {
        // Reference text that is not whole hex pairs leaves both reference arrays untouched; a
        // longer reference is cut to the array size.
        const std::size_t n = std::min(bytes->size(), authorityReference_.size());
        std::copy_n(bytes->begin(), n, authorityReference_.begin());
        std::copy_n(bytes->begin(), n, holderReference_.begin());
    }
}

TCertificate::~TCertificate()
{
    // Lets the store clear a member-state or VU slot that still points here.
    if (store_)
        ReleaseCertificate(*store_, this);
}

void OpenCertificate(TCertificate& c)
{
    // Opened certificates, trusted keys among them, are left alone, while one whose authority was
    // missing stays unopened and can be tried again.
    if (c.opened_)
        return;
    // The authority reference is the 8 raw bytes from 186 to 193.
    std::copy_n(c.raw_.begin() + 186, 8, c.authorityReference_.begin());
    c.authorityReferenceText_ = HexText(c.authorityReference_);

    const TCertificate* authority = c.store_ ? FindCertificate(*c.store_, c.authorityReferenceText_) : nullptr;
    if (!authority)
        return;

    std::array<std::uint8_t, kRsaBlockSize> block;
    std::copy_n(c.raw_.begin(), kRsaBlockSize, block.begin());
    RsaPublicBlock(block, authority->ModulusText(), authority->ExponentText());
    // From here on the certificate counts as opened even if the checks below fail; only the last
    // step sets valid_.
    c.opened_ = true;
    // The recovered block must begin with 0x6A and end with 0xBC at byte 127; otherwise the
    // certificate stays invalid.
    if (block[0] != 0x6A || block[127] != 0xBC)
        return;

    // 164 bytes are hashed: block bytes 1 to 106, then raw bytes 128 to 185, which are 58 bytes.
    // The digest must equal block bytes 107 to 126.
    std::array<std::uint8_t, 164> content;
    std::copy_n(block.begin() + 1, 106, content.begin());
    std::copy_n(c.raw_.begin() + 128, 58, content.begin() + 106);
    std::array<std::uint8_t, kSha1Size> digest;
    if (!Sha1Digest(content, digest) || !std::equal(digest.begin(), digest.end(), block.begin() + 107))
        return;

    const std::span<const std::uint8_t> b(block);
    const std::span<const std::uint8_t> r(c.raw_);
    c.profile_ = block[1];
    c.authorisationText_ = HexText(b.subspan(10, 7));
    c.endOfValidityText_ = HexText(b.subspan(17, 4));
    std::copy_n(block.begin() + 21, 8, c.holderReference_.begin());
    c.holderReferenceText_ = HexText(c.holderReference_);
    // The modulus is 78 bytes from the block plus 50 raw bytes from 128 to 177, which makes 128
    // bytes; the exponent is raw bytes 178 to 185.
    c.modulusText_ = HexText(b.subspan(29, 78)) + HexText(r.subspan(128, 50));
    c.exponentText_ = HexText(r.subspan(178, 8));
    c.valid_ = true;
}

// --- TCertificateStore ---

TCertificateStore::TCertificateStore() : TCertificateStore(RealTrustedKeys()) {}

// Each trusted key is tied to this store, so its destructor calls ReleaseCertificate here.
TCertificateStore::TCertificateStore(const std::vector<TTrustedKey>& trustedKeys)
{
    for (const TTrustedKey& key : trustedKeys)
        trustedKeys_.push_back(std::make_unique<TCertificate>(key.ModulusText, key.ExponentText, key.ReferenceText, this));
}

TCertificateStore::~TCertificateStore()
{
    // Trusted keys are destroyed first, while the slots still hold their pointers for the
    // ReleaseCertificate each destructor makes.
    trustedKeys_.clear();
    delete memberState_; // its destructor empties the slot
    delete vu_;
}

bool TCertificateStore::SetTrustedKeyDirectory(const std::filesystem::path& directory)
{
    // A missing or unfitting key file empties the test root's slot again, so a key from an earlier
    // directory does not stay.
    const std::optional<TTrustedKey> key = ReadTestRootKey(directory);
    const TTrustedKey slot = key.value_or(TTrustedKey{kTestRootReference, "", ""});
    for (auto& trusted : trustedKeys_) {
        if (trusted->HolderReferenceText() == kTestRootReference)
            trusted = std::make_unique<TCertificate>(slot.ModulusText, slot.ExponentText, slot.ReferenceText, this);
    }
    // True only when a key was read.
    return key.has_value();
}

TCertificateStore& GlobalCertificateStore()
{
    // Gives one store for the program, built on first use with the built-in trusted keys.
    static TCertificateStore store;
    return store;
}

TCertificate* FindCertificate(const TCertificateStore& store, const std::string& referenceText)
{
    // A certificate that did not open has an empty reference: never a match.
    if (referenceText.empty())
        return nullptr;
    // Trusted keys are searched first, then the member-state certificate; the VU certificate is
    // never returned here.
    for (const auto& key : store.TrustedKeys()) {
        if (key->HolderReferenceText() == referenceText)
            return key.get();
    }
    TCertificate* memberState = store.MemberStateCertificate();
    if (memberState && memberState->HolderReferenceText() == referenceText)
        return memberState;
    return nullptr;
}

TCertificate* SetMemberStateCertificate(TCertificateStore& store, std::span<const std::uint8_t, kRawCertificateSize> raw)
{
    // The new certificate opens while the old member-state certificate is still in the store.
    // Deleting the old one then clears the slot through ReleaseCertificate, and only after that
    // does the new pointer go in.
    auto* created = new TCertificate(raw, &store);
    delete store.memberState_;
    store.memberState_ = created;
    return created;
}

TCertificate* SetVuCertificate(TCertificateStore& store, std::span<const std::uint8_t, kRawCertificateSize> raw)
{
    // The VU certificate opens against the store as it stands, so a member-state certificate set
    // beforehand can be its authority.
    auto* created = new TCertificate(raw, &store);
    delete store.vu_;
    store.vu_ = created;
    return created;
}

void ReleaseCertificate(TCertificateStore& store, const TCertificate* certificate)
{
    // Only a pointer equal to a slot clears it, so trusted keys and other certificates change
    // nothing.
    if (certificate == store.memberState_)
        store.memberState_ = nullptr;
    else if (certificate == store.vu_)
        store.vu_ = nullptr;
}
