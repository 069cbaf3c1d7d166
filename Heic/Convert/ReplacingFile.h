#pragma once

#include <cstdio>
#include <string>

// A file written under a temporary name beside its final name and renamed
// over it only once complete and on disk, so that a failed write never
// damages what was at the name; a file replaced keeps its permissions. Only
// a regular file is ever replaced: a symbolic link, device, pipe or folder at
// the name is left alone and the file is not opened.
class ReplacingFile {
public:
    explicit ReplacingFile(std::string path);
    // Removes the temporary file unless it was committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The open temporary file, or null with the reason in `error`.
    FILE* open(std::string& error);
    // Closes the file, flushes it to disk and renames it to the final name;
    // false with the reason in `error`, the temporary file removed.
    bool commit(std::string& error);
    // Closes and removes the temporary file.
    void discard();

    const std::string& temporaryPath() const { return temporary_; }

private:
    std::string path_;
    std::string temporary_;
    FILE* file_ = nullptr;
};
