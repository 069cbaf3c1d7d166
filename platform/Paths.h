#pragma once

#include <QString>

// The user's standard folders (created on demand by the callers).
class Paths {
public:
    // Per-user application data, where the log file lives.
    static QString applicationSupport();
    // Per-user caches, where the conversion keeps its temporary files.
    static QString caches();
    static QString downloads();
};
