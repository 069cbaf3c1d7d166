/*
 * Stores the 'imir' mirror axis as a single bit after seven zero bits, behind a plain box header.
 */
#include "heif/common/ImageMirror.h"

ImageMirror::ImageMirror()
    : Box(FourCCInt("imir"))
{
}

void ImageMirror::setHorizontalAxis(bool horizontal)
{
    horizontalAxis = horizontal;
}

bool ImageMirror::getHorizontalAxis() const
{
    return horizontalAxis;
}

void ImageMirror::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    bitstr.writeBits(0, 7);
    bitstr.writeBits(horizontalAxis ? 1 : 0, 1);
    updateSize(bitstr);
}

void ImageMirror::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // Reserved bits are skipped without being checked.
    bitstr.readBits(7);
    horizontalAxis = bitstr.readBits(1) != 0;
}
