#pragma once

#include "heif/common/BitStream.h"
#include "heif/common/Box.h"

#include <cstdint>
#include <string>

// Checks shared by the item and property box parsers: a count or size read from
// a file is compared with the bytes that are actually there before anything is
// allocated for it.
namespace BoxReading {

// Throws std::runtime_error when `count` entries of at least `minBytesEach`
// bytes cannot fit in the bytes left in the stream, or when the count exceeds
// the table limit.
void requireCount(std::uint64_t count, std::uint64_t minBytesEach, const BitStream& bitstr, const std::string& what);

// Throws std::out_of_range when the box header just parsed declares more bytes
// than the stream holds (a box cut short by the end of the data).
void requireWholeBox(const Box& box, const BitStream& bitstr);

// Reads a zero-terminated string; a string cut off by the end of the box ends
// there instead of failing (for trailing optional text fields).
std::string readStringToEnd(BitStream& bitstr);

// Reads a zero-terminated string when bytes are left, else gives the empty string.
std::string readOptionalString(BitStream& bitstr);

}  // namespace BoxReading
