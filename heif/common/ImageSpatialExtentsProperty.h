/*
 * Declares the 'ispe' property box, whose width and height can be set and are each serialised as
 * an unsigned 32-bit field.
 */
#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>

// 'ispe': the width and height of an image item.
class ImageSpatialExtentsProperty : public FullBox
{
public:
    ImageSpatialExtentsProperty();
    // Sets both sizes directly; the no-argument form uses zero for each.
    ImageSpatialExtentsProperty(std::uint32_t width, std::uint32_t height);

    void setWidth(std::uint32_t width);
    std::uint32_t getWidth() const;
    void setHeight(std::uint32_t height);
    std::uint32_t getHeight() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
