/*
 * Builds test bitstreams as a vector of bools, one per bit. bits appends fixed-width fields most
 * significant bit first, and ue, se and trailingBits are built on top of it. bytes packs what has
 * been written so far into bytes. withStartCode works on finished byte buffers instead, turning an
 * RBSP into a NAL unit with a start code and emulation-prevention bytes.
 */
#include "testing/BitWriter.h"

#include <stdexcept>

namespace testing_support {

BitWriter& BitWriter::bits(std::uint64_t value, int count)
{
    // A count of 0 writes nothing; above 64 the shifts below would exceed the value's width.
    if (count < 0 || count > 64) {
        throw std::invalid_argument("BitWriter::bits count out of range");
    }
    // Walks from bit count-1 down to 0, so bits(5, 3) appends 1, 0, 1.
    for (int i = count - 1; i >= 0; --i) {
        bits_.push_back(((value >> i) & 1U) != 0);
    }
    return *this;
}

BitWriter& BitWriter::ue(std::uint64_t value)
{
    // value + 1 would wrap to 0, which has no code.
    if (value == UINT64_MAX) {
        throw std::invalid_argument("BitWriter::ue value out of range");
    }
    const std::uint64_t code = value + 1;
    int length = 0;
    // length becomes floor(log2(code)); the cap of 63 keeps the shift below 64. For value 3, code
    // is 4 (100) and length is 2.
    while (length < 63 && (code >> (length + 1)) != 0) {
        ++length;
    }
    bits(0, length);
    // The code's own top bit is the separating 1, so value 3 gives "00" + "100" = "00100".
    return bits(code, length + 1);
}

BitWriter& BitWriter::se(std::int64_t value)
{
    // 0, 1, -1, 2, -2 ... map to code numbers 0, 1, 2, 3, 4 ...
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                              : static_cast<std::uint64_t>(value);
    // Positive v maps to 2v-1, zero and negative v to 2|v|; -2 becomes 4 and is written as
    // "00101". The unsigned subtraction above keeps the negation well defined.
    return ue(value > 0 ? 2 * magnitude - 1 : 2 * magnitude);
}

BitWriter& BitWriter::trailingBits()
{
    flag(true);
    // When the stop bit lands exactly on a byte boundary, no zeros are added.
    while (bits_.size() % 8 != 0) {
        bits_.push_back(false);
    }
    return *this;
}

std::vector<std::uint8_t> BitWriter::bytes() const
{
    // Rounds up to whole bytes; bit i sets mask 0x80 >> (i % 8) in byte i / 8, so bits 1,0,1 give
    // 0xA0.
    std::vector<std::uint8_t> out((bits_.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits_.size(); ++i) {
        if (bits_[i]) {
            out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80U >> (i % 8)));
        }
    }
    return out;
}

std::vector<std::uint8_t> withStartCode(const std::vector<std::uint8_t>& rbsp)
{
    std::vector<std::uint8_t> out{0x00, 0x00, 0x00, 0x01};
    // The conversion back starts counting zeros after the two header bytes,
    // so zeros inside them must not trigger an emulation-prevention byte.
    constexpr std::size_t headerBytes = 2;
    int zeros = 0;
    for (std::size_t i = 0; i < rbsp.size(); ++i) {
        const std::uint8_t byte = rbsp[i];
        if (i < headerBytes) {
            out.push_back(byte);
            continue;
        }
        // Two zeros followed by 00..03 would read as a start code; the 0x03 breaks the run and the
        // count restarts. For 00 00 01 the output is 00 00 03 01.
        if (zeros == 2 && byte <= 3) {
            out.push_back(0x03);
            zeros = 0;
        }
        out.push_back(byte);
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
}

} // namespace testing_support
