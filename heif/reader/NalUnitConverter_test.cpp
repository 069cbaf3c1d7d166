/*
 * Checks NalUnitConverter on hand-built byte strings. The first table covers length sizes 1, 2 and
 * 4, both codecs, parameter sets, an empty unit and empty data, and compares each result byte for
 * byte. The second table feeds lengths that run past the data and bad length sizes, and expects
 * false with output's earlier bytes untouched.
 */
#include "heif/reader/NalUnitConverter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Codec = NalUnitConverter::Codec;

}  // namespace

TEST(NalUnitConverter, WritesEachUnitBehindAStartCode)
{
    struct Case
    {
        const char* name;
        Codec codec;
        unsigned lengthSize;
        Bytes data;
        Bytes expected;
    };
    // HEVC 0x26 0x01 is an IDR slice, 0x42 0x01 an SPS (type 33); AVC 0x65 a
    // slice, 0x67 an SPS (type 7), 0x68 a PPS (type 8).
    const Case cases[] = {
        {"4-byte lengths, slice after slice", Codec::Hevc, 4,
         {0, 0, 0, 5, 0x26, 0x01, 0xAA, 0xBB, 0xCC, 0, 0, 0, 3, 0x02, 0x01, 0xDD},
         {0, 0, 0, 1, 0x26, 0x01, 0xAA, 0xBB, 0xCC, 0, 0, 1, 0x02, 0x01, 0xDD}},
        {"4-byte lengths, parameter set second", Codec::Hevc, 4,
         {0, 0, 0, 5, 0x26, 0x01, 0xAA, 0xBB, 0xCC, 0, 0, 0, 3, 0x42, 0x01, 0xDD},
         {0, 0, 0, 1, 0x26, 0x01, 0xAA, 0xBB, 0xCC, 0, 0, 0, 1, 0x42, 0x01, 0xDD}},
        {"2-byte lengths", Codec::Hevc, 2,
         {0, 2, 0x26, 0x01, 0, 1, 0x02},
         {0, 0, 0, 1, 0x26, 0x01, 0, 0, 1, 0x02}},
        {"1-byte lengths", Codec::Avc, 1,
         {2, 0x65, 0x88, 1, 0x41, 1, 0x68},
         {0, 0, 0, 1, 0x65, 0x88, 0, 0, 1, 0x41, 0, 0, 0, 1, 0x68}},
        {"AVC SPS after a slice", Codec::Avc, 4,
         {0, 0, 0, 1, 0x65, 0, 0, 0, 1, 0x67},
         {0, 0, 0, 1, 0x65, 0, 0, 0, 1, 0x67}},
        {"AVC byte 0x42 is no parameter set", Codec::Avc, 4,
         {0, 0, 0, 1, 0x65, 0, 0, 0, 1, 0x42},
         {0, 0, 0, 1, 0x65, 0, 0, 1, 0x42}},
        {"a unit of length 0", Codec::Hevc, 4,
         {0, 0, 0, 1, 0x26, 0, 0, 0, 0},
         {0, 0, 0, 1, 0x26, 0, 0, 1}},
        {"no data", Codec::Hevc, 4, {}, {}},
    };
    // Output starts empty, so the first unit gets the four-byte code; in "1-byte lengths", 2 0x65
    // 0x88 gives a long code, 1 0x41 a short one, and 0x68 is a PPS, so it gets four bytes again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes output;
        EXPECT_TRUE(NalUnitConverter(c.codec, c.lengthSize).convert(c.data, output));
        EXPECT_EQ(output, c.expected);
    }
}

// Each case must fail and leave the two bytes already in output as they were.
TEST(NalUnitConverter, RefusesLengthsRunningPastTheData)
{
    struct Case
    {
        const char* name;
        unsigned lengthSize;
        Bytes data;
    };
    // In the 2-byte case, the 4-byte fields read as a length of 0 and then 6, with only five bytes
    // left after the second field.
    const Case cases[] = {
        {"unit longer than the bytes left", 4, {0, 0, 0, 6, 0x26, 0x01, 0xAA}},
        {"huge length", 4, {0xFF, 0xFF, 0xFF, 0xFF, 0x26}},
        {"second unit cut short", 2, {0, 1, 0x26, 0, 3, 0x02, 0x01}},
        {"length field cut short", 4, {0, 0, 0, 1, 0x26, 0, 0}},
        {"4-byte lengths read as 2-byte ones", 2, {0, 0, 0, 6, 0x26, 0x01, 0xAA, 0xBB, 0xCC}},
        {"length size 0", 0, {0x26}},
        {"length size 5", 5, {0, 0, 0, 0, 1, 0x26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 9, 9 prefix shows that a failure appends nothing, even after earlier units of the
        // same data converted fine.
        Bytes output = {9, 9};
        EXPECT_FALSE(NalUnitConverter(Codec::Hevc, c.lengthSize).convert(c.data, output));
        EXPECT_EQ(output, (Bytes{9, 9}));
    }
}
