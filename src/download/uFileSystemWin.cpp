// The durable file operations on Windows, over the Win32 API.
#include "uFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <io.h>
#include <windows.h>

namespace {

// The system's text for a Win32 error code, or "system error N" when FormatMessageW yields none.
QString SystemText(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    // trimmed drops surrounding whitespace, such as the line break ending a system message.
    QString result = n ? QString::fromWCharArray(text, static_cast<int>(n)).trimmed()
                       : QStringLiteral("system error %1").arg(code);
    LocalFree(text);
    return result;
}

} // namespace

// _commit syncs the C runtime descriptor that QFileDevice::handle returns.
bool SyncFile(QFileDevice& file) { return file.flush() && _commit(file.handle()) == 0; }

void SyncDirectory(const QString& directory)
{
    // A folder handle opened for backup semantics can be flushed like a file.
    const QString native = QDir::toNativeSeparators(directory);
    // A write handle is opened so FlushFileBuffers can run on it. If the folder cannot be opened,
    // the sync is skipped silently.
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(native.utf16()), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FlushFileBuffers(h);
    CloseHandle(h);
}

bool MakeDirectoryDurably(const QString& directory, QString& error)
{
    const QString path = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    // An existing folder succeeds at once, which also ends the recursion.
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    if (parent != path && !MakeDirectoryDurably(parent, error))
        return false;
    const QString native = QDir::toNativeSeparators(path);
    // ERROR_ALREADY_EXISTS is accepted, covering a folder created after the isDir test.
    if (!CreateDirectoryW(reinterpret_cast<LPCWSTR>(native.utf16()), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        error = native + QStringLiteral(": ") + SystemText(GetLastError());
        return false;
    }
    SyncDirectory(parent);
    return true;
}

bool CreateNewFile(QFile& file, const QString& path, bool& taken, QString& error)
{
    // Qt keeps a Windows name whole: it is UTF-16 like QString.
    taken = false;
    file.setFileName(path);
    // NewOnly makes the open fail when the name already exists.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return true;
    // taken is inferred after the failure by testing whether the path exists. The reason is Qt's
    // text.
    taken = QFileInfo::exists(path);
    error = file.errorString();
    // Clears the name so the QFile no longer refers to the path.
    file.setFileName(QString());
    return false;
}

TPlace PlaceNoReplace(const QString& from, const QString& target, bool& placedByMove, QString& error)
{
    // Set before the move: MoveFileExW moves or fails, never leaving a second name behind.
    placedByMove = true;
    const QString source = QDir::toNativeSeparators(from);
    const QString to = QDir::toNativeSeparators(target);
    // Without MOVEFILE_REPLACE_EXISTING the move refuses a taken name.
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(source.utf16()), reinterpret_cast<LPCWSTR>(to.utf16()),
                    MOVEFILE_WRITE_THROUGH))
        return TPlace::Placed;
    const DWORD code = GetLastError();
    // Either code counts as a taken name, which makes the caller try the next number.
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        return TPlace::Taken;
    error = SystemText(code);
    return TPlace::Error;
}
