/*
 * Holds an image item's width and height as the 'ispe' property: two unsigned 32-bit fields after
 * a version-0 full box header. The default constructor delegates to the two-argument one with zero
 * for both.
 */
#include "heif/common/ImageSpatialExtentsProperty.h"

ImageSpatialExtentsProperty::ImageSpatialExtentsProperty()
    : ImageSpatialExtentsProperty(0, 0)
{
}

ImageSpatialExtentsProperty::ImageSpatialExtentsProperty(std::uint32_t width, std::uint32_t height)
    : FullBox(FourCCInt("ispe"), 0, 0)
    , width(width)
    , height(height)
{
}

void ImageSpatialExtentsProperty::setWidth(std::uint32_t newWidth)
{
    width = newWidth;
}

std::uint32_t ImageSpatialExtentsProperty::getWidth() const
{
    return width;
}

void ImageSpatialExtentsProperty::setHeight(std::uint32_t newHeight)
{
    height = newHeight;
}

std::uint32_t ImageSpatialExtentsProperty::getHeight() const
{
    return height;
}

void ImageSpatialExtentsProperty::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    // Width comes before height, and parseBox reads them in the same order.
    bitstr.writeUInt32(width);
    bitstr.writeUInt32(height);
    updateSize(bitstr);
}

void ImageSpatialExtentsProperty::parseBox(BitStream& bitstr)
{
    // Values are taken exactly as stored; zero is accepted.
    parseFullBoxHeader(bitstr);
    width = bitstr.readUInt32();
    height = bitstr.readUInt32();
}
