#pragma once

#include "heif/common/BitStream.h"

#include <cstdint>

// The payload of a 'grid' derived image item.
struct ImageGrid
{
    std::uint8_t rowsMinusOne = 0;
    std::uint8_t columnsMinusOne = 0;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;

    friend bool operator==(const ImageGrid&, const ImageGrid&) = default;
};

ImageGrid parseImageGrid(BitStream& bitstr);
// Uses 32-bit output sizes when either does not fit 16 bits.
void writeImageGrid(const ImageGrid& grid, BitStream& bitstr);
