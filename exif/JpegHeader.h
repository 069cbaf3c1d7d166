#pragma once

#include <cstddef>
#include <cstdint>

// What the segments before a JPEG file's scan say about inserting an Exif
// APP1 segment right after the start-of-image marker.
struct JpegHeader {
    // Starts with FF D8 and has well-formed segments up to a start of scan.
    bool isJpeg = false;
    // An APP1 segment with the "Exif" identifier is already there.
    bool hasExif = false;
    // Where the bytes to keep after a new APP1 begin: past a JFIF APP0 that
    // directly follows the start of image (JFIF and Exif both claim the
    // first segment), else right after the start of image.
    size_t keepFrom = 0;
};

JpegHeader ParseJpegHeader(const uint8_t* bytes, size_t size);
