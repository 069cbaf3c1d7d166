/*
 * Unit tests that pin down how BitStream behaves: reads and writes of up to 64 bits through the
 * pending partial byte, Exp-Golomb decoding, big-endian integers, range checks that throw
 * std::out_of_range, and readBox cutting boxes by their 32-bit, 64-bit or zero size. Most tests
 * are tables whose rows run under SCOPED_TRACE, so a failure names its case. Most rows build a
 * fresh stream, so no state carries from one row to the next.
 */
#include "heif/common/BitStream.h"

#include "heif/common/FourCCInt.h"
#include "heif/common/LogStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One row: the input bytes, the bits consumed first, the width of the read under test, the value
// it must return and where the read position must end up.
struct BitReadCase {
    const char* name;
    Bytes bytes;
    std::uint32_t startBitOffset;  // bits skipped before the read under test
    int count;
    std::uint64_t expected;
    std::uint32_t byteOffsetAfter;
    bool alignedAfter;
};

TEST(BitStreamTest, ReadBitsTable)
{
    // Example, the cross-boundary row: from 0x1F 0xA0, skipping 4 bits leaves the F nibble, and 12
    // more bits give 0xFA0, ending aligned at byte 2. For "ends mid-byte", six bits of 0xF0 are
    // 111100 = 0x3C, which leaves the byte offset at 0 and the stream unaligned.
    const BitReadCase cases[] = {
        {"zero bits leave the stream alone", {0xA5}, 0, 0, 0, 0, true},
        {"three bits of 0xA5", {0xA5}, 0, 3, 5, 0, false},
        {"five bits after three complete the byte", {0xA5}, 3, 5, 5, 1, true},
        {"twelve bits across a byte boundary", {0x1F, 0xA0}, 4, 12, 0xFA0, 2, true},
        {"forty bits keep all forty", {0x01, 0x02, 0x03, 0x04, 0x05}, 0, 40, 0x0102030405ull, 5, true},
        {"sixty-four bits", {0x80, 0, 0, 0, 0, 0, 0, 0x01}, 0, 64, 0x8000000000000001ull, 8, true},
        {"sixty-four bits unaligned", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80}, 1, 64,
            0xFFFFFFFFFFFFFFFFull, 8, false},
        {"ends mid-byte", {0xF0, 0x0F}, 0, 6, 0x3C, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream(c.bytes);
        // A start offset of 0 turns this into readBits(0), which must leave the position alone.
        stream.readBits(static_cast<int>(c.startBitOffset));
        EXPECT_EQ(stream.readBits(c.count), c.expected);
        EXPECT_EQ(stream.getByteOffset(), c.byteOffsetAfter);
        EXPECT_EQ(stream.isByteAligned(), c.alignedAfter);
    }
}

// One byte holds only 8 bits, so asking for 9 throws. A width of 65 is outside 0..64 and throws
// even on an empty stream, while a zero-width read returns 0.
TEST(BitStreamTest, ReadBitsPastEndThrows)
{
    BitStream stream(Bytes{0xAB});
    EXPECT_THROW(stream.readBits(9), std::out_of_range);
    BitStream empty;
    EXPECT_THROW(empty.readBits(1), std::out_of_range);
    EXPECT_THROW(empty.readBits(65), std::out_of_range);
    EXPECT_EQ(empty.readBits(0), 0u);
}

// 5 in three bits is 101, padded by five zero bits to 10100000 = 0xA0; until the eighth bit
// arrives, the bits wait in the pending byte and the size stays 0.
TEST(BitStreamTest, WriteBitsCompletesBytesOnly)
{
    BitStream stream;
    stream.writeBits(5, 3);
    EXPECT_EQ(stream.getSize(), 0u);
    stream.writeBits(0, 5);
    EXPECT_EQ(stream.getStorage(), (Bytes{0xA0}));

    BitStream ones;
    ones.writeBits(1, 1);
    ones.writeBits(0x7F, 7);
    EXPECT_EQ(ones.getStorage(), (Bytes{0xFF}));
}

