#pragma once
// Smart tachograph cards and VU downloads signed for real with a made-up
// authority: a root, a member state and an equipment key made at run time,
// certificates issued down that chain, every signed part signed with the
// equipment key.
//
//   const SmartPki pki("brainpoolP256r1", "brainpoolP256r1", "brainpoolP256r1");
//   Bytes card = SignedSmartCard(pki);        // verifies with pki.Root() as a trusted root
//   Bytes vu = SignedSmartVu(pki);
//
// Nothing of the program is used: blocks and record arrays are walked here.

#include "CvCertificateBuilder.h"

#include <cstdint>
#include <map>
#include <string>

namespace pellkit::test {

// Not the EU root's reference: a test root must never pass for it.
inline const std::string kTestG2RootRef = "FD45432091FFFF01";
inline const std::string kTestG2MsRef = "28504C2015FFFF01";
inline const std::string kTestG2EquipmentRef = "0000000123456789";

struct SmartPki {
    EcTestKey root, ms, equipment;
    std::string rootRef;

    SmartPki(const char* rootCurve, const char* msCurve, const char* equipmentCurve,
             std::string reference = kTestG2RootRef);
    // Self-signed, EU root CA.
    Bytes Root() const;
    Bytes MemberState() const;
    // Equipment type 17 for a driver card, 19 for a VU.
    Bytes Equipment(std::uint8_t type) const;
};

// The builder's smart card (the generation-2 application alone, made by
// MakeSmartCardFiles) with pki's certificates, an empty link file and every
// file signed; certificates replaces whole files by FID (C108h, C109h, ...).
Bytes SignedSmartCard(const SmartPki& pki, const std::map<std::uint16_t, Bytes>& certificates = {});
// Signs every kind 03h block of an image anew over the kind 02h block before it.
Bytes ResignSmartCardImage(std::span<const std::uint8_t> image, const EcTestKey& key);

// MakeSmartVuDownload(2, days) with pki's certificates and every response signed.
Bytes SignedSmartVu(const SmartPki& pki, int days = 2);

} // namespace pellkit::test
