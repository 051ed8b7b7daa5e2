#pragma once
// Each driver's whole history from many archives: card images of either
// generation and VU downloads, grouped by driver card, merged by day.
//
// A day two archives of the card hold is taken from the newest download. A
// day no card archive holds is completed from the VU downloads whose card
// slots held the card (from insertion to withdrawal); a day several vehicles
// hold is the sum of them, each vehicle's newest download. So is the rest of
// a day the card was read out in, from the minute it was. A VU's driving
// with no card in the slot belongs to no one: it is listed apart, per
// vehicle, for the company to account for.
//
// Archives are added one at a time and only their days are kept, each day
// once per driver, so memory grows with the days of the period, not with the
// number of archives. Nothing here throws for an archive's content: a file
// that cannot be used is listed with its reason and the rest goes on.

#include "uCompliance.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace compliance {

enum class TArchiveKind : std::uint8_t { None, DriverCard, VehicleUnit };

// "driver-card", "vehicle-unit", "none".
const char* ArchiveKindName(TArchiveKind kind);

struct THistoryFile {
    std::filesystem::path path;
    TArchiveKind kind = TArchiveKind::None;
    // The download the file holds: a card's last download, a VU's current
    // date-time; 0 when it records none.
    std::uint32_t download = 0;
    std::string error;   // English; empty when the file was read
    std::string warning; // English: where the reader stopped; what it read before is used
    int daysUsed = 0;    // days of any driver taken from this file
    // Neither a card image nor a VU download: other data, not an archive
    // that failed.
    bool notTachograph = false;
    bool Read() const { return error.empty(); }
};

struct TDriverHistory {
    std::uint8_t nation = 0;   // NationNumeric of the card's issuer
    std::string nationAlpha;   // "E", "D", ...; empty when the code names no country
    std::string cardNumber;    // as the card and the VU's records give it
    std::string surname;       // from the newest card archive, else the newest VU record
    std::string firstNames;
    TTimeline timeline;        // begin = end = 0: from the spans
    std::vector<std::size_t> files; // into THistories::files: those a day of this driver came from
    int cardDays = 0;               // days taken from card archives
    int vuDays = 0;                 // days completed from VU downloads
};

// Driving recorded by a VU with no card in the slot.
struct TDrivingWithoutCard {
    std::string registration; // of the vehicle, as the download's overview gives it
    std::string vin;
    std::size_t file = 0;     // into THistories::files
    TPeriod period;
};

struct THistories {
    // By nation, then card number: every card read, and every card a VU's
    // records give days to.
    std::vector<TDriverHistory> drivers;
    std::vector<THistoryFile> files;     // in the order they were added
    std::vector<TDrivingWithoutCard> drivingWithoutCard; // by vehicle, then time
};

struct THistoryOptions {
    // Days before from or from to on are not kept (0: no bound). TimeReal.
    std::uint32_t from = 0;
    std::uint32_t to = 0;
};

// The days to keep to analyse [from, to) (0: unbounded): five weeks either
// side, as far as the fortnight and the compensation of a reduced weekly
// rest by the end of the third week following reach.
THistoryOptions ContextOf(std::uint32_t from, std::uint32_t to);

class THistoryBuilder {
public:
    explicit THistoryBuilder(THistoryOptions options = {});
    ~THistoryBuilder();
    THistoryBuilder(const THistoryBuilder&) = delete;
    THistoryBuilder& operator=(const THistoryBuilder&) = delete;

    // Reads one file's bytes; fileTime (its modification time) decides
    // between two downloads of the card that record no download time.
    void Add(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, std::uint32_t fileTime = 0);
    // A file that could not be read at all: listed with the reason.
    void AddUnreadable(const std::filesystem::path& path, std::string reason);

    // The histories of every driver met. The builder is empty afterwards.
    THistories Finish();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};

// A driver's history analysed over [from, to) (0: unbounded), read with up
// to five weeks of data either side so that the rules over weeks and their
// compensation see what came before and after. Shifts, weeks, breaks,
// unknown periods, infringements and notes are those that touch the period;
// begin and end are the period within the data. The daily and weekly rests
// stay whole, so that the indexes of shifts and weeks into them hold.
TAnalysis AnalyseHistory(const TDriverHistory& history, std::uint32_t from = 0, std::uint32_t to = 0);

} // namespace compliance