TEST(BitStreamTest, WriteBitsRoundTripsWideFields)
{
    struct Field {
        std::uint64_t value;
        int count;
    };
    // The widths add up to 188 bits, including a zero-width field that must read back as 0.
    const Field fields[] = {{1, 1}, {0x1234567890ull, 40}, {0, 0}, {0x5, 3}, {0xFFFFFFFFFFFFFFFFull, 64},
        {0x0123456789ABCDEFull, 64}, {0x2A, 7}, {0x1FF, 9}};
    BitStream stream;
    int total = 0;
    for (const auto& f : fields) {
        stream.writeBits(f.value, f.count);
        total += f.count;
    }
    // Only completed bytes reach storage, so pad to the boundary: (8 - 188 % 8) % 8 = 4 bits,
    // giving 192 bits or 24 bytes.
    stream.writeBits(0, (8 - total % 8) % 8);
    ASSERT_EQ(stream.getSize() * 8u, static_cast<std::uint32_t>(total + (8 - total % 8) % 8));
    for (const auto& f : fields) {
        SCOPED_TRACE(f.count);
        EXPECT_EQ(stream.readBits(f.count), f.value);
    }
}

// writeUInt8 goes straight to storage while the four pending bits wait, so 0x11 lands first and
// the pending 0xF0 follows once the second writeBits completes it.
TEST(BitStreamTest, WriteBitsLeavesPendingByteAcrossByteWrites)
{
    BitStream stream;
    stream.writeBits(0xF, 4);
    stream.writeUInt8(0x11);
    stream.writeBits(0x0, 4);
    EXPECT_EQ(stream.getStorage(), (Bytes{0x11, 0xF0}));
}

