#pragma once

#include "heif/common/Box.h"

#include <cstdint>

// A box whose header carries a version and 24 bits of flags after the plain header.
class FullBox : public Box
{
public:
    FullBox(FourCCInt boxType, std::uint8_t version, std::uint32_t flags);

    void setVersion(std::uint8_t newVersion);
    std::uint8_t getVersion() const;
    void setFlags(std::uint32_t newFlags);
    std::uint32_t getFlags() const;

    void writeFullBoxHeader(BitStream& bitstr);
    void parseFullBoxHeader(BitStream& bitstr);

private:
    std::uint8_t version;
    std::uint32_t flags;
};
