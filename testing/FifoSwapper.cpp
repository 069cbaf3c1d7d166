#include "testing/FifoSwapper.h"

#include <chrono>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

namespace {

bool swapNames(const std::string& a, const std::string& b)
{
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool isRegular(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

FifoSwapper::FifoSwapper(std::string path) : path_(std::move(path)), spare_(path_ + ".fifo")
{
    // Two exchanges first: the system can make them, and the file is back.
    if (!isRegular(path_) || ::mkfifo(spare_.c_str(), 0600) != 0 || !swapNames(path_, spare_)
        || !swapNames(path_, spare_))
        throw std::runtime_error("cannot swap a pipe with " + path_);
    thread_ = std::thread([this] {
        // A short rest between exchanges leaves each in place long enough
        // for whole conversions; without it lookups mostly meet the pipe.
        while (!stop_ && swapNames(path_, spare_)) {
            ++swaps_;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
}

FifoSwapper::~FifoSwapper()
{
    stop_ = true;
    thread_.join();
    if (!isRegular(path_))
        swapNames(path_, spare_);
    ::unlink(spare_.c_str());
}

} // namespace testing_support
