#include "Heic/Convert/ReplacingFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Something other than a regular file stands at the path.
bool occupiedByOther(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// The permissions of the regular file at the path, which its replacement
// keeps (a photo kept private stays private); -1 when there is none.
int existingMode(const std::string& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return static_cast<int>(status.st_mode & 0777);
}

// A hidden, unused name in the folder of `path`. The file name is cut (at a
// character's start) so that the part name fits a folder entry even when the
// name itself takes the whole length.
std::string partName(const std::string& path, unsigned long long token)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char suffix[32];
    const int suffixLength = std::snprintf(suffix, sizeof suffix, ".%016llx.part", token);
    const size_t room = NAME_MAX - 1 - static_cast<size_t>(suffixLength);
    if (name.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return folder + "." + name + suffix;
}

} // namespace

ReplacingFile::ReplacingFile(std::string path) : path_(std::move(path)) {}

ReplacingFile::~ReplacingFile()
{
    discard();
}

FILE* ReplacingFile::open(std::string& error)
{
    if (path_.empty() || path_.back() == '/') {
        error = std::strerror(ENOENT);
        return nullptr;
    }
    if (occupiedByOther(path_)) {
        error = "not a regular file";
        return nullptr;
    }
    const int mode = existingMode(path_);
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string candidate = partName(path_, random());
        // 0666 before the umask, like any file the user makes: the file may
        // become the output itself.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            break;
        if (mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
            const int saved = errno;
            ::close(fd);
            ::unlink(candidate.c_str());
            errno = saved;
            break;
        }
        file_ = ::fdopen(fd, "wb");
        if (!file_) {
            const int saved = errno;
            ::close(fd);
            ::unlink(candidate.c_str());
            errno = saved;
            break;
        }
        temporary_ = candidate;
        return file_;
    }
    error = std::strerror(errno);
    return nullptr;
}

bool ReplacingFile::commit(std::string& error)
{
    FILE* file = std::exchange(file_, nullptr);
    if (!file) {
        error = std::strerror(EBADF);
        return false;
    }
    int failure = 0;
    if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)
        failure = errno;
    if (std::fclose(file) != 0 && failure == 0)
        failure = errno;
    // Looked at again: something else may have been put at the name meanwhile.
    if (failure == 0 && occupiedByOther(path_)) {
        error = "not a regular file";
        discard();
        return false;
    }
    if (failure == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0)
        failure = errno;
    if (failure != 0) {
        error = std::strerror(failure);
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::discard()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
