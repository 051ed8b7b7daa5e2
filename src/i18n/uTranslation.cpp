/*
 * Reads message texts from a translation catalogue held in SQLite. TSQLTables owns a connection
 * and runs statements. Select steps a query into a TSQLTable, which copies a capped number of rows
 * into a flat vector of cells; each cell's type comes from its column's declared type, and each
 * cell is charged against a byte budget. Failures from SQLite and from the table's own checks go
 * through Check, which records the code and throws ESQLite. One process-wide catalogue, opened
 * read-only on first use and guarded by a recursive mutex, looks texts up by language and message
 * code, falls back to English, and caches the texts it finds.
 */
#include "uTranslation.h"

#include "uLocalization.h"
#include "uMessageCodes.h"

#include <QCoreApplication>
#include <QDir>

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Finalizes the statement on every exit, including when Check throws partway through stepping;
// finalizing a null statement does nothing.
struct StatementGuard {
    sqlite3_stmt* statement = nullptr;
    ~StatementGuard() { sqlite3_finalize(statement); }
};

// Compares without regard to case, so a column declared "varchar" and one declared "VarChar" count
// as the same type.
bool SameType(const char* declared, const char* name)
{
    return sqlite3_stricmp(declared, name) == 0;
}

} // namespace

// ---------------------------------------------------------------------------

ESQLite::ESQLite(int code)
    : std::runtime_error("SQLite Error:" + std::to_string(code)), code_(code)
{
}

// Every code is stored in lastResult_ before it is judged. SQLITE_ROW and SQLITE_DONE are normal
// stepping results and pass. Any other code, including the Err codes this class uses for its own
// checks, throws.
void TSQLBase::Check(int code)
{
    lastResult_ = code;
    if (code != SQLITE_OK && code != SQLITE_ROW && code != SQLITE_DONE)
        throw ESQLite(code);
}

// The bytes live in utf8_, so the returned pointer stays valid only until the next Utf8 call on
// this object.
const char* TSQLBase::Utf8(const QString& text)
{
    utf8_ = text.toUtf8();
    return utf8_.constData();
}

// ---------------------------------------------------------------------------

