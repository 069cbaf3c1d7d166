/*
 * Chooses and applies the 32- or 64-bit encoding of header times: needsVersion1 reports whether
 * any value exceeds 0xFFFFFFFF, and write and read use 64 bits only when the version is 1.
 */
#pragma once

#include "heif/common/BitStream.h"

#include <cstdint>
#include <initializer_list>
#include <limits>

// Times and durations of track and media headers: 32 bits in version 0, 64 in version 1.
namespace HeaderTimes {

inline bool needsVersion1(std::initializer_list<std::uint64_t> values)
{
    for (const std::uint64_t value : values) {
        // For example, 4294967296 (2^32) needs version 1; 4294967295 still fits version 0.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return true;
        }
    }
    return false;
}

inline void write(BitStream& bitstr, std::uint8_t version, std::uint64_t value)
{
    if (version == 1) {
        bitstr.writeUInt64(value);
    } else {
        // Any version other than 1 is written as 32 bits, so callers choose the version with
        // needsVersion1 first.
        bitstr.writeUInt32(static_cast<std::uint32_t>(value));
    }
}

inline std::uint64_t read(BitStream& bitstr, std::uint8_t version)
{
    return version == 1 ? bitstr.readUInt64() : bitstr.readUInt32();
}

}  // namespace HeaderTimes
