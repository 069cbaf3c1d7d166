/*
 * Inserts a libexif-serialised EXIF block into a JPEG as an APP1 segment right after the
 * start-of-image marker and writes the result to a new file. JpgAddExif serialises the holder,
 * reads the whole source, and asks ParseJpegHeader whether it is a JPEG without EXIF and where
 * copying resumes (keepFrom); writeDestination then writes the SOI and APP1 header, the block and
 * the remaining source bytes. A block above 65533 bytes cannot be described by the 16-bit length,
 * so the source is then copied unchanged with a note on stderr. FitExifToApp1 can shrink a holder
 * beforehand by removing large values until it fits.
 */
#include "exif/HeicExif.h"

#include "exif/JpegHeader.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

// One APP1 segment's 16-bit length counts itself (2 bytes) and the block.
constexpr size_t kMaxApp1Block = 65533;

// Closes the stream when FilePtr leaves scope, so every early return in readWhole releases it.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// libexif hands out its serialised block as malloc'd memory, so ExifBuffer releases it with free.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using ExifBuffer = std::unique_ptr<unsigned char, FreeDeleter>;

// Fails if the path cannot be opened, is not a regular file (a directory, for example), or yields
// fewer bytes than its size; an empty file succeeds with an empty vector.
bool readWhole(const char* path, std::vector<uint8_t>& bytes)
{
    const FilePtr file(std::fopen(path, "rb"));
    if (!file)
        return false;
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const int64_t size = GetFileSize(file.get());
    if (size < 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    return bytes.empty() || std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// A zero-size piece counts as written without calling fwrite, for example when keepFrom equals the
// source size.
bool writeAll(FILE* file, const void* data, size_t size)
{
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// Writes the pieces in order; a destination that could not be completed is
// removed, so no half file is ever taken for an output.
bool writeDestination(const char* destination, const uint8_t* exif, size_t exifSize,
                      const std::vector<uint8_t>& source, size_t keepFrom)
{
    FILE* file = std::fopen(destination, "wb");
    if (file == nullptr)
        return false;
    // Only a regular file is ours to remove again; a device stays.
    struct stat status {};
    const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    bool ok = true;
    if (exif != nullptr) {
        // The length counts its own 2 bytes: a 65532-byte block gives 65534, written as 0xFF 0xFE.
        // The head re-creates SOI because keepFrom counts from the file start.
        const size_t segment = exifSize + 2;
        const uint8_t head[] = {0xFF, 0xD8, 0xFF, 0xE1, static_cast<uint8_t>(segment >> 8),
                                static_cast<uint8_t>(segment & 0xFF)};
        ok = writeAll(file, head, sizeof head) && writeAll(file, exif, exifSize)
             && writeAll(file, source.data() + keepFrom, source.size() - keepFrom);
    } else {
        ok = writeAll(file, source.data(), source.size());
    }
    // fclose flushes buffered data and can fail on its own, so its result is combined with the
    // writes; it runs even after a failed write so the stream is always closed.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok && regular)
        std::remove(destination);
    return ok;
}

// Serialises only to measure; the buffer is freed at once, and 0 is returned when libexif produced
// none.
size_t savedSize(ExifData* exif)
{
    unsigned char* raw = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &raw, &size);
    const ExifBuffer block(raw);
    return block ? size : 0;
}

struct Candidate {
    ExifIfd ifd;
    ExifTag tag;
    unsigned int size;
};

// Values stored beside the directories, in the order they give way: the
// maker note, then the largest first. Numbers count too: a source's long
// list of SHORT values would otherwise keep the block too large.
std::vector<Candidate> leaveOutOrder(ExifData* exif)
{
    std::vector<Candidate> out;
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) {
        const ExifContent* content = exif->ifd[ifd];
        for (unsigned i = 0; content != nullptr && i < content->count; ++i) {
            const ExifEntry* e = content->entries[i];
            // Values of 4 bytes or less never qualify; a single SHORT of 2 bytes, for example, is
            // never removed.
            if (e->size > 4)
                out.push_back({static_cast<ExifIfd>(ifd), e->tag, e->size});
        }
    }
    // The maker note sorts first whatever its size, then descending size; stable_sort keeps
    // directory order among equal sizes.
    std::stable_sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
        const bool aNote = a.tag == EXIF_TAG_MAKER_NOTE;
        const bool bNote = b.tag == EXIF_TAG_MAKER_NOTE;
        return aNote != bNote ? aNote : a.size > b.size;
    });
    return out;
}

} // namespace

// Returns the removed tags in removal order, and an empty list for null or an already fitting
// block. The block is re-serialised after each removal; if every candidate goes and it is still
// too large, all of them are returned.
std::vector<ExifTag> FitExifToApp1(ExifData* exif)
{
    std::vector<ExifTag> leftOut;
    if (exif == nullptr || savedSize(exif) <= kMaxApp1Block)
        return leftOut;
    for (const Candidate& c : leaveOutOrder(exif)) {
        if (ExifEntry* entry = exif_content_get_entry(exif->ifd[c.ifd], c.tag)) {
            exif_content_remove_entry(exif->ifd[c.ifd], entry);
            leftOut.push_back(c.tag);
        }
        if (savedSize(exif) <= kMaxApp1Block)
            break;
    }
    return leftOut;
}

// Returns -1 for null or when the position cannot be read or moved, and restores the caller's
// position; at position 3 of a 10-byte file it returns 10 and leaves the position at 3.
int64_t GetFileSize(FILE* file)
{
    if (file == nullptr)
        return -1;
    const off_t saved = ftello(file);
    if (saved < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const off_t size = ftello(file);
    fseeko(file, saved, SEEK_SET);
    return size;
}

// Every refusal (null argument, empty serialisation, unreadable source, not a JPEG, EXIF already
// present) happens before the destination is opened, so it leaves no file behind.
bool JpgAddExif(const char* source, const char* destination, ExifData* exif)
{
    if (source == nullptr || destination == nullptr || exif == nullptr)
        return false;
    unsigned char* raw = nullptr;
    unsigned int rawSize = 0;
    exif_data_save_data(exif, &raw, &rawSize);
    const ExifBuffer block(raw);
    if (!block || rawSize == 0)
        return false;

    std::vector<uint8_t> bytes;
    if (!readWhole(source, bytes))
        return false;
    const JpegHeader header = ParseJpegHeader(bytes.data(), bytes.size());
    if (!header.isJpeg || header.hasExif)
        return false;

    // The 16-bit length holds at most 65535, so 65533 bytes of block is the limit; 65534 would
    // need 65536.
    if (rawSize > kMaxApp1Block) {
        std::fprintf(stderr, "EXIF block of %u bytes does not fit one APP1 segment: %s written without EXIF\n",
                     rawSize, destination);
        return writeDestination(destination, nullptr, 0, bytes, 0);
    }
    return writeDestination(destination, block.get(), rawSize, bytes, header.keepFrom);
}
