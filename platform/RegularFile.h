#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A file opened once for reading, and only when it is a regular file: the
// open never waits (a pipe or device at the name would wait for a writer or
// never end), and everything after goes through that one descriptor, so the
// file looked at is the file read even when the name is replaced meanwhile.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The system refused to let the file be read (permissions): it may well
    // be there, unlike a missing file.
    bool isDenied() const;
    // Why the last open or read failed: the system's own text, or "not a
    // regular file".
    QString errorString() const;
    // The size when the file was opened.
    qint64 size() const { return size_; }
    // Everything from the start, but never more than `limit` bytes (a file
    // that grows may go on); nothing with errorString() set when a read fails.
    std::optional<QByteArray> readAll(qint64 limit);

private:
    int fd_ = -1;
    int error_ = 0;      // errno of the failure
    bool notRegular_ = false;
    qint64 size_ = 0;
};
