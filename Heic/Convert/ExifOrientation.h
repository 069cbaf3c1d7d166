#pragma once

#include <cstddef>
#include <cstdint>

// The orientation tag of an Exif block. The engine writes pictures upright,
// so a block it copies into a JPEG must say so, or viewers turn the picture
// a second time.
class ExifOrientation {
public:
    static constexpr uint16_t kTag = 0x0112;
    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    // Where the TIFF header of a HEIF Exif item starts: after the item's
    // 4-byte offset field, at the offset it gives; kNotFound when no TIFF
    // header ("II*\0" or "MM\0*") lies there or right after an "Exif\0\0"
    // at the start of the payload.
    static size_t tiffHeaderOffset(const uint8_t* item, size_t size);

    // Sets the orientation of the first image directory to 1 in the block's
    // own byte order. When it was another, the link to the thumbnail's
    // directory is cut too: the thumbnail shows the picture as stored, so it
    // would now be seen turned; and for a quarter turn (5 to 8) the pixel
    // width and height of the Exif directory are exchanged. Every other byte
    // stays. False, with nothing changed, when the TIFF structure holds no
    // readable orientation tag.
    static bool setUpright(uint8_t* tiff, size_t size);
};