// A code is n zeros, a 1, then n info bits, and its value is 2^n - 1 + info: 00101 has n = 2 and
// info 1, giving 3 + 1 = 4. The signed form maps odd k to (k + 1) / 2 and even k to -k / 2, so 4
// gives -2.
TEST(BitStreamTest, ExpGolombTable)
{
    struct Case {
        const char* bits;
        std::uint32_t unsignedValue;
        std::int32_t signedValue;
    };
    const Case cases[] = {
        {"1", 0, 0},
        {"010", 1, 1},
        {"011", 2, -1},
        {"00100", 3, 2},
        {"00101", 4, -2},
        {"0001000", 7, 4},
        // 31 zeros: the largest code that fits in 32 bits.
        {"000000000000000000000000000000011111111111111111111111111111111", 0xFFFFFFFEu, -2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        BitStream stream;
        int count = 0;
        for (const char* p = c.bits; *p != '\0'; ++p, ++count) {
            stream.writeBits(*p == '1' ? 1 : 0, 1);
        }
        stream.writeBits(0, (8 - count % 8) % 8);
        EXPECT_EQ(stream.readExpGolomb(), c.unsignedValue);
        // Rewinds to the start so the same bits decode a second time as a signed value.
        stream.reset();
        EXPECT_EQ(stream.readSignedExpGolomb(), c.signedValue);
    }
}

// Field widths for counts, up to the top of the 64-bit range without an
// undefined shift.
TEST(BitStreamTest, CeilLog2Table)
{
    // 65 needs 7 bits because 2^6 = 64 is not above it; 2^63 + 1 needs all 64, and 0 and 1 both
    // need none.
    const std::pair<std::uint64_t, int> cases[] = {
        {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {64, 6}, {65, 7},
        {std::uint64_t{1} << 63, 63}, {(std::uint64_t{1} << 63) + 1, 64}, {UINT64_MAX, 64},
    };
    for (const auto& [n, width] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(ceilLog2(n), width);
    }
}

TEST(BitStreamTest, ExpGolombWithThirtyTwoLeadingZerosThrows)
{
    // Four zero bytes give 32 leading zeros, more than a 32-bit result can hold, so it throws even
    // though ones follow; two zero bytes never reach a 1 bit and run off the end.
    BitStream stream(Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_THROW(stream.readExpGolomb(), std::out_of_range);
    BitStream truncated(Bytes{0, 0});
    EXPECT_THROW(truncated.readExpGolomb(), std::out_of_range);
}

TEST(BitStreamTest, IntegerReadsAndWritesAreBigEndian)
{
    BitStream stream;
    stream.writeUInt8(0x01);
    stream.writeUInt16(0x0203);
    // Only the low 24 bits are written, so 0xFF040506 yields 04 05 06.
    stream.writeUInt24(0xFF040506);
    stream.writeUInt32(0x0708090A);
    stream.writeUInt64(0x0B0C0D0E0F101112ull);
    EXPECT_EQ(stream.getStorage(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(stream.readUInt8(), 0x01u);
    EXPECT_EQ(stream.readUInt16(), 0x0203u);
    EXPECT_EQ(stream.readUInt24(), 0x040506u);
    EXPECT_EQ(stream.readUInt32(), 0x0708090Au);
    EXPECT_EQ(stream.readUInt64(), 0x0B0C0D0E0F101112ull);
    EXPECT_EQ(stream.getBytesLeft(), 0u);
}

// Each row supplies fewer bytes than its read needs, and after the throw the position sits at the
// end: the read consumed what was there before failing, so a caller cannot rely on the position
// staying unchanged across the exception.
TEST(BitStreamTest, ShortReadsThrowAfterConsumingWhatIsThere)
{
    struct Case {
        const char* name;
        std::uint32_t bytesPresent;
        void (*read)(BitStream&);
    };
    const Case cases[] = {
        {"readUInt8", 0, [](BitStream& s) { s.readUInt8(); }},
        {"readUInt16", 1, [](BitStream& s) { s.readUInt16(); }},
        {"readUInt24", 2, [](BitStream& s) { s.readUInt24(); }},
        {"readUInt32", 2, [](BitStream& s) { s.readUInt32(); }},
        {"readUInt64", 7, [](BitStream& s) { s.readUInt64(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream(Bytes(c.bytesPresent, 0x55));
        EXPECT_THROW(c.read(stream), std::out_of_range);
        EXPECT_EQ(stream.getByteOffset(), c.bytesPresent);
    }
}

// On a 4-byte stream, each operation either reaches past index 3 or names a reversed or negative
// range. In the writeBytes row, 2 bytes are taken from offset 1 of a 2-byte source, and a count
// near 2^32 must throw like any other overlong read.
TEST(BitStreamTest, RangeOperationsRefuseToRunPastTheEnd)
{
    struct Case {
        const char* name;
        void (*operation)(BitStream&);
    };
    const Case cases[] = {
        {"skipBytes", [](BitStream& s) { s.skipBytes(5); }},
        {"readBytes", [](BitStream& s) {
             Bytes out;
             s.readBytes(out, 5);
         }},
        {"readBytes huge", [](BitStream& s) {
             Bytes out;
             s.readBytes(out, 0xFFFFFFFFu);
         }},
        {"extract", [](BitStream& s) {
             BitStream out;
             s.extract(2, 6, out);
         }},
        {"extract reversed", [](BitStream& s) {
             BitStream out;
             s.extract(3, 1, out);
         }},
        {"readStringAt", [](BitStream& s) {
             std::string out;
             s.readStringAt(out, 3, 2);
         }},
        {"readStringAt negative", [](BitStream& s) {
             std::string out;
             s.readStringAt(out, -1, 1);
         }},
        {"readString", [](BitStream& s) {
             std::string out;
             s.readString(out, 5);
         }},
        {"getByte", [](BitStream& s) { s.getByte(4); }},
        {"setByte", [](BitStream& s) { s.setByte(4, 0); }},
        {"writeBytes source", [](BitStream& s) { s.writeBytes(Bytes{1, 2}, 2, 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream(Bytes{1, 2, 3, 4});
        EXPECT_THROW(c.operation(stream), std::out_of_range);
    }
}

TEST(BitStreamTest, RangeOperationsWithinTheData)
{
    // Reading "abc" consumes its terminator as well, leaving the position at 4. readStringAt reads
    // at an absolute position and leaves the read position where it was.
    BitStream stream(Bytes{'a', 'b', 'c', 0, 'd', 'e'});
    std::string text;
    stream.readNullTerminatedString(text);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(stream.getByteOffset(), 4u);

    stream.readStringAt(text, 0, 2);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(stream.getByteOffset(), 4u);

    // readBytes appends to what the vector already holds, so the 9 stays in front.
    Bytes out{9};
    stream.readBytes(out, 2);
    EXPECT_EQ(out, (Bytes{9, 'd', 'e'}));
    EXPECT_EQ(stream.getBytesLeft(), 0u);

    // part already holds a byte and has read past it; extract replaces its contents and rewinds
    // its position to 0.
    BitStream part;
    part.writeUInt8(0x77);
    part.readUInt8();
    stream.extract(1, 3, part);
    EXPECT_EQ(part.getStorage(), (Bytes{'b', 'c'}));
    EXPECT_EQ(part.getByteOffset(), 0u);

    // A position past the end reports 0 bytes left.
    stream.setByteOffset(10);
    EXPECT_EQ(stream.getBytesLeft(), 0u);
}

TEST(BitStreamTest, NullTerminatedStringWithoutTerminatorThrowsAtEnd)
{
    // With no terminator, both bytes are consumed before the throw.
    BitStream stream(Bytes{'a', 'b'});
    std::string text;
    EXPECT_THROW(stream.readNullTerminatedString(text), std::out_of_range);
    EXPECT_EQ(stream.getByteOffset(), 2u);
}

TEST(BitStreamTest, WriteEmptyStringWritesNothingAndWarns)
{
    // At log level 1 the warning goes to stdout, where it is captured and matched exactly.
    setLogLevel(1);
    BitStream stream;
    testing::internal::CaptureStdout();
    stream.writeString("");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "BitStream::writeString called for zero-length string.\n");
    EXPECT_EQ(stream.getSize(), 0u);
    stream.writeString("ab");
    stream.writeNullTerminatedString("c");
    EXPECT_EQ(stream.getStorage(), (Bytes{'a', 'b', 'c', 0}));
}

// Writes the size field exactly as given, whatever the real length, followed by the type and
// payload bytes 0, 1, 2 and so on, so that tests can declare sizes that do not match the data.
Bytes boxBytes(std::uint32_t size, const char* type, std::uint32_t payload)
{
    BitStream s;
    s.writeUInt32(size);
    s.writeUInt32(FourCCInt(type).getUInt32());
    for (std::uint32_t i = 0; i < payload; ++i) {
        s.writeUInt8(static_cast<std::uint8_t>(i));
    }
    return s.getStorage();
}

TEST(BitStreamTest, ReadBoxCutsWholeBoxes)
{
    // 10 = an 8-byte header plus 2 payload bytes; the child stream starts at its own offset 0 and
    // the parent moves on by 10.
    Bytes data = boxBytes(10, "free", 2);
    const Bytes second = boxBytes(8, "skip", 0);
    data.insert(data.end(), second.begin(), second.end());
    BitStream stream(data);

    FourCCInt type;
    BitStream first = stream.readBox(type);
    EXPECT_EQ(type, FourCCInt("free"));
    EXPECT_EQ(first.getSize(), 10u);
    EXPECT_EQ(first.getByteOffset(), 0u);
    EXPECT_EQ(stream.getByteOffset(), 10u);

    BitStream next = stream.readBox(type);
    EXPECT_EQ(type, FourCCInt("skip"));
    EXPECT_EQ(next.getStorage(), second);
    EXPECT_EQ(stream.getBytesLeft(), 0u);
}

TEST(BitStreamTest, ReadBoxLargeSizeUsesAllSixtyFourBits)
{
    // A size field of 1 means a 64-bit largesize follows the type. 24 = 4 + 4 + 8 + 8, which is
    // the whole stream.
    BitStream s;
    s.writeUInt32(1);
    s.writeUInt32(FourCCInt("mdat").getUInt32());
    s.writeUInt64(24);
    s.writeUInt64(0x1122334455667788ull);
    FourCCInt type;
    BitStream box = s.readBox(type);
    EXPECT_EQ(box.getSize(), 24u);
    EXPECT_EQ(box.getStorage(), s.getStorage());

    // A largesize of 2^32 + 24 must not be taken as 24.
    BitStream huge;
    // The low 32 bits of 0x100000018 are 24, which the data could satisfy; the full value runs
    // past the end and must throw.
    huge.writeUInt32(1);
    huge.writeUInt32(FourCCInt("mdat").getUInt32());
    huge.writeUInt64(0x100000018ull);
    huge.writeUInt64(0);
    EXPECT_THROW(huge.readBox(type), std::out_of_range);
}

TEST(BitStreamTest, ReadBoxSizeZeroRunsToTheEnd)
{
    // Size 0 takes everything that is left: 8 header bytes plus 5 payload bytes.
    Bytes data = boxBytes(0, "mdat", 5);
    BitStream stream(data);
    FourCCInt type;
    BitStream box = stream.readBox(type);
    EXPECT_EQ(box.getStorage(), data);
    EXPECT_EQ(stream.getBytesLeft(), 0u);
}

TEST(BitStreamTest, ReadBoxRejectsMalformedSizes)
{
    // 20 bytes are declared and present, but a uuid header with its 16-byte user type needs 24. A
    // largesize of 12 is below the 16 bytes its own header needs.
    Bytes uuidTooShort = boxBytes(20, "uuid", 12);
    Bytes largeTooSmall = boxBytes(1, "free", 0);
    largeTooSmall.insert(largeTooSmall.end(), {0, 0, 0, 0, 0, 0, 0, 12});
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"size smaller than header", boxBytes(4, "free", 8)},
        {"size 7", boxBytes(7, "free", 8)},
        {"size past the end", boxBytes(20, "free", 4)},
        {"uuid without room for user type", uuidTooShort},
        {"largesize smaller than header", largeTooSmall},
        {"truncated header", Bytes{0, 0, 0, 8, 'f'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream stream(c.data);
        FourCCInt type;
        // Every case throws and leaves the parent with nothing left to read.
        EXPECT_THROW(stream.readBox(type), std::out_of_range);
        // Nothing is left to read, so a child loop over getBytesLeft() ends.
        EXPECT_EQ(stream.getBytesLeft(), 0u);
    }
}

TEST(BitStreamTest, ChildLoopOverMalformedDataTerminates)
{
    // A container loop as every parser writes it: it must end on any input.
    const Bytes inputs[] = {boxBytes(0, "free", 0), boxBytes(3, "free", 0), Bytes{0, 0, 0}};
    for (const auto& data : inputs) {
        BitStream stream(data);
        int iterations = 0;
        try {
            while (stream.getBytesLeft() != 0 && iterations < 10) {
                FourCCInt type;
                stream.readBox(type);
                ++iterations;
            }
        } catch (const std::out_of_range&) {
        }
        EXPECT_LT(iterations, 10);
    }
}

TEST(BitStreamTest, SizeResetAndClear)
{
    BitStream stream(Bytes{1, 2, 3});
    stream.readBits(3);
    // setSize pads with zero bytes when it grows and truncates when it shrinks; reset returns to
    // byte 0 and drops the partial bit position.
    stream.setSize(5);
    EXPECT_EQ(stream.getStorage(), (Bytes{1, 2, 3, 0, 0}));
    stream.setSize(2);
    EXPECT_EQ(stream.getSize(), 2u);
    stream.reset();
    EXPECT_TRUE(stream.isByteAligned());
    EXPECT_EQ(stream.getByteOffset(), 0u);
    stream.skipBytes(2);
    // clear empties the storage but leaves the byte offset at 2.
    stream.clear();
    EXPECT_EQ(stream.getSize(), 0u);
    EXPECT_EQ(stream.getByteOffset(), 2u);
}

}  // namespace
