#include "heif/common/ImageRotation.h"

ImageRotation::ImageRotation()
    : Box(FourCCInt("irot"))
{
}

void ImageRotation::setAngle(int newAngle)
{
    angle = newAngle;
}

int ImageRotation::getAngle() const
{
    return angle;
}

void ImageRotation::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    bitstr.writeBits(0, 6);
    // Two bits hold quarter turns; any multiple of 90 (negative too) maps onto them.
    bitstr.writeBits(static_cast<std::uint32_t>(angle / 90) & 3u, 2);
    updateSize(bitstr);
}

void ImageRotation::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    bitstr.readBits(6);
    angle = static_cast<int>(bitstr.readBits(2)) * 90;
}
