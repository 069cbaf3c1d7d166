/*
 * Rewrites length-prefixed NAL units into start-code form. convert reads each big-endian length
 * field, checks it against the bytes left, and copies the unit behind a three- or four-byte start
 * code. It builds everything in a local buffer and appends that buffer to output only once every
 * unit has been read, so a failure adds nothing.
 */
#include "heif/reader/NalUnitConverter.h"

#include <cstddef>

NalUnitConverter::NalUnitConverter(Codec codec, unsigned lengthSize)
    : codec(codec)
    , lengthSize(lengthSize)
{
}

bool NalUnitConverter::convert(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& output) const
{
    // Lengths must fit in 1 to 4 bytes, so a size of 0 or 5 is refused before any byte is read.
    if (lengthSize < 1 || lengthSize > 4) {
        return false;
    }
    std::vector<std::uint8_t> converted;
    converted.reserve(data.size() + data.size() / 8);
    std::size_t position = 0;
    while (position < data.size()) {
        if (data.size() - position < lengthSize) {
            return false;
        }
        std::size_t unitLength = 0;
        for (unsigned i = 0; i < lengthSize; ++i) {
            // Big-endian: the bytes 00 00 01 02 give 258.
            unitLength = (unitLength << 8) | data[position++];
        }
        // The length is compared against the bytes left instead of being added to position, so a
        // huge length such as FF FF FF FF cannot wrap around.
        if (unitLength > data.size() - position) {
            return false;
        }
        // The four-byte code goes on the first unit only when output started empty, and on any
        // parameter set; a unit of length 0 has no first byte to test.
        const bool longStartCode = (output.empty() && converted.empty())
                                   || (unitLength > 0 && isParameterSet(data[position]));
        if (longStartCode) {
            converted.push_back(0);
        }
        converted.insert(converted.end(), {0, 0, 1});
        converted.insert(converted.end(), data.begin() + static_cast<std::ptrdiff_t>(position),
                         data.begin() + static_cast<std::ptrdiff_t>(position + unitLength));
        position += unitLength;
    }
    output.insert(output.end(), converted.begin(), converted.end());
    return true;
}

bool NalUnitConverter::isParameterSet(std::uint8_t firstByte) const
{
    if (codec == Codec::Avc) {
        // AVC keeps the type in the low 5 bits: 0x67 & 0x1F is 7, an SPS.
        const unsigned type = firstByte & 0x1Fu;
        return type == 7 || type == 8;
    }
    // HEVC keeps the type in bits 1 to 6 of the first byte: (0x42 >> 1) & 0x3F is 33.
    const unsigned type = (firstByte >> 1) & 0x3Fu;
    return type == 32 || type == 33 || type == 34;
}
