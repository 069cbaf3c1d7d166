/*
 * Helpers that box parsers call to check declared counts and sizes against what the stream
 * actually holds before reading, and to read trailing strings that may lack a terminator or be
 * absent.
 */
#include "heif/common/BoxReading.h"

#include "heif/common/Limits.h"

#include <stdexcept>

namespace BoxReading {

// Each entry takes at least minBytesEach bytes, so the count must pass both the table limit and
// the bytes left.
void requireCount(std::uint64_t count, std::uint64_t minBytesEach, const BitStream& bitstr, const std::string& what)
{
    if (count > Limits::maxTableEntries) {
        throw std::runtime_error(what + ": entry count above the limit");
    }
    if (count * minBytesEach > bitstr.getBytesLeft()) {
        throw std::runtime_error(what + ": entry count exceeds the box size");
    }
}

// Size 1 defers to the 64-bit size, which is compared with the whole stream rather than with the
// bytes left.
void requireWholeBox(const Box& box, const BitStream& bitstr)
{
    const std::uint32_t size = box.getSize();
    if (size == 0) {
        return;  // runs to the end of the data
    }
    const std::uint64_t declared = size == 1 ? box.getLargeSize() : size;
    if (declared > bitstr.getSize()) {
        throw std::out_of_range(box.getType().getString() + " box is cut short");
    }
}

// Stops at a 0 byte, which it consumes, or at the end of the data, so a missing terminator is not
// an error here. readOptionalString instead throws when bytes remain but none of them is a
// terminator.
std::string readStringToEnd(BitStream& bitstr)
{
    std::string text;
    while (bitstr.getBytesLeft() > 0) {
        const std::uint8_t byte = bitstr.readUInt8();
        if (byte == 0) {
            break;
        }
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

std::string readOptionalString(BitStream& bitstr)
{
    std::string text;
    if (bitstr.getBytesLeft() > 0) {
        bitstr.readNullTerminatedString(text);
    }
    return text;
}

}  // namespace BoxReading
