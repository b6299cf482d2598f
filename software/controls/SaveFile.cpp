#include "SaveFile.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace qc {

bool SaveWholeFile(const QString& path, QByteArrayView bytes, QString* why)
{
    QSaveFile file(path);
    // QSaveFile keeps the old file when the temporary one cannot be made; never write in place.
    file.setDirectWriteFallback(false);
    const auto fail = [&](const QString& reason) {
        file.cancelWriting();
        if (why)
            *why = reason;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return fail(file.errorString());
        done += n;
    }
    // Nothing is buffered, but a flush that fails still means the bytes are not all there.
    if (!file.flush())
        return fail(file.errorString());
    // commit() syncs too but ignores a failed sync; a file system that reports a full disk or an
    // I/O error only when the data reach it does so here. File systems that cannot sync are fine.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit()) {
        if (why)
            *why = file.errorString();
        return false;
    }
    return true;
}

} // namespace qc
