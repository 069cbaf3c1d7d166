/*
 * Tests the 'iloc' box against byte strings built with the BoxBytes helpers. They cover parsing
 * each version and field width, the version that writing picks, refusing values too wide for their
 * field, rejecting malformed counts, and the lookup methods with their exact error messages. Most
 * cases parse with parsed<>, check the fields, then write with written() and compare with the
 * input, so one table covers both directions.
 */
#include "heif/common/ItemLocationBox.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testing_support::box_bytes;

namespace {

// Builds an ItemLocation from an ID, a construction method and a base offset, then appends the
// extents in order. An empty list gives an item with no extents, which LookupsAndTheirErrors fills
// in later through addExtent.
ItemLocation location(std::uint32_t id, std::uint32_t method, std::uint64_t baseOffset,
                      std::vector<ItemLocationExtent> extents)
{
    ItemLocation item;
    item.setItemId(id);
    item.setConstructionMethod(method);
    item.setBaseOffset(baseOffset);
    for (const ItemLocationExtent& extent : extents) {
        item.addExtent(extent);
    }
    return item;
}

}  // namespace

// Each case is a box with one item. After parsing, the test checks the version, that item's fields
// and its single extent. Writing the parsed box must then reproduce the input exactly, so the
// field widths and the version survive a round trip.
TEST(ItemLocationBox, ReadsEveryVersionAndFieldWidth)
{
    struct Case
    {
        const char* name;
        Bytes input;
        std::uint8_t version;
        std::uint32_t id;
        std::uint32_t method;
        std::uint64_t baseOffset;
        // Compared whole through the defaulted operator== of ItemLocationExtent, in the order
        // index, offset, length, so {2, 0, 8} in the idat case means index 2, offset 0, length 8.
        ItemLocationExtent extent;
    };
    const Case cases[] = {
        {"version 0, 4-byte fields", fullBox("iloc", 0, 0, cat({u8(0x44), u8(0x40), u16(1), u16(3), u16(0), u32(100),
                                                               u16(1), u32(10), u32(20)})),
         0, 3, 0, 100, {0, 10, 20}},
        {"version 1, 8-byte offset keeps 64 bits", fullBox("iloc", 1, 0, cat({u8(0x84), u8(0x00), u16(1), u16(4),
                                                                              u16(0), u16(0), u16(1),
                                                                              u64(0x100000010ull), u32(5)})),
         1, 4, 0, 0, {0, 0x100000010ull, 5}},
        {"version 1, idat with index", fullBox("iloc", 1, 0, cat({u8(0x44), u8(0x04), u16(1), u16(5), u16(1), u16(0),
                                                                 u16(1), u32(2), u32(0), u32(8)})),
         1, 5, 1, 0, {2, 0, 8}},
        {"version 2 keeps 32-bit IDs", fullBox("iloc", 2, 0, cat({u8(0x48), u8(0x80), u32(1), u32(0x10002), u16(1),
                                                                 u16(0), u64(0x200000000ull), u16(1), u32(1),
                                                                 u64(0x300000000ull)})),
         2, 0x10002, 1, 0x200000000ull, {0, 1, 0x300000000ull}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemLocationBox subject = parsed<ItemLocationBox>(c.input);
        EXPECT_EQ(subject.getVersion(), c.version);
        ASSERT_EQ(subject.getItemCount(), 1u);
        const ItemLocation& item = subject.getItemLocationForID(c.id);
        EXPECT_EQ(item.getConstructionMethod(), c.method);
        EXPECT_EQ(item.getBaseOffset(), c.baseOffset);
        ASSERT_EQ(item.getExtentCount(), 1);
        EXPECT_EQ(item.getExtent(0), c.extent);
        // The version 1 case with construction method 0 also comes back byte for byte, so writing
        // a parsed version 1 box does not lower it to 0.
        EXPECT_EQ(written(subject), c.input);
    }
}

// Two items with a zero base offset width. Item 1 reads a base offset of 0 while its extent length
// of 8 is still read in the right place, and item 2 parses to an empty extent list rather than an
// error.
TEST(ItemLocationBox, BaseOffsetSizeZeroReadsNoBits)
{
    const Bytes input = fullBox("iloc", 0, 0, cat({u8(0x44), u8(0x00), u16(2), u16(1), u16(0), u16(1), u32(7), u32(8),
                                                  u16(2), u16(0), u16(0)}));
    ItemLocationBox subject = parsed<ItemLocationBox>(input);
    ASSERT_EQ(subject.getItemCount(), 2u);
    EXPECT_EQ(subject.getItemLocationForID(1).getBaseOffset(), 0u);
    EXPECT_EQ(subject.getItemLocationForID(1).getExtent(0).extentLength, 8u);
    EXPECT_EQ(subject.getItemLocationForID(2).getExtentCount(), 0);
}

// Each case writes a fresh one-item box and reads it back, so the version checked is the one
// writing chose, not the one setVersion asked for. Construction method 1 raises version 0 to 1, ID
// 0x10000 (one above 0xFFFF) raises 0 or 1 to 2, and version 2 is never lowered.
TEST(ItemLocationBox, VersionFollowsTheContentWhenWritten)
{
    struct Case
    {
        const char* name;
        std::uint8_t startVersion;
        ItemLocation item;
        std::uint8_t writtenVersion;
    };
    const Case cases[] = {
        {"file offsets stay version 0", 0, location(1, 0, 0, {{0, 1, 2}}), 0},
        {"idat moves version 0 to 1", 0, location(1, 1, 0, {{0, 1, 2}}), 1},
        {"version 2 stays 2", 2, location(1, 1, 0, {{0, 1, 2}}), 2},
        {"large ID moves version 0 to 2", 0, location(0x10000, 0, 0, {{0, 1, 2}}), 2},
        {"large ID moves version 1 to 2", 1, location(0x10000, 1, 0, {{0, 1, 2}}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemLocationBox subject;
        subject.setVersion(c.startVersion);
        subject.addLocation(c.item);
        // Only the ID and the construction method are compared after the round trip; offsets and
        // extents are checked by the other tests.
        ItemLocationBox back = parsed<ItemLocationBox>(written(subject));
        EXPECT_EQ(back.getVersion(), c.writtenVersion);
        EXPECT_EQ(back.getItemLocations().at(0).getItemId(), c.item.getItemId());
        EXPECT_EQ(back.getItemLocations().at(0).getConstructionMethod(), c.item.getConstructionMethod());
    }
}

TEST(ItemLocationBox, ValuesThatDoNotFitTheirFieldAreRefused)
{
    ItemLocationBox subject;  // 4-byte offsets and lengths
    // 0x100000000 is 2^32, one past the largest 4-byte value, so the offset cannot be written in a
    // default box and the write below throws.
    subject.addLocation(location(1, 0, 0, {{0, 0x100000000ull, 1}}));
    EXPECT_THROW(written(subject), std::runtime_error);

    // The same box is reused after the failed write and still holds its item. Widening only the
    // offset field is enough, since the length 1 fits 4 bytes.
    subject.setOffsetSize(8);
    ItemLocationBox back = parsed<ItemLocationBox>(written(subject));
    EXPECT_EQ(back.getItemLocationForID(1).getExtent(0).extentOffset, 0x100000000ull);
}

// Each input declares more items or extents than its bytes can hold, and parsing must end in
// std::runtime_error rather than act on the declared count.
TEST(ItemLocationBox, MalformedCountsThrowBeforeAllocating)
{
    struct Case
    {
        const char* name;
        Bytes input;
    };
    const Case cases[] = {
        {"item count past the data", fullBox("iloc", 2, 0, cat({u8(0x44), u8(0x00), u32(0xFFFFFFFF)}))},
        {"extent count past the data", fullBox("iloc", 0, 0, cat({u8(0x44), u8(0x00), u16(1), u16(1), u16(0),
                                                                 u16(0xFFFF), u32(0), u32(0)}))},
        {"many zero-width extents", fullBox("iloc", 0, 0, [] {
             // The loop appends 2000 item entries whose extents take no input bytes, so a few
             // kilobytes describe a very large number of extents; parseItem counts such extents,
             // and the parse must refuse them.
             Bytes payload = cat({u8(0x00), u8(0x00), u16(2000)});
             for (std::uint16_t i = 0; i < 2000; ++i) {
                 payload = cat({payload, u16(i), u16(0), u16(0xFFFF)});
             }
             return payload;
         }())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(parsed<ItemLocationBox>(c.input), std::runtime_error);
    }
    // Field sizes above 8 bytes cannot be read.
    EXPECT_ANY_THROW(parsed<ItemLocationBox>(
        fullBox("iloc", 0, 0, cat({u8(0x94), u8(0x00), u16(1), u16(1), u16(0), u16(1), Bytes(9, 0), u32(0)}))));
}

// addExtent appends to an item found by ID. For the absent ID 4, findItem gives end(),
// hasItemIdEntry and setItemDataReferenceIndex give false, and the other lookups throw the
// messages checked below.
TEST(ItemLocationBox, LookupsAndTheirErrors)
{
    ItemLocationBox subject;
    subject.addLocation(location(3, 0, 0, {}));
    subject.addExtent(3, {0, 5, 6});
    EXPECT_TRUE(subject.hasItemIdEntry(3));
    EXPECT_FALSE(subject.hasItemIdEntry(4));
    EXPECT_EQ(subject.findItem(4), subject.getItemLocations().end());
    EXPECT_TRUE(subject.setItemDataReferenceIndex(3, 2));
    EXPECT_FALSE(subject.setItemDataReferenceIndex(4, 2));
    EXPECT_EQ(subject.getItemLocationForID(3).getDataReferenceIndex(), 2);
    EXPECT_EQ(subject.getItemLocationForID(3).getExtent(0).extentOffset, 5u);

    try {
        subject.getItemLocationForID(4);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ItemLocationBox::getItemLocationForID: invalid item ID");
    }
    try {
        subject.addExtent(4, {});
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ItemLocationBox::addExtent() invalid item id");
    }
    // The item holds only the extent added through addExtent, so index 1 is past the end and
    // getExtent throws std::runtime_error.
    EXPECT_THROW(subject.getItemLocationForID(3).getExtent(1), std::runtime_error);
}
