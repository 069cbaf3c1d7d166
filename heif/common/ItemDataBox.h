#pragma once

#include "heif/common/Box.h"

#include <cstdint>
#include <vector>

// 'idat': item data stored inside the meta box.
class ItemDataBox : public Box
{
public:
    ItemDataBox();

    // Appends the bytes; returns the offset at which they start.
    std::uint32_t addData(const std::vector<std::uint8_t>& bytes);
    // Appends data[offset, offset + length) to the destination;
    // std::out_of_range when the range runs past the data.
    void readBytes(std::vector<std::uint8_t>& destination, std::uint64_t offset, std::uint64_t length) const;

    // Writes nothing without data.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<std::uint8_t> data;
};
