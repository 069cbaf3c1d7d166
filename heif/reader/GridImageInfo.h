#pragma once

#include "heif/reader/ReaderIds.h"

#include <cstdint>

// A 'grid' derived image: its layout and its tiles, the item's 'dimg'
// references in reference order (row by row).
struct GridImageInfo
{
    std::uint8_t rowsMinusOne = 0;
    std::uint8_t columnsMinusOne = 0;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    IdVector itemIds;

    friend bool operator==(const GridImageInfo&, const GridImageInfo&) = default;
};
