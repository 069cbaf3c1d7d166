/*
 * Checks the record against hand-built bytes. The tests cover default writing with and without the
 * trailing block, parsing units into per-type arrays, a byte-exact round trip, start-code
 * stripping, appendParameterSets, truncated input, reuse of a parsed record, and the writer's
 * count and length limits. A synthetic SPS built with BitWriter feeds makeConfigFromSPS, and the
 * tests check the chroma format, bit depths and cropped size it produces.
 */
#include "heif/common/AvcDecoderConfigurationRecord.h"

#include "heif/common/BitStream.h"
#include "testing/BitWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BitWriter;

// Writes into a fresh stream and returns its bytes, so each case starts from an empty buffer.
Bytes write(const AvcDecoderConfigurationRecord& record)
{
    BitStream stream;
    record.writeDecConfigRecord(stream);
    return stream.getStorage();
}

TEST(AvcDecoderConfigurationRecord, WritesDefaultsAndExtensionBlock)
{
    struct Case {
        std::string name;
        std::uint8_t profile;
        Bytes expected;
    };
    // 0xFF is six ones plus lengthSizeMinusOne 3, 0xE0 is three ones plus SPS count 0, and 0x00 is
    // the PPS count. In the trailing block, 0xFD is six ones plus chroma 1, 0xF8 is five ones plus
    // bit depth 0, and the last 0x00 is the extension count.
    const Case cases[] = {
        {"baseline", 66, {0x01, 0x42, 0x80, 0x1E, 0xFF, 0xE0, 0x00}},
        {"high", 100, {0x01, 0x64, 0x80, 0x1E, 0xFF, 0xE0, 0x00, 0xFD, 0xF8, 0xF8, 0x00}},
        {"high 4:4:4", 144, {0x01, 0x90, 0x80, 0x1E, 0xFF, 0xE0, 0x00, 0xFD, 0xF8, 0xF8, 0x00}},
        {"main has no extension", 77, {0x01, 0x4D, 0x80, 0x1E, 0xFF, 0xE0, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvcDecoderConfigurationRecord record;
        record.AVCProfileIndication = c.profile;
        // Main profile also gets chroma 1, yet its expected bytes stop after the PPS count, which
        // shows chroma is written only with the trailing block.
        if (c.profile != 66) {
            record.chroma_format = 1;
        }
        EXPECT_EQ(write(record), c.expected);
    }
}

struct ParseCase {
    std::string name;
    Bytes bytes;
    std::vector<AvcNalArray> arrays;
    std::uint8_t chromaFormat;
    std::uint32_t bytesLeft;
};

TEST(AvcDecoderConfigurationRecord, ParsesParameterSets)
{
    // Case 1: 0xE2 holds SPS count 2, with units of length 2 and 1; the data ends after the PPS
    // list, so chroma stays 0. Case 2: the PPS count is 0 and no PPS array is made; 0xFE holds
    // chroma 2. Case 3: baseline stops after the PPS, leaving FD F8 F8 00 unread. Case 4: a unit
    // of length 5 holding 00 00 00 01 67 is stored as 67.
    const ParseCase cases[] = {
        {"two SPS in one array, then a PPS",
         {0x01, 0x64, 0x00, 0x28, 0xFF, 0xE2, 0x00, 0x02, 0x67, 0x64, 0x00, 0x01, 0x67, 0x01, 0x00, 0x02, 0x68,
          0xEE},
         {{0, 7, {{0x67, 0x64}, {0x67}}}, {0, 8, {{0x68, 0xEE}}}},
         0,
         0},
        {"high profile with extension",
         {0x01, 0x64, 0x00, 0x28, 0xFF, 0xE1, 0x00, 0x01, 0x67, 0x00, 0xFE, 0xFA, 0xF9, 0x01, 0x00, 0x01, 0x6D},
         {{0, 7, {{0x67}}}, {0, 13, {{0x6D}}}},
         2,
         0},
        {"baseline leaves extra bytes unread",
         {0x01, 0x42, 0x80, 0x1E, 0xFF, 0xE0, 0x01, 0x00, 0x01, 0x68, 0xFD, 0xF8, 0xF8, 0x00},
         {{0, 8, {{0x68}}}},
         0,
         4},
        {"start codes in stored units dropped",
         {0x01, 0x42, 0x80, 0x1E, 0xFF, 0xE1, 0x00, 0x05, 0x00, 0x00, 0x00, 0x01, 0x67, 0x00},
         {{0, 7, {{0x67}}}},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream(c.bytes);
        AvcDecoderConfigurationRecord record;
        record.parseConfig(stream);
        ASSERT_EQ(record.nalArrays.size(), c.arrays.size());
        EXPECT_EQ(record.numOfArrays, c.arrays.size());
        for (std::size_t i = 0; i < c.arrays.size(); ++i) {
            EXPECT_EQ(record.nalArrays[i].nal_unit_type, c.arrays[i].nal_unit_type);
            EXPECT_EQ(record.nalArrays[i].nalUnits, c.arrays[i].nalUnits);
        }
        EXPECT_EQ(record.chroma_format, c.chromaFormat);
        EXPECT_EQ(stream.getBytesLeft(), c.bytesLeft);
    }
}

// A high-profile box ending right after the PPS list has no extension block.
TEST(AvcDecoderConfigurationRecord, HighProfileWithoutExtensionParses)
{
    // Profile 100 with nothing after the PPS unit; the preset chroma_format 3 must survive, and no
    // type 13 array may appear.
    const Bytes bytes{0x01, 0x64, 0x00, 0x28, 0xFF, 0xE0, 0x01, 0x00, 0x01, 0x68};
    BitStream stream(bytes);
    AvcDecoderConfigurationRecord record;
    record.chroma_format = 3;
    record.parseConfig(stream);
    EXPECT_EQ(record.chroma_format, 3);
    ASSERT_NE(record.getNalArray(8), nullptr);
    EXPECT_EQ(record.getNalArray(13), nullptr);
}

TEST(AvcDecoderConfigurationRecord, RoundTrip)
{
    // The reserved fields in the input are all ones, as the writer emits them, so the output can
    // match byte for byte. The input holds two SPS, two PPS, bit depths 1 and 2, and one extension
    // unit.
    const Bytes bytes{0x01, 0x64, 0x00, 0x28, 0xFF, 0xE2, 0x00, 0x02, 0x67, 0x64, 0x00, 0x01, 0x67, 0x02,
                      0x00, 0x02, 0x68, 0xEE, 0x00, 0x01, 0x68, 0xFD, 0xF9, 0xFA, 0x01, 0x00, 0x01, 0x6D};
    BitStream stream(bytes);
    AvcDecoderConfigurationRecord record;
    record.parseConfig(stream);
    EXPECT_EQ(write(record), bytes);
}

TEST(AvcDecoderConfigurationRecord, AddNalUnitStripsStartCodes)
{
    struct Case {
        Bytes unit;
        Bytes stored;
    };
    // The first two cases strip 4- and 3-byte start codes. 00 67 and 00 01 67 are not start codes
    // and are kept. All five units go into one type-7 array.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x01, 0x67, 0x42}, {0x67, 0x42}},
        {{0x00, 0x00, 0x01, 0x67, 0x42}, {0x67, 0x42}},
        {{0x00, 0x67, 0x42}, {0x00, 0x67, 0x42}},
        {{0x00, 0x01, 0x67}, {0x00, 0x01, 0x67}},
        {{0x67, 0x42}, {0x67, 0x42}},
    };
    AvcDecoderConfigurationRecord record;
    for (const auto& c : cases) {
        record.addNalUnit(c.unit, 7, 1);
    }
    EXPECT_EQ(record.numOfArrays, 1);
    ASSERT_NE(record.getNalArray(7), nullptr);
    ASSERT_EQ(record.getNalArray(7)->nalUnits.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.getNalArray(7)->nalUnits[i], cases[i].stored);
    }
}

TEST(AvcDecoderConfigurationRecord, AppendParameterSetsTakesFirstUnit)
{
    AvcDecoderConfigurationRecord record;
    record.addNalUnit({0x68, 0x01}, 8, 1);
    record.addNalUnit({0x68, 0x02}, 8, 1);
    Bytes out{0xAA};
    record.appendParameterSets(out, 8);
    EXPECT_EQ(out, (Bytes{0xAA, 0x00, 0x00, 0x00, 0x01, 0x68, 0x01}));
    // No type 7 array exists, so out keeps its 7 bytes.
    record.appendParameterSets(out, 7);
    EXPECT_EQ(out.size(), 7U);
}

// Lengths running past the data are refused, never copied from beyond the buffer.
TEST(AvcDecoderConfigurationRecord, TruncatedDataThrows)
{
    // Layout: header, FF, E1 (one SPS), length 2 with 67 64, PPS count 1, length 1 with 68. Each
    // cut ends the data inside a field or just before one, so the next read runs past the end. For
    // example, cut 10 ends just before the PPS count.
    const Bytes full{0x01, 0x64, 0x00, 0x28, 0xFF, 0xE1, 0x00, 0x02, 0x67, 0x64, 0x01, 0x00, 0x01, 0x68};
    for (std::size_t cut : {0U, 3U, 5U, 6U, 7U, 9U, 10U, 12U, 13U}) {
        SCOPED_TRACE(cut);
        BitStream stream(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
        AvcDecoderConfigurationRecord record;
        EXPECT_THROW(record.parseConfig(stream), std::out_of_range);
    }
    // Declares one SPS of length 0x7FFF but holds only one byte.
    BitStream lying(Bytes{0x01, 0x42, 0x80, 0x1E, 0xFF, 0xE1, 0x7F, 0xFF, 0x67});
    AvcDecoderConfigurationRecord record;
    EXPECT_THROW(record.parseConfig(lying), std::out_of_range);
}

// Parsing replaces the arrays a reused record holds instead of adding to them.
TEST(AvcDecoderConfigurationRecord, ParseReplacesArrays)
{
    const Bytes bytes{0x01, 0x42, 0x80, 0x1E, 0xFF, 0xE1, 0x00, 0x01, 0x67, 0x01, 0x00, 0x01, 0x68};
    AvcDecoderConfigurationRecord record;
    // This type 13 array must vanish, since parseConfig clears all arrays. Parsing twice must
    // leave one SPS, not two.
    record.addNalUnit({0x6D}, 13, 0);
    for (int pass = 0; pass < 2; ++pass) {
        BitStream stream(bytes);
        record.parseConfig(stream);
    }
    EXPECT_EQ(record.numOfArrays, 2);
    ASSERT_NE(record.getNalArray(7), nullptr);
    EXPECT_EQ(record.getNalArray(7)->nalUnits.size(), 1U);
    EXPECT_EQ(record.getNalArray(13), nullptr);
    EXPECT_EQ(write(record), bytes);
}

// Counts beyond their 5- and 8-bit fields and lengths beyond 16 bits are
// refused with an exception, neither cut nor fatal.
TEST(AvcDecoderConfigurationRecord, WriterRefusesWhatDoesNotFit)
{
    struct Case {
        std::string name;
        std::uint8_t type;
        int units;
        std::size_t unitLength;
        std::uint8_t profile;
        bool fits;
    };
    // 32 SPS overflow the 5-bit count and 256 PPS overflow the 8-bit count. For baseline, 256
    // extension units pass, because type 13 is neither checked nor written; they then read back as
    // absent, which is why type 13 expects 0. 65535 is the largest length that fits 16 bits.
    const Case cases[] = {
        {"31 SPS fit", 7, 31, 2, 66, true},
        {"32 SPS", 7, 32, 2, 66, false},
        {"255 PPS fit", 8, 255, 2, 66, true},
        {"256 PPS", 8, 256, 2, 66, false},
        {"256 SPS extensions", 13, 256, 2, 100, false},
        {"SPS extensions not written for baseline", 13, 256, 2, 66, true},
        {"SPS of 65535 bytes fits", 7, 1, 65535, 66, true},
        {"PPS of 65536 bytes", 8, 1, 65536, 66, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvcDecoderConfigurationRecord record;
        record.AVCProfileIndication = c.profile;
        for (int i = 0; i < c.units; ++i) {
            record.addNalUnit(Bytes(c.unitLength, 0x67), c.type, 0);
        }
        BitStream stream;
        if (c.fits) {
            EXPECT_NO_THROW(record.writeDecConfigRecord(stream));
            BitStream back(stream.getStorage());
            AvcDecoderConfigurationRecord parsed;
            parsed.parseConfig(back);
            const AvcNalArray* array = parsed.getNalArray(c.type);
            EXPECT_EQ(array == nullptr ? 0U : array->nalUnits.size(), c.type == 13 ? 0U : std::size_t(c.units));
        } else {
            EXPECT_THROW(record.writeDecConfigRecord(stream), std::runtime_error);
            // The writer threw before its first write, so the stream stays empty.
            EXPECT_EQ(stream.getSize(), 0U);
        }
    }
}

// Builds an SPS with header 0x67 and level 40. The chroma block is written only for profiles 100
// and 110, so baseline ignores the chroma and depth arguments. The picture is 80 by 45 macroblocks
// (1280x720), frame-only, with crop right 4, crop bottom 2, and no VUI.
Bytes makeSps(std::uint32_t profile, std::uint32_t chromaFormat, std::uint32_t bitDepth)
{
    BitWriter w;
    w.bits(0x67, 8).bits(profile, 8).bits(0, 8).bits(40, 8).ue(0);
    if (profile == 100 || profile == 110) {
        w.ue(chromaFormat).ue(bitDepth).ue(bitDepth).flag(false).flag(false);
    }
    w.ue(0).ue(0).ue(4).ue(1).flag(false).ue(79).ue(44).flag(true).flag(true).flag(true);
    w.ue(0).ue(4).ue(0).ue(2).flag(false).trailingBits();
    return testing_support::withStartCode(w.bytes());
}

TEST(AvcDecoderConfigurationRecord, MakeConfigFromSps)
{
    AvcDecoderConfigurationRecord record;
    record.AVCProfileIndication = 100;
    record.AVCLevelIndication = 40;
    record.lengthSizeMinusOne = 1;
    record.addNalUnit({0x68}, 8, 0);
    // Profile 110 with chroma 1: the crop units are 2 horizontally and 2 vertically, so width 1280
    // − 2·4 = 1272 and height 720 − 2·2 = 716.
    record.makeConfigFromSPS(makeSps(110, 1, 2));
    EXPECT_EQ(record.lengthSizeMinusOne, 3);
    EXPECT_EQ(record.numOfArrays, 0);
    EXPECT_TRUE(record.nalArrays.empty());
    EXPECT_EQ(record.chroma_format, 1);
    EXPECT_EQ(record.bit_depth_luma_minus8, 2);
    EXPECT_EQ(record.bit_depth_chroma_minus8, 2);
    EXPECT_EQ(record.getPicWidth(), 1280 - 8);
    EXPECT_EQ(record.getPicHeight(), 720 - 4);
    EXPECT_EQ(record.AVCProfileIndication, 100);
    EXPECT_EQ(record.AVCLevelIndication, 40);

    AvcDecoderConfigurationRecord baseline;
    // Baseline has no chroma block, so the record gets chroma_format 0. The size calculation still
    // assumes 4:2:0, so the width is again 1272.
    baseline.makeConfigFromSPS(makeSps(66, 3, 4));
    EXPECT_EQ(baseline.chroma_format, 0);
    EXPECT_EQ(baseline.bit_depth_luma_minus8, 0);
    EXPECT_EQ(baseline.getPicWidth(), 1272);
}

} // namespace
