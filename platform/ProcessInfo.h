#pragma once

#include <QtGlobal>

// Other processes of the machine.
class ProcessInfo {
public:
    // False only when no process with the id exists (one of another user counts as running).
    static bool isRunning(qint64 pid);
};
