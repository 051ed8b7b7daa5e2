/*
 * Writes one archive into a destination directory without ever replacing a file there.
 * WriteArchiveFile first cleans the name, then looks for the same bytes already stored: it asks
 * TArchiveIndex, which groups the directory's files by size and hashes them with SHA-256 only when
 * needed, and then checks the plain name. New content goes into a dot-named temporary file, is
 * synced, and is then placed under NAME, NAME_2 and so on up to NAME_9999. TestDestination probes
 * the directory by creating and removing a file.
 */
#include "uArchiveWriter.h"

#include "uFileRead.h"
#include "uFileSystem.h"
#include "uPathQt.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// A bound on NAME_n, so a directory full of look-alikes cannot stall us.
constexpr int kMaxNumberedName = 9999;

// Slashes and backslashes would turn the name into a path, so each counts as unsafe on every
// platform.
bool IsUnsafeChar(QChar c)
{
    // Control codes, DEL and the C1 codes, which a terminal may take for the
    // start of an escape sequence.
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F) || c == u'/' || c == u'\\')
        return true;
#ifdef Q_OS_WIN
    static const QString kReserved = QStringLiteral("<>:\"|?*");
    if (kReserved.contains(c))
        return true;
#endif
    return false;
}

// QFile::write may write fewer bytes than asked, so it loops until everything is written. A result
// of zero or less stops the loop and returns false, and the partly written temporary file is then
// removed by its owner.
bool WriteAll(QFileDevice& file, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(reinterpret_cast<const char*>(bytes.data() + done),
                                    static_cast<qint64>(bytes.size() - done));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool IsDirectory(const QString& path)
{
    std::error_code ec;
    return !path.isEmpty() && std::filesystem::is_directory(PathOfQString(path), ec);
}

void RemoveFile(const QString& path)
{
    std::error_code ec;
    std::filesystem::remove(PathOfQString(path), ec);
}

// A file's bytes, when it is a regular file of at most limit bytes. Only a
// regular file is ever opened: a FIFO would block the open for ever.
std::optional<std::vector<std::uint8_t>> ReadRegularFile(const QString& path, std::size_t limit)
{
    // The limit and the regular-file rule are passed to ReadWholeFile; any failure there yields
    // nullopt.
    TFileContent file = ReadWholeFile(PathOfQString(path), limit, TOpenRule::RegularOnly);
    if (!file.Ok())
        return std::nullopt;
    return std::move(file.bytes);
}

bool SameContent(const QString& path, std::span<const std::uint8_t> bytes)
{
    // bytes.size() is the read limit. Because std::equal gets both ranges, a file of another
    // length never matches.
    const auto file = ReadRegularFile(path, bytes.size());
    return file && std::equal(file->begin(), file->end(), bytes.begin(), bytes.end());
}

// A temporary file beside the archives, removed again unless released.
// Created like any file (not 0600), so the archive gets the usual permissions.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const QDir& dir) : dir_(dir) {}
    ~TTemporaryFile()
    {
        // The file is closed before it is removed.
        file_.close();
        if (!released_ && !path_.isEmpty())
            RemoveFile(path_);
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    bool Open(QString& error)
    {
        // Each try uses a random 64-bit value written as 16 hex digits. It tries again only when
        // CreateNewFile reports the name taken; any other failure returns false with the error
        // already set.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = QStringLiteral(".pellkit-%1.part")
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
            bool taken = false;
            if (CreateNewFile(file_, dir_.filePath(name), taken, error)) {
                path_ = dir_.filePath(name);
                return true;
            }
            if (!taken)
                return false;
        }
        error = QStringLiteral("no temporary file could be created");
        return false;
    }
    QFile& File() { return file_; }
    const QString& Path() const { return path_; }
    // The file has been moved to its final name.
    void Release() { released_ = true; }

private:
    QDir dir_;
    QFile file_;
    QString path_; // empty until created
    bool released_ = false;
};

} // namespace

