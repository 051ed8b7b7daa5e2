// Generation-2 signature checks: what Pellkit's API costs on top of OpenSSL.
//
//   signatures [--checks N]
//
// For brainpoolP256r1 and NIST P-256 (the curves of today's cards and VUs),
// the same signature over a 2 KB block is checked N times through OpenSSL's
// EVP interface alone (key made once, DER signature ready) and through
// VerifyCvSignature (a read certificate's key, the plain r | s turned into
// DER on each check), in CPU time of the thread, one of each in turn, so
// that a busy machine slows both alike. Then: the wall time of the same on
// two threads at once, and a card's chain (member state and card
// certificates) checked with and without the store's cache.

#include "Bench.h"
#include "BenchSupport.h"

#include "CvCertificateBuilder.h"
#include "uCertificates2.h"
#include "uTrustAnchors.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using pellkit::test::Bytes;
using pellkit::test::EcTestKey;

std::string Milli(double seconds)
{
    return bench::Fixed(seconds * 1e3, 3) + " ms";
}

// The DER form of a plain signature, made here with OpenSSL alone.
Bytes Der(const Bytes& plain)
{
    const int half = static_cast<int>(plain.size() / 2);
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(plain.data(), half, nullptr), BN_bin2bn(plain.data() + half, half, nullptr));
    Bytes der(static_cast<std::size_t>(i2d_ECDSA_SIG(sig, nullptr)));
    unsigned char* out = der.data();
    i2d_ECDSA_SIG(sig, &out);
    ECDSA_SIG_free(sig);
    return der;
}

// The subject's key as OpenSSL alone makes it from the certificate's point.
EVP_PKEY* RawKey(const char* curve, const Bytes& point)
{
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(curve), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t*>(point.data()), point.size()),
        OSSL_PARAM_construct_end(),
    };
    if (!ctx || EVP_PKEY_fromdata_init(ctx) != 1 || EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
        key = nullptr;
    EVP_PKEY_CTX_free(ctx);
    return key;
}

// CPU seconds of this thread per call of work: a machine busy with other
// work slows the wall clock far more than this.
template <typename Work>
double PerCall(Work&& work, int calls)
{
    const double start = bench::ThreadCpuSeconds();
    for (int i = 0; i < calls; ++i)
        work();
    return (bench::ThreadCpuSeconds() - start) / calls;
}

struct Subject {
    const char* name;
    const char* curve;
};

bool CompareRates(const Subject& s, int checks)
{
    const EcTestKey issuer(s.curve), key(s.curve);
    const Bytes ref = pellkit::test::KeyReference("0000000123456789");
    const Bytes certificate = pellkit::test::CvCertificate({.car = ref, .chr = ref, .equipmentType = 17}, key, issuer);
    const TCvReadResult read = ReadCvCertificate(certificate);
    const Bytes data = pellkit::test::Pattern(2048);
    const Bytes plain = key.Sign(data);
    const Bytes der = Der(plain);
    EVP_PKEY* raw = RawKey(s.curve, key.Point());
    if (!read || !raw) {
        bench::Row("Signatures", s.name, "could not make the test key");
        EVP_PKEY_free(raw);
        return false;
    }

    std::atomic<int> failures{0};
    const auto openSsl = [&] {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        if (EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, raw) != 1 ||
            EVP_DigestVerify(ctx, der.data(), der.size(), data.data(), data.size()) != 1)
            ++failures;
        EVP_MD_CTX_free(ctx);
    };
    const auto pellkit = [&] {
        if (VerifyCvSignature(*read.certificate, data, plain).verdict != TSignatureVerdict::Valid)
            ++failures;
    };
    // One of each in turn, each timed alone: the medians leave out the checks
    // that another process interrupted.
    std::vector<double> rawTimes, apiTimes;
    for (int i = 0; i < checks; ++i) {
        rawTimes.push_back(PerCall(openSsl, 1));
        apiTimes.push_back(PerCall(pellkit, 1));
    }
    const double bestRaw = bench::Quantile(rawTimes, 0.5);
    const double bestApi = bench::Quantile(apiTimes, 0.5);
    const int batch = std::max(1, checks / 4);
    // Two threads at once, each its share: what the register gets from two cores.
    const auto start = bench::Clock::now();
    std::thread other([&] {
        for (int i = 0; i < batch; ++i)
            pellkit();
    });
    for (int i = 0; i < batch; ++i)
        pellkit();
    other.join();
    const double twoThreads = bench::Seconds(bench::Clock::now() - start) / (2.0 * batch);
    EVP_PKEY_free(raw);
    if (failures != 0) {
        bench::Row("Signatures", s.name, "a valid signature did not verify");
        return false;
    }

    const std::string what = std::string(s.name) + ", median of " + std::to_string(checks);
    bench::Row("Signatures", what + ": OpenSSL EVP alone", Milli(bestRaw) + " CPU per check");
    bench::Row("Signatures", what + ": VerifyCvSignature", Milli(bestApi) + " CPU per check");
    bench::Row("Signatures", what + ": VerifyCvSignature / OpenSSL", bench::Fixed(bestApi / bestRaw, 3), "< 1.10",
               bench::Verdict(bestApi / bestRaw < 1.10));
    bench::Row("Signatures", std::string(s.name) + ": two threads at once, wall time per check",
               Milli(twoThreads) + " (" + bench::Fixed(bestApi / twoThreads, 2) + "x one thread)");
    return true;
}

