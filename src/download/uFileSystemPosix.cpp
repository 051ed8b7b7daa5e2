// The durable file operations on Linux and other POSIX systems.
#include "uFileSystem.h"

#include "uPathQt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

// Qt's buffer is flushed first. A failed flush skips the fsync through short-circuiting and
// returns false.
bool SyncFile(QFileDevice& file) { return file.flush() && ::fsync(file.handle()) == 0; }

void SyncDirectory(const QString& directory)
{
    // The folder is opened only to fsync it. A failure to open or to sync goes unreported.
    const int fd = ::open(PathOfQString(directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool MakeDirectoryDurably(const QString& directory, QString& error)
{
    // A cleaned absolute path lets the recursion stop at the root, where the parent equals the
    // path.
    const QString path = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    std::error_code ec;
    if (std::filesystem::is_directory(PathOfQString(path), ec))
        return true;
    const QString parent = QFileInfo(path).absolutePath();
    // Parents are made first. With only /a present, /a/b/c creates /a/b and syncs /a, then creates
    // /a/b/c and syncs /a/b.
    if (parent != path && !MakeDirectoryDurably(parent, error))
        return false;
    // EEXIST is accepted, covering a folder that appeared after the is_directory test.
    if (::mkdir(PathOfQString(path).c_str(), 0777) != 0 && errno != EEXIST) {
        error = QStringLiteral("%1: %2").arg(ShownPath(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    SyncDirectory(parent);
    return true;
}

bool CreateNewFile(QFile& file, const QString& path, bool& taken, QString& error)
{
    // O_EXCL makes the open fail when the name exists. Only that errno sets taken.
    const int fd = ::open(PathOfQString(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    taken = fd < 0 && errno == EEXIST;
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // If Qt cannot take over the descriptor, it is closed here.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return false;
    }
    return true;
}

TPlace PlaceNoReplace(const QString& from, const QString& target, bool& placedByMove, QString& error)
{
    const std::string source = PathOfQString(from).native();
    const std::string to = PathOfQString(target).native();
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        placedByMove = true;
        return TPlace::Placed;
    }
    if (errno == EEXIST)
        return TPlace::Taken;
    // File systems without the no-replace rename: a hard link is just as exclusive.
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        if (::link(source.c_str(), to.c_str()) == 0) {
            placedByMove = false;
            return TPlace::Placed;
        }
        if (errno == EEXIST)
            return TPlace::Taken;
    }
    // Any other failure of the rename or the link is returned with the system's text.
    error = QString::fromLocal8Bit(std::strerror(errno));
    return TPlace::Error;
}
