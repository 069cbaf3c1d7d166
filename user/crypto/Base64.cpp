/*
 * Implements standard Base64. The encoder packs each 3 input bytes into a 24-bit group and emits
 * four 6-bit alphabet characters, padding a short last group with '='. The decoder maps characters
 * back through a table built at compile time and stops at the first character outside the
 * alphabet.
 */
#include "user/crypto/Base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> makeDecodeTable()
{
    std::array<std::uint8_t, 256> table{};
    // Every entry starts invalid, so '=' and any byte outside the 64 characters stop decoding.
    table.fill(kInvalid);
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecode = makeDecodeTable();

} // namespace

std::string Base64Encode(const std::uint8_t* bytes, std::size_t length)
{
    std::string text;
    if (!bytes || length == 0)
        return text;
    // Four characters for each started group of three; for example, 4 bytes give 8 characters.
    text.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 0x3F];
        text += kAlphabet[(group >> 12) & 0x3F];
        text += kAlphabet[(group >> 6) & 0x3F];
        text += kAlphabet[group & 0x3F];
    }
    const std::size_t rest = length - i;
    if (rest == 0)
        return text;
    // One leftover byte gives two characters and "==", and two leftover bytes give three
    // characters and "=".
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2)
        group |= std::uint32_t{bytes[i + 1]} << 8;
    text += kAlphabet[(group >> 18) & 0x3F];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    text += '=';
    return text;
}

std::vector<std::uint8_t> Base64Decode(const char* text, std::size_t length)
{
    std::vector<std::uint8_t> bytes;
    if (!text)
        return bytes;
    bytes.reserve(length / 4 * 3 + 2);
    std::uint32_t group = 0;
    int count = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t value = kDecode[static_cast<unsigned char>(text[i])];
        if (value == kInvalid)
            break;
        // Each character adds 6 bits; after four, the 24-bit group is split into three bytes.
        group = (group << 6) | value;
        if (++count == 4) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // A partial group, including one left by an early stop, is shifted as if zero characters
    // followed. Two characters carry 12 bits and give one byte, three carry 18 bits and give two
    // bytes, and a lone character's 6 bits are dropped.
    if (count >= 2) {
        group <<= 6 * (4 - count);
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (count == 3)
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    }
    return bytes;
}
