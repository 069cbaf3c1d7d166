#pragma once

#include <QString>

#include <cstdint>

// What a conversion run shows, called on the GUI thread. Rows are indexes
// into the rows the run was started with.
class ConversionRunDelegate {
public:
    virtual ~ConversionRunDelegate() = default;
    virtual void conversionRowFailed(int row, const QString& key) = 0;
    virtual void conversionRowWritten(int row, const QString& path) = 0;
    // One tick of the working row's animation: 1 to 3 dots.
    virtual void conversionRowAnimating(int row, int dots) = 0;
    // The run ended on a stop request before its last row.
    virtual void conversionStopped() = 0;
    // The run walked every row; count is the number of files written.
    virtual void conversionFinished(int32_t count) = 0;
};
