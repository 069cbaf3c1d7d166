/*
 * Parses a JPEG byte stream into a list of marker sections and writes the list back out. Loading
 * walks the input one marker at a time. Each segment that carries a length has its payload copied.
 * An APP1 payload that opens with the EXIF header is also parsed into an ExifData, together with
 * the bytes libexif would write for it at that moment. The start-of-scan segment pulls in the
 * entropy-coded bytes up to a closing end-of-image marker. Saving emits the sections in list
 * order, writing a loaded EXIF section's own bytes while its ExifData still serialises as at load,
 * and libexif's serialisation otherwise; file saving writes a temporary file beside the target and
 * renames it over the target, while the list and its log are reference counted through the private
 * part.
 */
#include "exif/JpegSectionList.h"

#include "exif/JpegMarker.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// Holds the reference count and the attached log. A log set here carries one reference, which
// jpeg_sections_free releases.
struct JpegSectionListPrivate {
    unsigned int refCount = 1;
    ExifLog* log = nullptr;
};

namespace {

constexpr const char* kDomain = "jpeg-data";
constexpr int kSoi = 0xD8;
constexpr int kEoi = 0xD9;
constexpr int kSos = 0xDA;
constexpr int kApp1 = 0xE1;
// This is the largest value the two length bytes can hold. The length counts those two bytes too,
// so a written payload can be at most 0xFFFD bytes.
constexpr std::uint32_t kMaxSegmentLength = 0xFFFF;
constexpr unsigned char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

ExifLog* logOf(JpegSectionList* list)
{
    // Null when the list has no private part or no log attached.
    return list->priv != nullptr ? list->priv->log : nullptr;
}

void logCorrupt(JpegSectionList* list, const char* message)
{
    exif_log(logOf(list), EXIF_LOG_CODE_CORRUPT_DATA, kDomain, "%s", message);
}

void logNoMemory(JpegSectionList* list, unsigned long bytes)
{
    exif_log(logOf(list), EXIF_LOG_CODE_NO_MEMORY, kDomain, "Could not allocate %lu byte(s).", bytes);
}

// Start and end of image are taken as bare two-byte markers; every other code is read with a
// two-byte length after it.
bool hasLength(int marker)
{
    return marker != kSoi && marker != kEoi;
}

// Frees everything the section owns and resets it to a default section, marker included, so no
// pointer is left to be freed twice. Callers that reuse the slot must set the marker again.
void releaseContent(JpegSection& section)
{
    if (section.exif != nullptr) {
        exif_data_unref(section.exif);
    }
    std::free(section.data);
    std::free(section.loadedExif);
    section = JpegSection{};
}

bool isExifPayload(const std::uint8_t* payload, std::uint32_t size)
{
    return size >= sizeof(kExifHeader) && std::memcmp(payload, kExifHeader, sizeof(kExifHeader)) == 0;
}

// Position of the marker byte after up to seven fill bytes, or size when the
// input ends first.
std::uint32_t skipFill(const std::uint8_t* data, std::uint32_t size, std::uint32_t position)
{
    // For FF D8 the leading 0xFF is skipped and position lands on D8. With ten 0xFF bytes the loop
    // stops after seven and leaves a 0xFF marker, which the caller refuses. When no 0xFF precedes
    // a marker, nothing is skipped.
    for (int i = 0; i < 7 && position < size && data[position] == 0xFF; ++i) {
        ++position;
    }
    return position;
}

std::uint8_t* copyBytes(JpegSectionList* list, const std::uint8_t* bytes, std::uint32_t size)
{
    // An empty payload gives null, so callers treat null as a failure only when size is above
    // zero.
    if (size == 0) {
        return nullptr;
    }
    auto* copy = static_cast<std::uint8_t*>(std::malloc(size));
    if (copy == nullptr) {
        logNoMemory(list, size);
        return nullptr;
    }
    std::memcpy(copy, bytes, size);
    return copy;
}

// What libexif writes for the payload right after loading it. A twin is
// saved, not the section's ExifData: saving replaces a maker note libexif
// knows with its own writing of it (nothing for one it cannot write), and
// callers read the section's ExifData as the file has it. Without a twin
// the section is always written by libexif.
void rememberSerialisation(JpegSection& section, const std::uint8_t* payload, std::uint32_t payloadSize)
{
    ExifData* twin = exif_data_new();
    if (twin == nullptr) {
        return;
    }
    exif_data_load_data(twin, payload, payloadSize);
    unsigned char* block = nullptr;
    unsigned int blockSize = 0;
    exif_data_save_data(twin, &block, &blockSize);
    // The twin is needed only for its bytes. The block now belongs to the section and is freed by
    // releaseContent.
    exif_data_unref(twin);
    section.loadedExif = block;
    section.loadedExifSize = block != nullptr ? blockSize : 0;
}

// Only APP1 segments with the EXIF header become an ExifData: an XMP packet
// (also APP1) would otherwise be replaced by an empty EXIF block on saving.
// libexif takes the payload from its "Exif" header on, so nothing outside the
// segment is read, even for a marker that had no 0xFF in front.
bool loadExif(JpegSectionList* list, JpegSection& section, const std::uint8_t* payload, std::uint32_t payloadSize)
{
    section.exif = exif_data_new();
    if (section.exif == nullptr) {
        logNoMemory(list, sizeof(ExifData));
        return false;
    }
    // The log is attached before the payload is parsed, so libexif's messages from parsing go to
    // the same log as the list's own.
    if (logOf(list) != nullptr) {
        exif_data_log(section.exif, logOf(list));
    }
    exif_data_load_data(section.exif, payload, payloadSize);
    rememberSerialisation(section, payload, payloadSize);
    return true;
}

// The entropy-coded data runs to the end of the input, less a closing
// end-of-image marker when there is one.
std::uint32_t imageDataEnd(const std::uint8_t* data, std::uint32_t size, std::uint32_t start)
{
    // Example: with 13 bytes ending FF D9 and start 7, end is 11. The test size - 2 >= start keeps
    // bytes of the segment just read from being taken as the end marker when the scan header ends
    // the input. The test size >= 2 keeps size - 2 from wrapping.
    if (size >= 2 && size - 2 >= start && data[size - 2] == 0xFF && data[size - 1] == kEoi) {
        return size - 2;
    }
    return size;
}

bool loadImageData(JpegSectionList* list, const std::uint8_t* data, std::uint32_t size, std::uint32_t& position)
{
    // Frees any image data the list already held. An empty scan body leaves data null and size 0.
    const std::uint32_t end = imageDataEnd(data, size, position);
    const std::uint32_t length = end - position;
    std::uint8_t* copy = copyBytes(list, data + position, length);
    if (length > 0 && copy == nullptr) {
        return false;
    }
    std::free(list->data);
    list->data = copy;
    list->size = length;
    position = end;
    return true;
}

// Reads the segment whose marker byte sits just before position. False stops
// the load.
bool loadSegment(JpegSectionList* list, const std::uint8_t* data, std::uint32_t size, int marker,
                 std::uint32_t& position)
{
    // Position is at most size here, because the marker byte just read lay below size, so this
    // subtraction cannot wrap.
    if (size - position < 2) {
        logCorrupt(list, "Segment length runs past the end of the data.");
        return false;
    }
    // The length is big-endian and counts its own two bytes. For example, 00 04 followed by 'h'
    // 'i' gives length 4 and a two-byte payload.
    const std::uint32_t length = (std::uint32_t{data[position]} << 8) | data[position + 1];
    if (length < 2) {
        logCorrupt(list, "Segment length below 2.");
        return false;
    }
    // The length is compared with the bytes that are left instead of being added to position, so
    // the test cannot overflow.
    if (length > size - position) {
        logCorrupt(list, "Segment length runs past the end of the data.");
        return false;
    }
    if (!jpeg_sections_append_section(list)) {
        return false;
    }
    JpegSection& section = list->sections[list->count - 1];
    section.marker = marker;
    const std::uint8_t* payload = data + position + 2;
    const std::uint32_t payloadSize = length - 2;
    section.data = copyBytes(list, payload, payloadSize);
    if (payloadSize > 0 && section.data == nullptr) {
        return false;
    }
    section.size = payloadSize;
    if (marker == kApp1 && isExifPayload(payload, payloadSize) && !loadExif(list, section, payload, payloadSize)) {
        return false;
    }
    position += length;
    // The scan header is followed at once by the image data. Reading that data in the same step
    // lets the main loop resume at the end-of-image marker, or stop at the end of the input.
    if (marker == kSos) {
        return loadImageData(list, data, size, position);
    }
    return true;
}

void putLength(std::vector<std::uint8_t>& out, std::uint32_t length)
{
    // High byte first, as segment lengths are stored. Callers keep length at or below 0xFFFF.
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length & 0xFF));
}

