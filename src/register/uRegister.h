#pragma once
// The register of driver cards and vehicle units: every archive in the given
// folders, told by its content, one row per card or VU with its latest
// download and when the next one is due by law (28 days for a card, 90 for a
// VU). What is learnt of each file is remembered in a small SQLite cache, so
// that a second run reads only what changed.
//
// Only the regular files of each folder are read, not its subfolders (the
// archive writer keeps every archive in the destination itself) nor its dot
// files (the writer's temporaries). A file is one archive by its real path:
// a link to an archive beside it, or a folder given again through a link,
// counts once. A file that is no regular file any more when it is opened (a
// FIFO put in its place) is named, never waited on. Qt GUI-free and safe on a
// worker thread: every call opens its own cache connection and certificate
// stores. The files the cache does not answer for are read and verified on a
// pool of threads, one per core; the cache is written from the calling thread.

#include "uVerifyView.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace reg {

enum class TEntityKind : std::uint8_t { DriverCard, VehicleUnit };
enum class TDueState : std::uint8_t { Ok, DueSoon /* within 7 days */, Overdue };

inline constexpr std::uint32_t kSecondsPerDay = 86400;
inline constexpr int kCardDownloadDays = 28;
inline constexpr int kVuDownloadDays = 90;
inline constexpr int kDueSoonDays = 7;
// A card's expiry and a VU's next calibration are named soon this many days ahead.
inline constexpr int kDeadlineSoonDays = 30;

// Where a row's last download comes from: the data (the card's
// EF_Card_Download, the VU's overview), or, for a card that records none,
// the time its archive was written.
enum class TDateSource : std::uint8_t { None, Data, FileTime };

// A deadline of a row: a card's expiry, a VU's next calibration.
struct TDeadline {
    std::uint32_t time = 0; // TimeReal; 0 none
    int daysLeft = 0;       // calendar days (UTC) from today to time; negative: past
    // Ok (more than kDeadlineSoonDays left), DueSoon (0 to kDeadlineSoonDays), Overdue (past); none without a time.
    std::optional<TDueState> state;
};

// Infringements of the driving, rest and working time rules, the very
// serious and most serious among them.
struct TInfringementCount {
    int all = 0;
    int vsi = 0;
    int msi = 0;
    friend bool operator==(const TInfringementCount&, const TInfringementCount&) = default;
};

// An archive of a row as it was listed: what its count of infringements is worked out from.
struct TRowArchive {
    std::filesystem::path path; // absolute
    std::int64_t size = 0;
    std::int64_t mtime = 0;    // the file clock's count, as the file system gives it
    std::int64_t modified = 0; // mtime in seconds since 1970
};

struct TRegisterRow {
    TEntityKind kind = TEntityKind::DriverCard;
    // nation: the distinguishing sign ("D"), or the code in hex ("3Fh") when it names no country.
    std::string cardNumber, holder, nation, cardExpiry; // driver card (expiry ISO 8601 date, empty when none)
    std::string registration, vin;                      // VU (nation too)
    std::uint8_t nationCode = 0;    // NationNumeric of the card's issuer / the registration
    // seconds since 1970 UTC: card's last download / latest overview's current date-time; 0 none. Only an
    // archive whose signature is not invalid and whose date is not in the future decides it.
    std::uint32_t lastDownload = 0;
    std::uint32_t nextDue = 0;      // lastDownload + 28 days (card) / + 90 days (VU); 0 when there is no last download
    int daysLeft = 0;               // calendar days from the UTC date of options.today to that of nextDue (negative: overdue); 0 without a download
    // A row without a last download is Overdue: nothing shows the duty met.
    TDueState due = TDueState::Ok;
    // A card without EF_Card_Download takes its latest archive's modification time.
    TDateSource lastDownloadSource = TDateSource::None;
    TDeadline expiry;          // driver card: CardExpiryDate
    TDeadline nextCalibration; // VU: the next calibration date of its latest calibration record (any archive)
    views::TVerdict verdict = views::TVerdict::NotCheckable; // signature verdict of the latest archive
    int archives = 0;               // how many archives hold this card / VU
    // The archive of the latest download, absolute (the viewer opens it); without a download that
    // counts, the latest of those set aside.
    std::filesystem::path latest;
    // A driver card's infringements of the last days of its data, over all its archives
    // (uRegisterCompliance.h); none when not counted or when the archives hold no day.
    std::optional<TInfringementCount> recentInfringements;
    std::vector<TRowArchive> archiveFiles; // every archive of this card / VU (the `archives` of it), by path
};

