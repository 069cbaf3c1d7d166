/*
 * Holds the four fractions of a 'clap' box and writes and reads them in one fixed order: width,
 * height, horizontal offset, vertical offset. Each fraction is numerator then denominator, both as
 * unsigned 32-bit values. The box uses the plain header with no version or flags, so its payload
 * is always 32 bytes.
 */
#include "heif/common/CleanAperture.h"

namespace {

// Eight bytes per fraction, numerator first; readFraction reads them back in the same order.
void writeFraction(BitStream& bitstr, const CleanAperture::Fraction& fraction)
{
    bitstr.writeUInt32(fraction.numerator);
    bitstr.writeUInt32(fraction.denominator);
}

CleanAperture::Fraction readFraction(BitStream& bitstr)
{
    CleanAperture::Fraction fraction;
    fraction.numerator = bitstr.readUInt32();
    fraction.denominator = bitstr.readUInt32();
    return fraction;
}

}  // namespace

CleanAperture::CleanAperture()
    : Box(FourCCInt("clap"))
{
}

void CleanAperture::setWidth(const Fraction& newWidth)
{
    width = newWidth;
}

CleanAperture::Fraction CleanAperture::getWidth() const
{
    return width;
}

void CleanAperture::setHeight(const Fraction& newHeight)
{
    height = newHeight;
}

CleanAperture::Fraction CleanAperture::getHeight() const
{
    return height;
}

void CleanAperture::setHorizOffset(const Fraction& offset)
{
    horizOffset = offset;
}

CleanAperture::Fraction CleanAperture::getHorizOffset() const
{
    return horizOffset;
}

void CleanAperture::setVertOffset(const Fraction& offset)
{
    vertOffset = offset;
}

CleanAperture::Fraction CleanAperture::getVertOffset() const
{
    return vertOffset;
}

void CleanAperture::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    // The order here must match parseBox exactly, because the fields carry no tags.
    writeFraction(bitstr, width);
    writeFraction(bitstr, height);
    writeFraction(bitstr, horizOffset);
    writeFraction(bitstr, vertOffset);
    updateSize(bitstr);
}

void CleanAperture::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // Fractions are stored as read, and each one replaces the previous value.
    width = readFraction(bitstr);
    height = readFraction(bitstr);
    horizOffset = readFraction(bitstr);
    vertOffset = readFraction(bitstr);
}
