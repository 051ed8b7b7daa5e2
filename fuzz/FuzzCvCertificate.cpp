// Generation-2 certificates: the reader, chains and signatures.
//
// Input: one byte n, then pieces, each a 2-byte big-endian length and its
// bytes (the last one cut short takes what is left):
//   root | member state | equipment | n % 4 links | data | signature
// The root piece is trusted as if it were built in (its hash is taken as
// listed); the chain is checked against that store and against the real one.

#include "FuzzCheck.h"

#include "uCertificates2.h"
#include "uTrustAnchors.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using Span = std::span<const std::uint8_t>;

// Always returns exactly count spans, so the caller may index every one. A length larger than the
// bytes left takes what remains. For example, input 00 05 AA BB gives the piece AA BB, and every
// later piece is empty.
std::vector<Span> Pieces(Span input, std::size_t count)
{
    std::vector<Span> pieces;
    std::size_t at = 0;
    while (pieces.size() < count) {
        // With fewer than two bytes left there is no length to read, so the piece stays empty.
        if (at + 2 > input.size()) {
            pieces.emplace_back();
            continue;
        }
        // The length is read big-endian.
        const std::size_t length = std::size_t{input[at]} << 8 | input[at + 1];
        at += 2;
        const std::size_t taken = std::min(length, input.size() - at);
        pieces.push_back(input.subspan(at, taken));
        at += taken;
    }
    return pieces;
}

bool Inside(TCvSpan s, std::size_t size)
{
    // Testing length against size - offset, after offset <= size, keeps offset + length from
    // wrapping.
    return s.offset <= size && s.length <= size - s.offset;
}

// The same bytes are read strictly and with padding allowed. Strict success must imply padded
// success.
void CheckRead(Span bytes)
{
    const TCvReadResult strict = ReadCvCertificate(bytes);
    const TCvReadResult padded = ReadCvCertificate(bytes, TCvTrailing::AllowPadding);
    FUZZ_CHECK(!strict || padded);
    // A failed read must point inside the bytes and explain itself in non-empty UTF-8.
    if (!padded) {
        FUZZ_CHECK(padded.error.offset <= bytes.size());
        FUZZ_CHECK(!padded.error.what.empty() && Utf8(padded.error.what));
        return;
    }
    const TCvCertificate& c = *padded.certificate;
    const std::size_t size = c.Raw().size();
    // The raw certificate is a prefix of the input, and the padding accounts for all the rest.
    FUZZ_CHECK(size + c.Padding() == bytes.size());
    FUZZ_CHECK(std::equal(c.Raw().begin(), c.Raw().end(), bytes.begin()));
    for (const TCvSpan s : {c.BodySpan(), c.SignatureSpan(), c.AuthoritySpan(), c.HolderSpan(), c.PublicPointSpan()})
        FUZZ_CHECK(Inside(s, size));
    // The signed body ends before the signature begins.
    FUZZ_CHECK(c.BodySpan().offset + c.BodySpan().length <= c.SignatureSpan().offset);
    // The reference texts are 16 characters each, the authority reference 8 bytes and the holder
    // authorisation 7 bytes.
    FUZZ_CHECK(c.AuthorityReferenceText().size() == 16 && c.HolderReferenceText().size() == 16);
    FUZZ_CHECK(c.AuthorityReference().size() == 8 && c.HolderAuthorisation().size() == 7);
    // A key comes with a curve and no problem. Without a key, a problem text is required.
    FUZZ_CHECK(!c.Key() || (c.Curve() && c.KeyProblem().empty()));
    FUZZ_CHECK(c.Key() || !c.KeyProblem().empty());
    FUZZ_CHECK(Utf8(c.KeyProblem()));
    // What was read reads again the same, on its own.
    const TCvReadResult again = ReadCvCertificate(c.Raw());
    FUZZ_CHECK(again && std::equal(again.certificate->Raw().begin(), again.certificate->Raw().end(), c.Raw().begin(),
                                   c.Raw().end()));
}

