/*
 * Holds chunk offsets as 64-bit values, and the box type stands for their width: setChunkOffsets
 * picks 'stco' or 'co64' from the largest offset. writeBox and parseBox both ask hasWideOffsets
 * for each entry, so 4 or 8 bytes per offset always follows the type, whether it was set here or
 * read from the header.
 */
#include "heif/common/ChunkOffsetBox.h"

#include "heif/common/BoxReading.h"

#include <algorithm>
#include <limits>

ChunkOffsetBox::ChunkOffsetBox()
    : FullBox(FourCCInt("stco"), 0, 0)
{
}

void ChunkOffsetBox::setChunkOffsets(const std::vector<std::uint64_t>& offsets)
{
    chunkOffsets = offsets;
    // For example, a largest offset of 0x100000000 selects 'co64'; an empty list stays 'stco'.
    const bool wide = !offsets.empty() && *std::max_element(offsets.begin(), offsets.end()) >
                                              std::numeric_limits<std::uint32_t>::max();
    setType(FourCCInt(wide ? "co64" : "stco"));
}

std::vector<std::uint64_t> ChunkOffsetBox::getChunkOffsets() const
{
    return chunkOffsets;
}

std::uint32_t ChunkOffsetBox::getChunkCount() const
{
    return static_cast<std::uint32_t>(chunkOffsets.size());
}

bool ChunkOffsetBox::hasWideOffsets() const
{
    // Any type other than 'stco' counts as wide, so a parsed 'co64' reads 8-byte offsets.
    return getType() != FourCCInt("stco");
}

void ChunkOffsetBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(static_cast<std::uint32_t>(chunkOffsets.size()));
    for (const std::uint64_t offset : chunkOffsets) {
        if (hasWideOffsets()) {
            bitstr.writeUInt64(offset);
        } else {
            bitstr.writeUInt32(static_cast<std::uint32_t>(offset));
        }
    }
    updateSize(bitstr);
}

void ChunkOffsetBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint32_t count = bitstr.readUInt32();
    // The count from the file is checked against the bytes left before reserve, so an oversized
    // count throws instead of allocating.
    BoxReading::requireCount(count, hasWideOffsets() ? 8 : 4, bitstr, "ChunkOffsetBox");
    chunkOffsets.clear();
    chunkOffsets.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        chunkOffsets.push_back(hasWideOffsets() ? bitstr.readUInt64() : bitstr.readUInt32());
    }
}
