/*
 * Holds the 'rloc' horizontal and vertical offsets as two unsigned 32-bit fields after a
 * version-0, flags-0 full box header. writeBox and parseBox use the same field order.
 */
#include "heif/common/ImageRelativeLocationProperty.h"

ImageRelativeLocationProperty::ImageRelativeLocationProperty()
    : FullBox(FourCCInt("rloc"), 0, 0)
{
}

void ImageRelativeLocationProperty::setHorizontalOffset(std::uint32_t offset)
{
    horizontalOffset = offset;
}

std::uint32_t ImageRelativeLocationProperty::getHorizontalOffset() const
{
    return horizontalOffset;
}

void ImageRelativeLocationProperty::setVerticalOffset(std::uint32_t offset)
{
    verticalOffset = offset;
}

std::uint32_t ImageRelativeLocationProperty::getVerticalOffset() const
{
    return verticalOffset;
}

void ImageRelativeLocationProperty::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(horizontalOffset);
    bitstr.writeUInt32(verticalOffset);
    // Runs last so the recorded size includes both offsets.
    updateSize(bitstr);
}

void ImageRelativeLocationProperty::parseBox(BitStream& bitstr)
{
    // Nothing here checks the header's version or flags, so every input is read with this
    // two-field layout.
    parseFullBoxHeader(bitstr);
    horizontalOffset = bitstr.readUInt32();
    verticalOffset = bitstr.readUInt32();
}
