/*
 * Opens a path read-only without blocking and uses fstat on that same descriptor to check that it
 * is a regular file, keeping the descriptor only then. Every failure records errno or the
 * not-regular flag, closes the descriptor and leaves fd_ at -1. readAll reads with pread from
 * offset zero, so it never depends on a file position.
 */
#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes read at a time past the size seen at the open.
constexpr qint64 kChunk = 64 * 1024;

} // namespace

RegularFile::RegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        error_ = errno;
    } else if (!S_ISREG(status.st_mode)) {
        notRegular_ = true;
    } else {
        // Reads of a regular file never wait anyway; blocking again is the
        // ordinary mode for the reads that follow.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            error_ = errno;
    }
    if (error_ != 0 || notRegular_) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<qint64>(status.st_size);
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool RegularFile::isDenied() const
{
    return error_ == EACCES || error_ == EPERM;
}

QString RegularFile::errorString() const
{
    if (notRegular_)
        return QStringLiteral("not a regular file");
    return QString::fromLocal8Bit(std::strerror(error_ != 0 ? error_ : EBADF));
}

std::optional<QByteArray> RegularFile::readAll(qint64 limit)
{
    if (fd_ < 0)
        return std::nullopt;
    QByteArray bytes;
    qint64 total = 0;
    while (total < limit) {
        // Asks for the size left from the open, or one chunk once past it, capped by the limit: a
        // 200000-byte file under a limit of 1000000 first asks for 200000, then 65536, and the 0
        // returned ends the loop.
        const qint64 room = std::min(limit - total, std::max(kChunk, size_ - total));
        bytes.resize(total + room);
        const ssize_t got = ::pread(fd_, bytes.data() + total, static_cast<size_t>(room), static_cast<off_t>(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error_ = errno;
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += got;
    }
    // Trims the space that the last, short read left unused.
    bytes.resize(total);
    return bytes;
}
