// The register over a folder of archives: the first run reads every file,
// the second finds them all in its cache. The goals: the second run under
// 3 s for 10,000 archives; with --generation2 the first run under 45 s.
//
//   register [--archives N] [--samples DIR] [--generation2]
//
// The archives are made-up (8 in 10 driver cards, 2 in 10 VU downloads), or
// with --samples copies of the real downloads there in turn, whose
// certificates and signatures make the first run's verification real.
// --generation2: smart cards, copies of the generation-2 card samples in
// --samples, else made-up cards of both applications signed under a test
// root of a keys folder; the first run is printed beside the time the
// signature checks alone take at OpenSSL's own rate, measured in this run,
// shared by the cores as the register's workers share them.

#include "Bench.h"
#include "BenchSupport.h"

#include "CardImageBuilder.h"
#include "SmartSigning.h"
#include "VuBlockBuilder.h"
#include "uCertificates.h"
#include "uRegister.h"
#include "uVerifyView.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using pellkit::test::Bytes;

// 2020-07-20 00:00 UTC.
constexpr std::uint32_t kToday = 1595203200;

// A card about as long as a real one (26 KB), its own number and download time.
Bytes Card(int index)
{
    char number[17];
    std::snprintf(number, sizeof number, "ES%014d", index);
    return pellkit::test::MakeCardImage(pellkit::test::TCardFields{}
                                            .Number(number)
                                            .LastDownload(kToday - static_cast<std::uint32_t>(index % 40) * 86400)
                                            .PadTo(26 * 1024));
}

// An overview and a week of activities of its own vehicle.
Bytes Vu(int index)
{
    char vin[18];
    std::snprintf(vin, sizeof vin, "VIN%014d", index);
    Bytes download = pellkit::test::MakeOverviewResponse(0x0D, "B " + std::to_string(index), vin,
                                                         kToday - static_cast<std::uint32_t>(index % 120) * 86400);
    for (int day = 0; day < 7; ++day) {
        const Bytes data = pellkit::test::ActivitiesData(
            {.day = pellkit::test::kDay + static_cast<std::uint32_t>(day) * 86400,
             .changes = {pellkit::test::ActivityChange(0, false, false, pellkit::test::kDriving, 360),
                         pellkit::test::ActivityChange(0, false, false, pellkit::test::kBreakRest, 600)},
             .places = 2});
        pellkit::test::Append(download, pellkit::test::MakeTransferResponse(0x02, data));
    }
    return download;
}

// A smart card of both applications: the generation-1 one made up with its
// own number, then the generation-2 one (signed once: signing is slow).
Bytes SmartCardOfBoth(int index, const Bytes& generation2)
{
    return pellkit::test::Concat({Card(index), generation2});
}

// CPU seconds of one ECDSA check by OpenSSL alone over 2 KB, on curve (OpenSSL's name).
double OpenSslCheckSeconds(const char* curve)
{
    const pellkit::test::EcTestKey key(curve);
    const Bytes data = pellkit::test::Pattern(2048);
    const Bytes plain = key.Sign(data);
    const int half = static_cast<int>(plain.size() / 2);
    ECDSA_SIG* sig = ECDSA_SIG_new();
    ECDSA_SIG_set0(sig, BN_bin2bn(plain.data(), half, nullptr), BN_bin2bn(plain.data() + half, half, nullptr));
    Bytes der(static_cast<std::size_t>(i2d_ECDSA_SIG(sig, nullptr)));
    unsigned char* out = der.data();
    i2d_ECDSA_SIG(sig, &out);
    ECDSA_SIG_free(sig);
    EVP_PKEY* raw = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>(curve), 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, const_cast<std::uint8_t*>(key.Point().data()),
                                          key.Point().size()),
        OSSL_PARAM_construct_end(),
    };
    if (!ctx || EVP_PKEY_fromdata_init(ctx) != 1 || EVP_PKEY_fromdata(ctx, &raw, EVP_PKEY_PUBLIC_KEY, params) != 1)
        raw = nullptr;
    EVP_PKEY_CTX_free(ctx);
    if (!raw)
        return 0;
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        const double start = bench::ThreadCpuSeconds();
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, raw);
        EVP_DigestVerify(md, der.data(), der.size(), data.data(), data.size());
        EVP_MD_CTX_free(md);
        times.push_back(bench::ThreadCpuSeconds() - start);
    }
    EVP_PKEY_free(raw);
    return bench::Quantile(times, 0.5);
}

