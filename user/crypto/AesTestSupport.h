/*
 * Hex conversion for test vectors: fromHex turns pairs of digits into bytes, and toHex writes
 * lowercase pairs, so results compare directly with the lowercase vector strings.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hex helpers shared by the cipher tests.
namespace aes_test {

inline std::vector<std::uint8_t> fromHex(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    // Reads two digits at a time; a trailing odd digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string toHex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (auto b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

} // namespace aes_test
