#include "platform/ProcessInfo.h"

#include <cerrno>
#include <limits>

#include <signal.h>
#include <sys/types.h>

bool ProcessInfo::isRunning(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return true; // no id of a process: taken as one that may be running
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}
