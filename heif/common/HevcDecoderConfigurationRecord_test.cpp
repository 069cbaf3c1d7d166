/*
 * Tests the HEVC decoder configuration record: default output, fixed-field parsing, reserved bits,
 * the NAL array merge and drop rules, appending parameter sets, writer limits, truncated input,
 * and filling the record from a synthetic SPS. Records are built from recordHead plus hand-written
 * array bytes and round-tripped through the parse and write helpers. SPS inputs come from
 * makeHevcSps, which writes the SPS fields with BitWriter up to log2_max_pic_order_cnt_lsb_minus4.
 * A fixed SPS base of 4032 by 3024 drives the picture-size arithmetic cases.
 */
#include "heif/common/HevcDecoderConfigurationRecord.h"

#include "heif/common/BitStream.h"
#include "testing/BitWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BitWriter;

// A default-constructed record: 22 fixed bytes with configurationVersion 1, zero fields and
// reserved bits set to one, followed by a zero array count.
const Bytes kFreshRecord{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0xF0, 0x00, 0xFC, 0xFC, 0xF8, 0xF8, 0x00, 0x00, 0x00, 0x00};

// The 22 fixed bytes of a record followed by an array count.
Bytes recordHead(std::uint8_t arrayCount)
{
    // Decodes as version 1; 0x21 means profile space 0, tier 1 and profile 1; flags 0x60000000;
    // constraint byte 0x90; level 0x5A; chroma FD means 4:2:0; and the last byte 0x0F means
    // constant rate 0, one temporal layer, nesting 1 and lengthSizeMinusOne 3.
    Bytes head{0x01, 0x21, 0x60, 0x00, 0x00, 0x00, 0x90, 0x00, 0x00, 0x00, 0x00, 0x00,
               0x5A, 0xF0, 0x00, 0xFC, 0xFD, 0xF8, 0xF8, 0x00, 0x00, 0x0F};
    head.push_back(arrayCount);
    return head;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

HevcDecoderConfigurationRecord parse(const Bytes& bytes)
{
    BitStream stream(bytes);
    HevcDecoderConfigurationRecord record;
    record.parseConfig(stream);
    return record;
}

Bytes write(const HevcDecoderConfigurationRecord& record)
{
    BitStream stream;
    record.writeDecConfigRecord(stream);
    return stream.getStorage();
}

TEST(HevcDecoderConfigurationRecord, FreshRecordWritesDefaults)
{
    EXPECT_EQ(write(HevcDecoderConfigurationRecord{}), kFreshRecord);
}

TEST(HevcDecoderConfigurationRecord, ParsesFixedFields)
{
    const HevcDecoderConfigurationRecord record = parse(recordHead(0));
    EXPECT_EQ(record.configurationVersion, 1);
    EXPECT_EQ(record.general_profile_space, 0);
    EXPECT_EQ(record.general_tier_flag, 1);
    EXPECT_EQ(record.general_profile_idc, 1);
    EXPECT_EQ(record.general_profile_compatibility_flags, 0x60000000U);
    EXPECT_EQ(record.general_constraint_indicator_flags, (Bytes{0x90, 0, 0, 0, 0, 0}));
    EXPECT_EQ(record.general_level_idc, 0x5A);
    EXPECT_EQ(record.chromaFormat, 1);
    EXPECT_EQ(record.lengthSizeMinusOne, 3);
    EXPECT_EQ(record.numTemporalLayers, 1);
    EXPECT_EQ(record.temporalIdNested, 1);
    EXPECT_EQ(record.numOfArrays, 0);
}

TEST(HevcDecoderConfigurationRecord, ReservedBitsIgnoredOnReadWrittenAsOnes)
{
    Bytes bytes = recordHead(0);
    // Byte 13 holds the reserved nibble and the top nibble of min_spatial_segmentation_idc; with
    // byte 14 equal to 0, the value read is 0xA00.
    bytes[13] = 0x0A; // reserved nibble cleared, min_spatial_segmentation_idc 0xA00
    bytes[15] = 0x01;
    bytes[16] = 0x02;
    const HevcDecoderConfigurationRecord record = parse(bytes);
    EXPECT_EQ(record.min_spatial_segmentation_idc, 0xA00);
    EXPECT_EQ(record.parallelismType, 1);
    EXPECT_EQ(record.chromaFormat, 2);
    const Bytes written = write(record);
    // The values read are kept, and the reserved bits come back as ones: 0x0A becomes FA, 0x01
    // becomes FD and 0x02 becomes FE.
    EXPECT_EQ(written[13], 0xFA);
    EXPECT_EQ(written[15], 0xFD);
    EXPECT_EQ(written[16], 0xFE);
}

struct ArrayCase {
    std::string name;
    Bytes arrays;
    std::uint8_t arrayCount;
    std::vector<HevcNalArray> expected;
};

TEST(HevcDecoderConfigurationRecord, ParsesNalArrays)
{
    // Each array starts with one byte holding the completeness bit, a reserved bit and a 6-bit
    // type, followed by a 16-bit unit count and, for each unit, a 16-bit length and the unit's
    // bytes. For example, 0xA1 means completeness 1 and type 33, so the third array in the merge
    // case joins the first type-33 array, and that array keeps its completeness of 0.
    const ArrayCase cases[] = {
        {"one VPS", {0xA0, 0x00, 0x01, 0x00, 0x02, 0x40, 0x01}, 1, {{1, 32, {{0x40, 0x01}}}}},
        {"empty array leaves no trace",
         {0x20, 0x00, 0x00, 0x21, 0x00, 0x01, 0x00, 0x02, 0x42, 0x01}, 2, {{0, 33, {{0x42, 0x01}}}}},
        {"same type merged, first completeness wins",
         {0x21, 0x00, 0x01, 0x00, 0x02, 0x42, 0x01, 0xA2, 0x00, 0x01, 0x00, 0x01, 0x44, 0xA1, 0x00, 0x01,
          0x00, 0x03, 0x42, 0x01, 0x02},
         3, {{0, 33, {{0x42, 0x01}, {0x42, 0x01, 0x02}}}, {1, 34, {{0x44}}}}},
        {"stored start codes dropped",
         {0x21, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x01, 0x42, 0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01,
          0x42, 0x02},
         1, {{0, 33, {{0x42, 0x01}, {0x42, 0x02}}}}},
        {"00 01 is a type 0 slice, kept", {0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x01, 0x80}, 1,
         {{0, 0, {{0x00, 0x01, 0x80}}}}},
        {"reserved bit ignored", {0x61, 0x00, 0x01, 0x00, 0x01, 0x42}, 1, {{0, 33, {{0x42}}}}},
        {"zero-length unit", {0x27, 0x00, 0x01, 0x00, 0x00}, 1, {{0, 39, {{}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HevcDecoderConfigurationRecord record = parse(recordHead(c.arrayCount) + c.arrays);
        ASSERT_EQ(record.arrays.size(), c.expected.size());
        EXPECT_EQ(record.numOfArrays, c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(record.arrays[i].array_completeness, c.expected[i].array_completeness);
            EXPECT_EQ(record.arrays[i].NAL_unit_type, c.expected[i].NAL_unit_type);
            EXPECT_EQ(record.arrays[i].nalUnits, c.expected[i].nalUnits);
        }
    }
}

TEST(HevcDecoderConfigurationRecord, WritesNonEmptyArraysOnly)
{
    const Bytes in = recordHead(3) + Bytes{0x20, 0x00, 0x00, 0xA1, 0x00, 0x01, 0x00, 0x02, 0x42, 0x01,
                                           0x22, 0x00, 0x01, 0x00, 0x01, 0x44};
    // The empty type-32 array is dropped on parse, so the count written falls from 3 to 2, and a
    // second round trip leaves the bytes unchanged.
    const Bytes expected = recordHead(2) + Bytes{0xA1, 0x00, 0x01, 0x00, 0x02, 0x42, 0x01,
                                                 0x22, 0x00, 0x01, 0x00, 0x01, 0x44};
    const HevcDecoderConfigurationRecord record = parse(in);
    EXPECT_EQ(write(record), expected);
    EXPECT_EQ(write(parse(expected)), expected);
}

TEST(HevcDecoderConfigurationRecord, AppendParameterSetsTakesFirstUnitOnly)
{
    // Both 0x21 arrays are type 33 and merge into one array holding 42 01 and 42 02; only the
    // first of those units is appended.
    const HevcDecoderConfigurationRecord record =
        parse(recordHead(3) + Bytes{0x21, 0x00, 0x01, 0x00, 0x02, 0x42, 0x01, 0x21, 0x00, 0x01, 0x00, 0x02, 0x42,
                                    0x02, 0x20, 0x00, 0x01, 0x00, 0x02, 0x40, 0x01});
    Bytes out{0xEE};
    record.appendParameterSets(out, 33);
    EXPECT_EQ(out, (Bytes{0xEE, 0x00, 0x00, 0x00, 0x01, 0x42, 0x01}));
    record.appendParameterSets(out, 34);
    // No array of type 34 exists, so nothing is added and the size stays at 7.
    EXPECT_EQ(out.size(), 7U);
    out.clear();
    record.appendParameterSets(out, 32);
    EXPECT_EQ(out, (Bytes{0x00, 0x00, 0x00, 0x01, 0x40, 0x01}));
}

TEST(HevcDecoderConfigurationRecord, AddNalUnitKeepsCountInStep)
{
    HevcDecoderConfigurationRecord record;
    // Units are stored without their start codes, whether these are four or three bytes long. The
    // third call adds to the existing type-33 array, so the count stays at 2 and the completeness
    // of 1 from the first add is kept.
    record.addNalUnit({0x00, 0x00, 0x00, 0x01, 0x40, 0x01}, 32, 1);
    record.addNalUnit({0x00, 0x00, 0x01, 0x42, 0x01}, 33, 1);
    record.addNalUnit({0x42, 0x01, 0x07}, 33, 0);
    EXPECT_EQ(record.numOfArrays, 2);
    ASSERT_EQ(record.arrays.size(), 2U);
    EXPECT_EQ(record.arrays[1].nalUnits, (std::vector<Bytes>{{0x42, 0x01}, {0x42, 0x01, 0x07}}));
    EXPECT_EQ(record.arrays[1].array_completeness, 1);

    BitStream stream;
    record.writeDecConfigRecord(stream);
    HevcDecoderConfigurationRecord again;
    again.parseConfig(stream);
    EXPECT_EQ(write(again), stream.getStorage());
}

// A unit whose declared length runs past the data is refused, never copied
// from beyond the buffer.
TEST(HevcDecoderConfigurationRecord, TruncatedDataThrows)
{
    // full is 35 bytes. Every shorter prefix stops partway through a fixed field, the count, a
    // length or a unit, and each must throw std::out_of_range.
    const Bytes full = recordHead(1) + Bytes{0x21, 0x00, 0x02, 0x00, 0x02, 0x42, 0x01, 0x00, 0x03, 0x44, 0x01, 0x02};
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(parse(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))), std::out_of_range);
    }
    // A declared length of 0xFFFF with only two bytes behind it.
    const Bytes lying = recordHead(1) + Bytes{0x21, 0x00, 0x01, 0xFF, 0xFF, 0x42, 0x01};
    EXPECT_THROW(parse(lying), std::out_of_range);
}

// Parsing replaces the arrays a reused record holds instead of adding to them.
TEST(HevcDecoderConfigurationRecord, ParseReplacesArrays)
{
    const Bytes bytes = recordHead(1) + Bytes{0x21, 0x00, 0x01, 0x00, 0x02, 0x42, 0x01};
    BitStream first(bytes);
    BitStream second(bytes);
    HevcDecoderConfigurationRecord record;
    // The unit added before parsing, and the arrays from the first parse, must both be gone after
    // the second parse.
    record.addNalUnit({0x40, 0x01}, 32, 0);
    record.parseConfig(first);
    record.parseConfig(second);
    EXPECT_EQ(record.numOfArrays, 1);
    ASSERT_EQ(record.arrays.size(), 1U);
    EXPECT_EQ(record.arrays[0].nalUnits.size(), 1U);
    EXPECT_EQ(write(record), bytes);
}

// Counts and lengths beyond their 16-bit fields are refused rather than cut
// into a record that misparses.
TEST(HevcDecoderConfigurationRecord, WriterRefusesWhatDoesNotFit)
{
    struct Case {
        std::string name;
        void (*build)(HevcDecoderConfigurationRecord&);
    };
    // The cases are a unit one byte too long, one unit too many in a single array, and numOfArrays
    // set to 1 while no arrays are held.
    const Case cases[] = {
        {"unit longer than 65535 bytes",
         [](HevcDecoderConfigurationRecord& r) { r.addNalUnit(Bytes(65536, 0x42), 33, 1); }},
        {"more than 65535 units",
         [](HevcDecoderConfigurationRecord& r) {
             for (int i = 0; i < 65536; ++i) {
                 r.addNalUnit({0x4E, 0x01}, 39, 0);
             }
         }},
        {"numOfArrays out of step", [](HevcDecoderConfigurationRecord& r) { r.numOfArrays = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HevcDecoderConfigurationRecord record;
        c.build(record);
        BitStream stream;
        EXPECT_THROW(record.writeDecConfigRecord(stream), std::runtime_error);
        // The stream stays empty, because each check runs before anything is written.
        EXPECT_EQ(stream.getSize(), 0U);
    }
    HevcDecoderConfigurationRecord limits;
    limits.addNalUnit(Bytes(65535, 0x42), 33, 1);
    // The upper limit itself is accepted: 23 record bytes, plus 3 array header bytes, plus 2
    // length bytes, plus 65535 unit bytes.
    EXPECT_EQ(write(limits).size(), kFreshRecord.size() + 3 + 2 + 65535);
}

// An SPS (with start code) of the given fields, everything after
// log2_max_pic_order_cnt_lsb_minus4 left out.
struct HevcSpsFields {
    // The default SPS is one sub-layer with nesting set, 4:2:0 at 4032 by 3024 with no window, and
    // 8-bit depths.
    std::uint32_t maxSubLayersMinus1 = 0;
    bool temporalIdNesting = true;
    std::uint32_t chromaFormat = 1;
    std::uint32_t width = 4032;
    std::uint32_t height = 3024;
    std::array<std::uint32_t, 4> window{}; // left, right, top, bottom
    bool conformanceWindow = false;
    std::uint32_t bitDepthLuma = 0;
    std::uint32_t bitDepthChroma = 0;
};

Bytes makeHevcSps(const HevcSpsFields& f)
{
    BitWriter w;
    // A header of 0x4201 means type 33 with layer 0; then vps id 0, the sub-layer count and the
    // nesting flag follow.
    w.bits(0x4201, 16).bits(0, 4).bits(f.maxSubLayersMinus1, 3).flag(f.temporalIdNesting);
    // Profile space 1, tier 1, profile 2, compatibility 0x20000000, 48 constraint bits that appear
    // as bytes B0 A0 00 00 00 00, and level 153.
    w.bits(1, 2).flag(true).bits(2, 5).bits(0x20000000, 32).bits(0xB0A000000000ULL, 48).bits(153, 8);
    if (f.maxSubLayersMinus1 > 0) {
        for (std::uint32_t i = 0; i < f.maxSubLayersMinus1; ++i) {
            w.flag(true).flag(true); // both sub-layer profile and level present
        }
        // Pads the sub-layer flags to eight slots, two bits each.
        w.bits(0, 2 * (8 - f.maxSubLayersMinus1));
        for (std::uint32_t i = 0; i < f.maxSubLayersMinus1; ++i) {
            // 44 + 44 bits make up each 88-bit sub-layer profile; the 8 bits after them are the
            // sub-layer level.
            w.bits(0x3FFFFFFFFFFULL, 44).bits(0xFFFFFFFFFFFULL, 44).bits(0xFF, 8);
        }
    }
    // The sps id is ue(0), followed by chroma_format_idc; the reader must skip the
    // separate-colour-plane flag only for value 3.
    w.ue(0).ue(f.chromaFormat);
    if (f.chromaFormat == 3) {
        w.flag(false);
    }
    w.ue(f.width).ue(f.height).flag(f.conformanceWindow);
    if (f.conformanceWindow) {
        for (const std::uint32_t offset : f.window) {
            w.ue(offset);
        }
    }
    // Bit depths minus 8, then log2_max_pic_order_cnt_lsb_minus4 = 4, then trailing bits.
    w.ue(f.bitDepthLuma).ue(f.bitDepthChroma).ue(4).trailingBits();
    return testing_support::withStartCode(w.bytes());
}

TEST(HevcDecoderConfigurationRecord, MakeConfigFromSpsReadsProfileAndFormat)
{
    HevcSpsFields fields;
    fields.maxSubLayersMinus1 = 2;
    fields.temporalIdNesting = false;
    fields.chromaFormat = 2;
    fields.bitDepthLuma = 2;
    fields.bitDepthChroma = 1;
    HevcDecoderConfigurationRecord record;
    record.addNalUnit({0x40, 0x01}, 32, 1);
    record.min_spatial_segmentation_idc = 9;
    record.configurationVersion = 7;
    // The earlier VPS and min_spatial_segmentation_idc must be cleared, while configurationVersion
    // 7, which the SPS does not carry, survives.
    record.makeConfigFromSPS(makeHevcSps(fields), 30.0f);

    EXPECT_EQ(record.configurationVersion, 7);
    EXPECT_EQ(record.numTemporalLayers, 3);
    EXPECT_EQ(record.temporalIdNested, 0);
    EXPECT_EQ(record.general_profile_space, 1);
    EXPECT_EQ(record.general_tier_flag, 1);
    EXPECT_EQ(record.general_profile_idc, 2);
    EXPECT_EQ(record.general_profile_compatibility_flags, 0x20000000U);
    EXPECT_EQ(record.general_constraint_indicator_flags, (Bytes{0xB0, 0xA0, 0, 0, 0, 0}));
    EXPECT_EQ(record.general_level_idc, 153);
    EXPECT_EQ(record.chromaFormat, 2);
    EXPECT_EQ(record.picWidthInLumaSamples, 4032);
    EXPECT_EQ(record.picHeightInLumaSamples, 3024);
    EXPECT_EQ(record.bitDepthLumaMinus8, 2);
    EXPECT_EQ(record.bitDepthChromaMinus8, 1);
    EXPECT_EQ(record.lengthSizeMinusOne, 3);
    EXPECT_EQ(record.constantFrameRate, 0);
    EXPECT_EQ(record.min_spatial_segmentation_idc, 0);
    EXPECT_EQ(record.numOfArrays, 0);
    EXPECT_TRUE(record.arrays.empty());
}

TEST(HevcDecoderConfigurationRecord, AverageFrameRate)
{
    struct Case {
        float frameRate;
        std::uint16_t expected;
    };
    // 29.97 * 256 = 7672.32 rounds to 7672; 300 and 255.99609375 both clamp to 65535, and negative
    // rates clamp to 0.
    const Case cases[] = {{30.0f, 7680}, {300.0f, 65535}, {29.97f, 7672}, {255.99609375f, 65535},
                          {0.0f, 0},     {-5.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameRate);
        HevcDecoderConfigurationRecord record;
        record.makeConfigFromSPS(makeHevcSps({}), c.frameRate);
        EXPECT_EQ(record.getAvgFrameRate(), c.expected);
    }
}

TEST(HevcDecoderConfigurationRecord, PictureSizeAfterConformanceWindow)
{
    struct Case {
        std::string name;
        std::uint32_t chromaFormat;
        std::array<std::uint32_t, 4> window;
        std::uint16_t width;
        std::uint16_t height;
    };
    // For 4:2:2, the width offsets are doubled while the height offsets count once: 4032 - (1 + 1)
    // * 2 = 4028 and 3024 - (3 + 2) = 3019. A window of (1008 + 1008) * 2 = 4032 gives a width of
    // exactly 0.
    const Case cases[] = {
        {"4:2:0", 1, {0, 4, 0, 2}, 4024, 3020},
        {"4:2:2 height offsets count once", 2, {1, 1, 3, 2}, 4028, 3019},
        {"4:4:4", 3, {1, 2, 3, 4}, 4029, 3017},
        {"monochrome", 0, {0, 8, 0, 8}, 4024, 3016},
        {"window as large as the picture", 1, {1008, 1008, 756, 756}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HevcSpsFields fields;
        fields.chromaFormat = c.chromaFormat;
        fields.conformanceWindow = true;
        fields.window = c.window;
        HevcDecoderConfigurationRecord record;
        record.makeConfigFromSPS(makeHevcSps(fields), 30.0f);
        EXPECT_EQ(record.getPicWidth(), c.width);
        EXPECT_EQ(record.getPicHeight(), c.height);
    }
    HevcDecoderConfigurationRecord record;
    record.makeConfigFromSPS(makeHevcSps({}), 30.0f);
    EXPECT_EQ(record.confWinRightOffset, 0);
    EXPECT_EQ(record.getPicWidth(), 4032);
}

// A window larger than the picture, and sizes beyond 16 bits, are refused
// rather than wrapped into a width near 65535 or cut to their low bits.
TEST(HevcDecoderConfigurationRecord, ImpossibleSizesAreRefused)
{
    HevcSpsFields wide;
    wide.conformanceWindow = true;
    // (1000 + 1017) * 2 = 4034, which exceeds 4032, so the width throws; the height has no offsets
    // and stays 3024.
    wide.window = {1000, 1017, 0, 0};
    HevcDecoderConfigurationRecord record;
    record.makeConfigFromSPS(makeHevcSps(wide), 30.0f);
    EXPECT_THROW(record.getPicWidth(), std::runtime_error);
    EXPECT_EQ(record.getPicHeight(), 3024);

    HevcSpsFields huge;
    // 66048 does not fit 16 bits, so narrowSpsValue throws during makeConfigFromSPS.
    huge.width = 65536 + 512;
    EXPECT_THROW(record.makeConfigFromSPS(makeHevcSps(huge), 30.0f), std::runtime_error);

    HevcSpsFields corrupt;
    // 5 fits uint8_t and is stored, so the failure comes later, from the at() lookup in
    // getPicWidth.
    corrupt.chromaFormat = 5;
    record.makeConfigFromSPS(makeHevcSps(corrupt), 30.0f);
    EXPECT_THROW(record.getPicWidth(), std::out_of_range);
}

TEST(HevcDecoderConfigurationRecord, MakeConfigFromTruncatedSpsThrows)
{
    const Bytes sps = makeHevcSps({});
    // Each prefix ends before the SPS fields needed are complete, so reading past the end throws
    // std::out_of_range.
    for (std::size_t cut : {0U, 4U, 6U, 10U, 20U}) {
        SCOPED_TRACE(cut);
        HevcDecoderConfigurationRecord record;
        EXPECT_THROW(record.makeConfigFromSPS(Bytes(sps.begin(), sps.begin() + static_cast<std::ptrdiff_t>(cut)), 30.0f),
                     std::out_of_range);
    }
}

} // namespace
