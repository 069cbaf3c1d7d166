/*
 * Compares the mode API with OpenSSL's EVP interface. opensslCipher picks the matching EVP cipher,
 * and opensslEncrypt produces the reference ciphertext in one Update and one Final. ownRun runs
 * the own code with a given chunk size. The own encryption must equal the reference, and the own
 * decryption of the reference must give back the plaintext.
 */
#include "user/crypto/AesBuffer.h"
#include "user/crypto/AesMode.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

// Cross-check of the own cipher against OpenSSL on random keys and data.
namespace {

using Bytes = std::vector<std::uint8_t>;

// Picks the EVP cipher by key size. Any length other than 16 or 24 bytes maps to the 256-bit
// variant, and any mode other than ECB, CBC and OFB maps to CFB128.
const EVP_CIPHER* opensslCipher(std::uint32_t mode, std::size_t keyLength)
{
    const int bits = static_cast<int>(keyLength * 8);
    switch (mode) {
    case AesModeEcb: return bits == 128 ? EVP_aes_128_ecb() : bits == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case AesModeCbc: return bits == 128 ? EVP_aes_128_cbc() : bits == 192 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    case AesModeOfb: return bits == 128 ? EVP_aes_128_ofb() : bits == 192 ? EVP_aes_192_ofb() : EVP_aes_256_ofb();
    default: return bits == 128 ? EVP_aes_128_cfb128() : bits == 192 ? EVP_aes_192_cfb128() : EVP_aes_256_cfb128();
    }
}

// EVP pads ECB and CBC with PKCS#7 by default and does not pad OFB and CFB, which matches ownRun
// always passing AesPaddingPkcs7.
Bytes opensslEncrypt(std::uint32_t mode, const Bytes& key, const Bytes& iv, const Bytes& plain)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), opensslCipher(mode, key.size()), nullptr, key.data(), iv.data()), 1);
    // Final adds at most one pad block, so 32 spare bytes are enough.
    Bytes out(plain.size() + 32);
    int n = 0;
    int tail = 0;
    EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &n, plain.data(), static_cast<int>(plain.size())), 1);
    EXPECT_EQ(EVP_EncryptFinal_ex(ctx.get(), out.data() + n, &tail), 1);
    // n + tail is the real ciphertext length; for example, 17 plaintext bytes under CBC give 32.
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

struct Result {
    int status = AesSuccess;
    Bytes out;
};

// Unlike runMode, each Update writes straight after the previous output in one buffer sized input
// + 32, and any failure skips the remaining steps.
Result ownRun(bool encrypt, std::uint32_t mode, const Bytes& key, const Bytes& iv, const Bytes& input, std::size_t chunk)
{
    Result r;
    AesModeContext c;
    r.status = AesModeInit(mode, AesPaddingPkcs7, iv.data(), c);
    const bool decryptSchedule = !encrypt && (mode == AesModeEcb || mode == AesModeCbc);
    if (r.status == AesSuccess)
        r.status = decryptSchedule ? AesSetDecryptKey(key.data(), key.size(), c.schedule)
                                   : AesSetEncryptKey(key.data(), key.size(), c.schedule);
    if (r.status == AesSuccess)
        r.status = encrypt ? AesModeEncryptStart(c) : AesModeDecryptStart(c);
    r.out.resize(input.size() + 32);
    std::size_t done = 0;
    for (std::size_t used = 0; r.status == AesSuccess && used < input.size(); used += chunk) {
        const std::size_t n = std::min(chunk, input.size() - used);
        std::size_t written = 0;
        r.status = encrypt ? AesModeEncryptUpdate(c, input.data() + used, n, r.out.data() + done, written)
                           : AesModeDecryptUpdate(c, input.data() + used, n, r.out.data() + done, written);
        done += written;
    }
    std::size_t written = 0;
    if (r.status == AesSuccess)
        r.status = encrypt ? AesModeEncryptFinal(c, r.out.data() + done, written)
                           : AesModeDecryptFinal(c, r.out.data() + done, written);
    // Trims the buffer to the bytes actually written, including after a failure.
    r.out.resize(done + written);
    return r;
}

Bytes randomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(AesOpenSslTest, EveryModeAndKeySizeAgreesWithOpenSsl)
{
    // A fixed seed, so a failing case can be rerun with the same keys, data and chunk sizes.
    std::mt19937 rng(20240517);
    for (std::uint32_t mode : {AesModeEcb, AesModeCbc, AesModeOfb, AesModeCfb}) {
        for (std::size_t keyLength : {16u, 24u, 32u}) {
            for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 47u, 64u, 1000u, 4099u}) {
                // Chunks of 1 to 40 bytes, drawn for each case.
                const std::size_t chunk = 1 + rng() % 40;
                SCOPED_TRACE("mode " + std::to_string(mode) + " key " + std::to_string(keyLength) + " length "
                             + std::to_string(length) + " chunk " + std::to_string(chunk));
                const Bytes key = randomBytes(rng, keyLength);
                const Bytes iv = randomBytes(rng, 16);
                const Bytes plain = randomBytes(rng, length);
                // The OpenSSL ciphertext is the reference for both directions.
                const Bytes expected = opensslEncrypt(mode, key, iv, plain);
                const Result enc = ownRun(true, mode, key, iv, plain, chunk);
                ASSERT_EQ(enc.status, AesSuccess);
                EXPECT_EQ(enc.out, expected);
                const Result dec = ownRun(false, mode, key, iv, expected, chunk);
                ASSERT_EQ(dec.status, AesSuccess);
                EXPECT_EQ(dec.out, plain);
            }
        }
    }
}

TEST(AesOpenSslTest, BufferHelperIsAes128EcbWithPkcs7)
{
    std::mt19937 rng(7);
    for (std::size_t length : {0u, 5u, 16u, 300u}) {
        SCOPED_TRACE(length);
        const Bytes key = randomBytes(rng, 16);
        const Bytes plain = randomBytes(rng, length);
        Bytes ours;
        ASSERT_EQ(AesEncryptBuffer(plain.data(), plain.size(), ours, key.data()), 0);
        // The helper must match OpenSSL AES-128-ECB with default padding; ECB ignores the zero IV
        // passed here.
        EXPECT_EQ(ours, opensslEncrypt(AesModeEcb, key, Bytes(16), plain));
    }
}

} // namespace
