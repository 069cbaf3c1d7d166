/*
 * Checks md5 against standard test vectors and checks that it hashes UTF-8 bytes and stops at a
 * zero character. Also checks that URL_Sign appends the key before hashing.
 */
#include "user/MyExtensions.h"

#include <gtest/gtest.h>

namespace {

// One input text and its expected digest of 32 lower-case hex digits.
struct DigestCase {
    const char* text;
    const char* digest;
};

// RFC 1321, appendix A.5.
const DigestCase kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
     "0",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MyExtensionsTest, Md5MatchesRfc1321Vectors)
{
    for (const auto& c : kRfc1321) {
        // Names the input text in any failure message, so a failing vector is identified.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MyExtensions::md5(QString::fromUtf8(c.text)), QString::fromLatin1(c.digest));
    }
}

TEST(MyExtensionsTest, Md5DigestsUtf8BytesUpToFirstZero)
{
    // U+00E9 is C3 A9 in UTF-8; a Latin-1 digest would differ.
    EXPECT_EQ(MyExtensions::md5(QString(QChar(0xE9))),
              QString::fromLatin1("66ddcd97cfdeabb2f6fb8a999b4bc76f"));
    // "abc", a zero and "def" must digest exactly like plain "abc", the same expected value as the
    // "abc" vector.
    const QString withZero = QString::fromLatin1("abc") + QChar(0) + QString::fromLatin1("def");
    EXPECT_EQ(MyExtensions::md5(withZero), QString::fromLatin1("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(MyExtensionsTest, UrlSignIsDigestOfTextFollowedByKey)
{
    // MD5 of "a=1k", computed outside this code.
    EXPECT_EQ(MyExtensions::URL_Sign(QStringLiteral("a=1"), QStringLiteral("k")),
              QString::fromLatin1("5d556d13ab424b169b8d899f230413fe"));
}

} // namespace