void putBytes(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::uint32_t size)
{
    if (size > 0) {
        out.insert(out.end(), bytes, bytes + size);
    }
}

bool sameBytes(const std::uint8_t* a, std::uint32_t aSize, const std::uint8_t* b, std::uint32_t bSize)
{
    // The sizes are compared first, so memcmp never reads past the shorter block.
    return aSize == bSize && std::memcmp(a, b, aSize) == 0;
}

// libexif drops tags it does not know and rewrites the block, so an EXIF
// section whose ExifData still serialises as it did at load keeps its own
// bytes. Comparing serialisations catches changes made through a handed-out
// ExifData; setting new EXIF data drops the loaded bytes.
bool putExifSection(JpegSectionList* list, std::vector<std::uint8_t>& out, const JpegSection& section)
{
    unsigned char* block = nullptr;
    unsigned int blockSize = 0;
    // The current ExifData is serialised on every save, which is how a change made through a
    // handed-out ExifData is noticed.
    exif_data_save_data(section.exif, &block, &blockSize);
    if (block == nullptr) {
        logNoMemory(list, blockSize);
        return false;
    }
    // section.data is null for EXIF that was set, so such a section never takes this branch and
    // always writes libexif's block.
    if (section.data != nullptr && section.loadedExif != nullptr &&
        sameBytes(block, blockSize, section.loadedExif, section.loadedExifSize)) {
        std::free(block);
        putLength(out, section.size + 2);
        putBytes(out, section.data, section.size);
        return true;
    }
    // A block longer than one segment cannot be written without corrupting the file.
    const bool fits = blockSize + 2u <= kMaxSegmentLength;
    if (fits) {
        putLength(out, blockSize + 2);
        putBytes(out, block, blockSize);
    } else {
        logCorrupt(list, "EXIF data too large for one segment.");
    }
    std::free(block);
    return fits;
}

