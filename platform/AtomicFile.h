#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes that either replace the target completely or leave it
// untouched: the bytes go to a temporary file in the same folder, which is
// renamed over the target only after everything was written and flushed.
class AtomicFile {
public:
    static bool write(const QString& path, const QByteArray& data);
};
