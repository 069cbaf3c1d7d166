#pragma once

#include "user/crypto/Aes.h"

#include <cstddef>
#include <cstdint>

// Streaming block modes over the AES cipher. One context per encryption or
// decryption: init, set the key into `schedule`, start, updates, one final.
// Every function returns an AesStatus.

enum AesBlockMode : std::uint32_t {
    AesModeEcb = 1,
    AesModeCbc = 2,
    AesModeOfb = 3,
    AesModeCfb = 4, // 128-bit feedback
};

enum AesPadding : std::uint32_t {
    AesPaddingNone = 1,
    AesPaddingPkcs7 = 2,
};

struct AesModeContext {
    std::uint32_t mode = 0;
    std::uint32_t padding = 0;
    std::uint8_t iv[16] = {};
    std::uint8_t feedback[16] = {};
    std::uint8_t pending[16] = {};
    std::uint32_t pendingCount = 0;
    // The encryption schedule, or the decryption schedule when decrypting in ECB or CBC.
    AesKeySchedule schedule;
};

// iv may be null (a zero vector).
int AesModeInit(std::uint32_t mode, std::uint32_t padding, const std::uint8_t* iv, AesModeContext& context);

int AesModeEncryptStart(AesModeContext& context);
int AesModeDecryptStart(AesModeContext& context);

// The output must hold pendingCount + length bytes and must not be the input.
// Encryption keeps up to 15 bytes pending, decryption up to one full block.
int AesModeEncryptUpdate(AesModeContext& context, const std::uint8_t* input, std::size_t length,
                         std::uint8_t* output, std::size_t& outLength);
int AesModeDecryptUpdate(AesModeContext& context, const std::uint8_t* input, std::size_t length,
                         std::uint8_t* output, std::size_t& outLength);

// The output must hold 16 bytes.
int AesModeEncryptFinal(AesModeContext& context, std::uint8_t* output, std::size_t& outLength);
int AesModeDecryptFinal(AesModeContext& context, std::uint8_t* output, std::size_t& outLength);
