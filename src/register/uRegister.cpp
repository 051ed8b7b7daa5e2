#include "uRegister.h"

#include "uRegisterCache.h"
#include "uRegisterCompliance.h"
#include "uRegisterFile.h"
#include "uRegisterPool.h"
#include "uRegisterReasons.h"
#include "uTrustAnchors.h"
#include "uViewText.h"

#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <exception>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace reg {
namespace {

namespace fs = std::filesystem;

struct TFoundFile {
    fs::path path;
    std::string key; // the cache's key: the path as UTF-8
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    std::int64_t modified = 0; // mtime in seconds since 1970
    std::size_t folder = 0;
    // One file is one archive whatever names lead to it: its real path.
    std::string real;
    bool link = false;
};

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The folder as the cache knows it: absolute, without "." and "..".
fs::path FolderKey(const fs::path& folder)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    if (ec)
        absolute = folder;
    absolute = absolute.lexically_normal();
    // "dir/" and "dir" are one folder.
    if (!absolute.has_filename() && absolute.has_parent_path() && absolute != absolute.root_path())
        absolute = absolute.parent_path();
    return absolute;
}

// Where the folder really is, through links; the key itself when that cannot be found.
fs::path RealFolder(const fs::path& key)
{
    std::error_code ec;
    fs::path real = fs::canonical(key, ec);
    return ec ? key : real;
}

// The regular files of the folder, not those of its subfolders: the archive
// writer keeps every archive in the destination itself. Dot files are left
// out (the writer's temporaries start with a dot). real is the folder's real
// path.
bool ListFolder(const fs::path& folder, const fs::path& real, std::size_t index, std::vector<TFoundFile>& files,
                std::error_code& ec)
{
    fs::directory_iterator it(folder, ec);
    if (ec)
        return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const fs::path& path = it->path();
        const std::string name = Utf8(path.filename());
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || fileError)
            continue;
        const std::uintmax_t size = it->file_size(fileError);
        if (fileError)
            continue;
        const auto mtime = it->last_write_time(fileError);
        if (fileError)
            continue;
        const bool link = it->is_symlink(fileError);
        fs::path target = real / path.filename();
        if (link) {
            target = fs::canonical(path, fileError);
            if (fileError)
                continue;
        }
        const auto modified =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(mtime).time_since_epoch());
        files.push_back({path, Utf8(path), static_cast<std::int64_t>(size),
                         static_cast<std::int64_t>(mtime.time_since_epoch().count()), modified.count(), index,
                         Utf8(target), link});
    }
    return !ec;
}

std::string TrustText(const std::vector<TTrustedKey>& keys, const TTrustStore2& roots2)
{
    std::string text;
    for (const TTrustedKey& key : keys)
        text += key.ReferenceText + ':' + key.ModulusText + ':' + key.ExponentText + ';';
    // A verdict reached with other generation-2 roots or links is not this one.
    for (const auto* anchors : {&roots2.Roots(), &roots2.Links()})
        for (const TCvAnchor& anchor : *anchors)
            text += "g2:" + Sha256Hex(anchor.certificate->Raw()) + ';';
    return text;
}

std::string IdentityKey(const TFileFacts& f)
{
    if (f.kind == TFileKind::DriverCard)
        return "card\n" + std::to_string(f.nationCode) + '\n' + f.cardNumber;
    // The VIN stays with the vehicle when its registration changes.
    if (!f.vin.empty())
        return "vu\n" + f.vin;
    return "vu\n" + std::to_string(f.nationCode) + '\n' + f.registration;
}

// An archive as a candidate for its row's latest download.
struct TCandidate {
    TFileFacts facts;
    fs::path path;
    bool counts = false; // its download date may decide the row's dates
    bool fromFileTime = false; // lastDownload is the file's modification time
};

