/*
 * Checks the record's byte layout against hand-built bytes. It covers the default header, parsing
 * with merged arrays and a byte-exact rewrite, a second parse that replaces rather than adds,
 * out-of-range errors on short input, and writer refusals that leave the stream empty. It also
 * checks the temporal layer count taken from SPS or VPS headers built with BitWriter.
 */
#include "heif/common/LhevcDecoderConfigurationRecord.h"

#include "heif/common/BitStream.h"
#include "testing/BitWriter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BitWriter;

// Parses from a fresh stream into a new record, so parsing starts from the defaults.
LhevcDecoderConfigurationRecord parse(const Bytes& bytes)
{
    BitStream stream(bytes);
    LhevcDecoderConfigurationRecord record;
    record.parseConfig(stream);
    return record;
}

Bytes write(const LhevcDecoderConfigurationRecord& record)
{
    BitStream stream;
    record.writeDecConfigRecord(stream);
    return stream.getStorage();
}

TEST(LhevcDecoderConfigurationRecord, FreshRecordWritesDefaults)
{
    // Six header bytes: version 1; F0 00 for reserved ones over a zero segmentation value; FC for
    // reserved ones and parallelism 0; C0 for two reserved ones followed by zero layers, nesting
    // and length size; then 00 arrays.
    EXPECT_EQ(write(LhevcDecoderConfigurationRecord{}), (Bytes{0x01, 0xF0, 0x00, 0xFC, 0xC0, 0x00}));
}

TEST(LhevcDecoderConfigurationRecord, ParsesFieldsAndMergesArrays)
{
    // 1F splits into reserved 00, three temporal layers 011, nesting 1 and length size 11. Then
    // come three arrays: A1 is type 33 with one unit, next is type 32 with none, and last is type
    // 33 with two units.
    const Bytes bytes{0x01, 0x01, 0x23, 0x02, 0x1F, 0x03,
                      0xA1, 0x00, 0x01, 0x00, 0x02, 0x42, 0x09,
                      0x20, 0x00, 0x00,
                      0x21, 0x00, 0x02, 0x00, 0x03, 0x42, 0x09, 0x01, 0x00, 0x05, 0x00, 0x00, 0x01, 0x42, 0x0A};
    const LhevcDecoderConfigurationRecord record = parse(bytes);
    EXPECT_EQ(record.min_spatial_segmentation_idc, 0x123);
    EXPECT_EQ(record.parallelismType, 2);
    EXPECT_EQ(record.numTemporalLayers, 3);
    EXPECT_EQ(record.temporalIdNested, 1);
    EXPECT_EQ(record.lengthSizeMinusOne, 3);
    // The empty type 32 array leaves nothing, and both type 33 arrays merge into one that keeps
    // completeness 1.
    ASSERT_EQ(record.arrays.size(), 1U);
    EXPECT_EQ(record.arrays[0].array_completeness, 1);
    EXPECT_EQ(record.arrays[0].nalUnits,
              (std::vector<Bytes>{{0x42, 0x09}, {0x42, 0x09, 0x01}, {0x42, 0x0A}}));

    Bytes out;
    record.appendParameterSets(out, 33);
    // Three start codes (12 bytes) plus units of 2, 3 and 2 bytes give 19.
    EXPECT_EQ(out, (Bytes{0, 0, 0, 1, 0x42, 0x09, 0, 0, 0, 1, 0x42, 0x09, 0x01, 0, 0, 0, 1, 0x42, 0x0A}));
    // No type 32 array survived, so nothing is appended.
    record.appendParameterSets(out, 32);
    EXPECT_EQ(out.size(), 19U);

    const Bytes written = write(record);
    // Reserved bits come back as ones (F1 23, FE, DF), followed by one array A1 with 3 units, each
    // behind a 16-bit length.
    EXPECT_EQ(written, (Bytes{0x01, 0xF1, 0x23, 0xFE, 0xDF, 0x01, 0xA1, 0x00, 0x03, 0x00, 0x02, 0x42, 0x09, 0x00,
                              0x03, 0x42, 0x09, 0x01, 0x00, 0x02, 0x42, 0x0A}));
    EXPECT_EQ(write(parse(written)), written);
}

