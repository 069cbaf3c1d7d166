/*
 * Walks a JPEG's marker segments from the start-of-image marker to the first start-of-scan. It
 * records whether an Exif APP1 is already present and where the bytes to keep begin. A malformed
 * or truncated segment stops the walk and returns what was found so far, with isJpeg still false;
 * only reaching a start-of-scan sets it.
 */
#include "exif/JpegHeader.h"

#include <cstring>

namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kApp0 = 0xE0;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kTem = 0x01;

bool standsAlone(uint8_t marker)
{
    // These markers carry no length field, so no segment body follows them.
    return marker == kTem || (marker >= 0xD0 && marker <= 0xD7);
}

bool payloadStartsWith(const uint8_t* payload, size_t payloadSize, const char* identifier, size_t length)
{
    return payloadSize >= length && std::memcmp(payload, identifier, length) == 0;
}

} // namespace

JpegHeader ParseJpegHeader(const uint8_t* bytes, size_t size)
{
    JpegHeader header;
    if (bytes == nullptr || size < 2 || bytes[0] != kMarkerPrefix || bytes[1] != kStartOfImage)
        return header;
    // By default the kept bytes start right after FF D8, and the JFIF case below may move this
    // point.
    header.keepFrom = 2;

    size_t position = 2;
    bool first = true;
    while (position < size) {
        if (bytes[position] != kMarkerPrefix)
            return header;
        // Fill bytes: any number of FF before the marker code.
        while (position < size && bytes[position] == kMarkerPrefix)
            ++position;
        if (position >= size)
            return header;
        const uint8_t marker = bytes[position++];
        // A zero code, a second start-of-image or an end-of-image before any scan ends the walk as
        // not well formed.
        if (marker == 0 || marker == kStartOfImage || marker == kEndOfImage)
            return header;
        // This skips the line that clears first, so standalone markers ahead of a JFIF APP0 do not
        // stop it from counting as the first segment.
        if (standsAlone(marker))
            continue;
        if (size - position < 2)
            return header;
        const size_t length = (size_t{bytes[position]} << 8) | bytes[position + 1];
        // The length counts its own two bytes and runs from position, so it must be at least 2 and
        // fit in what remains.
        if (length < 2 || size - position < length)
            return header;
        const uint8_t* payload = bytes + position + 2;
        const size_t payloadSize = length - 2;
        // The scan's payload is not examined; only reaching a start-of-scan matters.
        if (marker == kStartOfScan) {
            header.isJpeg = true;
            return header;
        }
        if (marker == kApp1 && payloadStartsWith(payload, payloadSize, "Exif\0", 5))
            header.hasExif = true;
        // For example, FF D8 FF E0 00 10 "JFIF\0"...: after the marker, position is 4 and length
        // is 16, so keepFrom becomes 20, the first byte past the APP0.
        if (first && marker == kApp0 && payloadStartsWith(payload, payloadSize, "JFIF\0", 5))
            header.keepFrom = position + length;
        first = false;
        position += length;
    }
    return header;
}
