#pragma once

#include "heif/common/Box.h"

#include <cstdint>
#include <vector>

// 'mdat' for writing: the box's own bytes, header first, grow with each add.
class MediaDataBox : public Box
{
public:
    MediaDataBox();

    const std::vector<std::uint8_t>& getStorage() const;
    // Appends the bytes; gives their offset from the start of the box.
    std::uint32_t addData(const std::vector<std::uint8_t>& data);
    // Appends each buffer's start-code NAL units as 32-bit length and bytes;
    // gives the offset of the first.
    std::uint32_t addNalData(const std::vector<std::vector<std::uint8_t>>& buffers);

    void writeBox(BitStream& bitstr) override;
    // Nothing is read: the box is only written.
    void parseBox(BitStream& bitstr) override;

private:
    BitStream data;
    std::vector<std::uint32_t> dataOffsets;
    std::vector<std::uint32_t> dataLengths;
};
