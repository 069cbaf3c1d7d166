#include "platform/StandardStreams.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every process writing the log holds a shared lock on it for its life (the
// lock belongs to the open file, which the standard descriptors keep open).
// Only a process that can take the lock alone knows that no other one is
// writing, and may empty the file.
void claimLog(int fd, bool startAfresh)
{
    if (startAfresh && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        (void)!::ftruncate(fd, 0);  // when it fails, the old lines stay: nothing is lost
    // Shared from now on, so the next instance appends beside us. Another
    // instance holds the lock alone only between its two calls here, but a
    // busy machine can stall it there for a while: lines written before it
    // empties the file would be lost, so wait for it. Only a process stopped
    // with the lock taken outlasts the wait; the log is appended to then, as
    // on a file system without locks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR) &&
           std::chrono::steady_clock::now() < deadline)
        ::usleep(10000);
}

} // namespace

bool StandardStreams::redirectTo(const QString& path)
{
    return redirect(path, false);
}

bool StandardStreams::redirectToLog(const QString& path)
{
    return redirect(path, true);
}

bool StandardStreams::redirect(const QString& path, bool startAfresh)
{
    if (path.isEmpty())
        return false;
    // Opened first and then duplicated onto the standard descriptors, so a
    // failure never leaves a standard stream closed (freopen would).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The log holds photo paths; a file left by an older version may be readable by others.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 0077) != 0)
        ::fchmod(fd, info.st_mode & 0700);
    claimLog(fd, startAfresh);
    std::fflush(stdout);
    std::fflush(stderr);
    bool redirected = true;
    for (const int target : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO})
        redirected = ::dup2(fd, target) == target && redirected;
    // A file is fully buffered: lines would reach it only when the buffer
    // fills or the process exits. The C library ignores a change to line
    // buffering of a stream already in use unless it is given a buffer.
    static char lineBuffer[BUFSIZ];
    std::setvbuf(stdout, lineBuffer, _IOLBF, sizeof lineBuffer);
    // With a standard descriptor closed at start the file got its number and
    // now is that stream: closing it would leave the stream closed, and the
    // next file opened (an output image) would receive the log lines. As a
    // standard stream it is inherited by started programs like the others.
    if (fd > STDERR_FILENO)
        ::close(fd);
    else
        redirected = ::fcntl(fd, F_SETFD, 0) == 0 && redirected;
    return redirected;
}
