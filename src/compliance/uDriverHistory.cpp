/*
 * Gathers driver card images and VU downloads into one history per driver, plus the periods of
 * driving without a card for each vehicle. For each day it keeps only the highest-ranked archive:
 * one card record per driver day, and one VU record per driver, day and vehicle. Finish merges
 * card days and VU days in date order into a single timeline. AnalyseHistory then analyses a
 * window with 35 days of context on each side. Add and AddUnreadable may be called any number of
 * times before Finish, which hands everything over and starts a fresh state.
 */
#include "uDriverHistory.h"

#include "uCardView.h"
#include "uDriverCardImage.h"
#include "uImageKind.h"
#include "uMemoryStream.h"
#include "uTachy1BDownload.h"
#include "uViewText.h"
#include "uVuView.h"

#include <algorithm>
#include <exception>
#include <set>
#include <tuple>
#include <utility>

namespace compliance {
namespace {

constexpr std::uint32_t kDaySeconds = 86400;
// The context on each side of an analysed window, so that rules looking back or ahead see data
// beyond it.
constexpr std::uint32_t kContextSeconds = 35 * kDaySeconds;

// Which of two archives holding a day wins: the newer download, then the
// newer file, then the one added later.
struct TRank {
    std::uint32_t download = 0;
    std::uint32_t fileTime = 0;
    std::size_t file = 0;
    // The defaulted comparison is lexicographic in declaration order: download time first, then
    // file time, then the file's index in files.
    auto operator<=>(const TRank&) const = default;
};

struct TDayPart {
    TRank rank;
    std::vector<views::TActivitySpan> spans;
    // A card's day ends where the card was read out; after that, the day is
    // the VUs' to tell.
    std::uint32_t until = UINT32_MAX;
};

// Spans from one archive, kept only while no newer one holds the same.
template <typename Part, typename Item>
void Offer(std::optional<Part>& slot, const TRank& rank, Item item)
{
    // A higher rank discards whatever was collected and starts over, an equal rank appends, and a
    // lower rank is dropped. For example, spans offered at rank A are thrown away once one arrives
    // at a higher rank B.
    if (!slot || slot->rank < rank)
        slot = Part{rank, {}};
    if (slot->rank == rank)
        slot->spans.push_back(std::move(item));
}

struct TDriverState {
    std::uint8_t nation = 0;
    std::string cardNumber;
    std::string surname, firstNames;
    std::optional<TRank> namesFrom;
    // Set once names have come from a card image; after that, VU insertion records no longer
    // replace them.
    bool namesFromCard = false;
    std::map<std::uint32_t, std::optional<TDayPart>> cardDays;
    // day -> vehicle -> the newest download of that vehicle holding the day
    std::map<std::uint32_t, std::map<std::string, std::optional<TDayPart>>> vuDays;
    // A set, so the same condition at the same time from several archives is kept once.
    std::set<std::pair<std::uint32_t, TCondition>> conditions;
};

struct TNoCardPart {
    TRank rank;
    std::vector<TPeriod> spans;
};

struct TVehicleState {
    std::string registration, vin;
    std::map<std::uint32_t, std::optional<TNoCardPart>> days;
};

// Sorts by nation, then number.
std::string DriverKey(std::uint8_t nation, const std::string& number)
{
    // Three decimal digits of the nation, enough for any uint8_t, then a newline, then the number.
    // Nation 7 with number X gives "007\nX", so keys of one nation are grouped and ordered by
    // number.
    const char digits[] = {static_cast<char>('0' + nation / 100), static_cast<char>('0' + nation / 10 % 10),
                           static_cast<char>('0' + nation % 10), '\n'};
    return std::string(digits, sizeof digits) + number;
}

} // namespace

const char* ArchiveKindName(TArchiveKind kind)
{
    switch (kind) {
    case TArchiveKind::DriverCard: return "driver-card";
    case TArchiveKind::VehicleUnit: return "vehicle-unit";
    case TArchiveKind::None: break;
    }
    return "none";
}

struct THistoryBuilder::TState {
    THistoryOptions options;
    std::vector<THistoryFile> files;
    std::map<std::string, TDriverState> drivers;
    std::map<std::string, TVehicleState> vehicles;

    bool Keeps(std::uint32_t day) const
    {
        // day is the day's first second. The day is kept when it overlaps [from, to), and a zero
        // bound means no bound. A from of day + 3600 still keeps the day, because day + 86400
        // exceeds it.
        return (options.from == 0 || day + kDaySeconds > options.from) && (options.to == 0 || day < options.to);
    }

    TDriverState& Driver(std::uint8_t nation, const std::string& number)
    {
        // operator[] creates the state on first use; nation and number are simply rewritten on
        // each later call.
        TDriverState& d = drivers[DriverKey(nation, number)];
        d.nation = nation;
        d.cardNumber = number;
        return d;
    }

