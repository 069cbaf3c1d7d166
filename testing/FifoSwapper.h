#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testing_support {

// Puts a named pipe and the regular file at a path in turn, over and over on
// its own thread, each exchange one rename (the path is never missing): code
// that looks at a path and then opens it again soon meets the pipe where it
// checked a file, and its open waits for a writer. The pipe sits beside the
// path under spare(); endsWithoutBlockingOnPipe(work, spare(), ...) frees a
// reader caught on it.
class FifoSwapper {
public:
    // `path` must hold a regular file.
    explicit FifoSwapper(std::string path);
    // Stops with the regular file back at the path, the pipe gone.
    ~FifoSwapper();
    FifoSwapper(const FifoSwapper&) = delete;
    FifoSwapper& operator=(const FifoSwapper&) = delete;

    const std::string& spare() const { return spare_; }
    // Exchanges done so far; tests check that the race was run at all.
    long swaps() const { return swaps_; }

private:
    std::string path_;
    std::string spare_;
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

} // namespace testing_support
