#include "heif/common/H265NalUnitHelpers.h"

#include "heif/common/BitStream.h"

#include <cstddef>
#include <stdexcept>

namespace {

constexpr std::size_t kHeaderBytes = 2;

// Index of the first byte after the first 00 00 01 that is followed by at
// least two more bytes, or the input size when there is none. The bound keeps
// both the search and the header copy inside the vector.
std::size_t findPayloadStart(const std::vector<std::uint8_t>& bytes)
{
    const std::size_t n = bytes.size();
    for (std::size_t s = 0; s + 3 + kHeaderBytes <= n; ++s) {
        if (bytes[s] == 0 && bytes[s + 1] == 0 && bytes[s + 2] == 1) {
            return s + 3;
        }
    }
    return n;
}

// Bytes following the leading zeros and the 0x01 of a unit with start code.
struct HeaderBytes {
    const std::vector<std::uint8_t>& unit;
    std::size_t first;

    std::uint8_t at(std::size_t k) const
    {
        if (first + k >= unit.size()) {
            throw std::out_of_range("NAL unit too short");
        }
        return unit[first + k];
    }
};

HeaderBytes headerBytes(const std::vector<std::uint8_t>& nalUnit)
{
    std::size_t i = 0;
    while (i < nalUnit.size() && nalUnit[i] == 0) {
        ++i;
    }
    // The text names the precondition broken: no 0x01 after the leading zeros.
    if (i == nalUnit.size() || nalUnit[i] != 0x01) {
        throw std::invalid_argument("nalUnit[i] == 0x01");
    }
    return HeaderBytes{nalUnit, i + 1};
}

} // namespace

void nalUnitToRbsp(const std::vector<std::uint8_t>& nalUnit, std::vector<std::uint8_t>& rbsp)
{
    const std::size_t n = nalUnit.size();
    rbsp.reserve(rbsp.size() + n);
    const std::size_t header = findPayloadStart(nalUnit);
    if (header == n) {
        return;
    }
    rbsp.insert(rbsp.end(), nalUnit.begin() + static_cast<std::ptrdiff_t>(header),
                nalUnit.begin() + static_cast<std::ptrdiff_t>(header + kHeaderBytes));

    // The zero count starts after the header: header bytes never form part of
    // an emulation-prevention sequence.
    std::size_t mark = header + kHeaderBytes;
    unsigned zeros = 0;
    for (std::size_t j = mark; j < n; ++j) {
        const std::uint8_t c = nalUnit[j];
        if (zeros == 2 && c == 0x03) {
            rbsp.insert(rbsp.end(), nalUnit.begin() + static_cast<std::ptrdiff_t>(mark),
                        nalUnit.begin() + static_cast<std::ptrdiff_t>(j));
            mark = j + 1;
            zeros = 0;
        } else if (c == 0) {
            zeros = zeros < 2 ? zeros + 1 : 2;
        } else {
            zeros = 0;
        }
    }
    rbsp.insert(rbsp.end(), nalUnit.begin() + static_cast<std::ptrdiff_t>(mark), nalUnit.end());
}

std::size_t startCodeLength(const std::vector<std::uint8_t>& nalUnit)
{
    std::size_t i = 0;
    while (i < nalUnit.size() && nalUnit[i] == 0) {
        ++i;
    }
    if (i < 2 || i == nalUnit.size() || nalUnit[i] != 0x01) {
        return 0;
    }
    return i + 1;
}

int parseNalUnitHeader(BitStream& bitstream, NalUnitHeader& header)
{
    bitstream.readBits(1);
    header.nal_unit_type = static_cast<std::uint32_t>(bitstream.readBits(6));
    header.nuh_layer_id = static_cast<std::uint32_t>(bitstream.readBits(6));
    header.nuh_temporal_id_plus1 = static_cast<std::uint32_t>(bitstream.readBits(3));
    return 0;
}

std::uint32_t getH265NalUnitType(const std::vector<std::uint8_t>& nalUnit)
{
    return (headerBytes(nalUnit).at(0) >> 1) & 0x3F;
}

std::uint32_t getLayerId(const std::vector<std::uint8_t>& nalUnit)
{
    const HeaderBytes h = headerBytes(nalUnit);
    return static_cast<std::uint32_t>(((h.at(0) & 1) << 5) | (h.at(1) >> 3));
}

bool isFirstVclNaluInPic(const std::vector<std::uint8_t>& nalUnit)
{
    const HeaderBytes h = headerBytes(nalUnit);
    if ((h.at(0) & 0x40) != 0) {
        return false;
    }
    return (h.at(2) & 0x80) != 0;
}
