/*
 * Checks the single-block AES core. It covers the key schedules built by AesSetEncryptKey and
 * AesSetDecryptKey, and in-place AesEncryptBlock and AesDecryptBlock on 16-byte blocks. It also
 * covers rejection of bad key lengths and first use from several threads at once.
 */
#include "user/crypto/Aes.h"
#include "user/crypto/AesTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using aes_test::fromHex;
using aes_test::toHex;

struct BlockCase {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS-197 appendices B and C.
const BlockCase kFips197[] = {
    {"B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"C.2", "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"C.3", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(AesTest, EncryptsAndDecryptsFips197Vectors)
{
    for (const auto& c : kFips197) {
        SCOPED_TRACE(c.name);
        const auto key = fromHex(c.key);
        AesKeySchedule enc;
        AesKeySchedule dec;
        ASSERT_EQ(AesSetEncryptKey(key.data(), key.size(), enc), AesSuccess);
        ASSERT_EQ(AesSetDecryptKey(key.data(), key.size(), dec), AesSuccess);
        // For 16-, 24- and 32-byte keys, this expects nk of 4, 6 and 8 and rounds of 10, 12 and
        // 14.
        EXPECT_EQ(enc.nk, key.size() / 4);
        EXPECT_EQ(enc.rounds, key.size() / 4 + 6);

        auto block = fromHex(c.plain);
        // Blocks are transformed in place, so the same buffer is then decrypted back.
        AesEncryptBlock(enc, block.data());
        EXPECT_EQ(toHex(block), c.cipher);
        AesDecryptBlock(dec, block.data());
        EXPECT_EQ(toHex(block), c.plain);
    }
}

TEST(AesTest, ExpandsTheLastRoundKeyOfEachKeySize)
{
    // Last words of the FIPS-197 appendix A expansions.
    struct Case {
        const char* key;
        std::uint32_t lastWord;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", 0xb6630ca6},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 0x01002202},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 0x706c631e},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto key = fromHex(c.key);
        AesKeySchedule enc;
        ASSERT_EQ(AesSetEncryptKey(key.data(), key.size(), enc), AesSuccess);
        // With 4 words per round key, index 4 * rounds + 3 is the final word of the last round
        // key; for a 128-bit key that is word 43.
        EXPECT_EQ(enc.roundKeys[4 * enc.rounds + 3], c.lastWord);
    }
}

TEST(AesTest, RejectsKeyLengthsOtherThan16_24_32)
{
    // A 40-byte buffer keeps every tested length inside valid memory.
    const std::vector<std::uint8_t> key(40, 7);
    for (std::size_t length : {0u, 1u, 15u, 17u, 20u, 23u, 25u, 31u, 33u, 40u}) {
        SCOPED_TRACE(length);
        AesKeySchedule schedule;
        EXPECT_EQ(AesSetEncryptKey(key.data(), length, schedule), AesBadKeyLength);
        EXPECT_EQ(AesSetDecryptKey(key.data(), length, schedule), AesBadKeyLength);
    }
}

TEST(AesTest, FirstKeySetupsFromSeveralThreadsAgree)
{
    // The shared tables are built under a one-time guard; racing first uses
    // must all see complete tables.
    const auto key = fromHex("000102030405060708090a0b0c0d0e0f");
    // Each thread writes only its own string, so no lock is needed, and every thread is joined
    // before any check.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&key, &result] {
            AesKeySchedule enc;
            AesSetEncryptKey(key.data(), key.size(), enc);
            auto block = fromHex("00112233445566778899aabbccddeeff");
            AesEncryptBlock(enc, block.data());
            result = toHex(block);
        });
    }
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, "69c4e0d86a7b0430d8cdb78070b4c55a");
}

} // namespace