// The ECDSA checks of one archive's data (its certificates are checked once
// per run: the store keeps them) and the curve of the key that makes them.
struct TChecks {
    int count = 0;
    std::string curve; // OpenSSL's name
};

TChecks Generation2Checks(const Bytes& archive, const TTrustStore2* roots)
{
    TCertificateStore store;
    const views::TVerification v = views::VerifyCardImage(archive, store, 0, roots);
    TChecks checks;
    for (const auto& p : v.parts)
        checks.count += p.generation == 2 && p.verdict == views::TVerdict::Valid ? 1 : 0;
    for (const auto& c : v.certificates)
        if (c.generation == 2 && c.subject == "card certificate")
            for (const TEcCurve& curve : EcCurves())
                if (c.curve == curve.name)
                    checks.curve = curve.openSslName;
    return checks;
}

} // namespace

int RunRegister(int argc, char** argv)
{
    const bench::Options options(argc, argv, 2);
    const int archives = static_cast<int>(options.Number("archives", 10000));
    const bench::TempDir dir;
    const auto folder = dir.Path() / "archives";
    std::filesystem::create_directories(folder);

    const bool generation2 = options.Has("generation2");
    std::vector<Bytes> samples;
    if (options.Has("samples")) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(options.Text("samples"), ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() == ".ddd" &&
                (!generation2 || (name.rfind("card-", 0) == 0 && name.find("gen2") != std::string::npos)))
                samples.push_back(bench::ReadFile(entry.path()));
        }
        if (samples.empty())
            std::fprintf(stderr, "register: no %s.ddd files in %s: made-up archives\n",
                         generation2 ? "generation-2 card " : "", options.Text("samples").c_str());
    }
    // Made-up smart cards verify under a test root of a keys folder.
    const pellkit::test::SmartPki pki("brainpoolP256r1", "brainpoolP256r1", "brainpoolP256r1");
    const auto keys = dir.Path() / "keys";
    std::unique_ptr<TTrustStore2> testRoots;
    if (generation2 && samples.empty()) {
        std::filesystem::create_directories(keys);
        const Bytes root = pki.Root();
        std::ofstream(keys / "test-root.cer", std::ios::binary)
            .write(reinterpret_cast<const char*>(root.data()), static_cast<std::streamsize>(root.size()));
        testRoots = std::make_unique<TTrustStore2>();
        testRoots->AddFolder(keys);
    }

    std::uintmax_t bytes = 0;
    const Bytes smartPart = generation2 && samples.empty() ? pellkit::test::SignedSmartCard(pki) : Bytes();
    const Bytes smartCard = generation2 && samples.empty() ? SmartCardOfBoth(0, smartPart) : Bytes();
    std::size_t ecdsaChecks = 0;
    std::vector<TChecks> sampleChecks;
    if (generation2)
        for (const Bytes& sample : samples)
            sampleChecks.push_back(Generation2Checks(sample, nullptr));
    const TChecks madeUpChecks = generation2 && samples.empty() ? Generation2Checks(smartCard, testRoots.get()) : TChecks{};
    for (int i = 0; i < archives; ++i) {
        const bool vu = i % 5 == 4;
        Bytes data;
        if (!samples.empty())
            data = samples[static_cast<std::size_t>(i) % samples.size()];
        else if (generation2)
            data = SmartCardOfBoth(i, smartPart); // each its own card number: its own row
        else
            data = vu ? Vu(i) : Card(i);
        if (generation2)
            ecdsaChecks += static_cast<std::size_t>(
                (samples.empty() ? madeUpChecks : sampleChecks[static_cast<std::size_t>(i) % samples.size()]).count);
        std::ofstream out(folder / ("A_" + std::to_string(i) + ".DDD"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        bytes += data.size();
    }
    std::fprintf(stderr, "register: %d %sarchives (%s), %.1f MB\n", archives, generation2 ? "generation-2 " : "",
                 samples.empty() ? "made-up" : "samples", static_cast<double>(bytes) / 1e6);

    reg::TRegisterOptions run;
    run.cacheFile = dir.Path() / "cache" / "register.db";
    run.today = kToday;
    if (testRoots)
        run.trustedKeys = keys;
    const auto timed = [&](reg::TRegister& result) {
        const auto start = bench::Clock::now();
        result = reg::BuildRegister({folder}, run);
        return bench::Seconds(bench::Clock::now() - start);
    };
    reg::TRegister first;
    reg::TRegister second;
    // CPU time of every thread: on a machine shared with other builds the
    // wall time shows the load, this what the run itself needs.
    const std::clock_t cpuStart = std::clock();
    const double firstSeconds = timed(first);
    const double firstCpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double secondSeconds = timed(second);
    if (second.filesCached != static_cast<std::size_t>(archives) || second.rows.size() != first.rows.size()) {
        bench::Row("Register", "second run", "the cache did not answer for every file");
        return 1;
    }
    const std::string what = std::to_string(archives) + (samples.empty() ? " made-up" : " sample") +
                             (generation2 ? " generation-2" : "") + " archives";
    if (generation2) {
        // The samples verify whole; a made-up card's generation-1 application is not signed.
        std::size_t valid = 0;
        for (const reg::TRegisterRow& row : first.rows)
            valid += row.verdict == views::TVerdict::Valid ? 1 : 0;
        if (first.rows.empty() || ecdsaChecks == 0 || (!samples.empty() && valid != first.rows.size())) {
            bench::Row("Register", what, "not every archive verified valid: the checks were not all made");
            return 1;
        }
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        bench::Row("Register", what + ", first run (every file read and verified)", bench::Fixed(firstSeconds, 2) + " s",
                   "< 45 s", bench::Verdict(archives < 10000 || firstSeconds < 45.0));
        bench::Row("Register", what + ", first run: CPU of all threads, and that over " + std::to_string(cores) + " cores",
                   bench::Fixed(firstCpu, 2) + " s, " + bench::Fixed(firstCpu / cores, 2) + " s");
        // What OpenSSL alone needs for the same ECDSA checks of the data, on the cores the workers use.
        const std::string curve = samples.empty() ? madeUpChecks.curve : sampleChecks.front().curve;
        const double perCheck = OpenSslCheckSeconds(curve.empty() ? "brainpoolP256r1" : curve.c_str());
        const double alone = perCheck * static_cast<double>(ecdsaChecks) / cores;
        bench::Row("Register", what + ", the ECDSA checks alone (" + std::to_string(ecdsaChecks) + " at " +
                                   bench::Fixed(perCheck * 1e3, 3) + " ms, OpenSSL, over " + std::to_string(cores) +
                                   " cores)",
                   bench::Fixed(alone, 2) + " s");
        bench::Row("Register", what + ", first run / ECDSA checks alone (wall; CPU over the cores)",
                   bench::Fixed(firstSeconds / std::max(alone, 1e-9), 2) + "; " +
                       bench::Fixed(firstCpu / cores / std::max(alone, 1e-9), 2));
    } else {
        bench::Row("Register", what + ", first run (every file read)", bench::Fixed(firstSeconds, 2) + " s");
    }
    bench::Row("Register", what + ", second run (from the cache)", bench::Fixed(secondSeconds, 2) + " s", "< 3 s",
               bench::Verdict(archives < 10000 || secondSeconds < 3.0));
    bench::Row("Register", what + ", second run / first run",
               bench::Fixed(secondSeconds / std::max(firstSeconds, 1e-9), 3));
    return 0;
}
