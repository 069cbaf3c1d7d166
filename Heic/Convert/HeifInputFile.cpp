#include "Heic/Convert/HeifInputFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

HeifInputFile::HeifInputFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    const int flags = ::fcntl(fd, F_GETFL);
    // Reads of a regular file never wait anyway; blocking again is the
    // ordinary mode for whatever reads it next.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = static_cast<int64_t>(status.st_size);
}

HeifInputFile::~HeifInputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool HeifInputFile::readStart(uint8_t* data, size_t size) const
{
    return readUpTo(0, data, size) == size;
}

heif_error HeifInputFile::readInto(heif_context* context)
{
    static const heif_reader reader = {1, &HeifInputFile::position, &HeifInputFile::read, &HeifInputFile::seek,
                                       &HeifInputFile::waitForSize};
    position_ = 0;
    return heif_context_read_from_reader(context, &reader, this, nullptr);
}

int64_t HeifInputFile::position(void* self)
{
    return static_cast<HeifInputFile*>(self)->position_;
}

// libheif asks only for bytes below the size seen at the open, and aborts
// the process when reading image data fails: bytes the file no longer has
// are given as zeros and the cut is remembered for the caller instead.
int HeifInputFile::read(void* data, size_t size, void* self)
{
    auto* file = static_cast<HeifInputFile*>(self);
    const size_t got = file->readUpTo(file->position_, data, size);
    if (got < size) {
        std::memset(static_cast<uint8_t*>(data) + got, 0, size - got);
        file->cutShort_ = true;
    }
    file->position_ += static_cast<int64_t>(size);
    return 0;
}

int HeifInputFile::seek(int64_t position, void* self)
{
    static_cast<HeifInputFile*>(self)->position_ = position;
    return 0;
}

// The size is the one seen at the open: a file growing meanwhile is read as it was.
heif_reader_grow_status HeifInputFile::waitForSize(int64_t size, void* self)
{
    return size > static_cast<HeifInputFile*>(self)->size_ ? heif_reader_grow_status_size_beyond_eof
                                                          : heif_reader_grow_status_size_reached;
}

size_t HeifInputFile::readUpTo(int64_t offset, void* data, size_t size) const
{
    if (fd_ < 0 || offset < 0)
        return 0;
    auto* bytes = static_cast<uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
        offset += got;
    }
    return done;
}
