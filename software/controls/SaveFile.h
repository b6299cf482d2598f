// Whole-file saves that cannot report success after a failed write.
//
// The bytes go into a temporary file beside the target (QSaveFile), written without a buffer so
// that a full disk shows in the write itself, then synced to the disk, and only then renamed over
// the target. On any failure the temporary file is removed and the old file at the target, if
// any, stays as it was: no empty or partial file is ever left under the target's name.
#pragma once
#include <QByteArrayView>
#include <QString>

namespace qc {

// Replaces the file at path with bytes. False on failure, with the reason in *why when given.
// The folder must exist; a target that is a folder or a symbolic link to nothing fails.
bool SaveWholeFile(const QString& path, QByteArrayView bytes, QString* why = nullptr);

} // namespace qc
