#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// 'stco' / 'co64': the file offset of every chunk, in 32 or 64 bits.
class ChunkOffsetBox : public FullBox
{
public:
    ChunkOffsetBox();

    // Also picks the type: 'co64' when an offset needs more than 32 bits.
    void setChunkOffsets(const std::vector<std::uint64_t>& offsets);
    std::vector<std::uint64_t> getChunkOffsets() const;
    std::uint32_t getChunkCount() const;

    void writeBox(BitStream& bitstr) override;
    // The type read ('stco' or 'co64') decides the offset width.
    void parseBox(BitStream& bitstr) override;

private:
    bool hasWideOffsets() const;

    std::vector<std::uint64_t> chunkOffsets;
};