bool putSection(JpegSectionList* list, std::vector<std::uint8_t>& out, const JpegSection& section)
{
    // Each marker is written with a single 0xFF, so fill bytes seen at load are not kept.
    out.push_back(0xFF);
    out.push_back(static_cast<std::uint8_t>(section.marker));
    if (!hasLength(section.marker)) {
        return true;
    }
    if (section.exif != nullptr) {
        return putExifSection(list, out, section);
    }
    // Example: a 65534-byte payload would need length 65536, which exceeds the two length bytes,
    // so saving stops with false.
    if (section.size + 2u > kMaxSegmentLength) {
        logCorrupt(list, "Section too large for one segment.");
        return false;
    }
    putLength(out, section.size + 2);
    putBytes(out, section.data, section.size);
    // The entropy-coded bytes follow their scan header directly. The end-of-image section, when
    // present, is the next one in the list.
    if (section.marker == kSos) {
        putBytes(out, list->data, list->size);
    }
    return true;
}

bool writeAll(int fd, const std::uint8_t* data, std::uint32_t size)
{
    std::uint32_t done = 0;
    while (done < size) {
        // After a short write, another call writes the rest. An interrupted call is retried, and a
        // zero or failing write returns false so the loop cannot spin.
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::uint32_t>(n);
    }
    return true;
}