// A card's chain like the real ones: brainpoolP256r1 root, NIST P-256 member
// state and card.
bool ChainCost(int checks)
{
    const EcTestKey root("brainpoolP256r1"), ms("prime256v1"), card("prime256v1");
    const Bytes rootRef = pellkit::test::KeyReference("FD45432001FFFF01");
    const Bytes msRef = pellkit::test::KeyReference("28504C2015FFFF01");
    const Bytes cardRef = pellkit::test::KeyReference("0000000123456789");
    const Bytes rootCert = pellkit::test::CvCertificate({.car = rootRef, .chr = rootRef, .equipmentType = 13}, root, root);
    const Bytes msCert = pellkit::test::CvCertificate({.car = rootRef, .chr = msRef, .equipmentType = 14}, ms, root);
    const Bytes cardCert = pellkit::test::CvCertificate({.car = msRef, .chr = cardRef, .equipmentType = 17}, card, ms);
    const std::vector<TTrustStore2::TRootData> roots = {{"root.cer", rootCert, Sha256Hex(rootCert)}};
    TChainInput input;
    input.equipment = cardCert;
    input.memberState = msCert;

    const int n = std::max(1, checks / 10);
    bool ok = true;
    // A fresh store each time: nothing cached, and the root's own check made again.
    const double fresh = PerCall(
        [&] {
            const TTrustStore2 store(roots);
            ok = ok && CheckCertificateChain(store, input).verdict == TSignatureVerdict::Valid;
        },
        n);
    const TTrustStore2 store(roots);
    const double cached = PerCall(
        [&] { ok = ok && CheckCertificateChain(store, input).verdict == TSignatureVerdict::Valid; }, n);
    if (!ok) {
        bench::Row("Signatures", "card chain", "the chain did not verify");
        return false;
    }
    bench::Row("Signatures", "card chain (brainpoolP256r1 root, P-256 member state and card): new store each time",
               Milli(fresh) + " CPU");
    bench::Row("Signatures", "card chain: one store, its cache warm", Milli(cached) + " CPU");
    return true;
}

} // namespace

int RunSignatures(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const int checks = static_cast<int>(options.Number("checks", 2000));
    bool ok = true;
    for (const Subject& s : {Subject{"brainpoolP256r1", "brainpoolP256r1"}, Subject{"NIST P-256", "prime256v1"}})
        ok = CompareRates(s, checks) && ok;
    ok = ChainCost(checks) && ok;
    return ok ? 0 : 1;
}
