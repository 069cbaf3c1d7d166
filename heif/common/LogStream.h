#pragma once

#include <ostream>

// A leveled output stream: text goes through only while the process-wide log
// level is at least the stream's own level.
class LogStream
{
public:
    LogStream(int level, std::ostream& output);

    template <typename T>
    LogStream& operator<<(const T& value)
    {
        if (isEnabled()) {
            output << value;
        }
        return *this;
    }

    LogStream& operator<<(std::ostream& (*manipulator)(std::ostream&));

    bool isEnabled() const;

private:
    int level;
    std::ostream& output;
};

LogStream& logError();    // level 0, standard error
LogStream& logWarning();  // level 1, standard output
LogStream& logInfo();     // level 2, standard output

void setLogLevel(int level);
int getLogLevel();
