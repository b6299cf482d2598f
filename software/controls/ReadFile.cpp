#include "ReadFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qc {

bool ReadWholeFile(const std::string& path, qint64 maxBytes, QByteArray* bytes, QString* why)
{
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    const auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(systemError());
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    struct stat st
    { };
    if (::fstat(fd, &st) != 0)
        return fail(systemError());
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("not a regular file"));
    if (st.st_size > maxBytes)
        return fail(
            QStringLiteral("%1 bytes, larger than the %2 bytes the file can hold").arg(st.st_size).arg(maxBytes));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // What the file held at the open and a byte more when it has grown since, never more than
    // maxBytes: a file that grows meanwhile cannot make the read unbounded.
    QByteArray data(static_cast<qsizetype>(std::min<qint64>(st.st_size + 1, maxBytes)), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(systemError());
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    *bytes = std::move(data);
    return true;
}

} // namespace qc
