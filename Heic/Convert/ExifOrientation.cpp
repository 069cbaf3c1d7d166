#include "Heic/Convert/ExifOrientation.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kShort = 3;
constexpr size_t kEntrySize = 12;

bool isTiffHeader(const uint8_t* at, size_t left)
{
    static const uint8_t kIntel[4] = {'I', 'I', 42, 0};
    static const uint8_t kMotorola[4] = {'M', 'M', 0, 42};
    return left >= 8 && (std::memcmp(at, kIntel, 4) == 0 || std::memcmp(at, kMotorola, 4) == 0);
}

// Reads and writes in the byte order of one TIFF structure.
class TiffBytes {
public:
    TiffBytes(uint8_t* data, size_t size) : data_(data), size_(size), intel_(data[0] == 'I') {}

    bool has(size_t offset, size_t length) const { return offset <= size_ && length <= size_ - offset; }

    uint32_t read(size_t offset, int bytes) const
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const uint32_t byte = data_[offset + static_cast<size_t>(intel_ ? bytes - 1 - i : i)];
            value = value << 8 | byte;
        }
        return value;
    }

    void write16(size_t offset, uint16_t value)
    {
        data_[offset + (intel_ ? 0 : 1)] = static_cast<uint8_t>(value & 0xFF);
        data_[offset + (intel_ ? 1 : 0)] = static_cast<uint8_t>(value >> 8);
    }

    void clear(size_t offset, size_t length) { std::memset(data_ + offset, 0, length); }

    void swap(size_t first, size_t second, size_t length)
    {
        std::swap_ranges(data_ + first, data_ + first + length, data_ + second);
    }

private:
    uint8_t* data_;
    size_t size_;
    bool intel_;
};

constexpr size_t kNotFound = ExifOrientation::kNotFound;
constexpr uint16_t kExifDirectoryTag = 0x8769;
constexpr uint16_t kPixelXDimension = 0xA002;
constexpr uint16_t kPixelYDimension = 0xA003;

// The entry with the tag in the directory at `directory`; kNotFound when the
// directory ends, or is cut short, before it.
size_t findEntry(const TiffBytes& bytes, size_t directory, uint16_t tag)
{
    if (!bytes.has(directory, 2))
        return kNotFound;
    const size_t count = bytes.read(directory, 2);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + i * kEntrySize;
        if (!bytes.has(entry, kEntrySize))
            return kNotFound;
        if (bytes.read(entry, 2) == tag)
            return entry;
    }
    return kNotFound;
}

// The thumbnail shows the picture as stored; once the picture is written
// turned, it would be seen turned: its directory, which follows the first
// one, is no longer linked.
void unlinkThumbnail(TiffBytes& bytes, size_t directory)
{
    const size_t next = directory + 2 + bytes.read(directory, 2) * kEntrySize;
    if (bytes.has(next, 4))
        bytes.clear(next, 4);
}

// A picture turned a quarter is written with width and height exchanged, so
// the pixel size that the Exif directory gives is exchanged too (type,
// count and value of both single-valued entries).
void swapPixelDimensions(TiffBytes& bytes, size_t directory)
{
    const size_t pointer = findEntry(bytes, directory, kExifDirectoryTag);
    if (pointer == kNotFound)
        return;
    const size_t exif = bytes.read(pointer + 8, 4);
    const size_t width = findEntry(bytes, exif, kPixelXDimension);
    const size_t height = findEntry(bytes, exif, kPixelYDimension);
    if (width != kNotFound && height != kNotFound && bytes.read(width + 4, 4) == 1 && bytes.read(height + 4, 4) == 1)
        bytes.swap(width + 2, height + 2, kEntrySize - 2);
}

} // namespace

size_t ExifOrientation::tiffHeaderOffset(const uint8_t* item, size_t size)
{
    if (!item || size < 4)
        return kNotFound;
    const uint32_t offset = static_cast<uint32_t>(item[0]) << 24 | static_cast<uint32_t>(item[1]) << 16
                            | static_cast<uint32_t>(item[2]) << 8 | item[3];
    if (offset <= size - 4 && isTiffHeader(item + 4 + offset, size - 4 - offset))
        return 4 + static_cast<size_t>(offset);
    // Some writers leave the offset at 0 in front of an "Exif\0\0" header.
    static const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (size >= 10 && std::memcmp(item + 4, kExifHeader, sizeof kExifHeader) == 0 && isTiffHeader(item + 10, size - 10))
        return 10;
    return kNotFound;
}

bool ExifOrientation::setUpright(uint8_t* tiff, size_t size)
{
    if (!tiff || !isTiffHeader(tiff, size))
        return false;
    TiffBytes bytes(tiff, size);
    const size_t directory = bytes.read(4, 4);
    const size_t entry = findEntry(bytes, directory, kTag);
    // One or two SHORTs sit in the entry's own value field; with more, that
    // field holds an offset instead.
    if (entry == kNotFound || bytes.read(entry + 2, 2) != kShort || bytes.read(entry + 4, 4) < 1
        || bytes.read(entry + 4, 4) > 2)
        return false;
    const uint32_t stored = bytes.read(entry + 8, 2);
    bytes.write16(entry + 8, 1);
    if (stored != 1)
        unlinkThumbnail(bytes, directory);
    if (stored >= 5 && stored <= 8)
        swapPixelDimensions(bytes, directory);
    return true;
}
