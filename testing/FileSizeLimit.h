#pragma once

#include <csignal>
#include <cstddef>

#include <sys/resource.h>

namespace testing_support {

// Lets no file of the process grow past `bytes` while it lives, as a full
// disk would: a write beyond fails with EFBIG (the signal that would end the
// process instead is ignored meanwhile). Process-wide, so only for a test
// whose other threads write no files.
class FileSizeLimit {
public:
    explicit FileSizeLimit(size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    struct sigaction previousAction_ {};
};

} // namespace testing_support