// Whether a is the better latest download of the two: one whose date counts,
// then the later one, then a valid one.
bool Better(const TCandidate& a, const TCandidate& b)
{
    const bool aValid = a.facts.verdict == views::TVerdict::Valid;
    const bool bValid = b.facts.verdict == views::TVerdict::Valid;
    return std::tie(a.counts, a.facts.lastDownload, aValid, a.path) >
           std::tie(b.counts, b.facts.lastDownload, bValid, b.path);
}

std::string DateText(std::uint32_t time) { return time ? views::IsoDateTime(time) : std::string("none"); }

// An archive whose download date does not count, listed with why.
std::optional<TRegisterOther> SetAside(const TFileFacts& f, const fs::path& path, std::uint32_t today,
                                       std::int64_t modified)
{
    if (f.verdict == views::TVerdict::Invalid)
        return TRegisterOther{path, TOtherKind::InvalidSignature,
                              "the signature is invalid: its download date (" + DateText(f.lastDownload) +
                                  ") does not count",
                              f.lastDownload};
    if (!IsFutureDownload(f.lastDownload, today, modified))
        return std::nullopt;
    const std::string reason =
        DaysBetween(today, f.lastDownload) > 0
            ? "the download date " + DateText(f.lastDownload) + " is after today (" + views::IsoDate(today) + ")"
            : "the download date " + DateText(f.lastDownload) + " is after the file was written (" +
                  DateText(static_cast<std::uint32_t>(modified)) + ")";
    return TRegisterOther{path, TOtherKind::FutureDownload, reason, f.lastDownload};
}

// A card that records no download was last downloaded, as far as can be
// told, when its archive was written: without that, a card downloaded
// today would show as overdue.
void TakeFileTime(TFileFacts& facts, std::int64_t modified)
{
    if (facts.kind == TFileKind::DriverCard && facts.lastDownload == 0 && modified > 0 && modified <= UINT32_MAX)
        facts.lastDownload = static_cast<std::uint32_t>(modified);
}

TRegisterRow MakeRow(const TCandidate& c)
{
    const TFileFacts& f = c.facts;
    TRegisterRow row;
    row.kind = f.kind == TFileKind::DriverCard ? TEntityKind::DriverCard : TEntityKind::VehicleUnit;
    row.cardNumber = f.cardNumber;
    row.holder = f.holder;
    row.nation = f.nation;
    row.nationCode = f.nationCode;
    row.cardExpiry = f.cardExpiry;
    row.registration = f.registration;
    row.vin = f.vin;
    row.lastDownload = c.counts ? f.lastDownload : 0;
    if (row.lastDownload != 0)
        row.lastDownloadSource = c.fromFileTime ? TDateSource::FileTime : TDateSource::Data;
    row.expiry.time = f.cardExpiryTime;
    row.verdict = f.verdict;
    row.latest = c.path;
    return row;
}

TRegisterOther MakeOther(const TFileFacts& f, const fs::path& path)
{
    TOtherKind kind = TOtherKind::NotTachograph;
    if (f.kind == TFileKind::Unreadable)
        kind = TOtherKind::Unreadable;
    return {path, kind, f.reason};
}

// A reader fault must not take the register down with it: the file is named instead.
TFileFacts ReadGuarded(const fs::path& path, const std::vector<TTrustedKey>& keys, const TTrustStore2& roots2)
{
    try {
        return ReadRegisterFile(path, keys, &roots2);
    } catch (const std::exception& e) {
        TFileFacts facts;
        facts.kind = TFileKind::Unreadable;
        facts.reason = reason::Fill(reason::kCannotRead, {e.what()});
        return facts;
    }
}

