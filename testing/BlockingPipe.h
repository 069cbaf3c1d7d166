#pragma once

#include <chrono>
#include <future>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace testing_support {

// Waits for work that may open the named pipe for reading. True when it ends
// in time; otherwise the pipe's write end is opened again and again until the
// work returns (each blocked open then ends), and false.
template <typename T>
bool endsWithoutBlockingOnPipe(std::future<T>& work, const std::string& pipe, std::chrono::seconds limit)
{
    if (work.wait_for(limit) == std::future_status::ready)
        return true;
    while (work.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return false;
}

} // namespace testing_support
