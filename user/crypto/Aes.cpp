/*
 * Encrypts and decrypts single 16-byte AES blocks with lookup tables. tables() builds the S-boxes,
 * round constants and combined round tables once from field arithmetic. The key setup functions
 * expand a key into round-key words, and the decryption setup reorders those into a schedule for
 * the equivalent inverse cipher. Each block function loads the block as four big-endian column
 * words, runs rounds - 1 table-driven full rounds and ends with a round that uses only the
 * substitution tables.
 */
#include "user/crypto/Aes.h"

#include <cstring>

namespace {

// Round tables computed from GF(2^8) once, at the first use.
struct AesTables {
    std::uint8_t sbox[256];
    std::uint8_t invSbox[256];
    // Round constants sit in the top byte: 1, 2, 4 and so on, doubled in the field; a 128-bit key
    // uses all ten, longer keys fewer.
    std::uint32_t rcon[10];
    std::uint32_t te[4][256];  // S-box combined with MixColumns, one per byte rotation
    std::uint32_t td[4][256];  // inverse S-box combined with InvMixColumns
    std::uint32_t te4[4][256]; // S-box value shifted by 0, 8, 16, 24 bits
    std::uint32_t td4[4][256]; // inverse S-box value shifted likewise
};

std::uint8_t rotl8(std::uint8_t x, int n)
{
    return static_cast<std::uint8_t>((x << n) | (x >> (8 - n)));
}

std::uint32_t rotr32(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

std::uint32_t word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    // b0 becomes the most significant byte, so words are big-endian.
    return (std::uint32_t{b0} << 24) | (std::uint32_t{b1} << 16) | (std::uint32_t{b2} << 8) | b3;
}

struct Field {
    std::uint8_t exp[256];
    std::uint8_t log[256];

    Field()
    {
        // Powers of the generator 3, reduced by x^8 + x^4 + x^3 + x + 1.
        std::uint8_t x = 1;
        for (int i = 0; i < 256; ++i) {
            exp[i] = x;
            // At i = 255 x is 1 again, so log[1] is overwritten with 255; mul and inverse reduce
            // modulo 255, where that equals 0.
            log[x] = static_cast<std::uint8_t>(i);
            // Doubling: shift left and reduce by 0x1B when the top bit falls out; XOR with x then
            // gives x times 3.
            const std::uint8_t times2 = static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
            x = static_cast<std::uint8_t>(times2 ^ x);
        }
        // log[0] is never read: mul and inverse return before looking up a zero.
        log[0] = 0;
    }

    std::uint8_t mul(std::uint8_t a, std::uint8_t b) const
    {
        if (a == 0 || b == 0)
            return 0;
        // Example: 3 times 3 is exp[1 + 1] = exp[2] = 5, since exp[1] is 3.
        return exp[(log[a] + log[b]) % 255];
    }

    std::uint8_t inverse(std::uint8_t a) const
    {
        // The inverse is 3 to the power 255 - log a, because 3^255 is 1; zero maps to zero, as the
        // S-box needs.
        return a == 0 ? 0 : exp[(255 - log[a]) % 255];
    }
};

void buildSboxes(const Field& f, AesTables& t)
{
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t inv = f.inverse(static_cast<std::uint8_t>(i));
        // Affine step: the inverse XOR its rotations by 1 to 4 bits, then XOR 0x63; for i = 0 the
        // inverse is 0, giving 0x63.
        const std::uint8_t s = static_cast<std::uint8_t>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
        t.sbox[i] = s;
        // Filling invSbox at index s relies on the S-box being a permutation of 0..255.
        t.invSbox[s] = static_cast<std::uint8_t>(i);
    }
    std::uint8_t r = 1;
    for (auto& rc : t.rcon) {
        rc = std::uint32_t{r} << 24;
        r = f.mul(r, 2);
    }
}

void buildRoundTables(const Field& f, AesTables& t)
{
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t s = t.sbox[i];
        const std::uint8_t si = t.invSbox[i];
        // One MixColumns column for byte s entering at the top row: coefficients 2, 1, 1, 3 from
        // top to bottom.
        const std::uint32_t e = word(f.mul(s, 2), s, s, f.mul(s, 3));
        const std::uint32_t d = word(f.mul(si, 14), f.mul(si, 9), f.mul(si, 13), f.mul(si, 11));
        for (int k = 0; k < 4; ++k) {
            // te[k] is te[0] rotated right by 8k bits, for the byte entering at row k, so one
            // column shape serves all four rows.
            t.te[k][i] = k == 0 ? e : rotr32(e, 8 * k);
            t.td[k][i] = k == 0 ? d : rotr32(d, 8 * k);
            // te4[k] puts the substituted byte 8k bits up, te4[3] at the top byte and te4[0] at
            // the bottom, for the final round, which has no MixColumns.
            t.te4[k][i] = std::uint32_t{s} << (8 * k);
            t.td4[k][i] = std::uint32_t{si} << (8 * k);
        }
    }
}

