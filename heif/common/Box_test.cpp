/*
 * Tests the shared box header logic: sizes written into headers, the 64-bit size form, the 16-byte
 * 'uuid' user type, parse-write round trips and std::out_of_range on short headers. Three local
 * box types drive it: PayloadBox is a full box that keeps every byte after its header, PlainBox is
 * a bare header, and ContainerBox cuts its children out with readBox. The tests write boxes after
 * unrelated bytes to show that the size each box records counts from its own start, not from the
 * start of the stream.
 */
#include "heif/common/Box.h"
#include "heif/common/FullBox.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A box with an opaque payload, enough to drive the shared header logic.
class PayloadBox : public FullBox
{
public:
    explicit PayloadBox(FourCCInt boxType = FourCCInt("test"), std::uint8_t version = 0, std::uint32_t flags = 0)
        : FullBox(boxType, version, flags)
    {
    }

    void writeBox(BitStream& bitstr) override
    {
        writeFullBoxHeader(bitstr);
        // updateSize comes after every payload byte so that the size patched into the header
        // covers them; the test with a three-byte payload expects 12 to grow to 15.
        bitstr.writeBytes(payload, static_cast<std::uint32_t>(payload.size()), 0);
        updateSize(bitstr);
    }

    void parseBox(BitStream& bitstr) override
    {
        parseFullBoxHeader(bitstr);
        payload.clear();
        // Takes every remaining byte as payload, so the stream must end where this box ends;
        // readBox provides such a stream.
        bitstr.readBytes(payload, bitstr.getBytesLeft());
    }

    Bytes payload;
};

class PlainBox : public Box
{
public:
    explicit PlainBox(FourCCInt boxType)
        : Box(boxType)
    {
    }
    void writeBox(BitStream& bitstr) override
    {
        writeBoxHeader(bitstr);
        updateSize(bitstr);
    }
    void parseBox(BitStream& bitstr) override { parseBoxHeader(bitstr); }
};

// A container as every parser writes one: children cut by readBox into
// streams of their own, written back into the parent's stream.
class ContainerBox : public Box
{
public:
    ContainerBox()
        : Box(FourCCInt("cont"))
    {
    }
    void writeBox(BitStream& bitstr) override
    {
        writeBoxHeader(bitstr);
        for (auto& child : children) {
            child.writeBox(bitstr);
        }
        updateSize(bitstr);
    }
    void parseBox(BitStream& bitstr) override
    {
        parseBoxHeader(bitstr);
        children.clear();
        // Each readBox cuts exactly one child of its declared size, so the loop ends once the
        // children have used up the parent's bytes.
        while (bitstr.getBytesLeft() != 0) {
            FourCCInt childType;
            BitStream childStream = bitstr.readBox(childType);
            PayloadBox child(childType);
            child.parseBox(childStream);
            children.push_back(child);
        }
    }
    std::vector<PayloadBox> children;
};

