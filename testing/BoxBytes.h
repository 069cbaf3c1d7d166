#pragma once

#include "heif/common/BitStream.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Hand-built box bytes for box parser tests: big-endian fields, strings and
// headers put together without going through the code under test.
namespace testing_support::box_bytes {

using Bytes = std::vector<std::uint8_t>;

inline Bytes u8(std::uint8_t value)
{
    return {value};
}

inline Bytes u16(std::uint16_t value)
{
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

inline Bytes u32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

inline Bytes u64(std::uint64_t value)
{
    Bytes high = u32(static_cast<std::uint32_t>(value >> 32));
    const Bytes low = u32(static_cast<std::uint32_t>(value));
    high.insert(high.end(), low.begin(), low.end());
    return high;
}

// The characters of text, followed by a 0 byte when terminated.
inline Bytes str(const std::string& text, bool terminated = false)
{
    Bytes bytes(text.begin(), text.end());
    if (terminated) {
        bytes.push_back(0);
    }
    return bytes;
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline Bytes box(const std::string& type, const Bytes& payload)
{
    return cat({u32(static_cast<std::uint32_t>(8 + payload.size())), str(type), payload});
}

inline Bytes fullBox(const std::string& type, std::uint8_t version, std::uint32_t flags, const Bytes& payload)
{
    const Bytes versionAndFlags = {version, static_cast<std::uint8_t>(flags >> 16), static_cast<std::uint8_t>(flags >> 8),
                                   static_cast<std::uint8_t>(flags)};
    return box(type, cat({versionAndFlags, payload}));
}

// The bytes a box writes.
template <typename BoxType>
Bytes written(BoxType& box)
{
    BitStream stream;
    box.writeBox(stream);
    return stream.getStorage();
}

// A box of that type parsed from the bytes.
template <typename BoxType>
BoxType parsed(const Bytes& bytes)
{
    BoxType box;
    BitStream stream(bytes);
    box.parseBox(stream);
    return box;
}

}  // namespace testing_support::box_bytes
