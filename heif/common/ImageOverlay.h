#pragma once

#include "heif/common/BitStream.h"

#include <array>
#include <cstdint>
#include <vector>

// The payload of an overlay derived image item ('iovl'): canvas, size and one
// offset per referenced image.
struct ImageOverlay
{
    struct Offset
    {
        std::int32_t horizontal = 0;
        std::int32_t vertical = 0;

        friend bool operator==(const Offset&, const Offset&) = default;
    };

    std::array<std::uint16_t, 4> canvasFillValue{};  // R, G, B, A
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    std::vector<Offset> offsets;

    friend bool operator==(const ImageOverlay&, const ImageOverlay&) = default;
};

ImageOverlay parseImageOverlay(BitStream& bitstr);
// Uses 32-bit fields when a size or an offset does not fit 16 bits.
void writeImageOverlay(const ImageOverlay& overlay, BitStream& bitstr);
