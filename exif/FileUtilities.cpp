/*
 * Reads and writes whole files through C stdio. The readers measure a file with sizeAtEnd, which
 * accepts only regular files and seeks to the end with 64-bit positions, and they throw
 * DC::Exception with the path on any failure. ReadWholeFile opens through OpenFileForSize,
 * rewinds, and reads exactly the measured size. The writers all go through writeFile, which opens
 * in the given mode and reports success only when both the write and the closing fclose succeed.
 */
#include "exif/FileUtilities.h"

#include "exif/Exception.h"

#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives null.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The size of an open file, leaving it at its end; -1 on failure. 64-bit
// positions, so files past 2 GiB are measured right. Only regular files have
// a size: a directory's end position is a huge number.
int64_t sizeAtEnd(FILE* file)
{
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return ftello(file);
}

// fclose flushes: a full disk may only show there.
bool writeAndClose(FILE* file, const char* data, size_t size)
{
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // The file is closed even when the write failed, so the handle never outlives the call.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool writeFile(const std::string& path, const char* mode, const char* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), mode);
    return file != nullptr && writeAndClose(file, data, size);
}

size_t textLength(const std::string& text)
{
    // strlen stops at the first NUL: "ab\0cd" writes two bytes.
    return std::strlen(text.c_str());
}

} // namespace

uint64_t GetFileSizeByName(const std::string& path)
{
    const FilePtr file(std::fopen(path.c_str(), "r"));
    if (!file)
        throw DC::Exception(path, "CAN NOT OPEN FILE");
    const int64_t size = sizeAtEnd(file.get());
    if (size < 0)
        throw DC::Exception(path, "CAN NOT GET FILE SIZE");
    return static_cast<uint64_t>(size);
}

uint64_t OpenFileForSize(const std::string& path, FILE*& file, bool binary)
{
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    file = std::fopen(path.c_str(), binary ? "rb" : "r");
    if (file == nullptr)
        throw DC::Exception(path, "CAN NOT OPEN FILE");
    const int64_t size = sizeAtEnd(file);
    if (size < 0)
        throw DC::Exception(path, "CAN NOT GET FILE SIZE");
    return static_cast<uint64_t>(size);
}

std::string ReadWholeFile(const std::string& path)
{
    FILE* raw = nullptr;
    FilePtr file;
    uint64_t size = 0;
    // OpenFileForSize can throw after it has opened the file (when measuring fails); handing
    // whatever it stored to `file` before rethrowing closes that handle.
    try {
        size = OpenFileForSize(path, raw, true);
    } catch (...) {
        file.reset(raw);
        throw;
    }
    file.reset(raw);
    // OpenFileForSize leaves the position at the end.
    std::rewind(file.get());
    std::string bytes(size, '\0');
    // An empty file skips fread and returns an empty string; a short read throws, and FilePtr
    // still closes the file.
    if (size > 0 && std::fread(bytes.data(), 1, size, file.get()) != size)
        throw DC::Exception(path, "CAN NOT READ FILE");
    return bytes;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
    return writeFile(path, "w", text.data(), textLength(text));
}

bool WriteBinaryFile(const std::string& path, const std::string& bytes)
{
    return writeFile(path, "wb", bytes.data(), bytes.size());
}

bool AppendTextFile(const std::string& path, const std::string& text)
{
    return writeFile(path, "a", text.data(), textLength(text));
}

bool AppendBinaryFile(const std::string& path, const std::string& bytes)
{
    return writeFile(path, "ab", bytes.data(), bytes.size());
}
