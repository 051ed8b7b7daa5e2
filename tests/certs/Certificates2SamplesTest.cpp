// The real generation-2 downloads: every certificate chains to the built-in
// EU root and every signature holds. Nothing personal is printed: on a
// failure only what failed and where.

#include "Samples.h"
#include "SmartVuBuilder.h"
#include "uCardBlocks.h"
#include "uCertificates2.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Span = std::span<const std::uint8_t>;

// The EU root, the store every sample must verify with.
const TTrustStore2& EuStore()
{
    // Default-constructed, so it holds only the built-in root. It is built once on first use and
    // shared by both tests.
    static const TTrustStore2 store;
    return store;
}

} // namespace

TEST(Certificates2Samples, CardChainsAndEveryGeneration2FileVerify)
{
    for (const char* name : {"card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd"}) {
        SCOPED_TRACE(name);
        PELLKIT_REQUIRE_SAMPLE(bytes, name);
        std::map<std::uint16_t, Span> certificates;
        std::vector<std::pair<const TCardBlockHeader*, const TCardBlockHeader*>> signedFiles;
        const std::vector<TCardBlockHeader> blocks = SplitCardBlocks(bytes);
        // Collects kind-2 blocks with fids 0xC100 to 0xC109 as certificates keyed by fid; a later
        // block with the same fid replaces an earlier one. A kind-2 block directly followed by a
        // kind-3 block with the same fid is paired as data and signature.
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (blocks[i].kind != 2)
                continue;
            if (blocks[i].fid >= 0xC100 && blocks[i].fid <= 0xC109)
                certificates[blocks[i].fid] = blocks[i].body;
            if (i + 1 < blocks.size() && blocks[i + 1].kind == 3 && blocks[i + 1].fid == blocks[i].fid)
                signedFiles.emplace_back(&blocks[i], &blocks[i + 1]);
        }
        // The chain below needs these three fids, and operator[] would otherwise insert empty
        // spans.
        ASSERT_TRUE(certificates.count(0xC101) && certificates.count(0xC108) && certificates.count(0xC109));

        TChainInput input;
        input.equipment = certificates[0xC101];
        input.memberState = certificates[0xC108];
        input.links = {certificates[0xC109]};
        input.equipmentTypes = {equipment::kDriverCardSign};
        const TChainCheck chain = CheckCertificateChain(EuStore(), input);
        ASSERT_EQ(chain.verdict, TSignatureVerdict::Valid) << chain.reason;
        EXPECT_EQ(chain.root, "FD45432001FFFF01");
        // Equipment, member state and root, in that order. The C109 link file in these samples is
        // blank and adds nothing.
        ASSERT_EQ(chain.certificates.size(), 3u) << "the blank link file is no certificate";
        EXPECT_EQ(chain.certificates[1].authorityReference, "FD45432001FFFF01");
        EXPECT_EQ(chain.certificates[1].curve, "NIST P-256");
        EXPECT_EQ(chain.certificates[2].curve, "brainpoolP256r1");

        // A lower bound, so a split that found almost no signed pairs still fails.
        EXPECT_GE(signedFiles.size(), 10u);
        for (const auto& [data, signature] : signedFiles) {
            SCOPED_TRACE(data->fid);
            EXPECT_EQ(VerifySignedData(chain, data->body, signature->body).verdict, TSignatureVerdict::Valid);
            // Flips the lowest bit of the middle byte. The same signature must then be Invalid.
            std::vector<std::uint8_t> changed(data->body.begin(), data->body.end());
            changed[changed.size() / 2] ^= 0x01;
            EXPECT_EQ(VerifySignedData(chain, changed, signature->body).verdict, TSignatureVerdict::Invalid);
        }
    }
}

TEST(Certificates2Samples, VuChainAndEveryTransferResponseVerify)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, "vu-pl-gen2v2.ddd");
    const Span all(bytes);
    const std::vector<pellkit::test::SmartResponse> responses = pellkit::test::SplitSmartResponses(all);
    ASSERT_FALSE(responses.empty());
    // The last response must end at the file's last byte, so responses cover the whole download.
    ASSERT_EQ(responses.back().end, all.size()) << "the download is not transfer responses throughout";
    ASSERT_GE(responses.size(), 3u);

    const pellkit::test::SmartResponse& overview = responses[0];
    Span memberState, vu;
    // Array types 0x04 and 0x0F of the first response give the member-state and VU certificates
    // after their first 5 bytes. If a type repeats, the later array wins.
    for (const auto& [type, array] : overview.arrays) {
        if (type == 0x04)
            memberState = array.subspan(5);
        if (type == 0x0F)
            vu = array.subspan(5);
    }
    TChainInput input;
    input.equipment = vu;
    input.memberState = memberState;
    input.equipmentTypes = {equipment::kVehicleUnitSign};
    const TChainCheck chain = CheckCertificateChain(EuStore(), input);
    ASSERT_EQ(chain.verdict, TSignatureVerdict::Valid) << chain.reason;
    EXPECT_EQ(chain.root, "FD45432001FFFF01");

    for (const pellkit::test::SmartResponse& r : responses) {
        SCOPED_TRACE(r.start);
        // The overview's signature leaves out its two certificate arrays.
        std::vector<std::uint8_t> signedBytes;
        // Each response's arrays are joined in order to form its signed bytes.
        for (const auto& [type, array] : r.arrays)
            if (&r != &overview || (type != 0x04 && type != 0x0F))
                signedBytes.insert(signedBytes.end(), array.begin(), array.end());
        EXPECT_EQ(VerifySignedData(chain, signedBytes, r.signature).verdict, TSignatureVerdict::Valid);
        // Flips the lowest bit of the last signed byte, which must turn the verdict Invalid.
        signedBytes[signedBytes.size() - 1] ^= 0x01;
        EXPECT_EQ(VerifySignedData(chain, signedBytes, r.signature).verdict, TSignatureVerdict::Invalid);
    }
}
