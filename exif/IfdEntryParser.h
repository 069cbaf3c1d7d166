#pragma once

#include "exif/IfdEntry.h"

#include <cstdint>

// The four fields of a 12-byte IFD entry, converted from the byte order.
struct RawIfdEntry {
    uint16_t tag = 0;
    uint16_t format = 0;
    uint32_t count = 0;
    uint32_t valueOrOffset = 0;
};

// Reads the entry at `entryPosition` of `block` (positions and the TIFF base
// are offsets from the block's start). Values of at most four bytes are taken
// from the entry itself, others from tiffBase + offset. Bad data never throws:
// an entry or value outside the block, or an unknown format, gives tag 255.
IfdEntry ParseIfdEntry(const uint8_t* block, uint64_t entryPosition, uint8_t byteOrder, uint64_t tiffBase,
                       uint64_t blockLength);

// The 12 bytes at `entry`, unchecked.
RawIfdEntry ReadRawIfdEntry(const uint8_t* entry, uint8_t byteOrder);
