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
    ::close(fd);
    return redirected;
}
