// Fuzz target over the JPEG marker walk that decides where an APP1 segment
// goes: it must stay inside the bytes and its answer must be consistent.

#include "exif/JpegHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const JpegHeader header = ParseJpegHeader(data, size);
    if (!header.isJpeg)
        return 0;
    if (size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        std::abort();
    if (header.keepFrom < 2 || header.keepFrom > size)
        std::abort();
    // What is kept starts at a marker.
    if (header.keepFrom < size && data[header.keepFrom] != 0xFF)
        std::abort();
    return 0;
}
