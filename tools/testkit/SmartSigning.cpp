/*
 * Re-signs test tachograph data with a key chain made at run time. SmartPki holds root,
 * member-state and equipment keys and issues their certificates down that chain.
 * ResignSmartCardImage rewrites a card image's signature blocks. SignedSmartCard and SignedSmartVu
 * take builder output, put the chain's certificates in and then sign over the result. Signing is
 * always the last step, so the signatures cover the final bytes.
 */
#include "SmartSigning.h"

#include "SmartCardBuilder.h"
#include "SmartVuBuilder.h"

#include <stdexcept>

namespace pellkit::test {

namespace {

// Reads a big-endian 16-bit value. The caller must keep at + 1 inside bytes.
std::size_t BE16At(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::size_t{bytes[at]} << 8 | bytes[at + 1];
}

// Lays out a card image block: a 2-byte FID, a kind byte, a 2-byte big-endian length, then the
// body. A body over 65535 bytes would have its length cut by the cast.
Bytes Block(std::uint16_t fid, std::uint8_t kind, std::span<const std::uint8_t> body)
{
    Bytes out = BE16(fid);
    out.push_back(kind);
    Append(out, BE16(static_cast<std::uint16_t>(body.size())));
    Append(out, body);
    return out;
}

} // namespace

SmartPki::SmartPki(const char* rootCurve, const char* msCurve, const char* equipmentCurve, std::string reference)
    : root(rootCurve), ms(msCurve), equipment(equipmentCurve), rootRef(std::move(reference))
{
}

Bytes SmartPki::Root() const
{
    // CAR and CHR are both the root reference and root signs its own key, which makes the
    // certificate self-signed.
    return CvCertificate({.car = KeyReference(rootRef), .chr = KeyReference(rootRef), .equipmentType = 13}, root, root);
}

Bytes SmartPki::MemberState() const
{
    return CvCertificate({.car = KeyReference(rootRef), .chr = KeyReference(kTestG2MsRef), .equipmentType = 14}, ms,
                         root);
}

Bytes SmartPki::Equipment(std::uint8_t type) const
{
    return CvCertificate({.car = KeyReference(kTestG2MsRef), .chr = KeyReference(kTestG2EquipmentRef),
                          .equipmentType = type},
                         equipment, ms);
}

Bytes ResignSmartCardImage(std::span<const std::uint8_t> image, const EcTestKey& key)
{
    Bytes out;
    std::span<const std::uint8_t> lastData;
    // Each block has a 5-byte header, and bytes after the last whole header are not copied to out.
    // For the header 05 01 02 00 10, fid is 0501h, kind is 02h and the body is the next 16 bytes.
    for (std::size_t at = 0; at + 5 <= image.size();) {
        const auto fid = static_cast<std::uint16_t>(BE16At(image, at));
        const std::uint8_t kind = image[at + 2];
        const std::size_t length = BE16At(image, at + 3);
        if (at + 5 + length > image.size())
            throw std::invalid_argument("ResignSmartCardImage: a block runs past the image");
        const auto body = image.subspan(at + 5, length);
        if (kind == 0x03) {
            // A signature block is replaced by a signature over the latest kind 02h body. If no
            // such body came before it, the empty span is signed.
            Append(out, Block(fid, kind, key.Sign(lastData)));
        } else {
            if (kind == 0x02)
                lastData = body;
            Append(out, Block(fid, kind, body));
        }
        at += 5 + length;
    }
    return out;
}

Bytes SignedSmartCard(const SmartPki& pki, const std::map<std::uint16_t, Bytes>& certificates)
{
    SmartCard made;
    made.generation1 = false;
    SmartCardFiles files = MakeSmartCardFiles(made);
    *files.Find(0xC101) = pki.Equipment(17);
    *files.Find(0xC108) = pki.MemberState();
    *files.Find(0xC109) = Bytes(files.Find(0xC109)->size(), 0x00); // no link, as on the cards in service
    // The caller's files are written after the PKI's, so they override C101h, C108h or C109h.
    for (const auto& [fid, bytes] : certificates)
        *files.Find(fid) = bytes;
    // Signing after assembly makes every signature cover the final file contents.
    return ResignSmartCardImage(AssembleSmartCardImage(made, files), pki.equipment);
}

Bytes SignedSmartVu(const SmartPki& pki, int days)
{
    const Bytes made = MakeSmartVuDownload(2, days);
    const std::vector<SmartResponse> responses = SplitSmartResponses(made);
    // The split must reach the download's end, otherwise trailing arrays would be dropped without
    // notice.
    if (responses.empty() || responses.back().end != made.size())
        throw std::invalid_argument("SignedSmartVu: a record array runs past the download");
    Bytes out;
    for (const SmartResponse& r : responses) {
        Bytes arrays, covered;
        for (const auto& [type, whole] : r.arrays) {
            Bytes array(whole.begin(), whole.end());
            if (type == 0x04)
                array = RecordArray(0x04, {pki.MemberState()});
            else if (type == 0x0F)
                array = RecordArray(0x0F, {pki.Equipment(19)});
            else
                Append(covered, array); // the overview's signature leaves out its certificates
            Append(arrays, array);
        }
        // The split kept the old signature apart, so this new 08h array is the response's only
        // signature. It is signed over the non-certificate arrays in their order.
        Append(arrays, RecordArray(0x08, {pki.equipment.Sign(covered)}));
        Append(out, MakeSmartResponse(r.trep, arrays));
    }
    return out;
}

} // namespace pellkit::test
