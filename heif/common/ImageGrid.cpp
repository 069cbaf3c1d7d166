/*
 * Reads and writes the grid derived-image payload: a version byte, a flags byte, rows and columns
 * minus one, then the output width and height. The flags byte decides whether width and height are
 * 16-bit or 32-bit fields.
 */
#include "heif/common/ImageGrid.h"

namespace {

constexpr std::uint8_t largeFieldsFlag = 1;

}  // namespace

ImageGrid parseImageGrid(BitStream& bitstr)
{
    ImageGrid grid;
    // The version is read and discarded; writeImageGrid always writes 0.
    bitstr.readUInt8();  // version
    const bool large = (bitstr.readUInt8() & largeFieldsFlag) != 0;
    grid.rowsMinusOne = bitstr.readUInt8();
    grid.columnsMinusOne = bitstr.readUInt8();
    grid.outputWidth = large ? bitstr.readUInt32() : bitstr.readUInt16();
    grid.outputHeight = large ? bitstr.readUInt32() : bitstr.readUInt16();
    return grid;
}

void writeImageGrid(const ImageGrid& grid, BitStream& bitstr)
{
    // For example, a width of 70000 makes both size fields 32 bits; otherwise both are 16 bits.
    const bool large = grid.outputWidth > 0xFFFF || grid.outputHeight > 0xFFFF;
    const int bits = large ? 32 : 16;
    bitstr.writeUInt8(0);
    bitstr.writeUInt8(large ? largeFieldsFlag : 0);
    bitstr.writeUInt8(grid.rowsMinusOne);
    bitstr.writeUInt8(grid.columnsMinusOne);
    bitstr.writeBits(grid.outputWidth, bits);
    bitstr.writeBits(grid.outputHeight, bits);
}
