#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// One finished output of a row, ready to be put at its final name.
struct OutputFile {
    QString temporaryPath; // the engine's file it came from
    QString finalPath;
    QString SaveSuff;
    QByteArray data;
    // The data are the temporary file's bytes unchanged, so the file itself
    // may be moved to the final name.
    bool unchanged = false;
};

// Puts a row's outputs in place. One writer serves one row: it is made from
// the source file's bytes (and whether the run carries EXIF) when the row
// starts and destroyed when the worker leaves the row, so anything it holds
// for the row is released on every exit.
class OutputWriter {
public:
    virtual ~OutputWriter() = default;
    virtual bool write(const OutputFile& file) = 0;
};

using OutputWriterFactory = std::function<std::unique_ptr<OutputWriter>(const QByteArray& source, bool bExif)>;
