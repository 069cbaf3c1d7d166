/*
 * Checks decryptReport() against an independent OpenSSL encryption path. Several JSON texts must
 * round-trip exactly, and bodies that are not valid reports must yield nullopt.
 */
#include "testing/FakeAnalyticsServer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace testing_support {
namespace {

// Encrypts and encodes with OpenSSL, the way a conforming client must.
std::string encodeReport(const std::string& json)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                       reinterpret_cast<const unsigned char*>(FakeAnalyticsServer::kReportKey), nullptr);
    // PKCS#7 adds at most one 16-byte block, so this size holds any ciphertext.
    std::string cipher(json.size() + 16, '\0');
    int n = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    EVP_EncryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(json.data()),
                      static_cast<int>(json.size()));
    EVP_EncryptFinal_ex(ctx.get(), out + n, &tail);
    cipher.resize(static_cast<size_t>(n + tail));
    // Base64 needs 4 characters per 3 bytes, rounded up, plus the NUL that EVP_EncodeBlock writes.
    // For 16 cipher bytes that is 16/3*4+8 = 28, which covers the 24 characters plus 1.
    std::string text(cipher.size() / 3 * 4 + 8, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(cipher.data()),
                                       static_cast<int>(cipher.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

TEST(FakeAnalyticsServerTest, DecryptsWhatOpenSslEncrypted)
{
    // Even "" encrypts to one full padding block and must come back as "". The 100-byte text spans
    // several blocks.
    for (const std::string& json : std::vector<std::string>{"", "{}", "{\n   \"AppId\" : 16\n}\n", std::string(100, 'x')}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(FakeAnalyticsServer::decryptReport(encodeReport(json)), json);
    }
}

TEST(FakeAnalyticsServerTest, RejectsBodiesThatAreNotReports)
{
    // "" and "abc" fail the length check and "%%%%" is not Base64; the other two decode but are
    // expected to fail at decryption.
    for (const std::string& body : std::vector<std::string>{"", "abc", "YWJj", "AAAAAAAAAAAAAAAAAAAAAA==", "%%%%"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(FakeAnalyticsServer::decryptReport(body), std::nullopt);
    }
}

} // namespace
} // namespace testing_support
