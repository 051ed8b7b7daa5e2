#pragma once
// PathText for the Qt side: a QString that keeps a file name's bytes, and
// the same name for people. Header only: the Qt-free core does not need it.

#include "uPathText.h"

#include <QString>

#include <filesystem>

// The path as a QString that PathOfQString gives back unchanged. Hand it to
// the system only through PathOfQString, never QFile (which drops the bytes
// that are not UTF-8).
inline QString QStringOfPath(const std::filesystem::path& path) { return QString::fromStdU16String(PathText(path)); }
inline std::filesystem::path PathOfQString(const QString& text) { return PathOfText(text.toStdU16String()); }

// For people: U+FFFD where the name is not text.
inline QString ShownPath(const QString& text) { return QString::fromStdU16String(ShownText(text.toStdU16String())); }
inline QString ShownPath(const std::filesystem::path& path) { return ShownPath(QStringOfPath(path)); }