// A file beside the target, so that the final rename stays on one file system.
int createTemporary(const std::string& path, std::string& temporary)
{
    // The process id keeps names apart between processes, and the counter keeps them apart between
    // calls. The counter is atomic, so threads saving at the same time do not share a name.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // O_EXCL makes open fail instead of reusing a file that already has this name. Only that
        // failure leads to another name; any other error, such as a missing directory, returns -1
        // at once.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

JpegSectionList* jpeg_sections_new()
{
    auto* list = static_cast<JpegSectionList*>(std::calloc(1, sizeof(JpegSectionList)));
    if (list == nullptr) {
        return nullptr;
    }
    list->priv = static_cast<JpegSectionListPrivate*>(std::calloc(1, sizeof(JpegSectionListPrivate)));
    if (list->priv == nullptr) {
        std::free(list);
        return nullptr;
    }
    // calloc bypasses the member initialiser and leaves the count at 0, so the count is set to 1
    // here.
    list->priv->refCount = 1;
    return list;
}

JpegSectionList* jpeg_sections_new_from_data(const std::uint8_t* data, std::uint32_t size)
{
    JpegSectionList* list = jpeg_sections_new();
    // jpeg_sections_load_data ignores a null list, so a failed allocation just gives null. A load
    // error still returns the list with the sections read before it.
    jpeg_sections_load_data(list, data, size);
    return list;
}

JpegSectionList* jpeg_sections_new_from_file(const char* path)
{
    JpegSectionList* list = jpeg_sections_new();
    jpeg_sections_load_file(list, path);
    return list;
}

bool jpeg_sections_append_section(JpegSectionList* list)
{
    if (list == nullptr) {
        return false;
    }
    // The array grows by exactly one section per call. Computing in size_t keeps count + 1 from
    // wrapping in 32 bits.
    const std::size_t bytes = sizeof(JpegSection) * (std::size_t{list->count} + 1);
    auto* grown = static_cast<JpegSection*>(std::realloc(list->sections, bytes));
    if (grown == nullptr) {
        logNoMemory(list, bytes);
        return false;
    }
    list->sections = grown;
    // realloc leaves the new slot uninitialised. It is zeroed before count grows, so a failed
    // append leaves count unchanged.
    list->sections[list->count] = JpegSection{};
    ++list->count;
    return true;
}

void jpeg_sections_load_data(JpegSectionList* list, const std::uint8_t* data, std::uint32_t size)
{
    if (list == nullptr || data == nullptr) {
        return;
    }
    std::uint32_t position = 0;
    // Each turn consumes one marker. A bare marker adds a section and the loop goes on; a segment
    // moves position past its length and, for start of scan, past the image data as well.
    while (position < size) {
        position = skipFill(data, size, position);
        if (position == size) {
            logCorrupt(list, "Data ends inside a marker.");
            return;
        }
        const int marker = data[position++];
        // Codes below 0xC0 are refused, and so is a 0xFF still present after seven fill bytes.
        // Either case ends the load and keeps the sections read so far.
        if (marker < 0xC0 || marker == 0xFF) {
            logCorrupt(list, "Data does not follow JPEG specification.");
            return;
        }
        if (!hasLength(marker)) {
            if (!jpeg_sections_append_section(list)) {
                return;
            }
            list->sections[list->count - 1].marker = marker;
            continue;
        }
        if (!loadSegment(list, data, size, marker, position)) {
            return;
        }
    }
}

void jpeg_sections_load_file(JpegSectionList* list, const char* path)
{
    if (list == nullptr || path == nullptr) {
        return;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        exif_log(logOf(list), EXIF_LOG_CODE_CORRUPT_DATA, kDomain, "Path '%s' invalid.", path);
        return;
    }
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    // The size is checked before it is used: ftell can fail, and jpeg_sections_load_data takes a
    // 32-bit size.
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        exif_log(logOf(list), EXIF_LOG_CODE_CORRUPT_DATA, kDomain, "Could not read '%s'.", path);
        std::fclose(file);
        return;
    }
    // An empty file still gets a one-byte buffer, so null can only mean that allocation failed.
    // jpeg_sections_load_data then sees size 0 and adds nothing.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1));
    if (bytes == nullptr) {
        logNoMemory(list, static_cast<unsigned long>(size));
        std::fclose(file);
        return;
    }
    const std::size_t read = std::fread(bytes, 1, static_cast<std::size_t>(size), file);
    std::fclose(file);
    if (read != static_cast<std::size_t>(size)) {
        exif_log(logOf(list), EXIF_LOG_CODE_CORRUPT_DATA, kDomain, "Could not read '%s'.", path);
    } else {
        jpeg_sections_load_data(list, bytes, static_cast<std::uint32_t>(size));
    }
    std::free(bytes);
}

void jpeg_sections_save_data(JpegSectionList* list, std::uint8_t** data, std::uint32_t* size)
{
    if (list == nullptr || data == nullptr || size == nullptr) {
        return;
    }
    *data = nullptr;
    *size = 0;
    // An empty list yields null and 0, which jpeg_sections_save_file treats as failure.
    if (list->count == 0) {
        return;
    }
    std::vector<std::uint8_t> out;
    // The vector's growth can throw. The exception is caught here, so none crosses this C-style
    // interface, and a partly built output is dropped.
    try {
        for (std::uint32_t i = 0; i < list->count; ++i) {
            if (!putSection(list, out, list->sections[i])) {
                return;
            }
        }
    } catch (const std::bad_alloc&) {
        logNoMemory(list, out.size());
        return;
    }
    if (out.size() > UINT32_MAX) {
        logCorrupt(list, "JPEG data too large.");
        return;
    }
    *data = copyBytes(list, out.data(), static_cast<std::uint32_t>(out.size()));
    if (*data != nullptr) {
        *size = static_cast<std::uint32_t>(out.size());
    }
}

bool jpeg_sections_save_file(JpegSectionList* list, const char* path)
{
    if (list == nullptr || path == nullptr) {
        return false;
    }
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    jpeg_sections_save_data(list, &data, &size);
    if (data == nullptr) {
        return false;
    }
    std::string temporary;
    const int fd = createTemporary(path, temporary);
    // The result of close counts as well, because a failed close can mean the data never fully
    // reached the file.
    bool written = fd >= 0 && writeAll(fd, data, size);
    if (fd >= 0) {
        written = (::close(fd) == 0) && written;
    }
    std::free(data);
    // rename replaces the target in one step, so the old file stays whole until the new one is
    // complete.
    if (written && std::rename(temporary.c_str(), path) == 0) {
        return true;
    }
    // With fd below 0 no temporary file was created, so there is nothing to remove.
    if (fd >= 0) {
        std::remove(temporary.c_str());
    }
    exif_log(logOf(list), EXIF_LOG_CODE_CORRUPT_DATA, kDomain, "Could not write '%s'.", path);
    return false;
}

