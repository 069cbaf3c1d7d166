#include "Heic/Convert/ExifOrientation.h"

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

private:
    uint8_t* data_;
    size_t size_;
    bool intel_;
};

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
    if (!bytes.has(directory, 2))
        return false;
    const size_t count = bytes.read(directory, 2);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = directory + 2 + i * kEntrySize;
        if (!bytes.has(entry, kEntrySize))
            return false;
        if (bytes.read(entry, 2) != kTag)
            continue;
        // One or two SHORTs sit in the entry's own value field; with more,
        // that field holds an offset instead.
        const uint32_t values = bytes.read(entry + 4, 4);
        if (bytes.read(entry + 2, 2) != kShort || values < 1 || values > 2)
            return false;
        const bool turned = bytes.read(entry + 8, 2) != 1;
        bytes.write16(entry + 8, 1);
        // The next directory's offset follows the last entry.
        const size_t next = directory + 2 + count * kEntrySize;
        if (turned && bytes.has(next, 4))
            bytes.clear(next, 4);
        return true;
    }
    return false;
}
