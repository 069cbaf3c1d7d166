#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One-call AES-128 ECB with PKCS#7 padding over a whole buffer.
// Both return 0 with the result in `out`, or -1 (key absent, bad input or a
// cipher failure) with `out` emptied.

// Output: 16 x (length / 16) + 16 bytes.
int AesEncryptBuffer(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& out,
                     const std::uint8_t* key);

// Output: the plaintext with the padding removed.
int AesDecryptBuffer(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& out,
                     const std::uint8_t* key);
