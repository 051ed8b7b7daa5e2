/*
 * Builds the report's data from the drivers' histories, renders it into a PDF held in memory, and
 * writes bytes to disk without leaving half a file. AnalyseHistories takes the histories by value
 * and moves each driver's history, and the file list, into the result. CompliancePdf paints
 * through PaintComplianceReport into a QBuffer. WriteFileAtomically either lets QSaveFile replace
 * the target, or writes a randomly named temporary file beside it and places that with
 * PlaceNoReplace.
 */
#include "uComplianceReport.h"

#include "uFileSystem.h"
#include "uPathQt.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace report {

TComplianceReport AnalyseHistories(compliance::THistories histories, std::uint32_t from, std::uint32_t to,
                                   std::uint32_t created)
{
    TComplianceReport r;
    r.from = from;
    r.to = to;
    r.created = created;
    for (compliance::TDriverHistory& history : histories.drivers) {
        TDriverReport d;
        // The analysis is made before the history is moved into the report; reversing the two
        // would analyse a moved-from object.
        d.analysis = compliance::AnalyseHistory(history, from, to);
        // The history's files are indexes into histories.files, so their shown paths are taken
        // before that list is moved away.
        for (const std::size_t file : history.files)
            d.files.push_back(ShownPath(histories.files[file].path));
        d.history = std::move(history);
        r.drivers.push_back(std::move(d));
    }
    // A "to" of 0 is an open end. For example, with from 100 and to 0, a period from 50 to 150 is
    // kept because 150 > 100 and 50 < UINT32_MAX.
    const std::uint32_t end = to == 0 ? UINT32_MAX : to;
    for (const compliance::TDrivingWithoutCard& p : histories.drivingWithoutCard)
        if (p.period.end > from && p.period.start < end)
            r.drivingWithoutCard.push_back(p);
    r.files = std::move(histories.files);
    return r;
}

QByteArray CompliancePdf(const TComplianceReport& report)
{
    QByteArray bytes;
    {
        // The inner scope ends the writer and the buffer before bytes is returned.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return {};
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Pellkit compliance report"));
        writer.setCreator(QStringLiteral("Pellkit"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // 300 dpi is also the fallback resolution that the page layout assumes.
        writer.setResolution(300);
        if (!PaintComplianceReport(writer, report))
            return {};
    }
    return bytes;
}

TWriteOutcome WriteFileAtomically(const QString& path, const QByteArray& bytes, bool replace, QString& error)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        error = QStringLiteral("is a directory");
        return TWriteOutcome::Failed;
    }
    if (replace) {
        QSaveFile file(path);
        // QSaveFile writes to its own temporary file and renames it on commit. cancelWriting drops
        // that file, so the target keeps its old contents.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !SyncFile(file) || !file.commit()) {
            error = file.errorString();
            file.cancelWriting();
            return TWriteOutcome::Failed;
        }
        return TWriteOutcome::Written;
    }
    // A symbolic link counts as taken even when it points nowhere, so the new file is never
    // written through it.
    if (info.exists() || info.isSymLink())
        return TWriteOutcome::Exists;
    // A temporary name beside it, so that the rename stays on one file system.
    const QString folder = info.absolutePath();
    QFile temp;
    QString tempPath;
    // Tries at most 11 names. Only a name that is already taken leads to another try; any other
    // error fails at once.
    for (int attempt = 0;; ++attempt) {
        tempPath = QDir(folder).filePath(
            QStringLiteral(".pellkit-%1.part").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        bool taken = false;
        if (CreateNewFile(temp, tempPath, taken, error))
            break;
        if (!taken || attempt == 10)
            return TWriteOutcome::Failed;
    }
    const bool written = temp.write(bytes) == bytes.size() && SyncFile(temp);
    if (!written)
        error = temp.errorString();
    temp.close();
    if (!written) {
        QFile::remove(tempPath);
        return TWriteOutcome::Failed;
    }
    bool moved = false;
    const TPlace place = PlaceNoReplace(tempPath, path, moved, error);
    // The temporary file is removed unless PlaceNoReplace reports it both placed and moved.
    if (place != TPlace::Placed || !moved)
        QFile::remove(tempPath);
    if (place == TPlace::Taken)
        return TWriteOutcome::Exists;
    if (place == TPlace::Error)
        return TWriteOutcome::Failed;
    // Syncing the folder is what makes the rename itself last.
    SyncDirectory(folder);
    return TWriteOutcome::Written;
}

} // namespace report
