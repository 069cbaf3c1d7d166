#pragma once

#include <QByteArray>
#include <QString>

// Whole-file writes that either replace the target completely or leave it
// untouched: the bytes go to a temporary file in the same folder, which is
// renamed over the target only after everything was written and flushed.
// Only a regular file is ever replaced: with a link, pipe, device or folder
// at the target every call fails and leaves it as it is.
class AtomicFile {
public:
    static bool write(const QString& path, const QByteArray& data);
    // Renames a finished file over the target in one step. False, leaving
    // both alone, when that is impossible (another file system, for one).
    static bool moveInto(const QString& from, const QString& to);

    // As write and moveInto, but a file that is already at the target (or
    // appears there meanwhile) is never replaced: false then, and the
    // existing file stays as it was.
    static bool create(const QString& path, const QByteArray& data);
    static bool moveNew(const QString& from, const QString& to);
};