void jpeg_sections_ref(JpegSectionList* list)
{
    if (list != nullptr && list->priv != nullptr) {
        ++list->priv->refCount;
    }
}

void jpeg_sections_unref(JpegSectionList* list)
{
    if (list == nullptr || list->priv == nullptr) {
        return;
    }
    // The list is freed only when its last reference goes; jpeg_sections_free itself ignores the
    // count.
    if (--list->priv->refCount == 0) {
        jpeg_sections_free(list);
    }
}

void jpeg_sections_free(JpegSectionList* list)
{
    if (list == nullptr) {
        return;
    }
    // Releases each section's ExifData reference, payload and loaded EXIF bytes, then the image
    // data and the log reference.
    for (std::uint32_t i = 0; i < list->count; ++i) {
        releaseContent(list->sections[i]);
    }
    std::free(list->sections);
    std::free(list->data);
    if (list->priv != nullptr) {
        if (list->priv->log != nullptr) {
            exif_log_unref(list->priv->log);
        }
        std::free(list->priv);
    }
    std::free(list);
}

void jpeg_sections_dump(JpegSectionList* list)
{
    if (list == nullptr) {
        return;
    }
    std::printf("Dumping JPEG data (%i bytes of data)...\n", static_cast<int>(list->size));
    for (std::uint32_t i = 0; i < list->count; ++i) {
        const JpegSection& section = list->sections[i];
        const char* name = jpeg_marker_name(section.marker);
        const char* description = jpeg_marker_description(section.marker);
        std::printf("Section %i (marker 0x%x - %s):\n", static_cast<int>(i), static_cast<unsigned>(section.marker),
                    name != nullptr ? name : "");
        std::printf("  Description: %s\n", description != nullptr ? description : "");
        if (section.exif != nullptr) {
            exif_data_dump(section.exif);
        } else if (hasLength(section.marker)) {
            std::printf("  Size: %i\n", static_cast<int>(section.size));
            std::printf("  Unknown content.\n");
        }
    }
    std::fflush(stdout);
}

ExifData* jpeg_sections_get_exif_data(JpegSectionList* list)
{
    if (list == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < list->count; ++i) {
        // The first APP1 that holds an ExifData wins. The added reference belongs to the caller,
        // who drops it with exif_data_unref.
        if (list->sections[i].marker == kApp1 && list->sections[i].exif != nullptr) {
            exif_data_ref(list->sections[i].exif);
            return list->sections[i].exif;
        }
    }
    return nullptr;
}

void jpeg_sections_set_exif_data(JpegSectionList* list, ExifData* exif)
{
    if (list == nullptr || exif == nullptr) {
        return;
    }
    for (std::uint32_t i = 0; i < list->count; ++i) {
        JpegSection& section = list->sections[i];
        if (section.marker == kApp1 && section.exif != nullptr) {
            // The new ExifData is referenced before the old content is released, so setting the
            // ExifData the section already holds does not free it. releaseContent also drops the
            // loaded bytes, so saving then writes libexif's serialisation.
            exif_data_ref(exif);
            releaseContent(section);
            section.marker = kApp1;
            section.exif = exif;
            return;
        }
    }
    if (!jpeg_sections_append_section(list)) {
        return;
    }
    // Right after the start of image; an empty list gets it as its only section.
    const std::uint32_t place = list->count > 1 ? 1 : 0;
    for (std::uint32_t i = list->count - 1; i > place; --i) {
        list->sections[i] = list->sections[i - 1];
    }
    // The section at place was copied up a slot, so it is reset instead of freed, and each owned
    // pointer stays in exactly one section.
    list->sections[place] = JpegSection{};
    list->sections[place].marker = kApp1;
    list->sections[place].exif = exif;
    exif_data_ref(exif);
}

void jpeg_sections_log(JpegSectionList* list, ExifLog* log)
{
    if (list == nullptr || list->priv == nullptr) {
        return;
    }
    if (list->priv->log != nullptr) {
        exif_log_unref(list->priv->log);
    }
    // The list drops the reference it held and keeps its own reference to the new log. Passing
    // null detaches logging.
    list->priv->log = log;
    if (log != nullptr) {
        exif_log_ref(log);
    }
}