// Reads the files the cache did not answer for on the worker pool (the
// signature checks dominate, and the cores share them); progress and cancel
// stay with the calling thread. A file not read because of a cancel stays
// empty.
std::vector<std::optional<TFileFacts>> ReadInParallel(const std::vector<fs::path>& paths,
                                                      const std::vector<TTrustedKey>& keys, const TTrustStore2& roots2,
                                                      const TRegisterOptions& options, std::size_t progressBase,
                                                      std::size_t total)
{
    std::vector<std::optional<TFileFacts>> facts(paths.size());
    TPoolOptions pool;
    pool.threads = options.threads;
    pool.cancel = options.cancel;
    if (options.progress)
        pool.progress = [&](std::size_t done) { options.progress(progressBase + done, total); };
    RunOnPool(paths.size(), [&](std::size_t i) { facts[i] = ReadGuarded(paths[i], keys, roots2); }, pool);
    return facts;
}

} // namespace

bool IsFutureDownload(std::uint32_t download, std::uint32_t today, std::int64_t modified)
{
    if (download == 0)
        return false;
    // A file time of 1970 or before says nothing.
    return DaysBetween(today, download) > 0 || (modified > 0 && download > modified + kSecondsPerDay);
}

int DaysBetween(std::uint32_t today, std::uint32_t due)
{
    return static_cast<int>(static_cast<std::int64_t>(due / kSecondsPerDay) -
                            static_cast<std::int64_t>(today / kSecondsPerDay));
}

TDeadline DeadlineAt(std::uint32_t time, std::uint32_t today)
{
    TDeadline deadline;
    if (time == 0)
        return deadline;
    deadline.time = time;
    deadline.daysLeft = DaysBetween(today, time);
    deadline.state = deadline.daysLeft < 0                   ? TDueState::Overdue
                     : deadline.daysLeft <= kDeadlineSoonDays ? TDueState::DueSoon
                                                              : TDueState::Ok;
    return deadline;
}

void SetDue(TRegisterRow& row, std::uint32_t today)
{
    row.expiry = DeadlineAt(row.expiry.time, today);
    row.nextCalibration = DeadlineAt(row.nextCalibration.time, today);
    if (row.lastDownload == 0) {
        // No download on record: nothing shows the duty was met.
        row.nextDue = 0;
        row.daysLeft = 0;
        row.due = TDueState::Overdue;
        return;
    }
    const int days = row.kind == TEntityKind::DriverCard ? kCardDownloadDays : kVuDownloadDays;
    const std::uint64_t next = std::uint64_t{row.lastDownload} + std::uint64_t{kSecondsPerDay} * days;
    row.nextDue = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, UINT32_MAX));
    row.daysLeft = DaysBetween(today, row.nextDue);
    row.due = row.daysLeft < 0 ? TDueState::Overdue
              : row.daysLeft <= kDueSoonDays ? TDueState::DueSoon
                                             : TDueState::Ok;
}

