/*
 * Tests for the H.265 NAL unit helpers: RBSP extraction with emulation-prevention removal,
 * start-code length, header parsing from a stream, and reading type, layer and first-slice flag
 * straight from a unit with start code. Most tests are tables of cases run in a loop, with
 * SCOPED_TRACE naming the failing case. The tests also fix the failure contract: conversion
 * without a start code and two header bytes appends nothing, a unit that is too short throws
 * std::out_of_range, and a unit without a start code throws std::invalid_argument.
 */
#include "heif/common/H265NalUnitHelpers.h"

#include "heif/common/BitStream.h"
#include "testing/BitWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct RbspCase {
    std::string name;
    Bytes input;
    Bytes expected;
};

TEST(H265NalUnitHelpers, RbspConversionRemovesEmulationPrevention)
{
    // In each case the start code is dropped and only a 0x03 preceded by two zeros counted from
    // after the header is removed. For example, 42 01 00 00 03 00 03 gives 42 01 00 00 00 03,
    // because the removal restarts the zero count and the second 03 follows only one new zero.
    // Zeros inside the header do not count, so 00 00 03 07 after a start code is kept whole.
    const RbspCase cases[] = {
        {"three-byte start code", {0x00, 0x00, 0x01, 0x40, 0x01, 0x0C, 0x00, 0x00, 0x03, 0x01},
         {0x40, 0x01, 0x0C, 0x00, 0x00, 0x01}},
        {"two prevention bytes, count restarts",
         {0x00, 0x00, 0x00, 0x01, 0x42, 0x01, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03},
         {0x42, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00}},
        {"three zeros then 03", {0x00, 0x00, 0x01, 0x42, 0x01, 0x00, 0x00, 0x00, 0x03},
         {0x42, 0x01, 0x00, 0x00, 0x00}},
        {"03 after one zero kept", {0x00, 0x00, 0x01, 0x42, 0x01, 0x05, 0x00, 0x03, 0x07},
         {0x42, 0x01, 0x05, 0x00, 0x03, 0x07}},
        {"03 right after header kept", {0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x07},
         {0x00, 0x00, 0x03, 0x07}},
        {"03 after restart needs two new zeros",
         {0x00, 0x00, 0x01, 0x42, 0x01, 0x00, 0x00, 0x03, 0x00, 0x03},
         {0x42, 0x01, 0x00, 0x00, 0x00, 0x03}},
        {"bytes before the start code dropped", {0x99, 0x00, 0x00, 0x01, 0x40, 0x01, 0xAA},
         {0x40, 0x01, 0xAA}},
        {"header only", {0x00, 0x00, 0x01, 0x40, 0x01}, {0x40, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out;
        nalUnitToRbsp(c.input, out);
        EXPECT_EQ(out, c.expected);
    }
}

// The fixture builder's framing must be undone exactly by the conversion,
// zeros inside the two header bytes included.
TEST(H265NalUnitHelpers, RbspConversionUndoesFixtureFraming)
{
    // Each vector is expected RBSP; it contains payload start-code patterns (00 00 01), runs of
    // zeros, and zero header bytes that withStartCode must protect and nalUnitToRbsp must restore.
    const Bytes cases[] = {
        {0x40, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02},
        {0x00, 0x01, 0x00, 0x00, 0x03},
        {0x67, 0x00, 0x00, 0x01, 0x64},
        {0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},
    };
    for (const auto& rbsp : cases) {
        SCOPED_TRACE(::testing::PrintToString(rbsp));
        Bytes out;
        // The round trip must return the original bytes exactly, so withStartCode and
        // nalUnitToRbsp act as inverses on these inputs.
        nalUnitToRbsp(testing_support::withStartCode(rbsp), out);
        EXPECT_EQ(out, rbsp);
    }
}

TEST(H265NalUnitHelpers, RbspConversionAppendsToOutput)
{
    // The pre-filled 0xEE shows that the output is appended to and not cleared.
    Bytes out{0xEE};
    nalUnitToRbsp({0x00, 0x00, 0x01, 0x40, 0x01, 0x0C}, out);
    EXPECT_EQ(out, (Bytes{0xEE, 0x40, 0x01, 0x0C}));
}

// Inputs without a start code followed by two header bytes: the search must
// stay inside the vector (the sanitizer build catches a stray read) and
// nothing is produced.
TEST(H265NalUnitHelpers, RbspConversionWithoutStartCodeAppendsNothing)
{
    // The cases cover an empty input, a start code that is too short, a start code with no header
    // or only one header byte, and a unit with a header but no start code.
    const Bytes cases[] = {
        {},
        {0x00},
        {0x00, 0x00},
        {0x00, 0x00, 0x01},
        {0x00, 0x00, 0x01, 0x40},
        {0x00, 0x00, 0x00, 0x01, 0x40},
        {0x40, 0x01, 0x0C, 0x00, 0x00, 0x03, 0x01},
    };
    for (const auto& input : cases) {
        SCOPED_TRACE(::testing::PrintToString(input));
        // Exact-size heap copies so that a read past the end is a sanitizer error.
        const Bytes exact(input.begin(), input.end());
        Bytes out;
        nalUnitToRbsp(exact, out);
        EXPECT_TRUE(out.empty());
    }
}

struct PeekCase {
    std::string name;
    Bytes unit;
    std::uint32_t type;
    std::uint32_t layer;
    bool firstSlice;
};

TEST(H265NalUnitHelpers, PeekReadsHeaderFields)
{
    // Worked header decode for "layer 63", 43 F9: type is (0x43 >> 1) & 0x3F = 33, and layer is
    // (0x43 & 1) << 5 | (0xF9 >> 3) = 32 + 31 = 63. The byte after the header is the slice byte;
    // its top bit, 0x80, is first_slice_segment_in_pic_flag, and it is read only for types 0..31.
    const PeekCase cases[] = {
        {"VPS", {0x00, 0x00, 0x01, 0x40, 0x01, 0x0C}, 32, 0, false},
        {"SPS layer 1", {0x00, 0x00, 0x00, 0x01, 0x42, 0x09, 0x80}, 33, 1, false},
        {"IDR first slice", {0x00, 0x00, 0x01, 0x26, 0x01, 0x80}, 19, 0, true},
        {"IDR later slice", {0x00, 0x00, 0x01, 0x26, 0x01, 0x00}, 19, 0, false},
        {"layer 32 from low bit of first byte", {0x00, 0x00, 0x01, 0x27, 0x01, 0xFF}, 19, 32, true},
        {"reserved VCL type 31 counts", {0x00, 0x00, 0x01, 0x3E, 0x01, 0x80}, 31, 0, true},
        {"layer 63", {0x00, 0x00, 0x01, 0x43, 0xF9, 0x80}, 33, 63, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getH265NalUnitType(c.unit), c.type);
        EXPECT_EQ(getLayerId(c.unit), c.layer);
        EXPECT_EQ(isFirstVclNaluInPic(c.unit), c.firstSlice);
    }
}

TEST(H265NalUnitHelpers, ParseHeaderFromStream)
{
    struct Case {
        Bytes bytes;
        NalUnitHeader expected;
    };
    // For FF FF, the forbidden bit is dropped, and type 63, layer 63 and temporal id plus one 7
    // are all at their largest values. Every case must leave the stream exactly two bytes in.
    const Case cases[] = {
        {{0x40, 0x01}, {32, 0, 1}},
        {{0x42, 0x09}, {33, 1, 1}},
        {{0x26, 0x07}, {19, 0, 7}},
        {{0xFF, 0xFF}, {63, 63, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        BitStream stream(c.bytes);
        NalUnitHeader header;
        EXPECT_EQ(parseNalUnitHeader(stream, header), 0);
        EXPECT_EQ(header.nal_unit_type, c.expected.nal_unit_type);
        EXPECT_EQ(header.nuh_layer_id, c.expected.nuh_layer_id);
        EXPECT_EQ(header.nuh_temporal_id_plus1, c.expected.nuh_temporal_id_plus1);
        EXPECT_EQ(stream.getByteOffset(), 2U);
    }
}

TEST(H265NalUnitHelpers, StartCodeLength)
{
    struct Case {
        Bytes unit;
        std::size_t expected;
    };
    // A start code needs at least two zeros and then 0x01. 00 01 and 00 00 02 therefore give 0,
    // while a bare 00 00 01 counts as 3 even though no header follows.
    const Case cases[] = {
        {{0x00, 0x00, 0x01, 0x40}, 3},
        {{0x00, 0x00, 0x00, 0x01, 0x40}, 4},
        {{0x00, 0x00, 0x01}, 3},
        {{0x00, 0x01, 0x40}, 0},
        {{0x00, 0x00, 0x02, 0x40}, 0},
        {{0x40, 0x01}, 0},
        {{0x00, 0x00}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.unit));
        EXPECT_EQ(startCodeLength(c.unit), c.expected);
    }
}

// A non-VCL unit needs no slice byte; a VCL unit without one is refused
// instead of read past the end.
TEST(H265NalUnitHelpers, PeekStaysInsideShortUnits)
{
    // A non-VCL VPS (type 32) returns false without reading a slice byte. An IDR (type 19) with no
    // slice byte throws instead.
    EXPECT_FALSE(isFirstVclNaluInPic(Bytes{0x00, 0x00, 0x01, 0x40, 0x01}));
    EXPECT_THROW(isFirstVclNaluInPic(Bytes{0x00, 0x00, 0x01, 0x26, 0x01}), std::out_of_range);
    EXPECT_THROW(getLayerId(Bytes{0x00, 0x00, 0x01, 0x40}), std::out_of_range);
    EXPECT_THROW(getH265NalUnitType(Bytes{0x00, 0x00, 0x01}), std::out_of_range);
}

TEST(H265NalUnitHelpers, PeekRefusesUnitWithoutStartCode)
{
    // The last case has two zeros followed by 0x02. The check that the start code ends in 0x01
    // fails, so each function throws std::invalid_argument.
    const Bytes cases[] = {{}, {0x00, 0x00}, {0x40, 0x01, 0x0C}, {0x00, 0x00, 0x02, 0x40, 0x01}};
    for (const auto& unit : cases) {
        SCOPED_TRACE(::testing::PrintToString(unit));
        EXPECT_THROW(getH265NalUnitType(unit), std::invalid_argument);
        EXPECT_THROW(getLayerId(unit), std::invalid_argument);
        EXPECT_THROW(isFirstVclNaluInPic(unit), std::invalid_argument);
        try {
            getH265NalUnitType(unit);
        } catch (const std::invalid_argument& e) {
            // The exception text is checked only when a throw happened; the EXPECT_THROW lines
            // above already require that it does.
            EXPECT_STREQ(e.what(), "nalUnit[i] == 0x01");
        }
    }
}

} // namespace
