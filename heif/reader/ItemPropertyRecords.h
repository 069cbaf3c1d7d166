#pragma once

#include <cstdint>

// Values of single item properties, as the property getters return them.

// 'imir': the axis the image is mirrored about.
enum class MirrorAxis : std::uint8_t
{
    Vertical = 0,
    Horizontal = 1,
};

// 'rloc': the position of an image inside the image it belongs to.
struct RelativeLocation
{
    std::uint32_t horizontalOffset = 0;
    std::uint32_t verticalOffset = 0;

    friend bool operator==(const RelativeLocation&, const RelativeLocation&) = default;
};

// 'clap' as eight values: numerator, denominator of width, height, horizontal
// offset and vertical offset.
struct CleanApertureRecord
{
    std::uint32_t widthN = 0;
    std::uint32_t widthD = 0;
    std::uint32_t heightN = 0;
    std::uint32_t heightD = 0;
    std::uint32_t horizontalOffsetN = 0;
    std::uint32_t horizontalOffsetD = 0;
    std::uint32_t verticalOffsetN = 0;
    std::uint32_t verticalOffsetD = 0;

    friend bool operator==(const CleanApertureRecord&, const CleanApertureRecord&) = default;
};
