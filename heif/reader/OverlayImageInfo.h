#pragma once

#include "heif/reader/ReaderIds.h"

#include <cstdint>
#include <vector>

struct OverlayOffset
{
    std::int32_t horizontal = 0;
    std::int32_t vertical = 0;

    friend bool operator==(const OverlayOffset&, const OverlayOffset&) = default;
};

// An 'iovl' derived image: canvas fill (R, G, B, A), size, the input images
// (its 'dimg' references in order) and one offset per input.
struct OverlayImageInfo
{
    std::vector<std::uint16_t> fillValues;
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    IdVector itemIds;
    std::vector<OverlayOffset> offsets;

    friend bool operator==(const OverlayImageInfo&, const OverlayImageInfo&) = default;
};
