/*
 * Tests for the streaming AES mode API. Each case builds an AesModeContext with AesModeInit and
 * loads a key schedule into it. It then runs Start, any number of Update calls and one Final, and
 * compares the joined output with known vectors. The helper runMode drives that sequence with a
 * repeating pattern of chunk sizes, so one vector also checks that output does not depend on how
 * input is split. Other tests work on the context directly to check buffering through
 * pendingCount, PKCS#7 padding, status codes and the zero-IV default, and the last two cover the
 * AesEncryptBuffer and AesDecryptBuffer wrappers.
 */
#include "user/crypto/AesMode.h"
#include "user/crypto/AesBuffer.h"
#include "user/crypto/AesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using aes_test::fromHex;
using aes_test::toHex;
using Bytes = std::vector<std::uint8_t>;

// Four 16-byte blocks of plaintext shared by every entry of kSp80038a, so each expected ciphertext
// is also 64 bytes.
const char kPlain[] = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                      "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
// IV for every non-ECB case; ECB cases pass an empty vector instead, which runMode turns into a
// null IV.
const char kIv[] = "000102030405060708090a0b0c0d0e0f";
const char kKey128[] = "2b7e151628aed2a6abf7158809cf4f3c";
const char kKey192[] = "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b";
const char kKey256[] = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// One known-answer case: the mode constant, a hex key and the hex ciphertext of kPlain under that
// key and kIv.
struct ModeCase {
    const char* name;
    std::uint32_t mode;
    const char* key;
    const char* cipher;
};

