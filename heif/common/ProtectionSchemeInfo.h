#pragma once

#include "heif/common/BitStream.h"

#include <cstdint>
#include <vector>

// One protection scheme box of an 'ipro' box, kept as its raw bytes (header included).
class ProtectionSchemeInfo
{
public:
    std::vector<std::uint8_t> getData() const;
    void setData(const std::vector<std::uint8_t>& bytes);

    // Appends the bytes.
    void write(BitStream& bitstr) const;
    // Takes every byte of the stream it is given.
    void parse(BitStream& bitstr);

private:
    std::vector<std::uint8_t> data;
};