TEST(LhevcDecoderConfigurationRecord, ParseReplacesArraysAndBoundsUnits)
{
    // A default header with one array of type 33 holding one unit of length 2, 42 09.
    const Bytes bytes{0x01, 0xF0, 0x00, 0xFC, 0xC0, 0x01, 0x21, 0x00, 0x01, 0x00, 0x02, 0x42, 0x09};
    BitStream first(bytes);
    BitStream second(bytes);
    LhevcDecoderConfigurationRecord record;
    record.parseConfig(first);
    record.parseConfig(second);
    ASSERT_EQ(record.arrays.size(), 1U);
    EXPECT_EQ(record.arrays[0].nalUnits.size(), 1U);

    Bytes lying = bytes;
    // Byte 10 is the low byte of the unit length, and 3 asks for one byte more than is left.
    lying[10] = 0x03;
    EXPECT_THROW(parse(lying), std::out_of_range);
    // Five bytes stop inside the 6-byte header.
    EXPECT_THROW(parse(Bytes(bytes.begin(), bytes.begin() + 5)), std::out_of_range);
}

TEST(LhevcDecoderConfigurationRecord, WriterRefusesWhatDoesNotFit)
{
    LhevcDecoderConfigurationRecord tooLong;
    // 70000 bytes do not fit a 16-bit unit length.
    tooLong.addNalUnit(Bytes(70000, 0x42), 33, 0);
    LhevcDecoderConfigurationRecord tooManyArrays;
    // 256 distinct types give 256 arrays, one more than the 8-bit count allows.
    for (int type = 0; type < 256; ++type) {
        tooManyArrays.addNalUnit({0x42}, static_cast<std::uint8_t>(type), 0);
    }
    for (const auto* record : {&tooLong, &tooManyArrays}) {
        BitStream stream;
        EXPECT_THROW(record->writeDecConfigRecord(stream), std::runtime_error);
        EXPECT_EQ(stream.getSize(), 0U);
    }
}

Bytes makeVps(std::uint32_t maxSubLayersMinus1)
{
    BitWriter w;
    // Fields: the 16-bit NAL header the reader skips, ID 0, two flags, and layers-minus-one 1,
    // followed by the sub-layer field under test. Further bits and trailing bits pad the unit.
    w.bits(0x4001, 16).bits(0, 4).flag(true).flag(true).bits(1, 6).bits(maxSubLayersMinus1, 3).flag(true);
    w.bits(0xFFFF, 16).trailingBits();
    return testing_support::withStartCode(w.bytes());
}

Bytes makeSpsHead(std::uint32_t layerId, std::uint32_t subLayersField)
{
    BitWriter w;
    // SPS head fields: forbidden bit 0, type 33, the layer ID, temporal ID plus one, VPS ID 0,
    // then the 3-bit field under test.
    w.flag(false).bits(33, 6).bits(layerId, 6).bits(1, 3).bits(0, 4).bits(subLayersField, 3).flag(true);
    w.trailingBits();
    return testing_support::withStartCode(w.bytes());
}

TEST(LhevcDecoderConfigurationRecord, TemporalLayersFromSpsOrVps)
{
    struct Case {
        std::string name;
        std::uint32_t layerId;
        std::uint32_t spsField;
        std::uint32_t vpsSubLayersMinus1;
        std::uint8_t expected;
    };
    // Expected results: the base layer uses its own field (2 gives 3), layer 1 with 3 gives 4,
    // layer 1 with 7 takes the VPS value (5 + 1 = 6), and layer 0 keeps 7 (giving 8).
    const Case cases[] = {
        {"base layer SPS", 0, 2, 5, 3},
        {"enhancement layer, own count", 1, 3, 5, 4},
        {"enhancement layer defers to the VPS", 1, 7, 5, 6},
        {"base layer 7 is its own count", 0, 7, 1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LhevcDecoderConfigurationRecord record;
        // The pre-filled array and nesting flag show that the array is emptied and the flag is
        // kept.
        record.addNalUnit({0x40, 0x01}, 32, 0);
        record.temporalIdNested = 1;
        record.makeConfigFromSPS(makeSpsHead(c.layerId, c.spsField), makeVps(c.vpsSubLayersMinus1));
        EXPECT_EQ(record.numTemporalLayers, c.expected);
        EXPECT_EQ(record.lengthSizeMinusOne, 3);
        EXPECT_EQ(record.temporalIdNested, 1);
        EXPECT_TRUE(record.arrays.empty());
    }
}

TEST(LhevcDecoderConfigurationRecord, MakeConfigWithoutStartCodeThrows)
{
    LhevcDecoderConfigurationRecord record;
    // Units without a start code are expected to throw std::out_of_range, both for the SPS and for
    // the VPS.
    EXPECT_THROW(record.makeConfigFromSPS({0x42, 0x09, 0x01}, makeVps(1)), std::out_of_range);
    EXPECT_THROW(record.makeConfigFromSPS(makeSpsHead(1, 7), {0x40, 0x01}), std::out_of_range);
}

} // namespace
