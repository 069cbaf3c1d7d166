#include "platform/StandardStreams.h"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

bool StandardStreams::redirectTo(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Opened first and then duplicated onto the standard descriptors, so a
    // failure never leaves a standard stream closed (freopen would).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::fflush(stdout);
    std::fflush(stderr);
    bool redirected = true;
    for (const int target : {STDOUT_FILENO, STDERR_FILENO, STDIN_FILENO})
        redirected = ::dup2(fd, target) == target && redirected;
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