TSQLTables::TSQLTables(const QString& fileName, int busyTimeoutMs, int syncMode, OpenMode mode)
{
    // ReadWrite also creates the file when it does not exist.
    const int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(Utf8(fileName), &db_, flags, nullptr);
    try {
        Check(rc);
        // A busy timeout outside 5 to 100 ms falls back to 10; for example, 0 or 500 becomes 10.
        if (busyTimeoutMs < 5 || busyTimeoutMs > 100)
            busyTimeoutMs = 10;
        Check(sqlite3_busy_timeout(db_, busyTimeoutMs));
        static const char* const kSyncNames[] = {"OFF", "NORMAL", "FULL"};
        // syncMode 0, 1 and 2 select OFF, NORMAL and FULL; any other value, such as -1 or 3, gives
        // NORMAL.
        const char* sync = syncMode >= 0 && syncMode <= 2 ? kSyncNames[syncMode] : "NORMAL";
        RunStatement(QStringLiteral("PRAGMA synchronous=%1").arg(QLatin1StringView(sync)));
    } catch (...) {
        // A failed open still allocates a handle; the destructor will not run.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

TSQLTables::~TSQLTables()
{
    if (db_)
        sqlite3_close(db_);
}

// Runs SQL for its effect and steps it once only, so a statement that yields rows executes only up
// to its first row. SQL with nothing to run prepares to a null statement and is skipped.
void TSQLTables::RunStatement(const QString& sql)
{
    StatementGuard guard;
    Check(sqlite3_prepare_v2(db_, Utf8(sql), -1, &guard.statement, nullptr));
    if (guard.statement)
        Check(sqlite3_step(guard.statement));
}

// Both limits are clamped to 1..128, and values that are zero, negative or too large become 128.
// So at most 128 rows and 128 KiB are held; rows beyond the cap are left unread.
std::unique_ptr<TSQLTable> TSQLTables::Select(const QString& sql, int memoryKiB, int maxRows)
{
    if (maxRows <= 0 || maxRows > 128)
        maxRows = 128;
    if (memoryKiB <= 0 || memoryKiB > 128)
        memoryKiB = 128;

    std::unique_ptr<TSQLTable> table(new TSQLTable);
    table->byteBudget_ = static_cast<std::size_t>(memoryKiB) * 1024;

    StatementGuard guard;
    Check(sqlite3_prepare_v2(db_, Utf8(sql), -1, &guard.statement, nullptr));
    // SQL that prepares to nothing has no result set, so it is reported as an error rather than
    // returned as an empty table.
    if (!guard.statement)
        Check(ErrNoStatement);
    sqlite3_stmt* st = guard.statement;

    int rc = sqlite3_step(st);
    Check(rc);
    while (rc == SQLITE_ROW && table->rowCount_ < maxRows) {
        ++table->rowCount_;
        // Column count, kinds and names are taken from the first row only. A query that returns no
        // rows therefore leaves the table with no columns, and ColumnIndex then fails with
        // ErrNoColumns.
        if (table->rowCount_ == 1) {
            table->columnCount_ = sqlite3_column_count(st);
            for (int c = 0; c < table->columnCount_; ++c) {
                // The declared type is null for expressions, so computed columns become
                // KindUntyped and their cells stay empty.
                table->columnKinds_.push_back(TSQLTable::KindOfDeclaredType(sqlite3_column_decltype(st, c)));
                table->columnNames_.append(QString::fromUtf8(sqlite3_column_name(st, c)));
            }
        }
        for (int c = 0; c < table->columnCount_; ++c) {
            TSQLTable::Cell cell;
            switch (table->columnKinds_[static_cast<std::size_t>(c)]) {
            case TSQLTable::KindText: {
                const auto* text = sqlite3_column_text(st, c);
                const int bytes = sqlite3_column_bytes(st, c);
                QString value = text ? QString::fromUtf8(reinterpret_cast<const char*>(text), bytes) : QString();
                // A text costs two bytes per UTF-16 unit plus two more; a 9-character text charges
                // (9+1)*2 = 20 bytes.
                table->Charge((static_cast<std::size_t>(value.size()) + 1) * 2);
                cell = std::move(value);
                break;
            }
            case TSQLTable::KindInteger:
                table->Charge(4);
                // sqlite3_column_int keeps only 32 bits of a larger stored integer.
                cell = static_cast<std::int32_t>(sqlite3_column_int(st, c));
                break;
            case TSQLTable::KindBoolean:
                table->Charge(1);
                cell = sqlite3_column_int64(st, c) != 0;
                break;
            case TSQLTable::KindFloat:
                table->Charge(8);
                cell = sqlite3_column_double(st, c);
                break;
            case TSQLTable::KindBlob: {
                const void* blob = sqlite3_column_blob(st, c);
                const int bytes = sqlite3_column_bytes(st, c);
                // A null or zero-length blob leaves the cell empty and charges nothing.
                if (blob && bytes > 0) {
                    table->Charge(static_cast<std::size_t>(bytes));
                    cell = QByteArray(static_cast<const char*>(blob), bytes);
                }
                break;
            }
            case TSQLTable::KindUntyped:
                break;
            }
            // Cells are stored row by row, so row r, column c sits at r*columnCount_+c. Every
            // column pushes exactly one cell to keep this layout.
            table->cells_.push_back(std::move(cell));
        }
        rc = sqlite3_step(st);
        Check(rc);
    }
    table->currentRow_ = 0;
    // After all rows are read, the DONE code is reported as OK. When the row cap stopped the loop,
    // lastResult_ stays SQLITE_ROW.
    if (rc == SQLITE_DONE)
        lastResult_ = SQLITE_OK;
    return table;
}

// ---------------------------------------------------------------------------

TSQLTable::Kind TSQLTable::KindOfDeclaredType(const char* declared)
{
    // Matching is on the whole declared name, so a type written with a size, such as
    // "VarChar(20)", matches nothing and is KindUntyped.
    if (!declared)
        return KindUntyped;
    for (const char* name : {"String", "Char", "VarChar", "TEXT"})
        if (SameType(declared, name))
            return KindText;
    if (SameType(declared, "Integer"))
        return KindInteger;
    if (SameType(declared, "Boolean"))
        return KindBoolean;
    for (const char* name : {"Numeric", "Float", "Double"})
        if (SameType(declared, name))
            return KindFloat;
    if (SameType(declared, "Blob"))
        return KindBlob;
    return KindUntyped;
}

void TSQLTable::Charge(std::size_t bytes)
{
    // Comparing against the remaining budget avoids overflowing bytes + bytesUsed_. Because
    // bytesUsed_ never passes byteBudget_, the subtraction cannot wrap.
    if (bytes > byteBudget_ - bytesUsed_)
        Check(ErrBudget);
    bytesUsed_ += bytes;
}

// The cursor stops at rowCount_, one past the last row, where TextAt fails with ErrNoRow.
void TSQLTable::Next()
{
    if (currentRow_ < rowCount_)
        ++currentRow_;
}

TSQLTable::Kind TSQLTable::ColumnKind(int column) const
{
    if (column < 0 || column >= columnCount_)
        return KindUntyped;
    return columnKinds_[static_cast<std::size_t>(column)];
}

// Names match case-sensitively; with duplicate names, the first column wins.
int TSQLTable::ColumnIndex(const QString& name)
{
    if (columnNames_.isEmpty())
        Check(ErrNoColumns);
    const auto index = columnNames_.indexOf(name);
    if (index < 0)
        Check(ErrNoSuchColumn);
    return static_cast<int>(index);
}

QString TSQLTable::TextAt(int column)
{
    if (currentRow_ >= rowCount_)
        Check(ErrNoRow);
    if (column < 0 || column >= columnCount_)
        Check(ErrNoSuchColumn);
    const Cell& cell =
        cells_[static_cast<std::size_t>(currentRow_) * static_cast<std::size_t>(columnCount_) +
               static_cast<std::size_t>(column)];
    // An empty cell, from an untyped column or an empty blob, reads as an empty text before the
    // kind is checked. A NULL in a text column is stored as a null QString and also reads as
    // empty.
    if (std::holds_alternative<std::monostate>(cell))
        return QString();
    if (columnKinds_[static_cast<std::size_t>(column)] != KindText)
        Check(ErrNotText);
    lastResult_ = SQLITE_OK;
    return std::get<QString>(cell);
}

// ---------------------------------------------------------------------------

namespace {

// The mutex is recursive because LookupMessage and MessageTextIn hold it while calling Catalogue
// and CataloguePath, which lock it again.
std::recursive_mutex gCatalogueMutex;
std::unique_ptr<TSQLTables> gCatalogue;
QString gCataloguePath; // empty: beside the executable
// The texts found, by language and code: lists and charts ask for the same
// few texts thousands of times, and the catalogue does not change while open.
std::unordered_map<std::int64_t, QString> gTexts;

} // namespace

std::recursive_mutex& CatalogueMutex()
{
    return gCatalogueMutex;
}

QString CataloguePath()
{
    std::lock_guard lock(gCatalogueMutex);
    if (!gCataloguePath.isEmpty())
        return gCataloguePath;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("languages.db"));
}

// Drops the open catalogue and every cached text, so the next lookup opens the new file.
void SetCataloguePath(const QString& path)
{
    std::lock_guard lock(gCatalogueMutex);
    gCatalogue.reset();
    gTexts.clear();
    gCataloguePath = path;
}

TSQLTables& Catalogue()
{
    std::lock_guard lock(gCatalogueMutex);
    // If opening throws, gCatalogue stays null and the next call tries again.
    if (!gCatalogue) {
        // Read-only: a missing catalogue is an error, not a new empty file in
        // the program's folder.
        gCatalogue = std::make_unique<TSQLTables>(CataloguePath(), 10, 1, TSQLTables::OpenMode::ReadOnly);
    }
    return *gCatalogue;
}

// Takes the first row of at most 10, within 10 KiB. When no row matches, text is left as the
// caller passed it.
void LookupMessage(int language, int code, QString& text)
{
    const QString sql = QStringLiteral("SELECT Message FROM translation WHERE LanguageCode = %1 AND MessageCode = %2;")
                            .arg(language)
                            .arg(code);
    std::lock_guard lock(gCatalogueMutex);
    const std::unique_ptr<TSQLTable> table = Catalogue().Select(sql, 10, 10);
    if (table->RowCount() > 0)
        text = table->TextAt(table->ColumnIndex(QStringLiteral("Message")));
}

QString MessageTextIn(int language, int code)
{
    // The language goes into the high 32 bits and the code, as unsigned, into the low 32. For
    // example, language 2 with code 5 gives 0x0000000200000005, and code -1 fills only the low
    // half with 0xFFFFFFFF.
    const std::int64_t key = static_cast<std::int64_t>(language) << 32 | static_cast<std::uint32_t>(code);
    std::lock_guard lock(gCatalogueMutex);
    if (const auto found = gTexts.find(key); found != gTexts.end())
        return found->second;
    QString result;
    LookupMessage(language, code, result);
    if (result.isEmpty())
        LookupMessage(lang::English, code, result);
    // A text not found is asked again: the catalogue may be one being made.
    if (!result.isEmpty())
        gTexts.emplace(key, result);
    return result;
}

QString MessageText(int code)
{
    return MessageTextIn(CurrentLanguage(), code);
}

QString ResultText(int resultCode)
{
    return MessageText(msg::ResultMessageCode(resultCode));
}

QString SettingsResultText(int resultCode, bool clock)
{
    // With the clock flag set, result -110 gets its own message instead of the general text for
    // that code.
    if (clock && resultCode == -110)
        return MessageText(msg::ClockRefused74);
    return ResultText(resultCode);
}