// NIST SP 800-38A, appendix F (ECB, CBC, CFB128, OFB).
const ModeCase kSp80038a[] = {
    {"F.1.1 ECB-AES128", AesModeEcb, kKey128,
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {"F.1.3 ECB-AES192", AesModeEcb, kKey192,
     "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
     "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e"},
    {"F.1.5 ECB-AES256", AesModeEcb, kKey256,
     "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
     "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
    {"F.2.1 CBC-AES128", AesModeCbc, kKey128,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"F.2.3 CBC-AES192", AesModeCbc, kKey192,
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"F.2.5 CBC-AES256", AesModeCbc, kKey256,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    {"F.3.13 CFB128-AES128", AesModeCfb, kKey128,
     "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
     "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
    {"F.3.15 CFB128-AES192", AesModeCfb, kKey192,
     "cdc80d6fddf18cab34c25909c99a417467ce7f7f81173621961a2b70171d3d7a"
     "2e1e8a1dd59b88b1c8e60fed1efac4c9c05f9f9ca9834fa042ae8fba584b09ff"},
    {"F.3.17 CFB128-AES256", AesModeCfb, kKey256,
     "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
     "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471"},
    {"F.4.1 OFB-AES128", AesModeOfb, kKey128,
     "3b3fd92eb72dad20333449f8e83cfb4a7789508d16918f03f53c52dac54ed825"
     "9740051e9c5fecf64344f7a82260edcc304c6528f659c77866a510d9c1d6ae5e"},
    {"F.4.3 OFB-AES192", AesModeOfb, kKey192,
     "cdc80d6fddf18cab34c25909c99a4174fcc28b8d4c63837c09e81700c1100401"
     "8d9a9aeac0f6596f559c6d4daf59a5f26d9f200857ca6c3e9cac524bd9acc92a"},
    {"F.4.5 OFB-AES256", AesModeOfb, kKey256,
     "dc7e84bfda79164b7ecd8486985d38604febdc6740d20b3ac88f6ad82a4fb08d"
     "71ab47a086e86eedf39d1c5bba97c4080126141d67f37be8538f5a8be740e484"},
};

// Chunk sizes of successive update calls, repeated until the input is used up.
const std::vector<std::vector<std::size_t>> kSplits = {
    {64}, {1}, {15}, {16}, {17}, {0, 5, 11, 16, 32}, {31, 1}, {48, 16}, {3, 29},
};

// ECB and CBC decrypt with the inverse cipher and so need AesSetDecryptKey; CFB and OFB run the
// forward cipher in both directions and take the encryption schedule.
bool usesDecryptSchedule(std::uint32_t mode)
{
    return mode == AesModeEcb || mode == AesModeCbc;
}

// Status of the first call that failed (or AesSuccess), plus every byte written up to that point.
struct ModeRun {
    int status = AesSuccess;
    Bytes out;
};

// Runs one whole operation, feeding the input in the given chunk sizes.
ModeRun runMode(bool encrypt, std::uint32_t mode, std::uint32_t padding, const Bytes& key, const Bytes& iv,
            const Bytes& input, const std::vector<std::size_t>& split)
{
    ModeRun run;
    AesModeContext c;
    // An empty iv becomes nullptr, which is how these tests ask for the default IV.
    run.status = AesModeInit(mode, padding, iv.empty() ? nullptr : iv.data(), c);
    if (run.status != AesSuccess)
        return run;
    // Encryption uses the forward schedule; decryption switches to the inverse one only for the
    // modes that usesDecryptSchedule names.
    run.status = encrypt || !usesDecryptSchedule(mode) ? AesSetEncryptKey(key.data(), key.size(), c.schedule)
                                                       : AesSetDecryptKey(key.data(), key.size(), c.schedule);
    if (run.status != AesSuccess)
        return run;
    run.status = encrypt ? AesModeEncryptStart(c) : AesModeDecryptStart(c);
    std::size_t used = 0;
    // A failing call ends the loop at once; an empty input skips it, so Final then follows Start
    // directly.
    for (std::size_t i = 0; run.status == AesSuccess && used < input.size(); ++i) {
        // Chunk sizes cycle through split and the last one is clipped to what is left; with {3,
        // 29} a 64-byte input goes in as 3, 29, 3, 29, and {0, ...} starts with a zero-length
        // update.
        const std::size_t n = std::min(split[i % split.size()], input.size() - used);
        // Sized for the bytes still pending in the context, the new chunk and one extra block.
        Bytes out(c.pendingCount + n + 16);
        // 99 is not a multiple of 16, so an Update that returned without setting outLength would
        // fail the check below.
        std::size_t outLength = 99;
        run.status = encrypt ? AesModeEncryptUpdate(c, input.data() + used, n, out.data(), outLength)
                             : AesModeDecryptUpdate(c, input.data() + used, n, out.data(), outLength);
        // Each Update is expected to emit whole blocks only, keeping partial data pending in the
        // context.
        EXPECT_EQ(outLength % 16, 0u);
        run.out.insert(run.out.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(outLength));
        used += n;
    }
    if (run.status != AesSuccess)
        return run;
    // Final is expected to write at most one block, so 16 bytes hold its tail; the 99 sentinel
    // works as in the loop.
    Bytes tail(16);
    std::size_t tailLength = 99;
    run.status = encrypt ? AesModeEncryptFinal(c, tail.data(), tailLength) : AesModeDecryptFinal(c, tail.data(), tailLength);
    run.out.insert(run.out.end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(tailLength));
    return run;
}

TEST(AesModeTest, MatchesSp80038aVectorsAtEverySplit)
{
    for (const auto& c : kSp80038a) {
        for (const auto& split : kSplits) {
            SCOPED_TRACE(std::string(c.name) + " first chunk " + std::to_string(split[0]));
            const Bytes key = fromHex(c.key);
            // ECB takes no IV, so these runs go through the null-IV path.
            const Bytes iv = c.mode == AesModeEcb ? Bytes() : fromHex(kIv);
            const ModeRun enc = runMode(true, c.mode, AesPaddingNone, key, iv, fromHex(kPlain), split);
            ASSERT_EQ(enc.status, AesSuccess);
            EXPECT_EQ(toHex(enc.out), c.cipher);
            // Decryption is fed the expected ciphertext, not enc.out, so it is checked on its own.
            const ModeRun dec = runMode(false, c.mode, AesPaddingNone, key, iv, fromHex(c.cipher), split);
            ASSERT_EQ(dec.status, AesSuccess);
            EXPECT_EQ(toHex(dec.out), kPlain);
        }
    }
}

Bytes prefix(const Bytes& bytes, std::size_t length)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

TEST(AesModeTest, StreamModesHandlePartialLastBlocks)
{
    // A prefix of a stream-mode ciphertext is the ciphertext of the prefix.
    for (const auto& c : kSp80038a) {
        // Only CFB and OFB are checked here, because ECB and CBC would pad these lengths and their
        // output would not be a prefix.
        if (usesDecryptSchedule(c.mode))
            continue;
        // Every length ends inside a block, and the 7-byte encryption chunks also split input
        // inside blocks.
        for (std::size_t length : {1u, 15u, 17u, 33u, 63u}) {
            SCOPED_TRACE(std::string(c.name) + " length " + std::to_string(length));
            const Bytes plain = prefix(fromHex(kPlain), length);
            const Bytes cipher = prefix(fromHex(c.cipher), length);
            // PKCS#7 is requested, yet the ciphertext must have exactly the plaintext length, so
            // the padding setting has no effect in these modes.
            const ModeRun enc = runMode(true, c.mode, AesPaddingPkcs7, fromHex(c.key), fromHex(kIv), plain, {7});
            ASSERT_EQ(enc.status, AesSuccess);
            EXPECT_EQ(enc.out, cipher);
            const ModeRun dec = runMode(false, c.mode, AesPaddingPkcs7, fromHex(c.key), fromHex(kIv), cipher, {16});
            ASSERT_EQ(dec.status, AesSuccess);
            EXPECT_EQ(dec.out, plain);
        }
    }
}

TEST(AesModeTest, Pkcs7PadsEveryLengthAndRoundTrips)
{
    const Bytes key = fromHex(kKey128);
    const Bytes iv = fromHex(kIv);
    // Lengths 0 to 48 give every pad size from 1 to 16 at least three times, including the
    // whole-block case where a full pad block is added.
    for (std::uint32_t mode : {AesModeEcb, AesModeCbc}) {
        for (std::size_t length = 0; length <= 48; ++length) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " length " + std::to_string(length));
            Bytes plain(length);
            for (std::size_t i = 0; i < length; ++i)
                plain[i] = static_cast<std::uint8_t>(i * 7);
            const ModeRun enc = runMode(true, mode, AesPaddingPkcs7, key, iv, plain, {5});
            ASSERT_EQ(enc.status, AesSuccess);
            // One pad block's worth is always added: 0 and 15 give 16 bytes, 16 gives 32, 48 gives
            // 64.
            EXPECT_EQ(enc.out.size(), length / 16 * 16 + 16);
            // Chunks of 9 bytes rarely line up with block edges, so decryption has to carry data
            // across calls.
            const ModeRun dec = runMode(false, mode, AesPaddingPkcs7, key, iv, enc.out, {9});
            ASSERT_EQ(dec.status, AesSuccess);
            EXPECT_EQ(dec.out, plain);
        }
    }
}

TEST(AesModeTest, UpdateReportsOnlyWholeProcessedBlocks)
{
    AesModeContext c;
    ASSERT_EQ(AesModeInit(AesModeEcb, AesPaddingPkcs7, nullptr, c), AesSuccess);
    const Bytes key = fromHex(kKey128);
    ASSERT_EQ(AesSetEncryptKey(key.data(), key.size(), c.schedule), AesSuccess);
    ASSERT_EQ(AesModeEncryptStart(c), AesSuccess);
    const Bytes ten(10, 'x');
    Bytes out(64);
    std::size_t n = 99;
    // Ten bytes are less than a block, so nothing is written and all ten stay pending.
    ASSERT_EQ(AesModeEncryptUpdate(c, ten.data(), ten.size(), out.data(), n), AesSuccess);
    EXPECT_EQ(n, 0u);
    // Twenty bytes are now known, so one block goes out and 20 - 16 = 4 remain pending.
    ASSERT_EQ(AesModeEncryptUpdate(c, ten.data(), ten.size(), out.data(), n), AesSuccess);
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(c.pendingCount, 4u);
    // Final pads the 4 pending bytes with 12 pad bytes into one block and writes it after the
    // first, so out holds the whole 32-byte ciphertext.
    ASSERT_EQ(AesModeEncryptFinal(c, out.data() + 16, n), AesSuccess);
    EXPECT_EQ(n, 16u);

    // Decryption always keeps one whole block back for the final step.
    AesModeContext d;
    ASSERT_EQ(AesModeInit(AesModeEcb, AesPaddingPkcs7, nullptr, d), AesSuccess);
    ASSERT_EQ(AesSetDecryptKey(key.data(), key.size(), d.schedule), AesSuccess);
    ASSERT_EQ(AesModeDecryptStart(d), AesSuccess);
    Bytes plain(64);
    // The first ciphertext block is held back because it may be the last one, which carries the
    // padding.
    ASSERT_EQ(AesModeDecryptUpdate(d, out.data(), 16, plain.data(), n), AesSuccess);
    EXPECT_EQ(n, 0u);
    // A second block arrives, so the held block is decrypted and written and the new one is held
    // in its place.
    ASSERT_EQ(AesModeDecryptUpdate(d, out.data() + 16, 16, plain.data(), n), AesSuccess);
    EXPECT_EQ(n, 16u);
    // Final decrypts the held block and strips its 12 pad bytes, leaving 4; 16 + 4 gives the 20
    // bytes of x.
    ASSERT_EQ(AesModeDecryptFinal(d, plain.data() + 16, n), AesSuccess);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + 20), Bytes(20, 'x'));
}

