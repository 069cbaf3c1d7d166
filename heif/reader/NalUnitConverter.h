#pragma once

#include <cstdint>
#include <vector>

// Turns coded item or sample data, NAL units each behind a big-endian length
// field, into a byte stream that decoders take: each unit behind a start code.
class NalUnitConverter
{
public:
    enum class Codec
    {
        Avc,
        Hevc,
    };

    // lengthSize is the configuration record's lengthSizeMinusOne + 1.
    NalUnitConverter(Codec codec, unsigned lengthSize);

    // Appends the converted units to output. The first unit and parameter sets
    // get 00 00 00 01 (so a decoder can start there), the others 00 00 01.
    // False, with output as it was, when a length field or a unit runs past
    // the data or the length size is not 1 to 4 bytes.
    bool convert(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& output) const;

private:
    bool isParameterSet(std::uint8_t firstByte) const;

    Codec codec;
    unsigned lengthSize;
};
