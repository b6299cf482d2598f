// Whole-file reads of outside files that cannot hang or take unbounded memory: the file is opened
// without waiting on a named pipe or a device, must be a regular file, and is refused before a
// byte is read when it is larger than its format allows.
#pragma once
#include <QByteArray>
#include <QString>

#include <string>

namespace qc {

// The bytes of the regular file at path (the name's bytes as the file system takes them), at
// most maxBytes of them. False on failure (no such file, not a regular file, too large, a read
// error), with the reason in *why when given.
bool ReadWholeFile(const std::string& path, qint64 maxBytes, QByteArray* bytes, QString* why = nullptr);

} // namespace qc
