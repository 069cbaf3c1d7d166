// AES-128-ECB encryption throughput of the own table-driven cipher against
// OpenSSL's software AES (AES-NI masked off), measured in the same run.
#include "user/crypto/Aes.h"
#include "user/crypto/AesMode.h"

#include <openssl/evp.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// OpenSSL reads its capability mask when the library loads, so the mask must
// be in the environment before the process starts: set it and re-execute.
constexpr char kMaskVariable[] = "OPENSSL_ia32cap";
constexpr char kNoAesNi[] = "~0x200000200000000";

// Returns at once when the variable already holds exactly kNoAesNi, so the re-executed process
// does not loop. Otherwise it sets the variable and replaces the process image through
// /proc/self/exe with the same argv. Reaching perror means execv failed, and the process exits
// with status 1.
void ensureAesNiMasked(char** argv)
{
    const char* current = std::getenv(kMaskVariable);
    if (current && std::strcmp(current, kNoAesNi) == 0)
        return;
    setenv(kMaskVariable, kNoAesNi, 1);
    execv("/proc/self/exe", argv);
    std::perror("re-exec with OPENSSL_ia32cap");
    std::exit(1);
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double ownMegabytesPerSecond(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& in,
                             std::vector<std::uint8_t>& out, int repeats)
{
    const auto start = Clock::now();
    for (int r = 0; r < repeats; ++r) {
        // A fresh context each repeat, so every pass pays for mode setup and key expansion, as
        // OpenSSL's loop does with EVP_EncryptInit_ex.
        AesModeContext c;
        AesModeInit(AesModeEcb, AesPaddingNone, nullptr, c);
        AesSetEncryptKey(key.data(), key.size(), c.schedule);
        AesModeEncryptStart(c);
        std::size_t n = 0;
        // n receives the bytes Update wrote and Final appends after them; with no padding and a 1
        // MiB input that is a whole number of 16-byte blocks.
        AesModeEncryptUpdate(c, in.data(), in.size(), out.data(), n);
        AesModeEncryptFinal(c, out.data() + n, n);
    }
    // Decimal megabytes: a 1 MiB input times 64 repeats in 0.5 s gives 1048576*64/0.5/1e6, about
    // 134.2 MB/s.
    return static_cast<double>(in.size()) * repeats / seconds(start) / 1e6;
}

double opensslMegabytesPerSecond(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& in,
                                 std::vector<std::uint8_t>& out, int repeats)
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    const auto start = Clock::now();
    for (int r = 0; r < repeats; ++r) {
        EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
        // Padding off to match AesPaddingNone, so both ciphertexts have the same length and can be
        // compared byte for byte.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        int n = 0;
        EVP_EncryptUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
        EVP_EncryptFinal_ex(ctx, out.data() + n, &n);
    }
    // Taken before the context is freed, so the free lies outside the timed span.
    const double rate = static_cast<double>(in.size()) * repeats / seconds(start) / 1e6;
    EVP_CIPHER_CTX_free(ctx);
    return rate;
}

} // namespace

int main(int, char** argv)
{
    ensureAesNiMasked(argv);
    const std::vector<std::uint8_t> key(16, 0x2b);
    std::vector<std::uint8_t> in(1 << 20);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<std::uint8_t>(i * 31);
    // 16 spare bytes leave room for anything Final may write after the full input.
    std::vector<std::uint8_t> ours(in.size() + 16);
    std::vector<std::uint8_t> theirs(in.size() + 16);
    const int repeats = 64;

    ownMegabytesPerSecond(key, in, ours, 2); // warm-up
    opensslMegabytesPerSecond(key, in, theirs, 2);
    double own = 0;
    double peer = 0;
    for (int round = 0; round < 3; ++round) {
        own += ownMegabytesPerSecond(key, in, ours, repeats);
        peer += opensslMegabytesPerSecond(key, in, theirs, repeats);
    }
    // Both buffers hold the last repeat's ciphertext of the same input and key, so only the first
    // in.size() bytes are compared.
    if (std::memcmp(ours.data(), theirs.data(), in.size()) != 0) {
        std::fprintf(stderr, "ciphertexts differ\n");
        return 1;
    }
    std::printf("AES-128-ECB, %zu MiB x %d x 3, %s=%s\n", in.size() >> 20, repeats, kMaskVariable, kNoAesNi);
    std::printf("own table-driven: %8.1f MB/s\n", own / 3);
    std::printf("OpenSSL software: %8.1f MB/s\n", peer / 3);
    // The ratio of the three-round sums equals the ratio of the averages.
    std::printf("ratio own/OpenSSL: %.2f\n", own / peer);
    return 0;
}
