/*
 * Tests the byte-order readers and ParseIfdEntry. Entries are built byte by byte in either order
 * with put16, put32, entry and entryAt, then handed to parse, which passes the whole vector as the
 * block with a chosen entry position and TIFF base. Table-driven cases cover inline values for
 * each format, values reached through an offset from the TIFF base, bounds and overflow rejection,
 * and the state an entry keeps after a failed parse.
 */
#include "exif/ByteOrder.h"
#include "exif/IfdEntryParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& out, uint16_t v, uint8_t order)
{
    // Intel order writes the low byte first; any other order value writes the high byte first.
    if (order == kByteOrderIntel)
        out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
    else
        out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
}

void put32(Bytes& out, uint32_t v, uint8_t order)
{
    if (order == kByteOrderIntel)
        out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    else
        out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A 12-byte entry whose value field is given as its four bytes in file order.
Bytes entry(uint8_t order, uint16_t tag, uint16_t format, uint32_t count, Bytes field)
{
    Bytes out;
    put16(out, tag, order);
    put16(out, format, order);
    put32(out, count, order);
    // The field is appended as given, so it must be four bytes for a 12-byte entry. Bytes past
    // count * width can hold junk, which the parser must ignore.
    out.insert(out.end(), field.begin(), field.end());
    return out;
}

// A 12-byte entry pointing at `offset` from the TIFF base.
Bytes entryAt(uint8_t order, uint16_t tag, uint16_t format, uint32_t count, uint32_t offset)
{
    Bytes field;
    // Writing the offset with put32 makes it read back as the same number in either order.
    put32(field, offset, order);
    return entry(order, tag, format, count, field);
}

IfdEntry parse(const Bytes& block, uint8_t order, uint64_t position = 0, uint64_t base = 0)
{
    // The block length is the vector's size, so each entry and its values must fit in the vector
    // the test builds.
    return ParseIfdEntry(block.data(), position, order, base, block.size());
}

TEST(ByteOrder, ReadsEveryWidthInBothOrders)
{
    const Bytes b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(ReadUInt8(b.data()), 0x01);
    EXPECT_EQ(ReadUInt16Motorola(b.data()), 0x0102);
    EXPECT_EQ(ReadUInt16Intel(b.data()), 0x0201);
    EXPECT_EQ(ReadUInt32Motorola(b.data()), 0x01020304u);
    EXPECT_EQ(ReadUInt32Intel(b.data()), 0x04030201u);
    // A rational reads as two 32-bit halves with the first four bytes in the low half. For
    // example, in Motorola order 01 02 03 04 gives low 0x01020304 and 05 06 07 08 gives high
    // 0x05060708.
    EXPECT_EQ(ReadRationalMotorola(b.data()), 0x0506070801020304ull);
    EXPECT_EQ(ReadRationalIntel(b.data()), 0x0807060504030201ull);
    const Bytes high = {0xFF, 0xFE, 0xFD, 0xFC};
    EXPECT_EQ(ReadUInt16Motorola(high.data()), 0xFFFE);
    EXPECT_EQ(ReadUInt32Intel(high.data()), 0xFCFDFEFFu);
}

TEST(ByteOrder, Names)
{
    EXPECT_STREQ(ByteOrderName(0), "Motorola");
    EXPECT_STREQ(ByteOrderName(1), "Intel");
    // Codes other than 0 and 1 give a null pointer rather than a string.
    EXPECT_EQ(ByteOrderName(2), nullptr);
    EXPECT_EQ(ByteOrderName(255), nullptr);
}

TEST(IfdEntryParser, ReadsTheRawFields)
{
    for (const uint8_t order : {kByteOrderMotorola, kByteOrderIntel}) {
        SCOPED_TRACE(int(order));
        // Every field has distinct bytes, so a swapped or misplaced read fails in both orders.
        const Bytes e = entryAt(order, 0x8769, 4, 0x01020304, 0xA0B0C0D0);
        const RawIfdEntry raw = ReadRawIfdEntry(e.data(), order);
        EXPECT_EQ(raw.tag, 0x8769);
        EXPECT_EQ(raw.format, 4);
        EXPECT_EQ(raw.count, 0x01020304u);
        EXPECT_EQ(raw.valueOrOffset, 0xA0B0C0D0u);
    }
}

TEST(IfdEntryParser, InlineValuesInBothOrders)
{
    struct Case {
        const char* name;
        uint8_t order;
        uint16_t format;
        uint32_t count;
        Bytes field;
        std::vector<uint16_t> shorts;
        std::vector<uint32_t> longs;
        Bytes bytes;
        std::string text;
    };
    // Each case fills only the accessor that matches its format, and the others are expected
    // empty, which exercises the empty fallback. Field bytes past count * width, such as the 9s,
    // must not appear. A count of 0 still counts as inline and gives a valid entry with empty
    // text. UNDEFINED keeps its trailing zero bytes, while ASCII drops a single final NUL.
    const Case cases[] = {
        {"short x2 MM", kByteOrderMotorola, 3, 2, {0, 1, 0, 2}, {1, 2}, {}, {}, ""},
        {"short x2 II", kByteOrderIntel, 3, 2, {1, 0, 2, 0}, {1, 2}, {}, {}, ""},
        {"sshort keeps bits", kByteOrderIntel, 8, 1, {0xFF, 0xFF, 9, 9}, {0xFFFF}, {}, {}, ""},
        {"long MM", kByteOrderMotorola, 4, 1, {0, 0, 0x0F, 0xC0}, {}, {4032}, {}, ""},
        {"long II", kByteOrderIntel, 4, 1, {0xC0, 0x0F, 0, 0}, {}, {4032}, {}, ""},
        {"bytes in file order", kByteOrderIntel, 1, 3, {2, 2, 0, 9}, {}, {}, {2, 2, 0}, ""},
        {"ascii count 4", kByteOrderMotorola, 2, 4, {'a', 'b', 'c', 0}, {}, {}, {}, "abc"},
        {"ascii without nul", kByteOrderIntel, 2, 2, {'N', 'W', 0, 0}, {}, {}, {}, "NW"},
        {"ascii count 0", kByteOrderIntel, 2, 0, {'x', 'y', 0, 0}, {}, {}, {}, ""},
        {"undefined kept whole", kByteOrderIntel, 7, 4, {1, 0, 3, 0}, {}, {}, {}, std::string("\1\0\3\0", 4)},
        {"undefined kept whole MM", kByteOrderMotorola, 7, 2, {0, 0, 9, 9}, {}, {}, {}, std::string(2, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases are inline, so position and base stay 0 and the base is never used.
        const IfdEntry e = parse(entry(c.order, 0x0112, c.format, c.count, c.field), c.order);
        ASSERT_TRUE(e.isValid());
        EXPECT_EQ(e.tag, 0x0112);
        EXPECT_EQ(e.format(), c.format);
        EXPECT_EQ(e.count, c.count);
        EXPECT_EQ(e.shorts(), c.shorts);
        EXPECT_EQ(e.longs(), c.longs);
        EXPECT_EQ(e.bytes(), c.bytes);
        EXPECT_EQ(e.text(), c.text);
    }
}

TEST(IfdEntryParser, ValuesBehindTheOffsetCountFromTheTiffBase)
{
    for (const uint8_t order : {kByteOrderMotorola, kByteOrderIntel}) {
        SCOPED_TRACE(int(order));
        // Prefix of 6 bytes (where "Exif\0\0" sits), entries, then values.
        Bytes block(6, 0xEE);
        // The entries sit at 6, 18 and 30 and end at 42. Their offsets count from base 6, so the
        // text lies at 42..48, the rationals at 48..64 and the shorts at 64..70.
        const Bytes a = entryAt(order, 271, 2, 6, 36);
        const Bytes r = entryAt(order, 33434, 5, 2, 42);
        const Bytes s = entryAt(order, 37396, 3, 3, 58);
        for (const Bytes* e : {&a, &r, &s})
            block.insert(block.end(), e->begin(), e->end());
        // The six-byte prefix plus three 12-byte entries already makes 42 bytes, so this only pins
        // where the values start (base 6 plus offset 36).
        block.resize(42, 0);
        const std::string apple("Apple\0", 6);
        block.insert(block.end(), apple.begin(), apple.end());
        put32(block, 1, order);
        put32(block, 120, order);
        // A numerator of 0xFFFFFFFF checks that the full unsigned 32-bit range survives in the low
        // half.
        put32(block, 0xFFFFFFFF, order);
        put32(block, 7, order);
        put16(block, 2015, order);
        put16(block, 1511, order);
        put16(block, 2217, order);

        // Each parse points at one entry's start, and base 6 makes every offset skip the prefix.
        const IfdEntry text = parse(block, order, 6, 6);
        EXPECT_EQ(text.text(), "Apple");
        const IfdEntry rational = parse(block, order, 18, 6);
        ASSERT_EQ(rational.rationals().size(), 2u);
        EXPECT_EQ(RationalNumerator(rational.rationals()[0]), 1u);
        EXPECT_EQ(RationalDenominator(rational.rationals()[0]), 120u);
        EXPECT_EQ(RationalNumerator(rational.rationals()[1]), 0xFFFFFFFFu);
        EXPECT_EQ(RationalDenominator(rational.rationals()[1]), 7u);
        const IfdEntry shorts = parse(block, order, 30, 6);
        EXPECT_EQ(shorts.shorts(), (std::vector<uint16_t>{2015, 1511, 2217}));
    }
}

TEST(IfdEntryParser, EntriesAndValuesOutsideTheBlockAreInvalid)
{
    const uint8_t order = kByteOrderIntel;
    struct Case {
        const char* name;
        Bytes block;
        uint64_t position;
        bool valid;
    };
    Bytes twentyFour = entry(order, 274, 3, 1, {6, 0, 0, 0});
    // The entry plus 12 zero bytes, used both at position 12 (after trimming to 23 bytes) and at
    // position 30, which lies past the end.
    twentyFour.resize(24, 0);
    // RATIONAL of count 1 whose offset is 4 bytes before the block's end.
    Bytes rational = entryAt(order, 33434, 5, 1, 12);
    // The value needs bytes 12..20 of a 16-byte block, so 8 <= 16 - 0 - 12 fails.
    rational.resize(16, 0);
    // At offset 8 the eight bytes end exactly at 16, which the <= check accepts.
    Bytes rationalFits = entryAt(order, 33434, 5, 1, 8);
    rationalFits.resize(16, 0);
    // The overflow cases rely on 64-bit sums. Count 0x20000001 times 8 is 0x100000008, which a
    // 32-bit product would wrap to 8 and fit at offset 4 in this 12-byte block. Offset 0xFFFFFFFC
    // plus 8 would likewise wrap to 4. Formats 11 and 12 pass despite an offset far outside the
    // block, because they return before any bounds check.
    const Case cases[] = {
        {"entry ends at the block's end", entry(order, 274, 3, 1, {6, 0, 0, 0}), 0, true},
        {"entry ends one byte later", Bytes(twentyFour.begin(), twentyFour.begin() + 23), 12, false},
        {"entry position beyond the block", twentyFour, 30, false},
        {"rational 4 bytes before the end", rational, 0, false},
        {"rational ending at the end", rationalFits, 0, true},
        {"count near 2^32 wraps nothing", entryAt(order, 37500, 7, 0xFFFFFFFF, 0), 0, false},
        {"rational count near 2^32", entryAt(order, 33434, 5, 0x20000001, 4), 0, false},
        {"offset near 2^32", entryAt(order, 271, 2, 8, 0xFFFFFFFC), 0, false},
        {"format 13 unknown", entry(order, 274, 13, 1, {6, 0, 0, 0}), 0, false},
        {"format 0 unknown", entry(order, 274, 0, 1, {6, 0, 0, 0}), 0, false},
        {"format 11 has no values", entryAt(order, 274, 11, 1000, 0xFFFFFF00), 0, true},
        {"format 12 has no values", entryAt(order, 274, 12, 1000, 0xFFFFFF00), 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IfdEntry e = parse(c.block, order, c.position);
        EXPECT_EQ(e.isValid(), c.valid);
        if (!c.valid) {
            // On failure the parsed tag is overwritten, so the raw tag is not kept.
            EXPECT_EQ(e.tag, IfdEntry::kInvalidTag);
        }
    }
}

TEST(IfdEntryParser, FailedTextKeepsAnEmptyStringAndUnknownFormatNone)
{
    // Forty bytes at offset 2 exceed the 12-byte block. The format was set before the check, so
    // the entry stays ASCII with empty text.
    const IfdEntry text = parse(entryAt(kByteOrderMotorola, 271, 2, 40, 2), kByteOrderMotorola);
    EXPECT_FALSE(text.isValid());
    EXPECT_EQ(text.format(), IfdEntry::Ascii);
    EXPECT_EQ(text.text(), "");
    // Format 99 has width 0 and is rejected before setFormat, so the format stays kNoFormat.
    const IfdEntry unknown = parse(entry(kByteOrderIntel, 274, 99, 1, {1, 0, 0, 0}), kByteOrderIntel);
    EXPECT_EQ(unknown.format(), IfdEntry::kNoFormat);
    const IfdEntry fresh;
    EXPECT_EQ(fresh.tag, 255);
    EXPECT_EQ(fresh.format(), 255);
    EXPECT_EQ(fresh.count, 0u);
    EXPECT_EQ(fresh.valueOrOffset, 0u);
}

TEST(IfdEntryParser, NewFormatDropsOldValues)
{
    IfdEntry e = parse(entry(kByteOrderIntel, 258, 3, 2, {8, 0, 8, 0}), kByteOrderIntel);
    ASSERT_EQ(e.shorts().size(), 2u);
    // setFormat replaces the variant, so the two shorts are gone and the text is empty rather than
    // their bytes.
    e.setFormat(IfdEntry::Ascii);
    EXPECT_TRUE(e.shorts().empty());
    EXPECT_EQ(e.text(), "");
}

} // namespace
