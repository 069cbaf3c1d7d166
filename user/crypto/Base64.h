#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding).

// Encodes length bytes; an empty input gives an empty text.
std::string Base64Encode(const std::uint8_t* bytes, std::size_t length);

// Decodes at most length characters, stopping at the first "=" or at the first
// character outside the alphabet; never fails. A trailing group of 2 or 3
// characters gives 1 or 2 bytes, a single trailing character nothing.
std::vector<std::uint8_t> Base64Decode(const char* text, std::size_t length);
