/*
 * Wraps a BitStream over one RBSP and tallies the bits each element takes, so moreRbspData can
 * compare the tally with the stop bit located once at construction.
 */
#include "heif/parser/AvcSyntaxReader.h"

#include <stdexcept>
#include <string>

namespace {

// Length of the Exp-Golomb code word of codeNum.
std::uint64_t codeLength(std::uint64_t codeNum)
{
    // Counts bits of codeNum + 1 after its leading 1: codeNum 3 gives 4, binary 100, so 2 zeros
    // and a 5-bit code word.
    std::uint64_t zeros = 0;
    while ((codeNum + 1) >> (zeros + 1) != 0) {
        ++zeros;
    }
    return 2 * zeros + 1;
}

}  // namespace

AvcSyntaxReader::AvcSyntaxReader(std::vector<std::uint8_t> rbsp)
    : bits(std::move(rbsp))
{
    stopBit = trailingBitPosition();
}

std::uint64_t AvcSyntaxReader::trailingBitPosition() const
{
    const auto& bytes = bits.getStorage();
    // The lowest set bit of the last nonzero byte is rbsp_stop_one_bit; positions count from the
    // first byte's top bit, so 0x01 in byte 2 gives 23.
    for (std::size_t i = bytes.size(); i-- > 0;) {
        if (bytes[i] != 0) {
            int bit = 0;
            while (((bytes[i] >> bit) & 1) == 0) {
                ++bit;
            }
            return i * 8 + static_cast<std::uint64_t>(7 - bit);
        }
    }
    return 0;
}

std::uint32_t AvcSyntaxReader::u(int bitCount)
{
    const auto value = static_cast<std::uint32_t>(bits.readBits(bitCount));
    consumed += static_cast<std::uint64_t>(bitCount);
    return value;
}

std::uint32_t AvcSyntaxReader::ue()
{
    const std::uint32_t value = bits.readExpGolomb();
    consumed += codeLength(value);
    return value;
}

std::int32_t AvcSyntaxReader::se()
{
    const std::int32_t value = bits.readSignedExpGolomb();
    // Inverts the se(v) mapping: positive k came from codeNum 2k − 1, zero or negative k from −2k,
    // so −2 took codeNum 4.
    const std::uint64_t codeNum = value > 0 ? 2 * static_cast<std::uint64_t>(value) - 1
                                            : 2 * static_cast<std::uint64_t>(-static_cast<std::int64_t>(value));
    consumed += codeLength(codeNum);
    return value;
}

std::uint32_t AvcSyntaxReader::ueAtMost(std::uint32_t maximum, const char* name)
{
    const std::uint32_t value = ue();
    if (value > maximum) {
        throw std::runtime_error(std::string("H.264 ") + name + " out of range");
    }
    return value;
}

bool AvcSyntaxReader::moreRbspData() const
{
    return consumed < stopBit;
}