TEST(BoxTest, NestedChildrenGetTheirOwnSizes)
{
    ContainerBox container;
    PayloadBox small(FourCCInt("smal"));
    small.payload = {1};
    PayloadBox large(FourCCInt("larg"), 2, 0xABCDEF);
    large.payload = Bytes(300, 0x5A);
    container.children = {small, large};

    BitStream out;
    out.writeUInt32(0xDEADBEEF);  // boxes written after other data
    container.writeBox(out);
    // Four prefix bytes, the container's 8-byte header, 'smal' (12-byte full header + 1 = 13) and
    // 'larg' (12 + 300 = 312).
    ASSERT_EQ(out.getSize(), 4u + 8u + 13u + 312u);
    // The container size 8 + 13 + 312 = 333 = 0x14D is big-endian at bytes 4..7, so byte 6 is 0x01
    // and byte 7 is 0x4D (333 - 256).
    EXPECT_EQ(out.getByte(7), 8u + 13u + 312u - 256u);
    EXPECT_EQ(out.getByte(6), 1u);

    // Skips the prefix so readBox starts at the container header.
    out.skipBytes(4);
    FourCCInt type;
    BitStream cut = out.readBox(type);
    ContainerBox parsed;
    parsed.parseBox(cut);
    ASSERT_EQ(parsed.children.size(), 2u);
    EXPECT_EQ(parsed.children[0].getType(), FourCCInt("smal"));
    EXPECT_EQ(parsed.children[0].payload, Bytes{1});
    EXPECT_EQ(parsed.children[1].getVersion(), 2u);
    EXPECT_EQ(parsed.children[1].getFlags(), 0xABCDEFu);
    EXPECT_EQ(parsed.children[1].payload, large.payload);

    // A child claiming more than its parent holds ends the parse.
    BitStream spoiled(cut.getStorage());
    // Offset 8 is the first child's size field; setting its third byte changes 13 into 0x1000D
    // (65549), which is far more than the container holds.
    spoiled.setByte(8 + 2, 1);
    EXPECT_THROW(parsed.parseBox(spoiled), std::out_of_range);
}

TEST(BoxTest, NewBoxWritesPlainHeader)
{
    PlainBox box(FourCCInt("free"));
    EXPECT_EQ(box.getSize(), 8u);
    BitStream stream;
    stream.writeUInt8(0xEE);  // the box need not start at 0
    box.writeBox(stream);
    // A new PlainBox already reports 8, and writing it after one stray byte still yields size 8.
    EXPECT_EQ(stream.getStorage(), (Bytes{0xEE, 0, 0, 0, 8, 'f', 'r', 'e', 'e'}));
}

