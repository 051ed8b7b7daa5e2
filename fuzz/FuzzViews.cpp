// The decoded views over a card image or VU download (a first byte of 76h
// makes it a download): activity spans and totals, the card and VU views and
// the verification part by part. Spans lie in their day, totals add up the
// spans, every text is UTF-8, every part lies in the file.

#include "FuzzCheck.h"

#include "uCard1BFile.h"
#include "uCardView.h"
#include "uCertificates.h"
#include "uTachy1BDownload.h"
#include "uVerifyView.h"
#include "uVuView.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

// Date must be a midnight, a multiple of 86400 seconds. Each span must start no earlier than that
// midnight, end no earlier than it starts, and end at most 86400 seconds after it, so a span may
// end exactly at the next midnight. For date 86400, a span from 90000 to 172800 passes, but an end
// of 172801 fails because 172801 - 86400 = 86401. The totals are rebuilt from a default
// TActivityTotals by adding every span, and must equal the stored ones.
void CheckDay(std::uint32_t date, const std::vector<views::TActivitySpan>& spans, const views::TActivityTotals& totals)
{
    FUZZ_CHECK(date % 86400 == 0);
    views::TActivityTotals sum;
    for (const views::TActivitySpan& span : spans) {
        FUZZ_CHECK(span.start >= date && span.start <= span.end && span.end - date <= 86400);
        sum.Add(span);
    }
    FUZZ_CHECK(sum == totals);
}

// Each part's offset and length are checked against the input size separately. Overall() is called
// only so its code runs under the fuzzer; its result is dropped.
void CheckVerification(const views::TVerification& v, std::size_t size)
{
    for (const auto& part : v.parts)
        FUZZ_CHECK(part.offset <= size && part.length <= size);
    (void)v.Overall();
}

void Card(std::span<const std::uint8_t> bytes)
{
    TMemoryStream stream = TMemoryStream::Borrow(bytes);
    T1BDriverCard card;
    // A failed load is not fatal: the view is built from whatever the card holds after a partial
    // load, so the views must also cope with half-read cards.
    try {
        card.LoadImage(stream);
    } catch (const ETachoError&) {
    }
    const views::TCardView view = views::ViewCard(card);
    FUZZ_CHECK(Utf8(view.identity.surname) && Utf8(view.identity.firstNames) && Utf8(view.identity.issuingAuthority));
    for (const auto& vehicle : view.vehicles)
        FUZZ_CHECK(Utf8(vehicle.registration.number));
    for (const auto& day : view.activities)
        CheckDay(day.date, day.spans, day.totals);
    TCertificateStore store;
    // Verification works on the raw bytes, not the loaded card, with a freshly made certificate
    // store.
    CheckVerification(views::VerifyCardImage(bytes, store), bytes.size());
}

void Vu(std::span<const std::uint8_t> bytes)
{
    TMemoryStream stream = TMemoryStream::Borrow(bytes);
    TVuDownload download;
    download.LoadFromStream(stream);
    const views::TVuView view = views::ViewVu(download);
    FUZZ_CHECK(Utf8(view.vin) && Utf8(view.registration.number) && Utf8(view.lastDownload.companyOrWorkshop));
    for (const auto& insertion : view.cardInsertions)
        FUZZ_CHECK(Utf8(insertion.surname) && Utf8(insertion.firstNames));
    for (const auto& lock : view.companyLocks)
        FUZZ_CHECK(Utf8(lock.companyName) && Utf8(lock.companyAddress));
    for (const auto& day : view.activities)
        for (const auto& slot : day.perSlot)
            CheckDay(day.date, slot.spans, slot.totals);
    // The view must show exactly one entry per block that the download split off.
    FUZZ_CHECK(view.blocks.size() == download.Blocks().size());
    TCertificateStore store;
    const views::TVerification verification = views::VerifyVuDownload(bytes, store);
    CheckVerification(verification, bytes.size());
    // Verification may add parts of its own, but it needs at least one part per loaded block.
    FUZZ_CHECK(verification.parts.size() >= download.Blocks().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    // The size test keeps data[0] from being read on empty input, which goes to the card path.
    if (size > 0 && data[0] == 0x76)
        Vu(bytes);
    else
        Card(bytes);
    return 0;
}
