/*
 * Writes 'vmhd' as version 0 with flags 0 and all four 16-bit fields zero; reading skips those
 * eight bytes without keeping them.
 */
#include "heif/common/VideoMediaHeaderBox.h"

namespace {

constexpr int fieldCount = 4;  // graphicsmode, opcolor x 3

}  // namespace

VideoMediaHeaderBox::VideoMediaHeaderBox()
    : FullBox(FourCCInt("vmhd"), 0, 0)
{
}

void VideoMediaHeaderBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    for (int i = 0; i < fieldCount; ++i) {
        bitstr.writeUInt16(0);
    }
    updateSize(bitstr);
}

void VideoMediaHeaderBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    bitstr.skipBytes(2 * fieldCount);
}