enum class TOtherKind : std::uint8_t {
    NotTachograph,
    Unreadable,
    // Archives of a row whose download date does not count:
    InvalidSignature, // its signature fails: the date may have been changed
    FutureDownload,   // its date is after today or after the file's own time
};

struct TRegisterOther {
    std::filesystem::path path; // absolute
    TOtherKind kind = TOtherKind::NotTachograph;
    // English detail: the reader's, for Unreadable (and what kind of gen-2 data); the date set aside and why
    std::string reason;
    std::uint32_t download = 0; // InvalidSignature, FutureDownload: the date the archive gives
};

// A download date after the UTC date of today, or more than a day after the
// file was last written (the PC's and the tachograph's clocks may differ a little).
bool IsFutureDownload(std::uint32_t download, std::uint32_t today, std::int64_t modified);

// A folder that could not be listed; its files keep their place in the cache.
struct TRegisterFolderError {
    std::filesystem::path folder; // as given
    std::string reason;
};

struct TRegister {
    std::vector<TRegisterRow> rows;      // the most urgent first: no download recorded, then by days left
    std::vector<TRegisterOther> others;  // ordered by path; with the archives whose download date does not count
    std::vector<TRegisterFolderError> unreadableFolders;
    std::size_t filesRead = 0;           // files read this run (the rest came from the cache)
    std::size_t filesCached = 0;
    std::size_t driversCounted = 0;      // drivers whose infringements were counted this run from their archives
    std::size_t countsCached = 0;        // and those whose count came from the cache
    // Stopped early: rows and others hold the files met before; after a cancel while counting, the rows are
    // whole but some lack their count.
    bool cancelled = false;
};

struct TRegisterOptions {
    std::filesystem::path cacheFile; // empty: no cache
    std::uint32_t today = 0;         // seconds since 1970 UTC
    std::function<void(std::size_t done, std::size_t total)> progress; // may be empty; called from the calling thread
    const std::atomic<bool>* cancel = nullptr;                          // stop early when set
    // Where TK_PK.bin (the test root key) and generation-2 root and link
    // certificates are looked for; empty: the built-in EU roots only.
    std::filesystem::path trustedKeys;
    // Worker threads that read and verify the files not in the cache; 0: one per core.
    unsigned threads = 0;
    // Also count each driver's recent infringements (uRegisterCompliance.h), cached with the files.
    bool countInfringements = false;
    // Drivers counted so far (from the cache or their archives), of all the driver card rows; may be empty.
    std::function<void(std::size_t done, std::size_t total)> countProgress;
};

TRegister BuildRegister(const std::vector<std::filesystem::path>& folders, const TRegisterOptions& options);

// The per-user data folder + "/register.db", beside the spool.
std::filesystem::path DefaultRegisterCache();

// The archives of the folders as the register reads them (regular files, not
// those of subfolders nor dot files, each file once by its real path), ordered
// by path, with their modification time (seconds since 1970). A folder that
// cannot be listed goes into errors.
struct TArchiveFile {
    std::filesystem::path path;
    std::int64_t modified = 0;
};
std::vector<TArchiveFile> ListArchiveFiles(const std::vector<std::filesystem::path>& folders,
                                           std::vector<TRegisterFolderError>& errors);

// ---- the parts, for the tests, the CLI and the window ----------------------------

// Calendar days from the UTC date of today to the UTC date of due.
int DaysBetween(std::uint32_t today, std::uint32_t due);
// nextDue, daysLeft and due of a row from its kind, its lastDownload and today.
void SetDue(TRegisterRow& row, std::uint32_t today);
// The state of a deadline at time, today.
TDeadline DeadlineAt(std::uint32_t time, std::uint32_t today);

} // namespace reg
