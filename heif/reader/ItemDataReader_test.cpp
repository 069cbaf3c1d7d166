/*
 * Tests ItemDataReader against a 256-byte input in which the byte at each position equals the
 * position, so each expected result shows where it was read from. Each table case builds a
 * MetaBox, reads item 1 with an input end of 256, and expects either the bytes or a
 * FILE_READ_ERROR with the given text. Further tests cover the byte budget, errors passed through
 * from other classes, and 'iloc' version 2 read back from written boxes.
 */
#include "heif/reader/ItemDataReader.h"

#include "heif/reader/ImageFileReaderInterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Exception = ImageFileReaderInterface::FileReaderException;

const char* const readError = "Error while reading item data.";
const char* const offsetError = "Error while reading item data. Faulty offset in iloc, or damaged file?";

// 256 counting bytes: an item at offset o of length n reads o, o+1, ...
std::string countingInput()
{
    std::string bytes(256, '\0');
    std::iota(bytes.begin(), bytes.end(), '\0');
    return bytes;
}

Bytes counting(std::uint8_t from, std::size_t length)
{
    Bytes bytes(length);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

ItemLocationExtent extent(std::uint64_t offset, std::uint64_t length, std::uint64_t index = 0)
{
    ItemLocationExtent result;
    result.extentIndex = index;
    result.extentOffset = offset;
    result.extentLength = length;
    return result;
}

// Each item is declared as an Exif item and given one location, with the method and base offset
// stored as given.
void addLocation(MetaBox& meta, std::uint32_t itemId, std::uint32_t method, std::uint64_t baseOffset,
                 const std::vector<ItemLocationExtent>& extents)
{
    meta.addItem(itemId, "Exif", "", false);
    ItemLocation location;
    location.setItemId(itemId);
    location.setConstructionMethod(method);
    location.setBaseOffset(baseOffset);
    for (const ItemLocationExtent& e : extents) {
        location.addExtent(e);
    }
    meta.getItemLocationBox().addLocation(location);
}

// Item 1 read from the counting input; nullopt expects the error message.
struct Case
{
    const char* name;
    std::function<void(MetaBox&)> build;
    std::optional<Bytes> bytes;
    const char* error = nullptr;
};

TEST(ItemDataReaderTest, LocationsInTheInputAndInItemData)
{
    // Base 100 with extents (10,3) then (0,2) gives 110 111 112 100 101. 250 plus 6 ends exactly
    // at 256 and is allowed. A base of 2^32 plus 16 is past the end and gives the offset text
    // rather than a wrapped 32-bit position. ~0 plus 2 overflows in add. Lengths of 2^31 and
    // 2^31+4 sum in 64 bits to far more than the input, instead of wrapping to 4.
    const Case cases[] = {
        {"two extents in extent order",
         [](MetaBox& m) { addLocation(m, 1, 0, 100, {extent(10, 3), extent(0, 2)}); },
         Bytes{110, 111, 112, 100, 101}},
        {"an extent ending at the last byte", [](MetaBox& m) { addLocation(m, 1, 0, 0, {extent(250, 6)}); },
         counting(250, 6)},
        {"an offset above 4 GiB is not cut to 32 bits",
         [](MetaBox& m) { addLocation(m, 1, 0, 0x100000000ull, {extent(16, 4)}); }, std::nullopt, offsetError},
        {"base offset plus offset overflowing 64 bits",
         [](MetaBox& m) { addLocation(m, 1, 0, ~0ull, {extent(2, 4)}); }, std::nullopt, readError},
        {"an extent running past the input", [](MetaBox& m) { addLocation(m, 1, 0, 0, {extent(200, 0xFFFFFFFF)}); },
         std::nullopt, readError},
        {"lengths whose 32-bit sum wraps to a small number",
         [](MetaBox& m) { addLocation(m, 1, 0, 0, {extent(0, 0x80000000), extent(0, 0x80000004)}); }, std::nullopt,
         readError},
        {"no extents", [](MetaBox& m) { addLocation(m, 1, 0, 0, {}); }, std::nullopt, "No extents given for an item."},
        {"an unknown construction method", [](MetaBox& m) { addLocation(m, 1, 3, 0, {extent(0, 1)}); }, std::nullopt,
         "Unknown ItemLocationBox version and/or construction method."},
        {"item data",
         [](MetaBox& m) {
             m.getItemDataBox().addData(Bytes{9, 8, 7, 6, 5});
             // 'idat' holds 9 8 7 6 5. Base 1 with extent (2,2) reads from position 3 and gives 6
             // 5; extent (0,1) then reads from position 1 and gives 8.
             addLocation(m, 1, 1, 1, {extent(2, 2), extent(0, 1)});
         },
         Bytes{6, 5, 8}},
        {"item data range past its end",
         [](MetaBox& m) {
             m.getItemDataBox().addData(Bytes{9, 8, 7});
             // Offset 2 plus 2 bytes needs 4 of the 3 bytes, so readBytes refuses it.
             addLocation(m, 1, 1, 0, {extent(2, 2)});
         },
         std::nullopt, readError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetaBox meta;
        c.build(meta);
        // A fresh stream for each case, so no case sees positions or flags left by another.
        std::istringstream input(countingInput());
        Bytes data;
        try {
            // A temporary reader is enough, since each read starts its own Walk and keeps nothing
            // afterwards.
            ItemDataReader(input, 256).read(meta, 1, data);
            ASSERT_TRUE(c.bytes.has_value()) << "no error";
            EXPECT_EQ(data, *c.bytes);
        } catch (const Exception& error) {
            ASSERT_FALSE(c.bytes.has_value()) << error.what();
            EXPECT_EQ(error.getStatusCode(), ImageFileReaderInterface::FILE_READ_ERROR);
            EXPECT_STREQ(error.what(), c.error);
        }
        // A failed read leaves the stream usable for the next one.
        EXPECT_TRUE(input.good());
    }
}

TEST(ItemDataReaderTest, ItemsCutFromOtherItems)
{
    // Item 10 holds bytes 0..9 of the input; the items under test refer to it
    // (or to each other) with 'iloc' references.
    const auto withSource = [](MetaBox& m) { addLocation(m, 10, 0, 0, {extent(0, 10)}); };
    // Item 10 reads bytes 0 to 9, so results cut from it show their offsets directly. Extents
    // (2,3) and (8,0) give 2 3 4 and 8 9. Indexes 2 and 1 with offset 1 give 101 from item 11 and
    // 1 from item 10. Item 2 holds 4 to 9, so offset 1, length 2 of it gives 5 6.
    const Case cases[] = {
        {"a cut and a cut to the end",
         [&](MetaBox& m) {
             withSource(m);
             addLocation(m, 1, 2, 0, {extent(2, 3), extent(8, 0)});
             m.addItemReference(FourCCInt("iloc"), 1, 10);
         },
         Bytes{2, 3, 4, 8, 9}},
        {"extent indexes pick the referenced item",
         [&](MetaBox& m) {
             withSource(m);
             addLocation(m, 11, 0, 0, {extent(100, 4)});
             m.getItemLocationBox().setIndexSize(4);
             addLocation(m, 1, 2, 0, {extent(1, 1, 2), extent(1, 1, 1)});
             m.addItemReference(FourCCInt("iloc"), 1, 10);
             m.addItemReference(FourCCInt("iloc"), 1, 11);
         },
         Bytes{101, 1}},
        {"a chain of three",
         [&](MetaBox& m) {
             withSource(m);
             addLocation(m, 2, 2, 0, {extent(4, 6)});
             m.addItemReference(FourCCInt("iloc"), 2, 10);
             addLocation(m, 1, 2, 0, {extent(1, 2)});
             m.addItemReference(FourCCInt("iloc"), 1, 2);
         },
         Bytes{5, 6}},
        {"a cut past the referenced item's end",
         [&](MetaBox& m) {
             withSource(m);
             // Offset 8 leaves 2 of the 10 bytes, fewer than the 3 asked for.
             addLocation(m, 1, 2, 0, {extent(8, 3)});
             m.addItemReference(FourCCInt("iloc"), 1, 10);
         },
         std::nullopt, readError},
        {"an offset past the referenced item's end",
         [&](MetaBox& m) {
             withSource(m);
             // Offset 11 is past the 10 bytes even though the length is 0.
             addLocation(m, 1, 2, 0, {extent(11, 0)});
             m.addItemReference(FourCCInt("iloc"), 1, 10);
         },
         std::nullopt, readError},
        {"no 'iloc' reference", [&](MetaBox& m) { addLocation(m, 1, 2, 0, {extent(0, 1)}); }, std::nullopt, readError},
        {"an item built from itself",
         [&](MetaBox& m) {
             addLocation(m, 1, 2, 0, {extent(0, 1)});
             // Item 1 is still on the path when itemBytes is asked for it as its own source.
             m.addItemReference(FourCCInt("iloc"), 1, 1);
         },
         std::nullopt, readError},
        {"two items built from each other",
         [&](MetaBox& m) {
             addLocation(m, 1, 2, 0, {extent(0, 1)});
             addLocation(m, 2, 2, 0, {extent(0, 1)});
             // Reading 1 puts it on the path, 2 follows, and then 2's source, item 1, is found on
             // the path.
             m.addItemReference(FourCCInt("iloc"), 1, 2);
             m.addItemReference(FourCCInt("iloc"), 2, 1);
         },
         std::nullopt, readError},
        {"a chain deeper than the limit",
         [&](MetaBox& m) {
             withSource(m);
             // 1 -> 101 -> 102 -> ... -> 140 -> 10
             addLocation(m, 1, 2, 0, {extent(0, 1)});
             m.addItemReference(FourCCInt("iloc"), 1, 101);
             for (std::uint32_t id = 101; id <= 140; ++id) {
                 addLocation(m, id, 2, 0, {extent(0, 1)});
                 m.addItemReference(FourCCInt("iloc"), id, id == 140 ? 10 : id + 1);
             }
         },
         std::nullopt, readError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetaBox meta;
        c.build(meta);
        std::istringstream input(countingInput());
        Bytes data;
        try {
            ItemDataReader(input, 256).read(meta, 1, data);
            ASSERT_TRUE(c.bytes.has_value()) << "no error";
            EXPECT_EQ(data, *c.bytes);
        } catch (const Exception& error) {
            ASSERT_FALSE(c.bytes.has_value()) << error.what();
            EXPECT_EQ(error.getStatusCode(), ImageFileReaderInterface::FILE_READ_ERROR);
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

TEST(ItemDataReaderTest, ItemsBuiltFromManyLargeItemsStayWithinTheBudget)
{
    // Items 20..29 each copy the whole of item 10 (100 bytes); item 1 takes
    // one byte of each. Reading item 1 holds 1100 bytes for a 10-byte result:
    // scaled up, a small file could make one read hold gigabytes.
    MetaBox meta;
    // Item 10 is 100 input bytes. An index size of 4 makes the extent indexes count.
    addLocation(meta, 10, 0, 0, {extent(0, 100)});
    meta.getItemLocationBox().setIndexSize(4);
    std::vector<ItemLocationExtent> picks;
    for (std::uint32_t i = 0; i < 10; ++i) {
        // Extent (0,0,1) takes the whole of the first and only source, so each of items 20 to 29
        // is a 100-byte copy of item 10.
        addLocation(meta, 20 + i, 2, 0, {extent(0, 0, 1)});
        meta.addItemReference(FourCCInt("iloc"), 20 + i, 10);
        meta.addItemReference(FourCCInt("iloc"), 1, 20 + i);
        // Extent i takes byte i of the i-th source, item 20+i, which is byte i of the input.
        picks.push_back(extent(i, 1, i + 1));
    }
    addLocation(meta, 1, 2, 0, picks);

    std::istringstream input(countingInput());
    Bytes data;
    // The read holds 100 bytes for item 10 and 1000 for items 20 to 29, 1100 in all, which is
    // under 2000.
    ItemDataReader(input, 256, 2000).read(meta, 1, data);
    EXPECT_EQ(data, counting(0, 10));
    try {
        // With a budget of 1000 the tenth copy fails, because 1000 bytes are already held and 100
        // more would pass the budget.
        ItemDataReader(input, 256, 1000).read(meta, 1, data);
        ADD_FAILURE() << "read past the budget";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getStatusCode(), ImageFileReaderInterface::FILE_READ_ERROR);
        EXPECT_STREQ(error.what(), readError);
    }
}

TEST(ItemDataReaderTest, ExtentIndexPastTheReferenceListAndUnknownItemsPassTheirErrorsOn)
{
    MetaBox meta;
    addLocation(meta, 10, 0, 0, {extent(0, 10)});
    meta.getItemLocationBox().setIndexSize(4);
    // Index 2 with a single reference is past the list and comes out as std::out_of_range, not as
    // a FileReaderException.
    addLocation(meta, 1, 2, 0, {extent(0, 1, 2)});
    meta.addItemReference(FourCCInt("iloc"), 1, 10);
    std::istringstream input(countingInput());
    Bytes data;
    ItemDataReader reader(input, 256);
    EXPECT_THROW(reader.read(meta, 1, data), std::out_of_range);
    // Item 99 has no 'iloc' entry, and the lookup's own exception reaches the caller.
    EXPECT_THROW(reader.read(meta, 99, data), std::runtime_error);
}

TEST(ItemDataReaderTest, VersionTwoLocationsReadLikeVersionOne)
{
    // Item IDs above 0xFFFF make the box model write 'iloc' version 2.
    MetaBox written;
    written.setHandlerType("pict");
    written.addIloc(70000, 20, 4, 100);
    written.addIdatItem(70001, "Exif", "", Bytes{7, 7, 7});
    BitStream stream;
    written.writeBox(stream);
    stream.reset();
    MetaBox meta;
    meta.parseBox(stream);
    // Guards the premise: with version 0, the input branch would be taken whatever the method.
    ASSERT_EQ(meta.getItemLocationBox().getVersion(), 2);

    std::istringstream input(countingInput());
    ItemDataReader reader(input, 256);
    Bytes data;
    reader.read(meta, 70000, data);
    // The item written with addIloc reads back as four input bytes from position 120.
    EXPECT_EQ(data, counting(120, 4));
    reader.read(meta, 70001, data);
    // The 'idat' item still uses construction method 1 under version 2.
    EXPECT_EQ(data, (Bytes{7, 7, 7}));
}

}  // namespace
