/*
 * Wraps the streaming block-mode layer into single calls that encrypt or decrypt a whole buffer
 * with AES-128 in ECB mode and PKCS#7 padding. Each call sizes the output vector up front and
 * trims it to the bytes actually produced.
 */
#include "user/crypto/AesBuffer.h"

#include "user/crypto/AesMode.h"

namespace {

// Only the first 16 bytes of the key are read.
constexpr std::size_t kKeyLength = 16;

// The helpers have always carried this vector; ECB does not use it.
constexpr std::uint8_t kFixedIv[16] = {0x3c, 0x5e, 0x7a, 0x91, 0xb2, 0xd4, 0xf6, 0x08,
                                       0x13, 0x25, 0x37, 0x49, 0xab, 0x6c, 0x8d, 0x0e};

// Empties out on each cipher failure, so a caller gets no partial output.
int fail(std::vector<std::uint8_t>& out)
{
    out.clear();
    return -1;
}

} // namespace

int AesEncryptBuffer(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& out,
                     const std::uint8_t* key)
{
    out.clear();
    // A null key, or a null input with a non-zero length, fails before any cipher work.
    if (!key || (length > 0 && !input))
        return -1;
    AesModeContext context;
    if (AesModeInit(AesModeEcb, AesPaddingPkcs7, kFixedIv, context) != AesSuccess
        || AesSetEncryptKey(key, kKeyLength, context.schedule) != AesSuccess
        || AesModeEncryptStart(context) != AesSuccess)
        return fail(out);
    // Room for every full block plus one padding block: 40 bytes give 48, and 32 bytes give 48 as
    // well.
    out.resize(length / 16 * 16 + 16);
    std::size_t updated = 0;
    std::size_t finished = 0;
    if (AesModeEncryptUpdate(context, input, length, out.data(), updated) != AesSuccess
        || AesModeEncryptFinal(context, out.data() + updated, finished) != AesSuccess)
        return fail(out);
    out.resize(updated + finished);
    return 0;
}

int AesDecryptBuffer(const std::uint8_t* input, std::size_t length, std::vector<std::uint8_t>& out,
                     const std::uint8_t* key)
{
    out.clear();
    if (!key || (length > 0 && !input))
        return -1;
    AesModeContext context;
    if (AesModeInit(AesModeEcb, AesPaddingPkcs7, kFixedIv, context) != AesSuccess
        || AesSetDecryptKey(key, kKeyLength, context.schedule) != AesSuccess
        || AesModeDecryptStart(context) != AesSuccess)
        return fail(out);
    // Final may write 16 bytes at out + updated, and updated is at most length, so length + 16
    // always fits.
    out.resize(length + 16);
    std::size_t updated = 0;
    std::size_t finished = 0;
    if (AesModeDecryptUpdate(context, input, length, out.data(), updated) != AesSuccess
        || AesModeDecryptFinal(context, out.data() + updated, finished) != AesSuccess)
        return fail(out);
    out.resize(updated + finished);
    return 0;
}
