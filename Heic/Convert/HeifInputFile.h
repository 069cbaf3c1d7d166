#pragma once

#include <libheif/heif.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The conversion's input, opened once: only a regular file is taken, the
// open never waits (a pipe or device at the name would wait for a writer or
// never end), and libheif reads through this descriptor, never the name
// again, so the file looked at is the file converted even when the name is
// replaced meanwhile.
class HeifInputFile {
public:
    explicit HeifInputFile(const std::string& path);
    ~HeifInputFile();
    HeifInputFile(const HeifInputFile&) = delete;
    HeifInputFile& operator=(const HeifInputFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // Fills `data` from the start of the file; false when the file is not
    // open or holds fewer bytes.
    bool readStart(uint8_t* data, size_t size) const;
    // Reads the file into the context. The context goes on reading image
    // data while it decodes, so this object must outlive it.
    heif_error readInto(heif_context* context);
    // A read found the file shorter than at the open (cut meanwhile) or
    // failed: libheif got zeros for the missing bytes, so what it made since
    // is not the file's.
    bool cutShort() const { return cutShort_; }

private:
    static int64_t position(void* self);
    static int read(void* data, size_t size, void* self);
    static int seek(int64_t position, void* self);
    static heif_reader_grow_status waitForSize(int64_t size, void* self);
    // The bytes read, fewer only at the file's end or on an error.
    size_t readUpTo(int64_t offset, void* data, size_t size) const;

    int fd_ = -1;
    int64_t size_ = 0;
    int64_t position_ = 0;
    bool cutShort_ = false;
};
