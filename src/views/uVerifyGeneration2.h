#pragma once
// The smart tachograph half of the verification (uVerifyView): the ECDSA
// chain to an EU generation-2 root and every signed part it covers.

#include "uVerifyView.h"

class T1CDriverCard;
class TVuDownload;
struct TVuBlockEntry;

namespace views {

// A certificate of a generation-2 chain as a line of the verification.
TCertificateCheck CertificateLine(const TCvCertificateCheck& c, const char* equipmentSubject);

// The generation-2 application's chain (C101h <- C108h <- root, through the
// C109h link when the chain needs it) and each of its signed files, when the
// image holds that application.
void AddCardGeneration2(TVerification& v, std::span<const std::uint8_t> image, std::size_t offsetInFile,
                        const TTrustStore2& roots);

// The VU certificate <- member state certificate <- root of the smart
// overview, once for every smart block.
TChainCheck SmartVuChain(const TVuDownload& vu, const TTrustStore2& roots);
void AddSmartVuCertificates(TVerification& v, const TChainCheck& chain);
// A smart block's record arrays against its signature array.
void CheckSmartVuPart(TSignedPartCheck& part, std::span<const std::uint8_t> download, const TVuBlockEntry& entry,
                      const TChainCheck& chain);

} // namespace views
