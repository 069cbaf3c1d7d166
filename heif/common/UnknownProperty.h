#pragma once

#include "heif/common/Box.h"

#include <cstdint>
#include <vector>

// A property box of a type the container does not interpret. It keeps the
// box's bytes, header included, and writes them back unchanged, so that the
// association indexes of the properties after it stay valid.
class UnknownProperty : public Box
{
public:
    explicit UnknownProperty(FourCCInt boxType);

    const std::vector<std::uint8_t>& getBytes() const;

    void writeBox(BitStream& bitstr) override;
    // Takes every byte of the stream it is given (one whole box).
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<std::uint8_t> bytes;
};
