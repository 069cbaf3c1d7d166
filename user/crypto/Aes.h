#pragma once

#include <cstddef>
#include <cstdint>

// Table-driven AES block cipher (FIPS-197) with 128-, 192- and 256-bit keys.

// Status codes of the cipher and of the block-mode layer (AesMode.h).
enum AesStatus : int {
    AesSuccess = 0,
    AesBadArgument = 4097,
    AesBadKeyLength = 4098,
    AesBadPadding = 4099,
    AesBytesLeftOver = 4100,
    AesBadInputLength = 4101,
};

// Nk key words (4, 6 or 8) followed by the round keys. Encryption and
// decryption each have their own schedule.
struct AesKeySchedule {
    std::uint32_t nk = 0;
    std::uint32_t rounds = 0;
    std::uint32_t roundKeys[60] = {};
};

// Both return AesSuccess or AesBadKeyLength (key length other than 16, 24, 32).
int AesSetEncryptKey(const std::uint8_t* key, std::size_t keyLength, AesKeySchedule& schedule);
int AesSetDecryptKey(const std::uint8_t* key, std::size_t keyLength, AesKeySchedule& schedule);

// Transform one 16-byte block in place.
void AesEncryptBlock(const AesKeySchedule& schedule, std::uint8_t block[16]);
void AesDecryptBlock(const AesKeySchedule& schedule, std::uint8_t block[16]);