TArchiveIndex::TArchiveIndex(QString directory) : directory_(std::move(directory)) {}

QByteArray TArchiveIndex::Digest(std::span<const std::uint8_t> bytes)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())),
        QCryptographicHash::Sha256);
}

void TArchiveIndex::Load()
{
    // loaded_ is set before the listing, so a listing that fails part way is never redone for this
    // index. Files found here start with an empty digest.
    loaded_ = true;
    // Listed by the system's own names: an archive stored under a name that
    // is not UTF-8 must still be found.
    std::error_code ec;
    std::filesystem::directory_iterator it(PathOfQString(directory_), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const QString name = QStringOfPath(it->path().filename());
        // Regular files only (no dot files: our own temporaries start with one).
        std::error_code fileError;
        if (name.startsWith(QLatin1Char('.')) || !it->is_regular_file(fileError))
            continue;
        const std::uintmax_t size = it->file_size(fileError);
        if (!fileError)
            bySize_[static_cast<qint64>(size)].push_back({name, {}});
    }
}

QString TArchiveIndex::Find(std::span<const std::uint8_t> bytes)
{
    if (!loaded_)
        Load();
    // Only files of exactly the same size can hold the same bytes, so any other size returns empty
    // without reading a file.
    const auto bucket = bySize_.find(static_cast<qint64>(bytes.size()));
    if (bucket == bySize_.end())
        return {};
    const QByteArray digest = Digest(bytes);
    const QDir dir(directory_);
    // Each file of the size is read once per index; a matching digest is
    // confirmed byte for byte.
    for (TFile& file : bucket->second) {
        // An empty digest means the file has not been hashed yet. A failed read leaves it empty,
        // so the next Find tries that file again.
        if (file.digest.isEmpty()) {
            const auto content = ReadRegularFile(dir.filePath(file.name), bytes.size());
            if (!content)
                continue;
            file.digest = Digest(*content);
        }
        // A matching digest is not enough: the file is read again and compared byte for byte
        // before its name is returned.
        if (file.digest == digest && SameContent(dir.filePath(file.name), bytes))
            return file.name;
    }
    return {};
}

void TArchiveIndex::Add(const QString& name, std::span<const std::uint8_t> bytes)
{
    if (!loaded_)
        Load();
    // The digest comes from the bytes in hand, so a file just written is never read back to hash
    // it.
    bySize_[static_cast<qint64>(bytes.size())].push_back({name, Digest(bytes)});
}

QString SafeArchiveName(const QString& name)
{
    QString safe = name;
    for (QChar& c : safe) {
        if (IsUnsafeChar(c))
            c = u'_';
    }
    // An empty result tells WriteArchiveFile that the name cannot be used.
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return {};
    return safe;
}

