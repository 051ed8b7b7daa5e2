#include "uRegisterFile.h"

#include "uRegisterReasons.h"

#include "u1bUtils.h"
#include "uCard1BFile.h"
#include "uDriverCardImage.h"
#include "uCardView.h"
#include "uFileRead.h"
#include "uImageKind.h"
#include "uMemoryStream.h"
#include "uTachy1BDownload.h"
#include "uTachy1BStruct.h"
#include "uTachy1CBlock.h"
#include "uViewText.h"
#include "uVuView.h"

#include <algorithm>

namespace reg {
namespace {

// Enough of a file that is too large to tell whether it looks like a download.
constexpr std::size_t kHeadSize = 64 * 1024;

TFileFacts Unreadable(std::string reason)
{
    TFileFacts facts;
    facts.kind = TFileKind::Unreadable;
    facts.reason = std::move(reason);
    return facts;
}

std::string Nation(std::uint8_t code, const std::string& alpha)
{
    if (!alpha.empty())
        return alpha;
    // A code that names no country still tells two nations apart.
    return Hex2(code) + "h";
}

std::string Holder(const std::string& surname, const std::string& firstNames)
{
    if (surname.empty() || firstNames.empty())
        return surname + firstNames;
    return surname + ", " + firstNames;
}

TFileFacts ReadCard(std::span<const std::uint8_t> bytes, std::size_t start, TCertificateStore& store,
                    const TTrustStore2* roots2)
{
    const auto image = bytes.subspan(start);
    TMemoryStream stream = TMemoryStream::Borrow(image);
    TDriverCardImage whole;
    whole.Load(stream);
    if (const auto stop = whole.ReadStop())
        return Unreadable(reason::Fill(reason::kCardUnreadable, {stop->text, std::to_string(stop->offset + start)}));
    const T1BDriverCard& card = whole.Generation1();
    if (!whole.HasIdentification()) {
        // A national variant frames its files alike: say why it is not read.
        for (const auto& problem : views::VerifyCardImage(image, store, start, roots2).problems)
            if (problem.kind == views::TVerificationProblem::TKind::ForeignLayout)
                return Unreadable(reason::Fill(reason::kForeignLayout, {problem.detail}));
        return Unreadable(reason::kNoIdentification);
    }

    // The walk takes a file cut short as far as it goes; the register must not
    // take a card number or a download time from a half.
    for (const int slot : {T1BDriverCard::kIdentification, T1BDriverCard::kCardDownload}) {
        const TEFFile* file = card.Slot(slot);
        if (file && file->HasData && card.DataBody(*file).size() != file->BodyLength)
            return Unreadable(
                reason::Fill(reason::kCutShort, {std::string(file->Name()), std::to_string(file->BodyLength)}));
    }
    // Named by the application the views read: the number is the same in both.
    const views::TCardView view = views::ViewCard(whole);
    if (view.identity.cardNumber.empty())
        return Unreadable(reason::kNoCardNumber);
    TFileFacts facts;
    facts.kind = TFileKind::DriverCard;
    facts.cardNumber = view.identity.cardNumber;
    facts.holder = Holder(view.identity.surname, view.identity.firstNames);
    facts.nation = Nation(view.identity.issuingNation, view.identity.issuingNationAlpha);
    facts.nationCode = view.identity.issuingNation;
    if (view.identity.expiryDate != 0)
        facts.cardExpiry = views::IsoDate(view.identity.expiryDate);
    facts.cardExpiryTime = view.identity.expiryDate;
    facts.lastDownload = view.lastDownload.value_or(0);
    facts.verdict = views::VerifyCardImage(image, store, start, roots2).Overall();
    return facts;
}

TFileFacts ReadVu(std::span<const std::uint8_t> bytes, TCertificateStore& store, const TTrustStore2* roots2)
{
    // The download starts at the overview's 76h.
    TMemoryStream stream = TMemoryStream::Borrow(bytes);
    TVuDownload download;
    download.LoadFromStream(stream);
    const auto overviews = download.BlocksOf<TF7601>();
    const auto smartOverviews = download.BlocksOf<vu1c::TVuOverview>();
    if (overviews.empty() && smartOverviews.empty()) {
        if (const auto& stop = download.Stop())
            return Unreadable(DescribeStop(*stop));
        return Unreadable(reason::kNoOverview);
    }

    // The blocks after a readable overview may be cut short: the identity and
    // the download time stand, and the verdict tells what could not be checked.
    const views::TVuView view = views::ViewVu(download);
    TFileFacts facts;
    facts.kind = TFileKind::VehicleUnit;
    facts.registration = view.registration.number;
    facts.nation = Nation(view.registration.nation, view.registration.nationAlpha);
    facts.nationCode = view.registration.nation;
    facts.vin = view.vin;
    if (view.technical)
        if (const views::TCalibrationView* calibration = views::LatestCalibration(*view.technical)) {
            facts.nextCalibration = calibration->nextCalibration;
            facts.calibrationTime = calibration->newTime;
        }
    for (const TF7601* overview : overviews)
        facts.lastDownload = std::max(facts.lastDownload, overview->CurrentDateTime());
    for (const vu1c::TVuOverview* overview : smartOverviews)
        facts.lastDownload = std::max(facts.lastDownload, overview->CurrentDateTime());
    facts.verdict = views::VerifyVuDownload(bytes, store, 0, roots2).Overall();
    return facts;
}

TFileFacts TooLarge(std::span<const std::uint8_t> head, std::uintmax_t size)
{
    if (DetectImage(head).kind == TImageKind::Unknown)
        return {};
    return Unreadable(reason::Fill(reason::kTooLarge, {std::to_string(size)}));
}

TFileFacts Failed(const char* form, const std::string& detail)
{
    TFileFacts facts = Unreadable(reason::Fill(form, {detail}));
    facts.lasting = false;
    return facts;
}

} // namespace

TFileFacts ReadRegisterBytes(std::span<const std::uint8_t> bytes, const std::vector<TTrustedKey>& trustedKeys,
                             const TTrustStore2* roots2)
{
    if (bytes.size() > kMaxRegisterFileSize)
        return TooLarge(bytes.first(kHeadSize), bytes.size());
    const TImage image = DetectImage(bytes);
    if (image.kind == TImageKind::Unknown)
        return {};
    // A store of its own: a certificate that one file set must never open the next file's.
    TCertificateStore store(trustedKeys);
    if (image.kind != TImageKind::VuOverview)
        return ReadCard(bytes, image.start, store, roots2);
    return ReadVu(bytes, store, roots2);
}

TFileFacts ReadRegisterFile(const std::filesystem::path& path, const std::vector<TTrustedKey>& trustedKeys,
                            const TTrustStore2* roots2)
{
    // Regular files only: what was a file when the folder was listed may be a
    // FIFO now, and opening that would wait for a writer for good.
    const TFileContent file = ReadWholeFile(path, kMaxRegisterFileSize, TOpenRule::RegularOnly, kHeadSize);
    switch (file.failure) {
    case TReadFailure::None: return ReadRegisterBytes(file.bytes, trustedKeys, roots2);
    case TReadFailure::TooLarge: return TooLarge(file.bytes, file.size);
    case TReadFailure::CannotOpen: return Failed(reason::kCannotOpen, file.Reason());
    case TReadFailure::IsFolder:
    case TReadFailure::NotRegular:
    case TReadFailure::CannotRead: break;
    }
    return Failed(reason::kCannotRead, file.Reason());
}

std::vector<TTrustedKey> RegisterTrustedKeys(const std::filesystem::path& directory)
{
    TCertificateStore store;
    if (!directory.empty())
        store.SetTrustedKeyDirectory(directory);
    std::vector<TTrustedKey> keys;
    for (const auto& key : store.TrustedKeys())
        keys.push_back({key->HolderReferenceText(), key->ModulusText(), key->ExponentText()});
    return keys;
}

} // namespace reg
