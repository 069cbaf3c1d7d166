#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace testing_support {

// Exif items as phones store them in HEIF files, for tests of what is done
// with their orientation.
class ExifFixture {
public:
    // The smallest item that item() makes.
    static constexpr size_t kMinimumSize = 56;

    // A HEIF Exif item: the offset field (6), "Exif\0\0", then a TIFF
    // structure in the given byte order whose first directory holds an
    // ImageDescription (ASCII, stretched so that the item has `size` bytes
    // when that is at least kMinimumSize) and the Orientation.
    static std::vector<uint8_t> item(int orientation, bool littleEndian, size_t size = kMinimumSize);

    // A HEIF Exif item as cameras write them, made by libexif: the offset
    // field (6), then "Exif\0\0" and a TIFF structure in the given byte order
    // with the Orientation, the pixel size (LONG values) in the Exif
    // directory and a thumbnail of `thumbnail` bytes in the second directory.
    static std::vector<uint8_t> cameraItem(int orientation, bool littleEndian, uint32_t width, uint32_t height,
                                           const std::vector<uint8_t>& thumbnail);

    // The orientation that libexif reads from an APP1 payload ("Exif\0\0"
    // and a TIFF structure); 0 when it finds none.
    static int orientationOf(const std::vector<uint8_t>& app1Payload);
    // The pixel width and height that libexif reads from an APP1 payload;
    // 0 for one it finds none of.
    static std::pair<uint32_t, uint32_t> pixelSizeOf(const std::vector<uint8_t>& app1Payload);
    // The thumbnail that libexif reads from an APP1 payload; empty for none.
    static std::vector<uint8_t> thumbnailOf(const std::vector<uint8_t>& app1Payload);
};

} // namespace testing_support
