#pragma once

#include <functional>

// Work handed to the GUI thread's event loop.
class MainQueue {
public:
    // Runs the task on the GUI thread after the work in hand there, from any
    // thread. Without a running application object the task is dropped.
    static void async(std::function<void()> task);
    static bool isMainThread();
};
