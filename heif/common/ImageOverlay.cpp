/*
 * Reads and writes the overlay derived-image payload: a version byte, a flags byte, four 16-bit
 * canvas fill values, the output size, then one horizontal/vertical offset pair per image. A
 * single flag bit switches every size and offset field between 16 and 32 bits. The writer sets
 * that bit when any value does not fit 16 bits, and the reader applies it to all fields.
 */
#include "heif/common/ImageOverlay.h"

#include <algorithm>

namespace {

constexpr std::uint8_t largeFieldsFlag = 1;

bool fitsInt16(std::int32_t value)
{
    return value >= -32768 && value <= 32767;
}

// One oversized size or offset makes every field 32 bits, because a single flag covers all of
// them.
bool needsLargeFields(const ImageOverlay& overlay)
{
    if (overlay.outputWidth > 0xFFFF || overlay.outputHeight > 0xFFFF) {
        return true;
    }
    return std::any_of(overlay.offsets.begin(), overlay.offsets.end(), [](const ImageOverlay::Offset& offset) {
        return !fitsInt16(offset.horizontal) || !fitsInt16(offset.vertical);
    });
}

std::int32_t readSigned(BitStream& bitstr, bool large)
{
    if (large) {
        return static_cast<std::int32_t>(bitstr.readUInt32());
    }
    // Casting through int16_t sign-extends the value, so 0xFFFF reads back as -1.
    return static_cast<std::int16_t>(bitstr.readUInt16());
}

}  // namespace

ImageOverlay parseImageOverlay(BitStream& bitstr)
{
    ImageOverlay overlay;
    bitstr.readUInt8();  // version
    const bool large = (bitstr.readUInt8() & largeFieldsFlag) != 0;
    for (std::uint16_t& value : overlay.canvasFillValue) {
        value = bitstr.readUInt16();
    }
    overlay.outputWidth = large ? bitstr.readUInt32() : bitstr.readUInt16();
    overlay.outputHeight = large ? bitstr.readUInt32() : bitstr.readUInt16();
    // No count is stored for the offsets, so pairs are read until the bytes run out; the payload
    // length alone decides how many offsets there are.
    while (bitstr.getBytesLeft() > 0) {
        ImageOverlay::Offset offset;
        offset.horizontal = readSigned(bitstr, large);
        offset.vertical = readSigned(bitstr, large);
        overlay.offsets.push_back(offset);
    }
    return overlay;
}

void writeImageOverlay(const ImageOverlay& overlay, BitStream& bitstr)
{
    const bool large = needsLargeFields(overlay);
    const int bits = large ? 32 : 16;
    bitstr.writeUInt8(0);
    bitstr.writeUInt8(large ? largeFieldsFlag : 0);
    for (const std::uint16_t value : overlay.canvasFillValue) {
        bitstr.writeUInt16(value);
    }
    bitstr.writeBits(overlay.outputWidth, bits);
    bitstr.writeBits(overlay.outputHeight, bits);
    for (const ImageOverlay::Offset& offset : overlay.offsets) {
        // Negative offsets are cast to their two's-complement bit pattern; needsLargeFields has
        // already ensured they fit the chosen width.
        bitstr.writeBits(static_cast<std::uint32_t>(offset.horizontal), bits);
        bitstr.writeBits(static_cast<std::uint32_t>(offset.vertical), bits);
    }
}
