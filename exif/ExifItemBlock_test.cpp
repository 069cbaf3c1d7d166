/*
 * Table-driven tests of ExifBlockFromItem, with each item assembled from byte parts. Each usable
 * case must yield the signature followed by the TIFF bytes. Each unusable one must yield an empty
 * string and the stdout message.
 */
#include "exif/ExifItemBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Big-endian TIFF header with magic 42 and an IFD0 offset of 8, padded with six zero bytes.
const Bytes kTiff = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
const Bytes kSignature = {'E', 'x', 'i', 'f', 0, 0};

Bytes item(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string block(std::initializer_list<Bytes> parts)
{
    const Bytes b = item(parts);
    return std::string(b.begin(), b.end());
}

TEST(ExifItemBlock, FollowsTheTiffOffsetAndFallsBackToTheSignature)
{
    struct Case {
        const char* name;
        Bytes item;
        std::string expected;
    };
    const Case cases[] = {
        // What phones write: offset 6, the signature, the TIFF header.
        {"offset over the signature", item({{0, 0, 0, 6}, kSignature, kTiff}), block({kSignature, kTiff})},
        // What libheif writes: offset 0 and no signature at all.
        {"offset 0 without signature", item({{0, 0, 0, 0}, kTiff}), block({kSignature, kTiff})},
        {"other prefix", item({{0, 0, 0, 3}, {'x', 'y', 'z'}, kTiff}), block({kSignature, kTiff})},
        {"offset past the end, signature found", item({{0xFF, 0xFF, 0xFF, 0xFF}, kSignature, kTiff}),
         block({kSignature, kTiff})},
        {"offset to no TIFF header, signature found", item({{0, 0, 0, 1}, {0}, kSignature, kTiff}),
         block({kSignature, kTiff})},
        {"Intel TIFF", item({{0, 0, 0, 0}, {'I', 'I', 42, 0, 8, 0, 0, 0}}),
         block({kSignature, {'I', 'I', 42, 0, 8, 0, 0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExifBlockFromItem(c.item), c.expected);
    }
}

TEST(ExifItemBlock, NothingUsable)
{
    // These items are too short for the offset, have the wrong magic 43, or have a five-byte
    // partial signature. The last has offset 9, which leaves 5 bytes after 4 + 9 = 13 of 18, under
    // the 8-byte header.
    const Bytes cases[] = {
        {},
        {0, 0},
        item({{0, 0, 0, 0}, {'M', 'M', 0, 43, 0, 0, 0, 8}}),
        item({{0, 0, 0, 0}, {'E', 'x', 'i', 'f', 0}}),
        item({{0, 0, 0, 9}, kTiff}),
    };
    for (const Bytes& c : cases) {
        SCOPED_TRACE(c.size());
        // The message is written with puts, hence the trailing newline in the expected capture.
        testing::internal::CaptureStdout();
        EXPECT_EQ(ExifBlockFromItem(c), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "can not find \"EXIF\" \n");
    }
}

} // namespace