QString NumberedArchiveName(const QString& name, int n)
{
    const QString suffix = QStringLiteral("_") + QString::number(n);
    // "ABC.DDD" with n = 2 gives "ABC_2.DDD". With no dot, or with only a leading dot, the suffix
    // goes at the end: "ABC" gives "ABC_2" and ".x" gives ".x_2".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

TWriteResult WriteArchiveFile(const QString& directory, const QString& name, std::span<const std::uint8_t> bytes,
                              const TContentWriter& writer, int firstNumber, TArchiveIndex* index)
{
    TWriteResult result;
    if (!IsDirectory(directory)) {
        result.error = QStringLiteral("the destination directory does not exist");
        return result;
    }
    const QString safe = SafeArchiveName(name);
    if (safe.isEmpty()) {
        result.error = QStringLiteral("the name cannot be used as a file name");
        return result;
    }
    const QDir dir(directory);

    // A repeated download finds its own archive already there, under
    // whatever name the earlier one got.
    if (index) {
        // A match under any name is reported with number left at 0, which tells the caller that no
        // NAME_n was used.
        if (const QString found = index->Find(bytes); !found.isEmpty()) {
            result.outcome = TArchiveOutcome::SkippedIdentical;
            result.fileName = found;
            return result;
        }
    }
    // The plain name already holds these bytes. number 1 stands for the unnumbered name.
    if (SameContent(dir.filePath(safe), bytes)) {
        result.outcome = TArchiveOutcome::SkippedIdentical;
        result.fileName = safe;
        result.number = 1;
        return result;
    }

    TTemporaryFile temporary(dir);
    if (!temporary.Open(result.error))
        return result;
    QFile& file = temporary.File();
    // A contentWriter given by the caller takes the place of WriteAll.
    const bool written = writer ? writer(file, bytes) : WriteAll(file, bytes);
    // The content is synced before any final name points at it, so a crash cannot leave a named
    // archive that is only partly written.
    if (!written || !SyncFile(file)) {
        result.error = file.error() != QFileDevice::NoError ? file.errorString()
                                                             : QStringLiteral("the archive could not be written");
        return result;
    }
    file.close();

    // The search resumes at the caller's last number. For example, firstNumber 0 starts at NAME
    // and firstNumber 3 starts at NAME_3.
    for (int n = std::clamp(firstNumber, 1, kMaxNumberedName); n <= kMaxNumberedName; ++n) {
        const QString candidate = n == 1 ? safe : NumberedArchiveName(safe, n);
        const QString target = dir.filePath(candidate);
        bool placedByMove = false;
        // When placedByMove stays false, the temporary file is still in place and the destructor
        // removes it.
        switch (PlaceNoReplace(temporary.Path(), target, placedByMove, result.error)) {
        case TPlace::Placed:
            if (placedByMove)
                temporary.Release();
            // The directory is synced so that its new entry is kept as well.
            SyncDirectory(directory);
            if (index)
                index->Add(candidate, bytes);
            result.outcome = n == 1 ? TArchiveOutcome::Written : TArchiveOutcome::WrittenUnderOtherName;
            result.fileName = candidate;
            result.number = n;
            return result;
        case TPlace::Taken:
            // A taken name that already holds the same bytes ends the search as a skip. Different
            // bytes move on to the next number.
            if (SameContent(target, bytes)) {
                result.outcome = TArchiveOutcome::SkippedIdentical;
                result.fileName = candidate;
                result.number = n;
                return result;
            }
            break;
        // result.error has already been set by PlaceNoReplace.
        case TPlace::Error:
            return result;
        }
    }
    result.error = QStringLiteral("every numbered variant of the name is taken");
    return result;
}

bool TestDestination(const QString& directory, const std::function<TArchiveTime()>& now)
{
    // True means the destination could not be used: either it is missing or no probe could be
    // created. False is returned only after a probe file was created and removed.
    if (!IsDirectory(directory))
        return true;
    const TArchiveTime t = now();
    // Every field of the stamp has two digits; a year ending in 07 gives "07".
    const QString stamp = QStringLiteral("%1%2%3%4%5%6")
                              .arg(t.year % 100, 2, 10, QLatin1Char('0'))
                              .arg(t.month, 2, 10, QLatin1Char('0'))
                              .arg(t.day, 2, 10, QLatin1Char('0'))
                              .arg(t.hour, 2, 10, QLatin1Char('0'))
                              .arg(t.minute, 2, 10, QLatin1Char('0'))
                              .arg(t.second, 2, 10, QLatin1Char('0'));
    const QString path = QDir(directory).filePath(QStringLiteral("$$Test") + stamp + QStringLiteral(".txt"));
    // Created new: a file of that name that happens to exist is not ours to delete.
    QFile probe;
    bool taken = false;
    QString error;
    // CreateNewFile never opens a file that already exists, so the removal below only ever deletes
    // the probe created here.
    if (!CreateNewFile(probe, path, taken, error))
        return true;
    probe.close();
    RemoveFile(path);
    return false;
}