TRegister BuildRegister(const std::vector<fs::path>& folders, const TRegisterOptions& options)
{
    TRegister result;
    const std::vector<TTrustedKey> keys = RegisterTrustedKeys(options.trustedKeys);
    // Filled once, then shared read-only by the workers.
    TTrustStore2 roots2;
    if (!options.trustedKeys.empty())
        roots2.AddFolder(options.trustedKeys);
    TRegisterCache cache(options.cacheFile, TrustText(keys, roots2));

    // Every file first, so that progress knows the total.
    std::vector<TFoundFile> files;
    std::vector<std::string> folderKeys;
    std::vector<std::string> realFolders;
    std::vector<std::unordered_map<std::string, TCachedFile>> known;
    std::vector<std::string> goneFolders;
    for (const fs::path& folder : folders) {
        const fs::path key = FolderKey(folder);
        const std::string keyText = Utf8(key);
        const fs::path real = RealFolder(key);
        // The same folder twice, by its name or through a link.
        if (std::find(realFolders.begin(), realFolders.end(), Utf8(real)) != realFolders.end())
            continue;
        std::error_code error;
        if (!ListFolder(key, real, folderKeys.size(), files, error)) {
            result.unreadableFolders.push_back({folder, error.message()});
            // Its archives are gone with it: the cache keeps no holder of theirs. A folder that is
            // only unreadable keeps its files' place.
            if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
                goneFolders.push_back(keyText);
            continue;
        }
        folderKeys.push_back(keyText);
        realFolders.push_back(Utf8(real));
        known.push_back(cache.Folder(keyText));
    }
    const auto byPath = [](const TFoundFile& a, const TFoundFile& b) { return a.path < b.path; };
    std::sort(files.begin(), files.end(), byPath);
    // A link to an archive beside it names the same archive: the archive's
    // own name is kept.
    std::unordered_map<std::string, std::size_t> byReal;
    std::vector<TFoundFile> distinct;
    for (TFoundFile& file : files) {
        const auto [it, inserted] = byReal.try_emplace(file.real, distinct.size());
        if (inserted)
            distinct.push_back(std::move(file));
        else if (distinct[it->second].link && !file.link)
            distinct[it->second] = std::move(file);
    }
    files = std::move(distinct);
    std::sort(files.begin(), files.end(), byPath);

    // What the cache knows, then the rest read on the worker pool.
    std::vector<std::optional<TFileFacts>> factsOf(files.size());
    std::vector<fs::path> toRead;
    std::vector<std::size_t> readIndex;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TFoundFile& file = files[i];
        auto& folderKnown = known[file.folder];
        const auto cached = folderKnown.find(file.key);
        if (cached == folderKnown.end())
            continue;
        if (cached->second.size == file.size && cached->second.mtime == file.mtime) {
            factsOf[i] = cached->second.facts;
            ++result.filesCached;
        }
        // Replaced when read below; a file left unread after a cancel keeps its place (see below).
        folderKnown.erase(cached);
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!factsOf[i]) {
            toRead.push_back(files[i].path);
            readIndex.push_back(i);
        }
    const std::size_t total = files.size();
    if (options.progress)
        options.progress(0, total);
    if (options.cancel && options.cancel->load()) {
        toRead.clear();
        readIndex.clear();
    }
    std::vector<std::optional<TFileFacts>> read =
        ReadInParallel(toRead, keys, roots2, options, result.filesCached, total);
    // The SQLite cache is written from this thread alone.
    std::vector<TCacheEntry> learnt;
    for (std::size_t r = 0; r < read.size(); ++r) {
        if (!read[r])
            continue;
        const TFoundFile& file = files[readIndex[r]];
        ++result.filesRead;
        if (read[r]->lasting)
            learnt.push_back({folderKeys[file.folder], file.key, {file.size, file.mtime, *read[r]}});
        factsOf[readIndex[r]] = std::move(read[r]);
    }

    // One card or VU: its row as its best archive makes it, and what all its archives add.
    struct TRowEntry {
        TRegisterRow row;
        TCandidate best;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> calibration; // calibration time, next calibration
        std::vector<TRowArchive> archives;
    };
    std::map<std::string, TRowEntry> rows;
    std::size_t done = 0;
    for (; done < files.size(); ++done) {
        // After a cancel, rows and others hold the files before the first one not read.
        if (!factsOf[done]) {
            result.cancelled = true;
            break;
        }
        const TFoundFile& file = files[done];
        TFileFacts facts = std::move(*factsOf[done]);
        if (facts.kind != TFileKind::DriverCard && facts.kind != TFileKind::VehicleUnit) {
            result.others.push_back(MakeOther(facts, file.path));
            continue;
        }
        const bool fromFileTime = facts.kind == TFileKind::DriverCard && facts.lastDownload == 0;
        if (facts.verdict != views::TVerdict::Invalid)
            TakeFileTime(facts, file.modified);
        const std::optional<TRegisterOther> setAside = SetAside(facts, file.path, options.today, file.modified);
        if (setAside)
            result.others.push_back(*setAside);
        const std::string key = IdentityKey(facts);
        const bool fileTime = fromFileTime && facts.lastDownload != 0;
        TCandidate candidate{std::move(facts), file.path, !setAside, fileTime};
        auto [it, inserted] = rows.try_emplace(key, TRowEntry{MakeRow(candidate), candidate, std::nullopt, {}});
        TRowEntry& entry = it->second;
        // The latest calibration any archive of the VU knows, unless its signature fails.
        if (const TFileFacts& f = candidate.facts; f.nextCalibration != 0 && f.verdict != views::TVerdict::Invalid &&
                                                   (!entry.calibration || f.calibrationTime >= entry.calibration->first))
            entry.calibration = {f.calibrationTime, f.nextCalibration};
        entry.archives.push_back({file.path, file.size, file.mtime, file.modified});
        if (!inserted && Better(candidate, entry.best)) {
            entry.row = MakeRow(candidate);
            entry.best = std::move(candidate);
        }
    }
    // The files the cache answered for count too: the progress reaches its end.
    if (options.progress && !result.cancelled && result.filesRead < total)
        options.progress(total, total);

    // What is left of the cache's files in these folders is gone from them;
    // a file still listed keeps its entry (it is replaced when it was read).
    std::unordered_set<std::string> listed;
    for (const TFoundFile& file : files)
        listed.insert(file.key);
    std::vector<std::string> gone;
    for (const auto& folderKnown : known)
        for (const auto& [path, file] : folderKnown)
            if (!listed.contains(path))
                gone.push_back(path);
    cache.Update(learnt, gone, goneFolders);

    for (auto& [key, entry] : rows) {
        if (entry.calibration)
            entry.row.nextCalibration.time = entry.calibration->second;
        entry.row.archives = static_cast<int>(entry.archives.size());
        entry.row.archiveFiles = std::move(entry.archives);
        SetDue(entry.row, options.today);
        result.rows.push_back(std::move(entry.row));
    }
    std::stable_sort(result.rows.begin(), result.rows.end(), [](const TRegisterRow& a, const TRegisterRow& b) {
        const bool aNone = a.lastDownload == 0;
        const bool bNone = b.lastDownload == 0;
        if (aNone != bNone)
            return aNone;
        return a.daysLeft < b.daysLeft;
    });
    if (options.countInfringements && !result.cancelled) {
        TCountOptions count;
        count.cache = &cache;
        count.threads = options.threads;
        count.progress = options.countProgress;
        count.cancel = options.cancel;
        CountRecentInfringements(result, count);
    }
    return result;
}