// Encrypts one raw block without padding, so tests can forge padding bytes.
Bytes rawEcbBlock(const Bytes& block)
{
    // The empty IV reaches AesModeInit as nullptr; ECB does not use an IV.
    const ModeRun run = runMode(true, AesModeEcb, AesPaddingNone, fromHex(kKey128), {}, block, {16});
    EXPECT_EQ(run.status, AesSuccess);
    return run.out;
}

TEST(AesModeTest, ReportsEachStatusCode)
{
    const Bytes key = fromHex(kKey128);
    // A pad length of 0 is never valid in PKCS#7.
    Bytes endsInZero(16, 3);
    endsInZero[15] = 0;
    // Every byte claims a pad of 17, more than a 16-byte block can hold.
    Bytes padTooLarge(16, 17);
    Bytes padMismatch(16, 4);
    // Byte 12 is the first of the four bytes (12 to 15) that a pad length of 4 covers, so the pad
    // bytes disagree.
    padMismatch[12] = 5;
    struct Case {
        const char* name;
        bool encrypt;
        std::uint32_t mode;
        std::uint32_t padding;
        Bytes input;
        int status;
    } cases[] = {
        {"unknown mode", true, 5, AesPaddingPkcs7, Bytes(16), AesBadArgument},
        {"mode zero", true, 0, AesPaddingPkcs7, Bytes(16), AesBadArgument},
        {"unknown padding", true, AesModeEcb, 3, Bytes(16), AesBadArgument},
        {"last byte zero", false, AesModeEcb, AesPaddingPkcs7, rawEcbBlock(endsInZero), AesBadPadding},
        {"padding above 16", false, AesModeEcb, AesPaddingPkcs7, rawEcbBlock(padTooLarge), AesBadPadding},
        {"padding bytes differ", false, AesModeEcb, AesPaddingPkcs7, rawEcbBlock(padMismatch), AesBadPadding},
        {"left over without padding", true, AesModeEcb, AesPaddingNone, Bytes(21), AesBytesLeftOver},
        {"left over without padding, CBC", true, AesModeCbc, AesPaddingNone, Bytes(5), AesBytesLeftOver},
        {"ciphertext of 20 bytes", false, AesModeEcb, AesPaddingPkcs7, Bytes(20), AesBadInputLength},
        {"ciphertext of 15 bytes", false, AesModeCbc, AesPaddingNone, Bytes(15), AesBadInputLength},
        {"ciphertext of 33 bytes", false, AesModeCbc, AesPaddingPkcs7, Bytes(33), AesBadInputLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ModeRun run = runMode(c.encrypt, c.mode, c.padding, key, fromHex(kIv), c.input, {7});
        EXPECT_EQ(run.status, c.status);
        // Update held the only block back, so an empty output means the failing Final reported
        // zero bytes and released no decrypted data.
        if (c.status == AesBadPadding) {
            EXPECT_TRUE(run.out.empty());
        }
    }
}

TEST(AesModeTest, RefusesInPlaceUpdateOnlyWhenABlockMustBeWritten)
{
    const Bytes key = fromHex(kKey128);
    AesModeContext c;
    // CBC with a null IV; the IV does not matter here because only the status and length are
    // checked.
    ASSERT_EQ(AesModeInit(AesModeCbc, AesPaddingPkcs7, nullptr, c), AesSuccess);
    ASSERT_EQ(AesSetEncryptKey(key.data(), key.size(), c.schedule), AesSuccess);
    ASSERT_EQ(AesModeEncryptStart(c), AesSuccess);
    Bytes buffer(32, 1);
    std::size_t n = 99;
    // Eight bytes only go into pending storage, so using one buffer for input and output is
    // accepted.
    EXPECT_EQ(AesModeEncryptUpdate(c, buffer.data(), 8, buffer.data(), n), AesSuccess);
    EXPECT_EQ(n, 0u);
    // The 8 pending bytes plus 16 new ones make a block due; writing it into the input buffer must
    // be refused, with nothing reported as written.
    EXPECT_EQ(AesModeEncryptUpdate(c, buffer.data(), 16, buffer.data(), n), AesBadArgument);
    EXPECT_EQ(n, 0u);
}

TEST(AesModeTest, InitWithoutIvUsesZeroVector)
{
    const Bytes key = fromHex(kKey128);
    const Bytes block = fromHex("6bc1bee22e409f96e93d7e117393172a");
    const ModeRun withNull = runMode(true, AesModeCbc, AesPaddingNone, key, {}, block, {16});
    const ModeRun withZeros = runMode(true, AesModeCbc, AesPaddingNone, key, Bytes(16, 0), block, {16});
    const ModeRun ecb = runMode(true, AesModeEcb, AesPaddingNone, key, {}, block, {16});
    // With a zero IV, the first CBC block is the ECB encryption of the plaintext XOR zero, so the
    // null IV, explicit zeros and ECB must all agree.
    EXPECT_EQ(withNull.out, withZeros.out);
    EXPECT_EQ(withNull.out, ecb.out);
}

TEST(AesBufferTest, EncryptedSizesFollowPkcs7)
{
    // AesEncryptBuffer takes a bare key pointer, and 16 bytes are provided.
    const Bytes key(16, 'k');
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        SCOPED_TRACE(length);
        const Bytes plain(length, 'p');
        Bytes cipher;
        ASSERT_EQ(AesEncryptBuffer(plain.data(), plain.size(), cipher, key.data()), 0);
        // The same PKCS#7 growth as in the mode tests: 0 gives 16, 16 gives 32, 100 gives 112.
        EXPECT_EQ(cipher.size(), length / 16 * 16 + 16);
        Bytes back;
        ASSERT_EQ(AesDecryptBuffer(cipher.data(), cipher.size(), back, key.data()), 0);
        EXPECT_EQ(back, plain);
    }
}

TEST(AesBufferTest, FailuresReturnMinusOneAndNoOutput)
{
    const Bytes key(16, 'k');
    const Bytes data(20, 'd');
    // The output starts non-empty, so the checks show that the helpers clear it on failure.
    Bytes out(5, 1);
    // A null key must make encryption fail.
    EXPECT_EQ(AesEncryptBuffer(data.data(), data.size(), out, nullptr), -1);
    EXPECT_TRUE(out.empty());
    out.assign(5, 1);
    EXPECT_EQ(AesDecryptBuffer(data.data(), data.size(), out, key.data()), -1); // not whole blocks
    EXPECT_TRUE(out.empty());
    Bytes cipher;
    ASSERT_EQ(AesEncryptBuffer(data.data(), data.size(), cipher, key.data()), 0);
    out.assign(5, 1);
    EXPECT_EQ(AesDecryptBuffer(cipher.data(), cipher.size(), out, nullptr), -1);
    EXPECT_TRUE(out.empty());
}

} // namespace
