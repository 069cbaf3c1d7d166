#pragma once

#include <atomic>

// State shared by the GUI thread and the worker of one run.
struct RunFlags {
    // Set by a stop press; the worker looks at it before each row.
    std::atomic<bool> stopRequested{false};
    // Snapshot index of the row being worked on, -1 for none; drives the
    // row animation.
    std::atomic<int> currentRow{-1};
};
