#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// Builds bit strings for parameter-set fixtures: fixed-width fields, ue(v) and
// se(v) Exp-Golomb codes, most significant bit first.
class BitWriter {
public:
    BitWriter& bits(std::uint64_t value, int count);
    BitWriter& flag(bool value) { return bits(value ? 1 : 0, 1); }
    BitWriter& ue(std::uint64_t value);
    BitWriter& se(std::int64_t value);
    // rbsp_stop_one_bit, then zero bits up to the next byte boundary.
    BitWriter& trailingBits();

    std::size_t bitCount() const { return bits_.size(); }
    // The bits written so far, the last byte padded with zero bits.
    std::vector<std::uint8_t> bytes() const;

private:
    std::vector<bool> bits_;
};

// A NAL unit with start code 00 00 00 01 from its RBSP (header bytes first):
// inserts an emulation-prevention 0x03 wherever two zero bytes after the two
// header bytes are followed by a byte of 0..3.
std::vector<std::uint8_t> withStartCode(const std::vector<std::uint8_t>& rbsp);

} // namespace testing_support