    void AddCard(THistoryFile& file, std::span<const std::uint8_t> bytes, std::size_t start, std::uint32_t fileTime);
    void AddVu(THistoryFile& file, std::span<const std::uint8_t> bytes, std::uint32_t fileTime);
};

void THistoryBuilder::TState::AddCard(THistoryFile& file, std::span<const std::uint8_t> bytes, std::size_t start,
                                      std::uint32_t fileTime)
{
    // The kind is set before any check, so a file that fails below still reports what it was taken
    // for.
    file.kind = TArchiveKind::DriverCard;
    TMemoryStream stream = TMemoryStream::Borrow(bytes);
    stream.SetPosition(start);
    TDriverCardImage card;
    card.Load(stream);
    if (const auto& stop = card.Generation1Stop())
        file.warning = DescribeNote(*stop);
    const views::TCardView view = views::ViewCard(card);
    if (!view.hasIdentification) {
        file.error = "the card image has no identification: its days belong to no known card";
        return;
    }
    const std::string& number = view.identity.cardNumber;
    if (number.empty()) {
        file.error = "the card image names no card number";
        return;
    }
    file.download = view.lastDownload.value_or(0);
    // The index is files.size() - 1 because Add pushes this file's record before calling here.
    const TRank rank{file.download, fileTime, files.size() - 1};
    TDriverState& driver = Driver(view.identity.issuingNation, number);
    // Card names replace VU-derived names unconditionally, and replace earlier card names only
    // from a higher rank. namesFrom is always set once namesFromCard is true.
    if (!driver.namesFromCard || *driver.namesFrom < rank) {
        driver.surname = view.identity.surname;
        driver.firstNames = view.identity.firstNames;
        driver.namesFrom = rank;
        driver.namesFromCard = true;
    }
    for (const views::TCardActivityDay& day : view.activities) {
        if (!Keeps(day.date))
            continue;
        auto& part = driver.cardDays[day.date];
        // A card day is replaced whole, and only by an equal or higher rank.
        if (part && rank < part->rank)
            continue;
        part = TDayPart{rank, day.spans, views::RecordedUntil(day)};
    }
    // Conditions are taken whatever the day filter says, and reserved codes are dropped.
    for (const views::TSpecificConditionView& c : view.specificConditions)
        if (const auto condition = ConditionOfType(c.type))
            driver.conditions.insert({c.time, *condition});
}

void THistoryBuilder::TState::AddVu(THistoryFile& file, std::span<const std::uint8_t> bytes, std::uint32_t fileTime)
{
    file.kind = TArchiveKind::VehicleUnit;
    TMemoryStream stream = TMemoryStream::Borrow(bytes);
    TVuDownload download;
    download.LoadFromStream(stream);
    if (const auto& stop = download.Stop())
        file.warning = DescribeStop(*stop);
    const views::TVuView view = views::ViewVu(download);
    file.download = view.currentDateTime;
    const TRank rank{file.download, fileTime, files.size() - 1};
    const std::string vehicleKey =
        !view.vin.empty() ? "vin\n" + view.vin : DriverKey(view.registration.nation, view.registration.number);

    // The driver cards in each slot, with the time they were in it.
    struct TStay {
        views::TSlot slot;
        std::uint32_t from, to;
        TDriverState* driver;
    };
    std::vector<TStay> stays;
    for (const views::TCardInsertionView& in : view.cardInsertions) {
        if (!in.card || in.card->cardType != 1)
            continue;
        const std::string& number = in.card->number;
        if (number.empty())
            continue;
        TDriverState& driver = Driver(in.card->nation, number);
        // VU records supply names only while no card has, and only from a newer rank.
        if (!driver.namesFromCard && (!driver.namesFrom || *driver.namesFrom < rank)) {
            driver.surname = in.surname;
            driver.firstNames = in.firstNames;
            driver.namesFrom = rank;
        }
        const std::uint32_t withdrawal = in.withdrawal;
        // A missing withdrawal, or one before the insertion, leaves the stay open to the end of
        // time.
        const std::uint32_t to = withdrawal == 0 || withdrawal < in.insertion ? UINT32_MAX : withdrawal;
        stays.push_back({in.slot, in.insertion, to, &driver});
    }

    for (const views::TVuActivityDay& day : view.activities) {
        if (!Keeps(day.date))
            continue;
        for (const views::TSlotActivity& slot : day.perSlot)
            for (const views::TActivitySpan& span : slot.spans) {
                // Zero-length and inverted spans are skipped.
                if (span.end <= span.start)
                    continue;
                // Without a card, only driving is kept, and it is recorded against the vehicle
                // instead of a driver.
                if (!span.cardInserted) {
                    if (span.activity != views::TActivity::Driving)
                        continue;
                    TVehicleState& vehicle = vehicles[vehicleKey];
                    vehicle.registration = view.registration.number;
                    vehicle.vin = view.vin;
                    Offer(vehicle.days[day.date], rank, TPeriod{span.start, span.end});
                    continue;
                }
                for (const TStay& stay : stays) {
                    // A span is cut to each stay in the same slot that overlaps it, so one span
                    // may go to several drivers.
                    if (stay.slot != span.slot || stay.from >= span.end || stay.to <= span.start)
                        continue;
                    views::TActivitySpan piece = span;
                    piece.start = std::max(span.start, stay.from);
                    piece.end = std::min(span.end, stay.to);
                    // Whole minutes, as the analysis counts.
                    piece.start -= piece.start % 60;
                    // Both ends are rounded down to the minute: 08:00:30 to 08:10:45 becomes 08:00
                    // to 08:10. A piece that shrinks to nothing is dropped.
                    piece.end -= piece.end % 60;
                    if (piece.end > piece.start)
                        Offer(stay.driver->vuDays[day.date][vehicleKey], rank, piece);
                }
            }
    }
}

THistoryOptions ContextOf(std::uint32_t from, std::uint32_t to)
{
    THistoryOptions o;
    // Widens [from, to] by 35 days on each side, stopping at 0 and UINT32_MAX. A zero to stays
    // zero, meaning unbounded; a from of 10 days becomes 0.
    o.from = from > kContextSeconds ? from - kContextSeconds : 0;
    o.to = to == 0 ? 0 : to < UINT32_MAX - kContextSeconds ? to + kContextSeconds : UINT32_MAX;
    return o;
}

THistoryBuilder::THistoryBuilder(THistoryOptions options) : state_(std::make_unique<TState>())
{
    state_->options = options;
}

THistoryBuilder::~THistoryBuilder() = default;

void THistoryBuilder::Add(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::uint32_t fileTime)
{
    // The record is pushed first, because AddCard and AddVu rank their days by this file's
    // position.
    state_->files.push_back({path, TArchiveKind::None, 0, {}, {}, 0, false});
    THistoryFile& file = state_->files.back();
    const TImage image = DetectImage(bytes);
    try {
        switch (image.kind) {
        case TImageKind::DriverCard: state_->AddCard(file, bytes, image.start, fileTime); return;
        case TImageKind::VuOverview: state_->AddVu(file, bytes, fileTime); return;
        case TImageKind::Unknown: break;
        }
        file.error = "neither a driver card image nor a VU download";
        file.notTachograph = true;
    } catch (const std::exception& e) {
        // The readers keep what they read; this is a fault of ours, not the file's.
        file.error = std::string("cannot read the file: ") + e.what();
    }
}

void THistoryBuilder::AddUnreadable(const std::filesystem::path& path, std::string reason)
{
    state_->files.push_back({path, TArchiveKind::None, 0, std::move(reason), {}, 0, false});
}

THistories THistoryBuilder::Finish()
{
    THistories out;
    auto& files = state_->files;
    for (auto& [key, d] : state_->drivers) {
        TDriverHistory h;
        h.nation = d.nation;
        h.nationAlpha = views::NationAlpha(d.nation);
        h.cardNumber = d.cardNumber;
        h.surname = d.surname;
        h.firstNames = d.firstNames;
        std::set<std::size_t> used;
        // Only what lies from `from` on is taken.
        const auto take = [&](const TDayPart& part, std::uint32_t from = 0) {
            bool any = false;
            for (views::TActivitySpan span : part.spans) {
                span.start = std::max(span.start, from);
                if (span.end <= span.start)
                    continue;
                h.timeline.spans.push_back(span);
                any = true;
            }
            if (!any && from != 0)
                return;
            ++files[part.rank.file].daysUsed;
            used.insert(part.rank.file);
        };
        auto vu = d.vuDays.begin();
        // Card and VU days are both ordered maps, so one pass takes every VU day before each card
        // day whole, then the card day itself.
        for (const auto& [day, part] : d.cardDays) {
            for (; vu != d.vuDays.end() && vu->first < day; ++vu)
                for (const auto& [vehicle, vehiclePart] : vu->second)
                    take(*vehiclePart);
            take(*part);
            // The card's own record of the day wins while it lasts; a VU
            // downloaded later may hold the rest of the day.
            if (vu != d.vuDays.end() && vu->first == day) {
                // Only when the card's record ends before midnight does the VU record for that day
                // add what follows, from the card's end rounded down to the minute. Otherwise that
                // day's VU parts are neither taken nor counted.
                if (part->until < day + kDaySeconds)
                    for (const auto& [vehicle, vehiclePart] : vu->second)
                        take(*vehiclePart, part->until - part->until % 60);
                ++vu;
            }
            ++h.cardDays;
        }
        for (; vu != d.vuDays.end(); ++vu)
            for (const auto& [vehicle, vehiclePart] : vu->second)
                take(*vehiclePart);
        // A day several vehicles hold counts once.
        const auto& cardDays = d.cardDays;
        // VU days are counted only where no card day exists, and once per day, however many
        // vehicles hold it.
        h.vuDays = static_cast<int>(std::count_if(d.vuDays.begin(), d.vuDays.end(),
                                                  [&cardDays](const auto& v) { return !cardDays.contains(v.first); }));
        // A card read is its driver's, days or not; a card named only by a
        // VU's records counts where it gives days.
        if (h.timeline.spans.empty() && !d.namesFromCard)
            continue;
        for (const auto& [time, condition] : d.conditions)
            h.timeline.conditions.push_back({time, condition});
        // The set leaves the file indices sorted and each listed once.
        h.files.assign(used.begin(), used.end());
        out.drivers.push_back(std::move(h));
    }
    for (auto& [key, v] : state_->vehicles) {
        std::vector<TDrivingWithoutCard> periods;
        for (const auto& [day, part] : v.days) {
            // Every day of a vehicle counts as used in the file that supplied it.
            ++files[part->rank.file].daysUsed;
            for (const TPeriod& p : part->spans) {
                // Driving across midnight is one period.
                if (!periods.empty() && periods.back().period.end == p.start)
                    periods.back().period.end = p.end;
                else
                    periods.push_back({v.registration, v.vin, part->rank.file, p});
            }
        }
        out.drivingWithoutCard.insert(out.drivingWithoutCard.end(), periods.begin(), periods.end());
    }
    out.files = std::move(files);
    // The state is replaced by a fresh one with default options, so any later Add starts empty.
    state_ = std::make_unique<TState>();
    return out;
}

namespace {

struct TWindow {
    std::uint32_t from = 0;
    std::uint32_t to = UINT32_MAX;
    bool Touches(std::uint32_t start, std::uint32_t end) const
    {
        // True for a period that starts before to and either ends after from or starts at or after
        // from. The second clause keeps a zero-length period at from; a period that merely ends at
        // from does not touch.
        return start < to && (end > from || start >= from);
    }
};

template <typename T, typename Pred> void KeepIf(std::vector<T>& items, Pred keep)
{
    // The erase-remove idiom, keeping the relative order of the items that remain.
    items.erase(std::remove_if(items.begin(), items.end(), [&](const T& item) { return !keep(item); }), items.end());
}

} // namespace

TAnalysis AnalyseHistory(const TDriverHistory& history, std::uint32_t from, std::uint32_t to)
{
    // With no bounds, the whole timeline is analysed directly.
    if (from == 0 && to == 0)
        return Analyse(history.timeline);
    const TWindow window{from, to == 0 ? UINT32_MAX : to};
    const THistoryOptions context = ContextOf(from, to);
    const std::uint32_t lo = context.from;
    const std::uint32_t hi = context.to == 0 ? UINT32_MAX : context.to;
    TTimeline clipped;
    clipped.conditions = history.timeline.conditions;
    bool inside = false;
    // Spans are clipped to the widened range, so checks near the window's edges see up to 35 days
    // beyond it. Begin and end are left at zero, so they come from the spans.
    for (views::TActivitySpan span : history.timeline.spans) {
        if (span.end <= lo || span.start >= hi)
            continue;
        span.start = std::max(span.start, lo);
        span.end = std::min(span.end, hi);
        inside = inside || (span.start < window.to && span.end > window.from);
        clipped.spans.push_back(span);
    }
    // When no span reaches into the window itself, the result is an empty analysis.
    if (!inside)
        return {};
    TAnalysis a = Analyse(clipped);
    a.begin = std::max(a.begin, window.from);
    a.end = std::min(a.end, window.to);
    // dailyRests and weeklyRests are not filtered, so the indices that shifts and weeks hold into
    // them stay valid.
    KeepIf(a.shifts, [&](const TShift& s) { return window.Touches(s.start, s.end); });
    KeepIf(a.breaks, [&](const TPeriod& p) { return window.Touches(p.start, p.end); });
    KeepIf(a.weeks, [&](const TWeek& w) { return window.Touches(w.begin, w.begin + 7 * kDaySeconds); });
    KeepIf(a.unknownPeriods, [&](const TPeriod& p) { return window.Touches(p.start, p.end); });
    KeepIf(a.infringements, [&](const TInfringement& i) { return window.Touches(i.start, i.end); });
    KeepIf(a.notes, [&](const TNote& n) { return window.Touches(n.start, n.end); });
    return a;
}

} // namespace compliance
