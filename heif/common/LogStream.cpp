/*
 * Implements the leveled log streams. Each of the three shared streams keeps a fixed level and a
 * target stream. On every write, text passes only if the process-wide level, read at that moment,
 * is at least the stream's level.
 */
#include "heif/common/LogStream.h"

#include <atomic>
#include <iostream>

namespace {

// At level 1, errors and warnings are written but info is not.
constexpr int initialLogLevel = 1;

// Atomic so that files parsed on different threads may log without a race.
std::atomic<int> logLevel{initialLogLevel};

}  // namespace

LogStream::LogStream(int level, std::ostream& output)
    : level(level)
    , output(output)
{
}

LogStream& LogStream::operator<<(std::ostream& (*manipulator)(std::ostream&))
{
    if (isEnabled()) {
        manipulator(output);
    }
    return *this;
}

bool LogStream::isEnabled() const
{
    // Relaxed order is enough because the level is a lone value and no other data is ordered by
    // it.
    return logLevel.load(std::memory_order_relaxed) >= level;
}

LogStream& logError()
{
    static LogStream stream(0, std::cerr);
    return stream;
}

LogStream& logWarning()
{
    static LogStream stream(1, std::cout);
    return stream;
}

LogStream& logInfo()
{
    static LogStream stream(2, std::cout);
    return stream;
}

void setLogLevel(int level)
{
    logLevel.store(level, std::memory_order_relaxed);
}

int getLogLevel()
{
    return logLevel.load(std::memory_order_relaxed);
}