TEST(BoxTest, FullBoxWritesVersionAndFlagsAndFixesSize)
{
    PayloadBox box(FourCCInt("test"), 1, 0x000001);
    // A new full box counts its 8-byte header plus 4 bytes of version and flags.
    EXPECT_EQ(box.getSize(), 12u);
    BitStream stream;
    box.writeBox(stream);
    EXPECT_EQ(stream.getStorage(), (Bytes{0, 0, 0, 12, 't', 'e', 's', 't', 1, 0, 0, 1}));

    box.payload = {0xAA, 0xBB, 0xCC};
    BitStream grown;
    box.writeBox(grown);
    EXPECT_EQ(grown.getStorage(), (Bytes{0, 0, 0, 15, 't', 'e', 's', 't', 1, 0, 0, 1, 0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(box.getSize(), 15u);
}

TEST(BoxTest, ParseWriteParseRoundTrips)
{
    // Sizes: 14 = 8 + 4 + 2 payload bytes; 22 = 16 (size 1, type, 64-bit size) + 4 + 2; 30 = 8 +
    // 16 user type + 4 + 2.
    const Bytes cases[] = {
        {0, 0, 0, 14, 'a', 'b', 'c', 'd', 2, 0x12, 0x34, 0x56, 7, 8},
        // size 1 with a 64-bit size: must come back in the same header form
        {0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 22, 0, 0, 0, 3, 0xDE, 0xAD},
        // 'uuid' with a 16-byte user type
        {0, 0, 0, 30, 'u', 'u', 'i', 'd', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0, 0x42,
            0x43},
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        BitStream input(bytes);
        FourCCInt type;
        BitStream child = input.readBox(type);
        PayloadBox box;
        box.parseBox(child);
        EXPECT_EQ(box.getType(), type);
        BitStream output;
        box.writeBox(output);
        // The output must match byte for byte, including the header form that was read.
        EXPECT_EQ(output.getStorage(), bytes);

        PayloadBox again;
        // parseBox reads its own header, so the written bytes can be parsed without going through
        // readBox.
        BitStream reread(output.getStorage());
        again.parseBox(reread);
        EXPECT_EQ(again.payload, box.payload);
        EXPECT_EQ(again.getUserType(), box.getUserType());
    }
}

TEST(BoxTest, LargeSizeHeaderIsParsedWhole)
{
    // Size field 1 means a 64-bit size follows: 0x0000000200000010.
    const Bytes bytes{0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 2, 0, 0, 0, 16};
    BitStream stream(bytes);
    PlainBox box(FourCCInt("none"));
    box.parseBox(stream);
    // getSize keeps the marker value 1, and getLargeSize holds the real size.
    EXPECT_EQ(box.getSize(), 1u);
    EXPECT_EQ(box.getLargeSize(), 0x200000010ull);
    EXPECT_EQ(box.getType(), FourCCInt("mdat"));
    // Only the 16 header bytes are consumed.
    EXPECT_EQ(stream.getBytesLeft(), 0u);
}

TEST(BoxTest, UuidHeaderCarriesSixteenByteUserType)
{
    PlainBox box(FourCCInt("uuid"));
    Box::UserType user{};
    for (std::size_t i = 0; i < user.size(); ++i) {
        user[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    box.setUserType(user);
    BitStream stream;
    box.writeBox(stream);
    // 8-byte header plus the 16-byte user type.
    ASSERT_EQ(stream.getSize(), 24u);
    EXPECT_EQ(stream.getByte(3), 24u);
    EXPECT_EQ(stream.getByte(8), 0xA0u);
    EXPECT_EQ(stream.getByte(23), 0xAFu);

    PlainBox parsed(FourCCInt("none"));
    parsed.parseBox(stream);
    EXPECT_EQ(parsed.getUserType(), user);
}

TEST(BoxTest, AddToSizeCarriesIntoLargeSize)
{
    struct Case {
        const char* name;
        std::uint32_t start;
        std::uint32_t add;
        std::uint32_t expectedSize;
        std::uint64_t expectedLarge;
    };
    // Last case: 0xFFFFFFFC + 8 = 0x100000004 no longer fits in 32 bits, so 8 more bytes for the
    // 64-bit size field give 0x10000000C, and the 32-bit size becomes 1.
    const Case cases[] = {
        {"plain add", 8, 4, 12, 0},
        {"exactly the 32-bit maximum", 0xFFFFFFF0u, 0xF, 0xFFFFFFFFu, 0},
        {"carry adds the 64-bit size field", 0xFFFFFFFCu, 8, 1, 0x10000000Cull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlainBox box(FourCCInt("free"));
        box.setSize(c.start);
        box.addToSize(c.add);
        EXPECT_EQ(box.getSize(), c.expectedSize);
        EXPECT_EQ(box.getLargeSize(), c.expectedLarge);
    }

    // Once the box is in the large form, later additions go to the 64-bit size only.
    PlainBox large(FourCCInt("free"));
    large.setSize(0xFFFFFFFCu);
    large.addToSize(8);
    large.addToSize(0xFFFFFFFFu);
    EXPECT_EQ(large.getSize(), 1u);
    EXPECT_EQ(large.getLargeSize(), 0x10000000Cull + 0xFFFFFFFFull);
}

TEST(BoxTest, ShortHeaderThrowsOutOfRange)
{
    // Each case cuts the header short: inside the type, inside the 64-bit size, and inside the
    // user type.
    const Bytes cases[] = {
        {0, 0, 0, 8, 'f', 'r'},
        {0, 0, 0, 1, 'f', 'r', 'e', 'e', 0, 0},
        {0, 0, 0, 12, 'u', 'u', 'i', 'd', 1, 2, 3},
    };
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        BitStream stream(bytes);
        PlainBox box(FourCCInt("none"));
        EXPECT_THROW(box.parseBox(stream), std::out_of_range);
    }
    // Ten bytes: a full header needs 12, and only 2 of the 4 version and flag bytes are present.
    BitStream noVersion(Bytes{0, 0, 0, 10, 't', 'e', 's', 't', 1, 2});
    PayloadBox full;
    EXPECT_THROW(full.parseBox(noVersion), std::out_of_range);
}

}  // namespace
