/*
 * Checks BitWriter output against hand-written bit strings and withStartCode against expected NAL
 * bytes. bitString reads back exactly bitCount bits from bytes(), so the zero padding in the last
 * byte never enters a comparison. The table-driven tests build a fresh writer for each case and
 * label failures with SCOPED_TRACE.
 */
#include "testing/BitWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::BitWriter;
using Bytes = std::vector<std::uint8_t>;

std::string bitString(const BitWriter& writer)
{
    const Bytes bytes = writer.bytes();
    std::string out;
    for (std::size_t i = 0; i < writer.bitCount(); ++i) {
        // Takes bit i from byte i / 8 at shift 7 - i % 8, the inverse of the packing in bytes().
        out += ((bytes[i / 8] >> (7 - i % 8)) & 1) != 0 ? '1' : '0';
    }
    return out;
}

TEST(BitWriter, ExpGolombCodes)
{
    struct Case {
        std::int64_t value;
        bool isSigned;
        std::string expected;
    };
    // Signed cases follow the se mapping: -1 becomes code number 2 ("011"), and 2 becomes 3
    // ("00100").
    const Case cases[] = {
        {0, false, "1"},      {1, false, "010"},     {2, false, "011"},   {3, false, "00100"},
        {7, false, "0001000"}, {0, true, "1"},       {1, true, "010"},    {-1, true, "011"},
        {2, true, "00100"},   {-2, true, "00101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + (c.isSigned ? " se" : " ue"));
        BitWriter writer;
        if (c.isSigned) {
            writer.se(c.value);
        } else {
            writer.ue(static_cast<std::uint64_t>(c.value));
        }
        EXPECT_EQ(bitString(writer), c.expected);
    }
}

TEST(BitWriter, LongCodeHasThirtyTwoLeadingZeros)
{
    BitWriter writer;
    // 0xFFFFFFFF + 1 is 2^32, a 33-bit code with 32 leading zeros, so 32 + 33 = 65 bits, with the
    // first 1 at index 32.
    writer.ue(0xFFFFFFFFULL);
    EXPECT_EQ(writer.bitCount(), 65U);
    EXPECT_EQ(bitString(writer).find('1'), 32U);
}

TEST(BitWriter, FieldsPackMostSignificantFirstAndPad)
{
    BitWriter writer;
    // 101, then 1, then the stop bit and three zeros gives 10111000 = 0xB8; 0xABC then fills 0xAB
    // and the half byte 0xC, padded to 0xC0.
    writer.bits(5, 3).flag(true).trailingBits().bits(0xABC, 12);
    EXPECT_EQ(writer.bytes(), (Bytes{0xB8, 0xAB, 0xC0}));
}

TEST(BitWriter, StartCodeAndEmulationPrevention)
{
    struct Case {
        const char* name;
        Bytes rbsp;
        Bytes expected;
    };
    // In the first case, 00 00 01 after the header gets 03 before the 01, and a run of four zeros
    // gets 03 before its third zero.
    const Case cases[] = {
        {"prevention byte before 00 to 03 after two zeros",
         {0x42, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05},
         {0x00, 0x00, 0x00, 0x01, 0x42, 0x01, 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x05}},
        // Counting starts after the two header bytes, as the conversion back does.
        {"zero in the second header byte does not count",
         {0x42, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05},
         {0x00, 0x00, 0x00, 0x01, 0x42, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x05}},
        {"two zero header bytes do not count",
         {0x00, 0x00, 0x01, 0x00, 0x00, 0x02},
         {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x02}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing_support::withStartCode(c.rbsp), c.expected);
    }
}

} // namespace
