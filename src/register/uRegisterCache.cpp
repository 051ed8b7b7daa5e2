/*
 * Keeps a SQLite cache of what was read from each register file, by path, and of each driver's
 * infringement count, by count key. TStatement wraps one prepared statement, and the free helpers
 * build the schema through Prepare inside Open's transaction. The constructor opens the database,
 * and if it is corrupt it deletes and recreates it once; when that fails db_ stays null. Folder
 * and Counts then return empty maps, Update and UpdateCounts return false, and each write runs in
 * its own IMMEDIATE transaction that is rolled back on any failed step. The connection is opened
 * without SQLite's mutex, so it must not be used from two threads at once.
 */
#include "uRegisterCache.h"

#include <sqlite3.h>

#include <climits>
#include <cstdint>
#include <system_error>
#include <vector>

namespace reg {
namespace {

// Raised with the schema or with what a row means.
// 2: smart tachograph files, once set aside as "generation 2", are read.
// 3: card expiry and the next calibration with their times.
constexpr const char* kVersion = "3";

class TStatement {
public:
    TStatement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            // On failure sqlite3_prepare_v2 leaves the handle null, and finalizing null does
            // nothing, so an unprepared statement only reads as false.
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~TStatement() { sqlite3_finalize(statement_); }
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    void Bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string such as
        // std::string(key) in Meta may be destroyed before the step.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
    std::string Text(int column) const
    {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // The length comes from sqlite3_column_bytes, so embedded NULs are kept. A NULL column
        // gives an empty string.
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
    // One step of a statement that returns no rows; reset for the next use.
    bool Run()
    {
        // A step that yields a row also counts as failure, because only SQLITE_DONE is success.
        const int rc = sqlite3_step(statement_);
        // Resetting and clearing the bindings lets the loops in Update and UpdateCounts bind the
        // same statement again for the next entry.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// A stored time out of range reads as none.
std::uint32_t Time(std::int64_t value) { return value >= 0 && value <= 0xFFFFFFFF ? static_cast<std::uint32_t>(value) : 0; }

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// An empty string stands for a missing row, a missing table or a failed prepare. None of these
// equals kVersion, so Prepare then treats the cache as stale.
std::string Meta(sqlite3* db, const char* key)
{
    TStatement select(db, "SELECT value FROM meta WHERE key = ?1");
    if (!select)
        return {};
    select.Bind(1, std::string(key));
    return sqlite3_step(select.get()) == SQLITE_ROW ? select.Text(0) : std::string();
}

// key is the primary key, so INSERT OR REPLACE overwrites the single row for that key.
bool SetMeta(sqlite3* db, const char* key, const std::string& value)
{
    TStatement insert(db, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)");
    if (!insert)
        return false;
    insert.Bind(1, std::string(key));
    insert.Bind(2, value);
    return insert.Run();
}

// The column names of a table, in order; none when there is no such table.
std::vector<std::string> Columns(sqlite3* db, const std::string& table)
{
    std::vector<std::string> names;
    TStatement info(db, ("PRAGMA table_info(" + table + ")").c_str());
    while (info && sqlite3_step(info.get()) == SQLITE_ROW)
        names.push_back(info.Text(1));
    return names;
}

// The columns in the order Prepare makes them.
const std::vector<std::string> kMetaColumns{"key", "value"};
// These lists must match the CREATE TABLE statements column for column. A column added to a CREATE
// but not here would make DropForeign drop that table on every open.
const std::vector<std::string> kCountColumns{"key", "driver", "counted", "all_count", "vsi", "msi"};
const std::vector<std::string> kFileColumns{
    "path",   "folder",      "size",        "mtime",        "kind", "reason",        "card_number", "holder",
    "nation", "nation_code", "card_expiry", "registration", "vin",  "last_download", "verdict",
    "card_expiry_time", "next_calibration", "calibration_time"};

// A table of the name that another program or schema made: dropped, so that ours can be made.
bool DropForeign(sqlite3* db, const std::string& table, const std::vector<std::string>& columns)
{
    const std::vector<std::string> found = Columns(db, table);
    // Short-circuits in order: no table keeps nothing to drop, identical columns keep the table,
    // and otherwise the table is dropped. Only a failed DROP returns false.
    return found.empty() || found == columns || Exec(db, ("DROP TABLE " + table).c_str());
}

// The tables as this version writes them, emptied when made by another
// version or with other trusted keys.
bool Prepare(sqlite3* db, const std::string& trust)
{
    // The shapes are checked before any CREATE IF NOT EXISTS, which would otherwise keep a table
    // of the wrong shape.
    if (!DropForeign(db, "meta", kMetaColumns) || !DropForeign(db, "files", kFileColumns)
        || !DropForeign(db, "counts", kCountColumns))
        return false;
    if (!Exec(db, "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"))
        return false;
    // For example, a cache written with version "2", or with a different trust string, is not
    // current, so both data tables are dropped and rebuilt empty.
    const bool current = Meta(db, "version") == kVersion && Meta(db, "trust") == trust;
    if (!current && (!Exec(db, "DROP TABLE IF EXISTS files") || !Exec(db, "DROP TABLE IF EXISTS counts")))
        return false;
    if (!Exec(db, "CREATE TABLE IF NOT EXISTS files ("
                  " path TEXT PRIMARY KEY, folder TEXT NOT NULL, size INTEGER NOT NULL, mtime INTEGER NOT NULL,"
                  " kind INTEGER NOT NULL, reason TEXT NOT NULL, card_number TEXT NOT NULL, holder TEXT NOT NULL,"
                  " nation TEXT NOT NULL, nation_code INTEGER NOT NULL, card_expiry TEXT NOT NULL,"
                  " registration TEXT NOT NULL, vin TEXT NOT NULL,"
                  " last_download INTEGER NOT NULL, verdict INTEGER NOT NULL,"
                  " card_expiry_time INTEGER NOT NULL, next_calibration INTEGER NOT NULL,"
                  " calibration_time INTEGER NOT NULL)")
        || !Exec(db, "CREATE INDEX IF NOT EXISTS files_folder ON files (folder)"))
        return false;
    // A table of its own: an older build that knows only the files keeps it as it is.
    if (!Exec(db, "CREATE TABLE IF NOT EXISTS counts ("
                  " key TEXT PRIMARY KEY, driver TEXT NOT NULL, counted INTEGER NOT NULL,"
                  " all_count INTEGER NOT NULL, vsi INTEGER NOT NULL, msi INTEGER NOT NULL)")
        || !Exec(db, "CREATE INDEX IF NOT EXISTS counts_driver ON counts (driver)"))
        return false;
    // A current cache keeps its meta rows untouched.
    if (current)
        return true;
    // The meta rows are written last, inside Open's transaction, so a failure leaves the previous
    // version and trust in place.
    return SetMeta(db, "version", kVersion) && SetMeta(db, "trust", trust);
}

// A kind or verdict from another build of the cache reads as nothing known.
bool Decode(std::int64_t kind, std::int64_t verdict, TFileFacts& facts)
{
    // Only 0 through Unreadable and 0 through NotCheckable are accepted. Any other stored number
    // makes Folder leave the row out.
    if (kind < 0 || kind > static_cast<std::int64_t>(TFileKind::Unreadable) || verdict < 0
        || verdict > static_cast<std::int64_t>(views::TVerdict::NotCheckable))
        return false;
    facts.kind = static_cast<TFileKind>(kind);
    facts.verdict = static_cast<views::TVerdict>(verdict);
    return true;
}

void RemoveDatabase(const std::filesystem::path& file)
{
    std::error_code ec;
    std::filesystem::remove(file, ec);
    // The rollback journal sits beside the database as "-journal". Errors from either removal are
    // swallowed through ec.
    std::filesystem::remove(file.string() + "-journal", ec);
}

} // namespace

TRegisterCache::TRegisterCache(const std::filesystem::path& file, const std::string& trust)
{
    // An empty path leaves db_ null, so Usable() is false and every method is a no-op.
    if (file.empty())
        return;
    // Only Corrupt leads to a retry: the connection is closed, the files are deleted, and the
    // database is opened once more from scratch.
    TOpen open = Open(file, trust);
    if (open == TOpen::Corrupt) {
        // It held only what can be read again.
        Close();
        RemoveDatabase(file);
        open = Open(file, trust);
    }
    // Any other outcome closes the connection, which leaves the cache unusable rather than half
    // open.
    if (open != TOpen::Ok)
        Close();
}

TRegisterCache::~TRegisterCache() { Close(); }

void TRegisterCache::Close()
{
    // sqlite3_close on null does nothing, and db_ is reset, so the destructor may follow the
    // constructor's Close.
    sqlite3_close(db_);
    db_ = nullptr;
}

TRegisterCache::TOpen TRegisterCache::Open(const std::filesystem::path& file, const std::string& trust)
{
    std::error_code ec;
    // Failure to create the directory is ignored. sqlite3_open_v2 then fails and reports
    // Unavailable.
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    // SQLite expects UTF-8 file names, hence u8string. A failed open can still leave a handle in
    // db_, which the constructor closes.
    if (sqlite3_open_v2(reinterpret_cast<const char*>(file.u8string().c_str()), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        return TOpen::Unavailable;
    // Another run (the window and the command line) may be writing it.
    sqlite3_busy_timeout(db_, 2000);
    // BEGIN IMMEDIATE takes the write lock before Prepare reads the meta rows, so two runs do not
    // both rebuild. The busy timeout lets the second wait up to 2000 ms.
    const bool ok = Exec(db_, "PRAGMA synchronous = NORMAL") && Exec(db_, "BEGIN IMMEDIATE") && Prepare(db_, trust) && Exec(db_, "COMMIT");
    if (ok)
        return TOpen::Ok;
    // The error is read before ROLLBACK, which would replace it. The mask turns an extended code
    // such as a corrupt-index code into its primary code, SQLITE_CORRUPT.
    const int error = sqlite3_errcode(db_) & 0xFF;
    Exec(db_, "ROLLBACK");
    return error == SQLITE_NOTADB || error == SQLITE_CORRUPT ? TOpen::Corrupt : TOpen::Unavailable;
}

std::unordered_map<std::string, TCachedFile> TRegisterCache::Folder(const std::string& folder)
{
    std::unordered_map<std::string, TCachedFile> files;
    if (!db_)
        return files;
    // The indexes used below follow this SELECT list, not the table: verdict is 12 and nation_code
    // is 13.
    TStatement select(db_, "SELECT path, size, mtime, kind, reason, card_number, holder, nation, card_expiry,"
                           " registration, vin, last_download, verdict, nation_code, card_expiry_time, next_calibration,"
                           " calibration_time FROM files WHERE folder = ?1");
    if (!select)
        return files;
    select.Bind(1, folder);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        TCachedFile file;
        file.size = select.Int(1);
        file.mtime = select.Int(2);
        // Size and mtime are filled first, but a row with an unknown kind or verdict is dropped
        // whole.
        if (!Decode(select.Int(3), select.Int(12), file.facts))
            continue;
        TFileFacts& f = file.facts;
        f.reason = select.Text(4);
        f.cardNumber = select.Text(5);
        f.holder = select.Text(6);
        f.nation = select.Text(7);
        f.cardExpiry = select.Text(8);
        f.registration = select.Text(9);
        f.vin = select.Text(10);
        // Time turns a negative value or one above 0xFFFFFFFF into 0.
        f.lastDownload = Time(select.Int(11));
        f.cardExpiryTime = Time(select.Int(14));
        f.nextCalibration = Time(select.Int(15));
        f.calibrationTime = Time(select.Int(16));
        // Only the low byte is kept. For example, a stored 0x1FF reads as 0xFF.
        f.nationCode = static_cast<std::uint8_t>(select.Int(13) & 0xFF);
        // path is the primary key, so each path appears at most once in the map.
        files.emplace(select.Text(0), std::move(file));
    }
    return files;
}

bool TRegisterCache::Update(const std::vector<TCacheEntry>& learnt, const std::vector<std::string>& gone,
                            const std::vector<std::string>& goneFolders)
{
    // With nothing to write, a usable cache reports success without opening a transaction.
    if (!db_ || (learnt.empty() && gone.empty() && goneFolders.empty()))
        return db_ != nullptr;
    if (!Exec(db_, "BEGIN IMMEDIATE"))
        return false;
    TStatement insert(db_, "INSERT OR REPLACE INTO files (path, folder, size, mtime, kind, reason, card_number,"
                           " holder, nation, card_expiry, registration, vin, last_download, verdict, nation_code,"
                           " card_expiry_time, next_calibration, calibration_time)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
    TStatement remove(db_, "DELETE FROM files WHERE path = ?1");
    TStatement removeFolder(db_, "DELETE FROM files WHERE folder = ?1");
    // All three statements must prepare before any row is touched. If one fails, the empty
    // transaction is rolled back.
    bool ok = insert && remove && removeFolder;
    for (std::size_t i = 0; ok && i < learnt.size(); ++i) {
        const TCacheEntry& entry = learnt[i];
        const TFileFacts& f = entry.file.facts;
        insert.Bind(1, entry.path);
        insert.Bind(2, entry.folder);
        // INSERT OR REPLACE swaps the whole row of a known path, including its folder.
        insert.Bind(3, entry.file.size);
        insert.Bind(4, entry.file.mtime);
        insert.Bind(5, static_cast<std::int64_t>(f.kind));
        insert.Bind(6, f.reason);
        insert.Bind(7, f.cardNumber);
        insert.Bind(8, f.holder);
        insert.Bind(9, f.nation);
        insert.Bind(10, f.cardExpiry);
        insert.Bind(11, f.registration);
        insert.Bind(12, f.vin);
        insert.Bind(13, static_cast<std::int64_t>(f.lastDownload));
        insert.Bind(14, static_cast<std::int64_t>(f.verdict));
        insert.Bind(15, static_cast<std::int64_t>(f.nationCode));
        insert.Bind(16, static_cast<std::int64_t>(f.cardExpiryTime));
        insert.Bind(17, static_cast<std::int64_t>(f.nextCalibration));
        insert.Bind(18, static_cast<std::int64_t>(f.calibrationTime));
        ok = insert.Run();
    }
    // Removals run after the inserts, so a path that is both learnt and gone, or learnt inside a
    // gone folder, ends up absent.
    for (std::size_t i = 0; ok && i < gone.size(); ++i) {
        remove.Bind(1, gone[i]);
        ok = remove.Run();
    }
    for (std::size_t i = 0; ok && i < goneFolders.size(); ++i) {
        removeFolder.Bind(1, goneFolders[i]);
        ok = removeFolder.Run();
    }
    if (ok && Exec(db_, "COMMIT"))
        return true;
    // Any failed step or a failed COMMIT undoes every change of this call.
    Exec(db_, "ROLLBACK");
    return false;
}

std::unordered_map<std::string, std::optional<TInfringementCount>> TRegisterCache::Counts()
{
    std::unordered_map<std::string, std::optional<TInfringementCount>> counts;
    if (!db_)
        return counts;
    TStatement select(db_, "SELECT key, counted, all_count, vsi, msi FROM counts");
    while (select && sqlite3_step(select.get()) == SQLITE_ROW) {
        const std::int64_t counted = select.Int(1);
        const std::int64_t all = select.Int(2);
        const std::int64_t vsi = select.Int(3);
        const std::int64_t msi = select.Int(4);
        // A row no build of ours writes is no answer: the driver is counted again.
        if (counted == 0) {
            // UpdateCounts writes counted 0 for an entry without a count. That row reads back as
            // nullopt, which still counts as a known answer for its key.
            counts.emplace(select.Text(0), std::nullopt);
            continue;
        }
        // For example, all 3 with vsi 2 and msi 2 is skipped, because 4 exceeds 3. The INT32_MAX
        // bound, together with vsi and msi lying between 0 and all, keeps the int casts below in
        // range.
        if (counted != 1 || all < 0 || vsi < 0 || msi < 0 || vsi + msi > all || all > INT32_MAX)
            continue;
        counts.emplace(select.Text(0),
                       TInfringementCount{static_cast<int>(all), static_cast<int>(vsi), static_cast<int>(msi)});
    }
    return counts;
}

bool TRegisterCache::UpdateCounts(const std::vector<TCountEntry>& learnt)
{
    // As with Update, an empty list succeeds only when the cache is usable.
    if (!db_ || learnt.empty())
        return db_ != nullptr;
    if (!Exec(db_, "BEGIN IMMEDIATE"))
        return false;
    TStatement forget(db_, "DELETE FROM counts WHERE driver = ?1");
    TStatement insert(db_, "INSERT OR REPLACE INTO counts (key, driver, counted, all_count, vsi, msi)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    bool ok = forget && insert;
    for (std::size_t i = 0; ok && i < learnt.size(); ++i) {
        const TCountEntry& entry = learnt[i];
        // Counts of the driver's older sets of archives are of no more use.
        forget.Bind(1, entry.driver);
        // Each entry first deletes every row of its driver, so when two entries share a driver
        // only the later one remains.
        ok = forget.Run();
        if (!ok)
            break;
        // A missing count is stored as zeros, marked by counted 0.
        const TInfringementCount count = entry.count.value_or(TInfringementCount{});
        insert.Bind(1, entry.key);
        insert.Bind(2, entry.driver);
        insert.Bind(3, std::int64_t{entry.count ? 1 : 0});
        insert.Bind(4, std::int64_t{count.all});
        insert.Bind(5, std::int64_t{count.vsi});
        insert.Bind(6, std::int64_t{count.msi});
        ok = insert.Run();
    }
    if (ok && Exec(db_, "COMMIT"))
        return true;
    Exec(db_, "ROLLBACK");
    return false;
}

} // namespace reg