void CheckChain(const TTrustStore2& store, const TChainInput& input, Span data, Span signature)
{
    const TChainCheck chain = CheckCertificateChain(store, input);
    // The second time answers from the cache: it must say the same.
    const TChainCheck again = CheckCertificateChain(store, input);
    FUZZ_CHECK(chain.verdict == again.verdict && chain.reason == again.reason && chain.root == again.root);
    FUZZ_CHECK(chain.certificates.size() == again.certificates.size());
    for (std::size_t i = 0; i < chain.certificates.size(); ++i)
        FUZZ_CHECK(chain.certificates[i].state == again.certificates[i].state);

    // Whatever the pieces, even empty ones, the result lists at least two certificates.
    FUZZ_CHECK(chain.certificates.size() >= 2);
    FUZZ_CHECK(Utf8(chain.reason));
    if (chain.verdict == TSignatureVerdict::Valid) {
        // A valid chain has no reason, a 16-character root, a signer with a key, ends at a Root
        // certificate, and every certificate on the path is valid.
        FUZZ_CHECK(chain.reason.empty() && chain.root.size() == 16);
        FUZZ_CHECK(chain.signer && chain.signer->Key());
        FUZZ_CHECK(chain.certificates.back().role == TCvRole::Root);
        for (const TCvCertificateCheck& c : chain.certificates)
            FUZZ_CHECK(!c.onPath || c.state == TCvState::Valid);
    } else {
        // Any other verdict must give a reason and name no root.
        FUZZ_CHECK(!chain.reason.empty() && chain.root.empty());
    }
    for (const TCvCertificateCheck& c : chain.certificates)
        FUZZ_CHECK((c.state == TCvState::Valid) == c.reason.empty() && Utf8(c.reason));

    const TSignatureCheck check = VerifySignedData(chain, data, signature);
    // Signed data can only verify when the chain itself verified.
    FUZZ_CHECK(check.verdict != TSignatureVerdict::Valid || chain.verdict == TSignatureVerdict::Valid);
    FUZZ_CHECK((check.verdict == TSignatureVerdict::Valid) == check.reason.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Empty input has no selector byte to read.
    if (size == 0)
        return 0;
    const Span input(data, size);
    // Gives 0 to 3 links. For example, first byte 0x07 gives 3 links, and so 8 pieces.
    const std::size_t links = input[0] % 4;
    const std::vector<Span> pieces = Pieces(input.subspan(1), 3 + links + 2);
    // The root, member state, equipment and each link go through the reader alone. The data and
    // signature pieces do not.
    for (std::size_t i = 0; i < 3 + links; ++i)
        CheckRead(pieces[i]);

    TChainInput chain;
    chain.memberState = pieces[1];
    chain.equipment = pieces[2];
    chain.links.assign(pieces.begin() + 3, pieces.begin() + 3 + static_cast<std::ptrdiff_t>(links));
    // A fixed moment keeps validity-date checks the same on every run.
    chain.moment = 1700000000;
    const Span signedData = pieces[3 + links];
    const Span signature = pieces[4 + links];

    // Builds a store from the root piece with its own SHA-256 as the listed hash. It holds at most
    // one entry, and holds a root exactly when it reports no problem.
    const TTrustStore2 own({{"fuzz-root.cer", {pieces[0].begin(), pieces[0].end()}, Sha256Hex(pieces[0])}});
    FUZZ_CHECK(own.Roots().size() + own.Links().size() <= 1);
    FUZZ_CHECK(own.Problem().empty() == (own.Roots().size() == 1));
    CheckChain(own, chain, signedData, signature);

    // Static, so the built-in store is built once and shared by all runs. It must load with one
    // root and no problem.
    static const TTrustStore2 eu;
    FUZZ_CHECK(eu.Problem().empty() && eu.Roots().size() == 1);
    CheckChain(eu, chain, signedData, signature);
    return 0;
}
