/*
 * Handles the header every box shares. writeBoxHeader records where the box starts and writes the
 * size, the type, the 64-bit largesize when the size is 1, and the 16-byte user type for uuid
 * boxes. Once the payload has been written, updateSize patches the real length into whichever size
 * field that header carries. parseBoxHeader reads the same layout back.
 */
#include "heif/common/Box.h"

#include <limits>

namespace {

const FourCCInt uuidType("uuid");
constexpr std::uint32_t largeSizeMarker = 1;
constexpr std::uint32_t largeSizeFieldLength = 8;
// The largesize follows the 4-byte size and the 4-byte type.
constexpr std::uint32_t largeSizeFieldOffset = 8;

}  // namespace

Box::Box(FourCCInt boxType)
    : type(boxType)
{
}

void Box::setSize(std::uint32_t newSize)
{
    size = newSize;
}

std::uint32_t Box::getSize() const
{
    return size;
}

void Box::setType(FourCCInt newType)
{
    type = newType;
}

FourCCInt Box::getType() const
{
    return type;
}

std::uint64_t Box::getLargeSize() const
{
    return largeSize;
}

void Box::setUserType(const UserType& newUserType)
{
    userType = newUserType;
}

const Box::UserType& Box::getUserType() const
{
    return userType;
}

// Once size holds the marker 1, all growth goes to largeSize. Example: 0xFFFFFFF0 + 0x20 =
// 0x100000010 does not fit, so size becomes 1, largeSize takes the sum, and 8 more bytes are added
// for the largesize field the header now carries.
void Box::addToSize(std::uint32_t n)
{
    if (size != largeSizeMarker) {
        const std::uint64_t sum = static_cast<std::uint64_t>(size) + n;
        if (sum <= std::numeric_limits<std::uint32_t>::max()) {
            size = static_cast<std::uint32_t>(sum);
            return;
        }
        size = largeSizeMarker;
        largeSize = sum;
        n = largeSizeFieldLength;
    }
    largeSize += n;
}

void Box::writeBoxHeader(BitStream& bitstr)
{
    startLocation = bitstr.getSize();
    bitstr.writeUInt32(size);
    bitstr.writeUInt32(type.getUInt32());
    if (size == largeSizeMarker) {
        bitstr.writeUInt64(largeSize);
    }
    if (type == uuidType) {
        for (const std::uint8_t byte : userType) {
            bitstr.writeUInt8(byte);
        }
    }
}

// Measures from the startLocation set by writeBoxHeader on the same stream, so it must come after
// that call and after the payload. The 32-bit branch rewrites the four size bytes big-endian.
void Box::updateSize(BitStream& bitstr)
{
    const std::uint32_t length = bitstr.getSize() - startLocation;
    if (size == largeSizeMarker) {
        // The header carries the 64-bit size field: patch that one and keep
        // the marker, or the header would no longer match its own layout.
        largeSize = length;
        for (std::uint32_t i = 0; i < largeSizeFieldLength; ++i) {
            const auto shift = 8 * (largeSizeFieldLength - 1 - i);
            bitstr.setByte(startLocation + largeSizeFieldOffset + i, static_cast<std::uint8_t>(largeSize >> shift));
        }
        return;
    }
    size = length;
    for (std::uint32_t i = 0; i < 4; ++i) {
        bitstr.setByte(startLocation + i, static_cast<std::uint8_t>(size >> (24 - 8 * i)));
    }
}

void Box::parseBoxHeader(BitStream& bitstr)
{
    size = bitstr.readUInt32();
    type = FourCCInt(bitstr.readUInt32());
    if (size == largeSizeMarker) {
        largeSize = bitstr.readUInt64();
    }
    if (type == uuidType) {
        for (std::uint8_t& byte : userType) {
            byte = bitstr.readUInt8();
        }
    }
}