const AesTables& tables()
{
    // The function-local static is the one-time guard: built once, then only read.
    static const AesTables built = [] {
        AesTables t{};
        const Field field;
        buildSboxes(field, t);
        buildRoundTables(field, t);
        return t;
    }();
    return built;
}

std::uint32_t load32(const std::uint8_t* p)
{
    return word(p[0], p[1], p[2], p[3]);
}

void store32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t subWord(const AesTables& t, std::uint32_t w)
{
    // Substitutes each byte where it stands: te4[3] for the top byte down to te4[0] for the bottom
    // one.
    return t.te4[3][w >> 24] | t.te4[2][(w >> 16) & 0xFF] | t.te4[1][(w >> 8) & 0xFF] | t.te4[0][w & 0xFF];
}

void expandKey(const AesTables& t, const std::uint8_t* key, std::uint32_t nk, AesKeySchedule& s)
{
    s.nk = nk;
    // Rounds are 10, 12 or 14 for Nk 4, 6 or 8, so there are 44, 52 or 60 words in total; 60 is
    // the size of roundKeys.
    s.rounds = nk + 6;
    const std::uint32_t total = 4 * (s.rounds + 1);
    for (std::uint32_t i = 0; i < nk; ++i)
        s.roundKeys[i] = load32(key + 4 * i);
    for (std::uint32_t i = nk; i < total; ++i) {
        std::uint32_t temp = s.roundKeys[i - 1];
        if (i % nk == 0)
            temp = subWord(t, (temp << 8) | (temp >> 24)) ^ t.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = subWord(t, temp);
        s.roundKeys[i] = s.roundKeys[i - nk] ^ temp;
    }
}

std::uint32_t invMixColumn(const AesTables& t, std::uint32_t w)
{
    // td[] includes the inverse S-box, so feed it S-box values to get InvMixColumns alone.
    return t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[(w >> 16) & 0xFF]] ^ t.td[2][t.sbox[(w >> 8) & 0xFF]]
        ^ t.td[3][t.sbox[w & 0xFF]];
}

bool validKeyLength(std::size_t keyLength)
{
    // Checked before the key pointer, so a bad length is reported even when the key is null.
    return keyLength == 16 || keyLength == 24 || keyLength == 32;
}

} // namespace

int AesSetEncryptKey(const std::uint8_t* key, std::size_t keyLength, AesKeySchedule& schedule)
{
    if (!validKeyLength(keyLength))
        return AesBadKeyLength;
    if (!key)
        return AesBadArgument;
    // 16, 24 or 32 bytes give Nk = 4, 6 or 8 words.
    expandKey(tables(), key, static_cast<std::uint32_t>(keyLength / 4), schedule);
    return AesSuccess;
}

int AesSetDecryptKey(const std::uint8_t* key, std::size_t keyLength, AesKeySchedule& schedule)
{
    // A full encryption schedule is built first and then reordered; when key setup fails, schedule
    // is left untouched.
    AesKeySchedule enc;
    const int status = AesSetEncryptKey(key, keyLength, enc);
    if (status != AesSuccess)
        return status;
    const AesTables& t = tables();
    schedule.nk = enc.nk;
    schedule.rounds = enc.rounds;
    // Equivalent inverse cipher: round keys in reverse order, InvMixColumns on the inner ones.
    for (std::uint32_t r = 0; r <= enc.rounds; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Example with a 128-bit key: decryption round 0 takes encryption words 40..43, and
            // round 10 takes words 0..3.
            const std::uint32_t w = enc.roundKeys[4 * (enc.rounds - r) + c];
            // The first and last round keys are not added next to an InvMixColumns step, so they
            // are copied unchanged.
            const bool inner = r != 0 && r != enc.rounds;
            schedule.roundKeys[4 * r + c] = inner ? invMixColumn(t, w) : w;
        }
    }
    return AesSuccess;
}