fs::path DefaultRegisterCache()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return {};
    return fs::path(folder.toStdU16String()) / "register.db";
}

std::vector<TArchiveFile> ListArchiveFiles(const std::vector<fs::path>& folders, std::vector<TRegisterFolderError>& errors)
{
    std::vector<TFoundFile> files;
    std::vector<std::string> realFolders;
    for (const fs::path& folder : folders) {
        const fs::path key = FolderKey(folder);
        const fs::path real = RealFolder(key);
        if (std::find(realFolders.begin(), realFolders.end(), Utf8(real)) != realFolders.end())
            continue;
        std::error_code error;
        if (!ListFolder(key, real, realFolders.size(), files, error)) {
            errors.push_back({folder, error.message()});
            continue;
        }
        realFolders.push_back(Utf8(real));
    }
    std::sort(files.begin(), files.end(), [](const TFoundFile& a, const TFoundFile& b) { return a.path < b.path; });
    // A link to an archive beside it names the same archive: its own name is kept.
    std::unordered_map<std::string, std::size_t> byReal;
    std::vector<TArchiveFile> out;
    std::vector<bool> viaLink;
    for (const TFoundFile& file : files) {
        const auto [it, inserted] = byReal.try_emplace(file.real, out.size());
        if (inserted) {
            out.push_back({file.path, file.modified});
            viaLink.push_back(file.link);
        } else if (viaLink[it->second] && !file.link) {
            out[it->second] = {file.path, file.modified};
            viaLink[it->second] = false;
        }
    }
    std::sort(out.begin(), out.end(), [](const TArchiveFile& a, const TArchiveFile& b) { return a.path < b.path; });
    return out;
}

} // namespace reg
