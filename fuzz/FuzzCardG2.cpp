// A driver card image through the reader of both applications, whole and
// quick, then everything the rest of the program takes from it: the display
// tree, the identity, the spans of every generation-2 file and its notes,
// and the card views. Spans and notes lie in the image, spans in their day,
// totals add up, texts are UTF-8, positions within the globe, lists in order.

#include "FuzzTree.h"

#include "uCardCompleteness.h"
#include "uCardView.h"
#include "uDriverCardImage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// A block's body starts 5 bytes after its header and may be shorter than announced, but never
// longer, when the image is cut short. It must still end inside the image, and Body must hand back
// exactly bodyLength bytes. For example, with a header at 100 in a 155-byte image announcing 300,
// the body runs 105..155 with a length of 50.
void CheckSpan(const T1CDriverCard& card, const TCardBlockSpan& span, std::size_t size)
{
    FUZZ_CHECK(span.bodyOffset == span.headerOffset + 5);
    FUZZ_CHECK(span.bodyLength <= span.announced);
    FUZZ_CHECK(span.bodyOffset + span.bodyLength <= size);
    FUZZ_CHECK(card.Body(span).size() == span.bodyLength);
}

// The generation-2 part holds the whole raw image, so its size matches the input. Each file it
// lists has a data block, a signature block or both, and each is checked as a span. A note may sit
// at offset == size, at the very end, but must carry text.
void CheckGeneration2(const T1CDriverCard& card, std::size_t size)
{
    FUZZ_CHECK(card.RawImage().size() == size);
    for (const card1c::TEFFile* file : card.Files()) {
        FUZZ_CHECK(file->HasData() || file->HasSignature());
        if (file->HasData())
            CheckSpan(card, *file->DataBlock(), size);
        if (file->HasSignature())
            CheckSpan(card, *file->SignatureBlock(), size);
    }
    for (const TCardNote& note : card.Notes())
        FUZZ_CHECK(note.offset <= size && !note.text.empty());
}

// An absent coordinate counts as 0 through value_or, so only coordinates that are present can fail
// the ±90 and ±180 bounds.
void CheckPosition(const views::TGnssPositionView& position)
{
    FUZZ_CHECK(std::abs(position.latitude.value_or(0)) <= 90.0);
    FUZZ_CHECK(std::abs(position.longitude.value_or(0)) <= 180.0);
}

// Requires the list to be non-decreasing by the key the lambda picks. Equal times pass, and lists
// of 0 or 1 entries pass trivially.
template <class List, class Time> void CheckOrder(const List& list, Time time)
{
    for (std::size_t i = 1; i < list.size(); ++i)
        FUZZ_CHECK(time(list[i - 1]) <= time(list[i]));
}

// Runs only after a full load, since the quick identification load has no views to check.
void CheckViews(const TDriverCardImage& card)
{
    const views::TCardView view = views::ViewCard(card);
    // The generation the view reports must agree with the one asked of the card directly.
    FUZZ_CHECK(view.generation == views::ViewedGeneration(card));
    FUZZ_CHECK(Utf8(view.identity.surname) && Utf8(view.identity.firstNames) && Utf8(view.identity.issuingAuthority));
    for (const auto& vehicle : view.vehicles)
        FUZZ_CHECK(Utf8(vehicle.registration.number) && Utf8(vehicle.vin));
    CheckOrder(view.vehicles, [](const auto& v) { return v.firstUse; });
    for (const auto& place : view.places)
        if (place.gnss)
            CheckPosition(*place.gnss);
    CheckOrder(view.places, [](const auto& p) { return p.time; });
    for (const auto& driving : view.gnssAccumulatedDriving)
        CheckPosition(driving.position);
    CheckOrder(view.gnssAccumulatedDriving, [](const auto& d) { return d.time; });
    for (const auto& unit : view.vehicleUnitsUsed)
        FUZZ_CHECK(Utf8(unit.softwareVersion) && unit.time != 0);
    for (const auto& crossing : view.borderCrossings)
        CheckPosition(crossing.position);
    // Border crossings carry their time inside the position, so they are ordered by that.
    CheckOrder(view.borderCrossings, [](const auto& b) { return b.position.time; });
    for (const auto& load : view.loadUnloadOperations)
        CheckPosition(load.position);
    CheckOrder(view.loadUnloadOperations, [](const auto& l) { return l.time; });
    CheckOrder(view.loadTypeEntries, [](const auto& l) { return l.time; });
    for (const auto& day : view.activities) {
        // Each activity day starts at midnight, a whole multiple of 86400 seconds.
        FUZZ_CHECK(day.date % 86400 == 0);
        views::TActivityTotals sum;
        for (const views::TActivitySpan& span : day.spans) {
            // The end may equal date + 86400, the midnight that closes the day. For date 86400, a
            // span 172000..172800 passes, and one ending at 172801 fails.
            FUZZ_CHECK(span.start >= day.date && span.start <= span.end && span.end - day.date <= 86400);
            sum.Add(span);
        }
        // Totals rebuilt by adding every span must equal the totals the view stores for that day.
        FUZZ_CHECK(sum == day.totals);
    }
    // The standalone day list and the view must count the same days.
    FUZZ_CHECK(views::CardActivityDays(card).size() == view.activities.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The same bytes go through both the full load and the identification-only load.
    for (const bool identificationOnly : {false, true}) {
        // A fresh stream and card on each pass keep one load from seeing the other's state.
        TMemoryStream stream(data, size);
        TDriverCardImage card;
        if (identificationOnly)
            card.LoadIdentification(stream);
        else
            card.Load(stream);
        // Whatever the damage and whichever mode, the reader must consume every input byte.
        FUZZ_CHECK(stream.Position() == size);
        if (const auto& stop = card.Generation1Stop())
            FUZZ_CHECK(stop->offset <= size);
        CheckGeneration2(card.Generation2(), size);
        fuzz::WalkTree(card);
        (void)card.HasIdentification();
        (void)card.IssuingNation();
        // The card number is held to 16 bytes and the surname to 35.
        FUZZ_CHECK(card.CardNumberText().size() <= 16 && card.SurnameText().size() <= 35);
        (void)card.FirstNamesText();
        (void)card.LastDownloadTime();
        // What the download's storage pass says of the card, and why it has no name.
        if (const auto stop = card.ReadStop())
            FUZZ_CHECK(stop->offset <= size && !stop->text.empty());
        // Each gap names its file, and its present count stays within the input size.
        for (const TCardFileGap& gap : CardCompleteness(card).gaps)
            FUZZ_CHECK(!gap.file.empty() && gap.present <= size);
        const TNoIdentification why = WhyNoIdentification(card);
        // None is returned exactly when identification was read and the card number text is not
        // empty.
        FUZZ_CHECK((why == TNoIdentification::None) == (card.HasIdentification() && !card.CardNumberText().empty()));
        if (!identificationOnly)
            CheckViews(card);
    }
    return 0;
}
