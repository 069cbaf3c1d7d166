#pragma once

#include <QString>

// What the worker reports, on its own thread, by row index into its snapshot.
class ConversionEvents {
public:
    virtual ~ConversionEvents() = default;
    // A failure of the row, by localisation key; the run goes on.
    virtual void rowFailed(int row, const QString& key) = 0;
    virtual void fileWritten(int row, const QString& path) = 0;
    // The run ended early on a stop request.
    virtual void stopped() = 0;
    // The run walked every row; count is the number of files written.
    virtual void finished(int32_t count) = 0;
};
