/*
 * Manages the spool of safety copies and the downloads folder. WriteSpool writes a new file, named
 * by the download time, through the archive writer. SpoolLeftovers lists the download-*.vexa files
 * still in the spool. MoveToDownloads drops a spool copy whose bytes already exist in the
 * downloads folder, or else moves it there. SetAsideStored renames it within the spool with the
 * stored- prefix, so it no longer counts as a leftover. KeepInDownloads reuses an identical
 * archive or writes a new one. Names go through PlaceNoReplace, trying numbered variants up to 99,
 * so no existing file is replaced.
 */
#include "uSpool.h"

#include "uArchiveWriter.h"
#include "uFileSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kPrefix = QStringLiteral("download-");
const QString kSuffix = QStringLiteral(".vexa");
const QString kStoredPrefix = QStringLiteral("stored-");

} // namespace

QString DefaultSpoolDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/spool");
}

QString DefaultDownloadsDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/downloads");
}

TSpoolWrite WriteSpool(std::span<const std::uint8_t> data, const QString& directory, const QDateTime& now)
{
    TSpoolWrite result;
    QString why;
    // An empty folder name fails before anything is created. The reason from MakeDirectoryDurably
    // is added only when it gave one.
    if (directory.isEmpty() || !MakeDirectoryDurably(directory, why)) {
        result.error = QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(directory));
        if (!why.isEmpty())
            result.error += QStringLiteral(" (%1)").arg(why);
        return result;
    }
    const QString name = kPrefix + now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + kSuffix;
    // The archive writer already gives atomic, synced, never-replacing files.
    const TWriteResult w = WriteArchiveFile(directory, name, data);
    if (w.outcome == TArchiveOutcome::Failed) {
        result.error = w.error;
        return result;
    }
    result.ok = true;
    // Built from the name the writer reports, which can differ from the one requested.
    result.path = QDir(directory).filePath(w.fileName);
    return result;
}

QStringList SpoolLeftovers(const QString& directory)
{
    const QDir dir(directory);
    // A missing spool folder gives an empty list, not an error.
    if (directory.isEmpty() || !dir.exists())
        return {};
    QStringList paths;
    // Sorted by name, which orders the fixed-width time-named files by time.
    const QStringList names =
        dir.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& n : names)
        paths << dir.filePath(n);
    return paths;
}

bool RemoveSpool(const QString& path)
{
    // A file that is already gone counts as removed.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

TSpoolWrite MoveToDownloads(const QString& spoolFile, const QString& downloads)
{
    TSpoolWrite result;
    QString why;
    if (downloads.isEmpty() || !MakeDirectoryDurably(downloads, why)) {
        result.error = QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(downloads));
        if (!why.isEmpty())
            result.error += QStringLiteral(" (%1)").arg(why);
        return result;
    }
    const QFileInfo from(spoolFile);
    const QDir dir(downloads);
    QFile file(from.absoluteFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        TArchiveIndex index(downloads);
        const QString same = index.Find(std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
        // The spool copy is dropped only when an identical file exists and the removal succeeds. A
        // failed read, no match or a failed removal falls through to placing the file.
        if (!same.isEmpty() && RemoveSpool(from.absoluteFilePath())) {
            SyncDirectory(from.absolutePath());
            result.ok = true;
            result.path = dir.filePath(same);
            return result;
        }
    }
    // The name is the download's time; a second file of that name gets _2, ...
    for (int n = 1; n <= 99; ++n) {
        // The first try keeps the spool name, and tries 2 to 99 use numbered names. A taken name
        // moves on, while an error stops with the reason PlaceNoReplace set.
        const QString name = n == 1 ? from.fileName() : NumberedArchiveName(from.fileName(), n);
        bool moved = false;
        switch (PlaceNoReplace(from.absoluteFilePath(), dir.filePath(name), moved, result.error)) {
        case TPlace::Placed:
            // A hard link leaves the spool's name behind: it goes only now.
            if (!moved)
                QFile::remove(from.absoluteFilePath());
            // Both folders are synced: the new name in downloads and the vanished one in the
            // spool.
            SyncDirectory(downloads);
            SyncDirectory(from.absolutePath());
            result.ok = true;
            result.path = dir.filePath(name);
            return result;
        case TPlace::Taken: continue;
        case TPlace::Error: return result;
        }
    }
    result.error = QStringLiteral("every name for %1 is taken in %2").arg(from.fileName(), downloads);
    return result;
}

TSpoolWrite SetAsideStored(const QString& spoolFile)
{
    TSpoolWrite result;
    const QFileInfo from(spoolFile);
    const QDir dir = from.absoluteDir();
    for (int n = 1; n <= 99; ++n) {
        // The stored- prefix takes the file out of SpoolLeftovers' download-*.vexa pattern.
        const QString name = kStoredPrefix + (n == 1 ? from.fileName() : NumberedArchiveName(from.fileName(), n));
        bool moved = false;
        switch (PlaceNoReplace(from.absoluteFilePath(), dir.filePath(name), moved, result.error)) {
        case TPlace::Placed:
            if (!moved)
                QFile::remove(from.absoluteFilePath());
            SyncDirectory(dir.absolutePath());
            result.ok = true;
            result.path = dir.filePath(name);
            return result;
        case TPlace::Taken: continue;
        case TPlace::Error: return result;
        }
    }
    result.error = QStringLiteral("every name for %1 is taken in %2").arg(from.fileName(), dir.absolutePath());
    return result;
}

TSpoolWrite KeepInDownloads(std::span<const std::uint8_t> data, const QString& downloads, const QDateTime& now)
{
    // The index is consulted only if the folder exists; otherwise WriteSpool creates it.
    if (QFileInfo(downloads).isDir()) {
        TArchiveIndex index(downloads);
        if (const QString same = index.Find(data); !same.isEmpty())
            return {true, QDir(downloads).filePath(same), {}};
    }
    // WriteSpool is reused with the downloads folder, so a kept copy is named like a spool file.
    return WriteSpool(data, downloads, now);
}

bool IsSpoolFile(const QString& path, const QString& spool)
{
    const QFileInfo file(path);
    const QString folder = QFileInfo(spool).canonicalFilePath();
    // Canonical paths compare the real folders. A spool folder that does not exist gives an empty
    // canonical path, so the answer is false.
    if (folder.isEmpty() || !file.isFile() || file.absoluteDir().canonicalPath() != folder)
        return false;
    // The name must also match the leftover pattern, so set-aside stored- files are not spool
    // files.
    return SpoolLeftovers(spool).contains(QDir(spool).filePath(file.fileName()));
}
