#pragma once

#include <cstdint>

// The two TIFF byte orders and readers of one value at a position. The
// readers do no bounds checks: callers check the position against their block.
enum : uint8_t {
    kByteOrderMotorola = 0, // "MM", big-endian
    kByteOrderIntel = 1,    // "II", little-endian
};

// "Motorola", "Intel", or null for any other value.
const char* ByteOrderName(uint8_t byteOrder);

uint8_t ReadUInt8(const uint8_t* p);
uint16_t ReadUInt16Motorola(const uint8_t* p);
uint16_t ReadUInt16Intel(const uint8_t* p);
uint32_t ReadUInt32Motorola(const uint8_t* p);
uint32_t ReadUInt32Intel(const uint8_t* p);
// Numerator then denominator; the numerator ends up in the low 32 bits.
uint64_t ReadRationalMotorola(const uint8_t* p);
uint64_t ReadRationalIntel(const uint8_t* p);

// The readers above chosen by byte order (Intel for 1, Motorola otherwise).
uint16_t ReadUInt16(const uint8_t* p, uint8_t byteOrder);
uint32_t ReadUInt32(const uint8_t* p, uint8_t byteOrder);
uint64_t ReadRational(const uint8_t* p, uint8_t byteOrder);

inline uint32_t RationalNumerator(uint64_t rational) { return static_cast<uint32_t>(rational); }
inline uint32_t RationalDenominator(uint64_t rational) { return static_cast<uint32_t>(rational >> 32); }
