/*
 * Runs AES over byte streams in ECB, CBC, OFB or CFB mode. A context carries the mode, the
 * padding, the IV, the running feedback block and up to one block of bytes held back between
 * calls. start copies the IV into feedback, and each update passes whole blocks through encryptOne
 * or decryptOne. final handles what is still pending: padding for ECB and CBC, a partial keystream
 * block for OFB and CFB. Encryption holds back at most 15 bytes and decryption up to a full block,
 * so the decrypting final sees the padded last block.
 */
#include "user/crypto/AesMode.h"

#include <cstring>

namespace {

constexpr std::size_t kBlock = 16;

void xorInto(std::uint8_t* target, const std::uint8_t* a, const std::uint8_t* b, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        target[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

bool knownMode(std::uint32_t mode)
{
    // Relies on the four modes being numbered 1 to 4 without gaps.
    return mode >= AesModeEcb && mode <= AesModeCfb;
}

void encryptOne(AesModeContext& c, const std::uint8_t* in, std::uint8_t* out)
{
    switch (c.mode) {
    case AesModeEcb:
        std::memcpy(out, in, kBlock);
        AesEncryptBlock(c.schedule, out);
        break;
    case AesModeCbc:
        // CBC: XOR with the previous ciphertext (the IV at first), encrypt, and keep the result as
        // the next feedback.
        xorInto(out, in, c.feedback, kBlock);
        AesEncryptBlock(c.schedule, out);
        std::memcpy(c.feedback, out, kBlock);
        break;
    case AesModeOfb:
        // OFB: the keystream is the feedback encrypted again and again, independent of the data.
        AesEncryptBlock(c.schedule, c.feedback);
        xorInto(out, in, c.feedback, kBlock);
        break;
    case AesModeCfb:
        AesEncryptBlock(c.schedule, c.feedback);
        // CFB: the ciphertext, keystream XOR plaintext, becomes the next feedback.
        xorInto(c.feedback, c.feedback, in, kBlock);
        std::memcpy(out, c.feedback, kBlock);
        break;
    }
}

void decryptOne(AesModeContext& c, const std::uint8_t* in, std::uint8_t* out)
{
    std::uint8_t block[kBlock];
    // Works on a copy of the input, so CBC and CFB can still keep the original ciphertext as
    // feedback.
    std::memcpy(block, in, kBlock);
    switch (c.mode) {
    case AesModeEcb:
        AesDecryptBlock(c.schedule, block);
        std::memcpy(out, block, kBlock);
        break;
    case AesModeCbc:
        AesDecryptBlock(c.schedule, block);
        xorInto(out, block, c.feedback, kBlock);
        std::memcpy(c.feedback, in, kBlock);
        break;
    case AesModeOfb:
        // OFB and CFB decrypt with the forward cipher, so their context holds the encryption
        // schedule.
        AesEncryptBlock(c.schedule, c.feedback);
        xorInto(out, block, c.feedback, kBlock);
        break;
    case AesModeCfb:
        AesEncryptBlock(c.schedule, c.feedback);
        xorInto(out, block, c.feedback, kBlock);
        std::memcpy(c.feedback, block, kBlock);
        break;
    }
}

using BlockStep = void (*)(AesModeContext&, const std::uint8_t*, std::uint8_t*);

// Shared body of both updates: totals up to `keep` bytes are only buffered;
// beyond that whole blocks are processed while more than `keep` bytes remain.
int update(AesModeContext& c, const std::uint8_t* input, std::size_t length, std::uint8_t* output,
           std::size_t& outLength, std::size_t keep, BlockStep step)
{
    outLength = 0;
    if (!knownMode(c.mode) || c.pendingCount > kBlock || (length > 0 && !input))
        return AesBadArgument;
    const std::size_t total = c.pendingCount + length;
    // Example: encryption (keep 15) with 10 bytes pending and 5 new ones totals 15, so all are
    // buffered and nothing is output.
    if (total <= keep) {
        if (length > 0)
            std::memcpy(c.pending + c.pendingCount, input, length);
        c.pendingCount = static_cast<std::uint32_t>(total);
        return AesSuccess;
    }
    // From here output is written, so it must exist and differ from the input.
    if (!output || input == output)
        return AesBadArgument;
    // Tops up the pending block first; total > keep >= 15 ensures the input holds at least fill
    // bytes.
    const std::size_t fill = kBlock - c.pendingCount;
    std::memcpy(c.pending + c.pendingCount, input, fill);
    step(c, c.pending, output);
    std::size_t done = kBlock;
    std::size_t used = fill;
    // Example: encryption with nothing pending and 40 bytes. The first block goes through pending,
    // one more comes straight from the input, and 8 bytes stay pending; outLength is 32.
    while (length - used > keep) {
        step(c, input + used, output + done);
        used += kBlock;
        done += kBlock;
    }
    c.pendingCount = static_cast<std::uint32_t>(length - used);
    std::memcpy(c.pending, input + used, c.pendingCount);
    outLength = done;
    return AesSuccess;
}

// OFB and CFB end with the keystream over the pending bytes.
void streamTail(AesModeContext& c, std::uint8_t* output, std::size_t& outLength, bool encrypting)
{
    // One more keystream block, of which only the first n bytes are used, so the output is as long
    // as the pending bytes.
    const std::size_t n = c.pendingCount;
    AesEncryptBlock(c.schedule, c.feedback);
    xorInto(output, c.pending, c.feedback, n);
    if (c.mode == AesModeCfb && encrypting)
        std::memcpy(c.feedback, output, n);
    outLength = n;
    c.pendingCount = 0;
}

int removePadding(const AesModeContext& c, const std::uint8_t* block, std::size_t& keep)
{
    if (c.padding == AesPaddingNone) {
        keep = kBlock;
        return AesSuccess;
    }
    if (c.padding != AesPaddingPkcs7)
        return AesBadArgument;
    // PKCS#7: the last byte gives the pad length, 1 to 16, and each pad byte must equal it; a
    // block ending in four 0x04 bytes keeps 12.
    const std::uint8_t p = block[kBlock - 1];
    if (p < 1 || p > kBlock)
        return AesBadPadding;
    for (std::size_t i = kBlock - p; i < kBlock; ++i)
        if (block[i] != p)
            return AesBadPadding;
    keep = kBlock - p;
    return AesSuccess;
}

int start(AesModeContext& c)
{
    if (!knownMode(c.mode))
        return AesBadArgument;
    c.pendingCount = 0;
    // ECB has no feedback; the other modes restart from the IV, so a started context can be
    // started again for a new message.
    if (c.mode != AesModeEcb)
        std::memcpy(c.feedback, c.iv, kBlock);
    return AesSuccess;
}

} // namespace

int AesModeInit(std::uint32_t mode, std::uint32_t padding, const std::uint8_t* iv, AesModeContext& context)
{
    if (!knownMode(mode) || (padding != AesPaddingNone && padding != AesPaddingPkcs7))
        return AesBadArgument;
    context.mode = mode;
    context.padding = padding;
    if (iv)
        std::memcpy(context.iv, iv, kBlock);
    else
        std::memset(context.iv, 0, kBlock);
    // Feedback and pending are cleared here; feedback gets the IV only at start.
    std::memset(context.feedback, 0, kBlock);
    std::memset(context.pending, 0, kBlock);
    context.pendingCount = 0;
    return AesSuccess;
}

int AesModeEncryptStart(AesModeContext& context)
{
    return start(context);
}

int AesModeDecryptStart(AesModeContext& context)
{
    return start(context);
}

int AesModeEncryptUpdate(AesModeContext& context, const std::uint8_t* input, std::size_t length,
                         std::uint8_t* output, std::size_t& outLength)
{
    // Encryption keeps at most 15 bytes pending, so final always has room to add 1 to 16 bytes of
    // padding.
    return update(context, input, length, output, outLength, kBlock - 1, encryptOne);
}

int AesModeDecryptUpdate(AesModeContext& context, const std::uint8_t* input, std::size_t length,
                         std::uint8_t* output, std::size_t& outLength)
{
    // Decryption keeps a full block back, so the last block, which holds the padding, reaches
    // final.
    return update(context, input, length, output, outLength, kBlock, decryptOne);
}

int AesModeEncryptFinal(AesModeContext& c, std::uint8_t* output, std::size_t& outLength)
{
    outLength = 0;
    // After encryption updates a full pending block cannot occur, since they keep at most 15
    // bytes.
    if (!output || c.pendingCount >= kBlock)
        return AesBadArgument;
    if (c.mode == AesModeOfb || c.mode == AesModeCfb) {
        streamTail(c, output, outLength, true);
        return AesSuccess;
    }
    if (c.mode != AesModeEcb && c.mode != AesModeCbc)
        return AesBadArgument;
    if (c.padding == AesPaddingNone) {
        // Without padding, ECB and CBC need the input to be a multiple of 16; leftover bytes are
        // reported, not output.
        return c.pendingCount == 0 ? AesSuccess : AesBytesLeftOver;
    }
    if (c.padding != AesPaddingPkcs7)
        return AesBadArgument;
    // Example: 8 bytes pending give eight bytes of value 8; none pending gives a whole block of
    // 16s.
    const auto pad = static_cast<std::uint8_t>(kBlock - c.pendingCount);
    std::memset(c.pending + c.pendingCount, pad, pad);
    encryptOne(c, c.pending, output);
    c.pendingCount = 0;
    outLength = kBlock;
    return AesSuccess;
}

int AesModeDecryptFinal(AesModeContext& c, std::uint8_t* output, std::size_t& outLength)
{
    outLength = 0;
    if (!output || c.pendingCount > kBlock)
        return AesBadArgument;
    if (c.mode == AesModeOfb || c.mode == AesModeCfb) {
        streamTail(c, output, outLength, false);
        return AesSuccess;
    }
    if (c.mode != AesModeEcb && c.mode != AesModeCbc)
        return AesBadArgument;
    // Empty ECB or CBC input finishes with no output and no padding check.
    if (c.pendingCount == 0)
        return AesSuccess;
    if (c.pendingCount != kBlock)
        return AesBadInputLength;
    std::uint8_t block[kBlock];
    decryptOne(c, c.pending, block);
    // The decrypted block counts as used even when its padding is rejected.
    c.pendingCount = 0;
    std::size_t keep = 0;
    const int status = removePadding(c, block, keep);
    if (status != AesSuccess)
        return status;
    std::memcpy(output, block, keep);
    outLength = keep;
    return AesSuccess;
}
