/*
 * Tests Base64Encode and Base64Decode through std::string wrappers against published vectors, the
 * full alphabet and byte range, and the decoder's early stops and length limit.
 */
#include "user/crypto/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string encode(const std::string& bytes)
{
    return Base64Encode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string decode(const std::string& text)
{
    const auto bytes = Base64Decode(text.data(), text.size());
    return std::string(bytes.begin(), bytes.end());
}

struct Pair {
    const char* bytes;
    const char* text;
};

// RFC 4648, section 10.
const Pair kRfc4648[] = {
    {"", ""},
    {"f", "Zg=="},
    {"fo", "Zm8="},
    {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="},
    {"foobar", "Zm9vYmFy"},
    {"abc", "YWJj"},
    {"ab", "YWI="},
    {"a", "YQ=="},
};

TEST(Base64Test, EncodesAndDecodesRfc4648Vectors)
{
    for (const auto& c : kRfc4648) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode(c.bytes), c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(Base64Test, UsesTheWholeAlphabetAndEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::string text = encode(all);
    EXPECT_EQ(text.substr(0, 12), "AAECAwQFBgcI");
    // 256 bytes are 85 groups of three plus one byte, so the text ends with "==".
    EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");
    EXPECT_EQ(decode(text), all);
    // These bytes select only the last two alphabet characters.
    EXPECT_EQ(encode("\xfb\xff\xbf"), "+/+/");
}

TEST(Base64Test, DecodingStopsEarly)
{
    const Pair cases[] = {
        {"ab", "YWI="},
        {"a", "YW"},
        {"", "Y"},
        {"a", "YW*Jj"},
        {"ab", "YWI=YWJj"},   // nothing after the first pad
        {"abc", "YWJj\nYWJj"}, // a line break is outside the alphabet
        {"", "=YWJj"},
        {"abc", "YWJjY"},      // a single trailing character gives nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(Base64Test, DecodingReadsAtMostTheGivenLength)
{
    const char text[] = "YWJjYWJj";
    // Only the first 4 characters are read, giving one group.
    const auto bytes = Base64Decode(text, 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    const char withZero[] = {'Y', 'W', '\0', 'J', 'j'};
    // The NUL byte is outside the alphabet, so decoding stops after two characters.
    const auto stopped = Base64Decode(withZero, sizeof withZero);
    EXPECT_EQ(std::string(stopped.begin(), stopped.end()), "a");
    EXPECT_TRUE(Base64Decode(nullptr, 10).empty());
    EXPECT_TRUE(Base64Encode(nullptr, 10).empty());
}

} // namespace
