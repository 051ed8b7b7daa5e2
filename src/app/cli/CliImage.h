#pragma once
// Reading a file handed to inspect or verify, and telling what it holds.

#include "uFileRead.h"
#include "uImageKind.h"
#include "uPathQt.h"

#include <QJsonObject>
#include <QString>
#include <QTextStream>

#include <cstdint>
#include <optional>
#include <vector>

// Downloads are some hundred kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxImageFileSize = 64 * 1024 * 1024;

// The file's bytes ("-": standard input, read to its end), or none with
// error set to a sentence for the user. path keeps the name's bytes
// (PathOfQString).
inline std::optional<std::vector<std::uint8_t>> ReadImageFile(const QString& path, QString& error)
{
    const bool standardInput = path == QLatin1String("-");
    TFileContent content = standardInput
                               ? ReadStandardInput(kMaxImageFileSize)
                               : ReadWholeFile(PathOfQString(path), kMaxImageFileSize, TOpenRule::AnyReadable);
    const QString shown = standardInput ? QStringLiteral("standard input") : ShownPath(path);
    const QString reason = QString::fromStdString(content.Reason());
    switch (content.failure) {
    case TReadFailure::None: return std::move(content.bytes);
    case TReadFailure::TooLarge:
        error = QStringLiteral("%1 is too large to be a tachograph download").arg(shown);
        return std::nullopt;
    case TReadFailure::CannotOpen:
    case TReadFailure::IsFolder:
    case TReadFailure::NotRegular: error = QStringLiteral("cannot open %1: %2").arg(shown, reason); return std::nullopt;
    case TReadFailure::CannotRead: break;
    }
    error = QStringLiteral("cannot read %1: %2").arg(shown, reason);
    return std::nullopt;
}

// ReadImageFile, its failure told on stderr as "pellkit-cli COMMAND: ...".
inline std::optional<std::vector<std::uint8_t>> ReadInputFile(const QString& command, const QString& path)
{
    QString error;
    auto bytes = ReadImageFile(path, error);
    if (!bytes)
        QTextStream(stderr) << "pellkit-cli " << command << ": " << error << '\n';
    return bytes;
}

// A file of a command on several files that cannot be read: told on stderr
// as ReadInputFile tells it, and its entry in the JSON document.
inline QJsonObject UnreadableFileEntry(const QString& command, const QString& path, const QString& error,
                                       int exitStatus)
{
    QTextStream(stderr) << "pellkit-cli " << command << ": " << error << '\n';
    return QJsonObject{{"path", ShownPath(path)}, {"exitStatus", exitStatus}, {"error", QJsonObject{{"text", error}}}};
}

inline QString NotAnImageMessage(const QString& path)
{
    return QStringLiteral("%1 is neither a driver card image nor a VU download (no card file header, no 76 01, "
                          "76 21..25 or 76 31..35 transfer response)")
        .arg(ShownPath(path));
}

// Why the file is not tachograph data this program reads; empty when it is.
inline QString ImageProblem(const QString& file, const TImage& image)
{
    return image.kind == TImageKind::Unknown ? NotAnImageMessage(ShownPath(file)) : QString();
}

struct TImageFile {
    std::vector<std::uint8_t> bytes;
    TImage image;
};

// The file and what it holds; none, told on stderr, when it cannot be read
// or holds no card image or VU download.
inline std::optional<TImageFile> ReadImageInput(const QString& command, const QString& path)
{
    auto bytes = ReadInputFile(command, path);
    if (!bytes)
        return std::nullopt;
    const TImage image = DetectImage(*bytes);
    if (const QString problem = ImageProblem(path, image); !problem.isEmpty()) {
        QTextStream(stderr) << "pellkit-cli " << command << ": " << problem << '\n';
        return std::nullopt;
    }
    return TImageFile{std::move(*bytes), image};
}
