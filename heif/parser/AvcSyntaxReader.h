#pragma once

#include "heif/common/BitStream.h"

#include <cstdint>
#include <vector>

// Reads the syntax elements of one H.264 RBSP and counts the bits it has
// read, which more_rbsp_data() needs.
class AvcSyntaxReader
{
public:
    explicit AvcSyntaxReader(std::vector<std::uint8_t> rbsp);

    std::uint32_t u(int bitCount);
    std::uint32_t ue();
    std::int32_t se();
    // ue(v) refused above maximum with std::runtime_error naming the element.
    std::uint32_t ueAtMost(std::uint32_t maximum, const char* name);
    // True while syntax data is left before the RBSP trailing bits.
    bool moreRbspData() const;

    BitStream& stream() { return bits; }

private:
    std::uint64_t trailingBitPosition() const;

    BitStream bits;
    std::uint64_t consumed = 0;
    std::uint64_t stopBit = 0;
};
