/*
 * Reads unsigned 8-, 16- and 32-bit values and rationals from raw TIFF bytes in either byte order,
 * and names the two orders. The readers that take a byte order pick the Intel reader only for
 * kByteOrderIntel and fall back to Motorola for every other value. A rational is two 32-bit reads,
 * the second four bytes further on, packed into one 64-bit value with the first read in the low
 * half.
 */
#include "exif/ByteOrder.h"

const char* ByteOrderName(uint8_t byteOrder)
{
    switch (byteOrder) {
    case kByteOrderMotorola:
        return "Motorola";
    case kByteOrderIntel:
        return "Intel";
    default:
        return nullptr;
    }
}

uint8_t ReadUInt8(const uint8_t* p)
{
    return p[0];
}

uint16_t ReadUInt16Motorola(const uint8_t* p)
{
    // Example: bytes 12 34 give 0x1234 here and 0x3412 from the Intel reader.
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint16_t ReadUInt16Intel(const uint8_t* p)
{
    return static_cast<uint16_t>((p[1] << 8) | p[0]);
}

uint32_t ReadUInt32Motorola(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint32_t ReadUInt32Intel(const uint8_t* p)
{
    return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

uint64_t ReadRationalMotorola(const uint8_t* p)
{
    return uint64_t{ReadUInt32Motorola(p)} | (uint64_t{ReadUInt32Motorola(p + 4)} << 32);
}

uint64_t ReadRationalIntel(const uint8_t* p)
{
    return uint64_t{ReadUInt32Intel(p)} | (uint64_t{ReadUInt32Intel(p + 4)} << 32);
}

uint16_t ReadUInt16(const uint8_t* p, uint8_t byteOrder)
{
    return byteOrder == kByteOrderIntel ? ReadUInt16Intel(p) : ReadUInt16Motorola(p);
}

uint32_t ReadUInt32(const uint8_t* p, uint8_t byteOrder)
{
    return byteOrder == kByteOrderIntel ? ReadUInt32Intel(p) : ReadUInt32Motorola(p);
}

uint64_t ReadRational(const uint8_t* p, uint8_t byteOrder)
{
    return byteOrder == kByteOrderIntel ? ReadRationalIntel(p) : ReadRationalMotorola(p);
}