void AesEncryptBlock(const AesKeySchedule& schedule, std::uint8_t block[16])
{
    const AesTables& t = tables();
    const std::uint32_t* rk = schedule.roundKeys;
    // Round 0 only adds the first round key; block byte 0 becomes the top byte of s0.
    std::uint32_t s0 = load32(block) ^ rk[0];
    std::uint32_t s1 = load32(block + 4) ^ rk[1];
    std::uint32_t s2 = load32(block + 8) ^ rk[2];
    std::uint32_t s3 = load32(block + 12) ^ rk[3];
    const auto& [te0, te1, te2, te3] = t.te;
    // rounds - 1 full rounds, 9 for a 128-bit key; the last round follows separately.
    for (std::uint32_t r = 1; r < schedule.rounds; ++r) {
        rk += 4;
        // Each output column takes row 0 from its own column, row 1 from the next, row 2 from the
        // one after that and row 3 from the one before. The choice of index does the ShiftRows.
        const std::uint32_t t0 = te0[s0 >> 24] ^ te1[(s1 >> 16) & 0xFF] ^ te2[(s2 >> 8) & 0xFF] ^ te3[s3 & 0xFF] ^ rk[0];
        const std::uint32_t t1 = te0[s1 >> 24] ^ te1[(s2 >> 16) & 0xFF] ^ te2[(s3 >> 8) & 0xFF] ^ te3[s0 & 0xFF] ^ rk[1];
        const std::uint32_t t2 = te0[s2 >> 24] ^ te1[(s3 >> 16) & 0xFF] ^ te2[(s0 >> 8) & 0xFF] ^ te3[s1 & 0xFF] ^ rk[2];
        const std::uint32_t t3 = te0[s3 >> 24] ^ te1[(s0 >> 16) & 0xFF] ^ te2[(s1 >> 8) & 0xFF] ^ te3[s2 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto& [l0, l1, l2, l3] = t.te4;
    // Final round: SubBytes and ShiftRows only, through te4 with the same column pattern, then the
    // last round key.
    store32(block, l3[s0 >> 24] ^ l2[(s1 >> 16) & 0xFF] ^ l1[(s2 >> 8) & 0xFF] ^ l0[s3 & 0xFF] ^ rk[0]);
    store32(block + 4, l3[s1 >> 24] ^ l2[(s2 >> 16) & 0xFF] ^ l1[(s3 >> 8) & 0xFF] ^ l0[s0 & 0xFF] ^ rk[1]);
    store32(block + 8, l3[s2 >> 24] ^ l2[(s3 >> 16) & 0xFF] ^ l1[(s0 >> 8) & 0xFF] ^ l0[s1 & 0xFF] ^ rk[2]);
    store32(block + 12, l3[s3 >> 24] ^ l2[(s0 >> 16) & 0xFF] ^ l1[(s1 >> 8) & 0xFF] ^ l0[s2 & 0xFF] ^ rk[3]);
}

void AesDecryptBlock(const AesKeySchedule& schedule, std::uint8_t block[16])
{
    const AesTables& t = tables();
    const std::uint32_t* rk = schedule.roundKeys;
    std::uint32_t s0 = load32(block) ^ rk[0];
    std::uint32_t s1 = load32(block + 4) ^ rk[1];
    std::uint32_t s2 = load32(block + 8) ^ rk[2];
    std::uint32_t s3 = load32(block + 12) ^ rk[3];
    const auto& [td0, td1, td2, td3] = t.td;
    // Needs a schedule from AesSetDecryptKey, whose inner keys already carry InvMixColumns.
    for (std::uint32_t r = 1; r < schedule.rounds; ++r) {
        rk += 4;
        // Inverse ShiftRows: row 1 comes from the previous column, row 2 from two columns away and
        // row 3 from the next column.
        const std::uint32_t t0 = td0[s0 >> 24] ^ td1[(s3 >> 16) & 0xFF] ^ td2[(s2 >> 8) & 0xFF] ^ td3[s1 & 0xFF] ^ rk[0];
        const std::uint32_t t1 = td0[s1 >> 24] ^ td1[(s0 >> 16) & 0xFF] ^ td2[(s3 >> 8) & 0xFF] ^ td3[s2 & 0xFF] ^ rk[1];
        const std::uint32_t t2 = td0[s2 >> 24] ^ td1[(s1 >> 16) & 0xFF] ^ td2[(s0 >> 8) & 0xFF] ^ td3[s3 & 0xFF] ^ rk[2];
        const std::uint32_t t3 = td0[s3 >> 24] ^ td1[(s2 >> 16) & 0xFF] ^ td2[(s1 >> 8) & 0xFF] ^ td3[s0 & 0xFF] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    rk += 4;
    const auto& [l0, l1, l2, l3] = t.td4;
    // Final round through td4: inverse S-box and inverse ShiftRows, without InvMixColumns.
    store32(block, l3[s0 >> 24] ^ l2[(s3 >> 16) & 0xFF] ^ l1[(s2 >> 8) & 0xFF] ^ l0[s1 & 0xFF] ^ rk[0]);
    store32(block + 4, l3[s1 >> 24] ^ l2[(s0 >> 16) & 0xFF] ^ l1[(s3 >> 8) & 0xFF] ^ l0[s2 & 0xFF] ^ rk[1]);
    store32(block + 8, l3[s2 >> 24] ^ l2[(s1 >> 16) & 0xFF] ^ l1[(s0 >> 8) & 0xFF] ^ l0[s3 & 0xFF] ^ rk[2]);
    store32(block + 12, l3[s3 >> 24] ^ l2[(s2 >> 16) & 0xFF] ^ l1[(s1 >> 8) & 0xFF] ^ l0[s0 & 0xFF] ^ rk[3]);
}
