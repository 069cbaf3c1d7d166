/*
 * Tests MetaBox both through its builder API and on meta boxes assembled by hand from byte
 * helpers. builtMetaBox supplies content with items, locations, references, properties and a
 * group, which is used for the round-trip and truncation tests. The other tests feed crafted
 * children: unknown types, sizes too small for a header, 'dinf', 'ipro', and repeated children
 * pushed to 16-bit count limits. The ImageGrid test checks both the 16-bit and the 32-bit
 * encodings.
 */
#include "heif/common/ImageGrid.h"
#include "heif/common/ImageRotation.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/MetaBox.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testing_support::box_bytes;

namespace {

// A meta box with every kind of content the builder can add.
MetaBox builtMetaBox()
{
    MetaBox meta;
    meta.setHandlerType("pict");
    meta.setPrimaryItem(1);
    meta.addItem(1, "grid", "", false);
    // A location may be added before its item's 'infe' entry; item 2's entry follows two lines
    // later.
    meta.addIloc(2, 1000, 500, 0);
    // Appends a second extent to item 2's location. The result is {0,1000,500} then {0,1500,20}.
    meta.addIlocExtent(2, 1500, 20);
    meta.addItem(2, "hvc1", "", true);
    // The base offset of 4000 goes into the item's 'iloc' entry, not into an extent.
    meta.addFileItem(3, "hvc1", "thumb", 4000);
    // Data stored in 'idat' gets construction method 1. The 3 bytes become extent {0,0,3}, and the
    // 2 added next land after them at offset 3 as {0,3,2}.
    meta.addIdatItem(4, "Exif", "", {1, 2, 3});
    meta.addIdatExtent(4, {4, 5});
    meta.addItemReference(FourCCInt("dimg"), 1, 2);
    meta.addItemReference(FourCCInt("thmb"), 3, 1);
    meta.addItemReference(FourCCInt("cdsc"), 4, 1);
    // The first property takes container slot 0 and the rotation takes slot 1, marked essential
    // for item 1.
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(64, 48), {1, 2}, false);
    auto rotation = std::make_shared<ImageRotation>();
    rotation->setAngle(90);
    meta.addProperty(rotation, {1}, true);
    // The index given here is 1-based, so 1 associates item 3 with slot 0, the 'ispe'. The test
    // below reads it back as index 0.
    meta.addProperty(1, {3}, false);
    meta.addEntityGroup(FourCCInt("altr"), {1, 3});
    return meta;
}

Bytes writtenMeta(MetaBox& meta)
{
    return written(meta);
}

MetaBox parsedMeta(const Bytes& bytes)
{
    return parsed<MetaBox>(bytes);
}

}  // namespace

TEST(MetaBox, BuilderContentSurvivesAWriteAndParse)
{
    MetaBox built = builtMetaBox();
    const Bytes bytes = writtenMeta(built);
    MetaBox meta = parsedMeta(bytes);

    EXPECT_EQ(meta.getHandlerType(), "pict");
    EXPECT_EQ(meta.getPrimaryItemBox().getItemId(), 1u);
    EXPECT_EQ(meta.getItemInfoBox().getItemIds(), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(meta.getItemInfoBox().getItemById(2u).getFlags(), 1u);
    EXPECT_EQ(meta.getItemInfoBox().getItemById(3u).getItemName(), "thumb");

    const ItemLocationBox& iloc = meta.getItemLocationBox();
    // Version 1 is expected because construction methods can be stored only in 'iloc' versions 1
    // and 2.
    EXPECT_EQ(iloc.getVersion(), 1);
    EXPECT_EQ(iloc.getItemLocationForID(2).getExtentList(),
              (std::vector<ItemLocationExtent>{{0, 1000, 500}, {0, 1500, 20}}));
    EXPECT_EQ(iloc.getItemLocationForID(3).getBaseOffset(), 4000u);
    EXPECT_EQ(iloc.getItemLocationForID(4).getConstructionMethod(), 1u);
    EXPECT_EQ(iloc.getItemLocationForID(4).getExtentList(), (std::vector<ItemLocationExtent>{{0, 0, 3}, {0, 3, 2}}));
    Bytes exif;
    for (const ItemLocationExtent& extent : iloc.getItemLocationForID(4).getExtentList()) {
        // readBytes appends, so the two extents rebuild the bytes 1 to 5 in order.
        meta.getItemDataBox().readBytes(exif, extent.extentOffset, extent.extentLength);
    }
    EXPECT_EQ(exif, (Bytes{1, 2, 3, 4, 5}));

    EXPECT_EQ(meta.getItemReferenceBox().getReferencesByType(FourCCInt("dimg")).at(0).getToItemIds(),
              std::vector<std::uint32_t>{2});
    EXPECT_EQ(meta.getItemReferenceBox().getReferencesByType(FourCCInt("cdsc")).at(0).getFromItemId(), 4u);

    ItemPropertiesBox& iprp = meta.getItemPropertiesBox();
    EXPECT_EQ(iprp.getItemProperties(1), (std::vector<ItemPropertyInfo>{{PropertyType::Ispe, 0, false},
                                                                         {PropertyType::Irot, 1, true}}));
    EXPECT_EQ(iprp.getItemProperties(3), (std::vector<ItemPropertyInfo>{{PropertyType::Ispe, 0, false}}));
    const auto rotation =
        std::dynamic_pointer_cast<ImageRotation>(iprp.getItemPropertyContainer().getProperty(1));
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->getAngle(), 90);

    const auto& groups = meta.getGroupsListBox().getEntityToGroupBoxes();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].getEntityIds(), (std::vector<std::uint32_t>{1, 3}));

    EXPECT_EQ(writtenMeta(meta), bytes);  // parse-write gives the same bytes
    EXPECT_EQ(writtenMeta(built), bytes);  // and writing twice too
}

TEST(MetaBox, OnlyKnownChildrenAreRead)
{
    // The unknown child 'abcd' is skipped, so every member keeps its default and there is no
    // 'ipro' entry to return.
    MetaBox meta = parsedMeta(fullBox("meta", 0, 0, box("abcd", {1, 2, 3})));
    EXPECT_EQ(meta.getItemInfoBox().getEntryCount(), 0u);
    EXPECT_EQ(meta.getItemLocationBox().getItemCount(), 0u);
    EXPECT_EQ(meta.getHandlerType(), "");
    EXPECT_THROW(meta.getProtectionSchemeInfo(0), std::out_of_range);
}

// A child that claims too few bytes for its own header cannot be stepped over:
// the parse must end there rather than loop; size 0 runs to the end of 'meta'.
TEST(MetaBox, ChildrenWithoutAUsableSizeEndTheParse)
{
    const Bytes pitm = fullBox("pitm", 0, 0, u16(3));
    for (const std::uint32_t size : {1u, 4u, 7u}) {
        SCOPED_TRACE(size);
        // Sizes 1, 4 and 7 are all below the 8-byte box header, so the parse cannot step over the
        // child and must throw.
        EXPECT_THROW(parsedMeta(fullBox("meta", 0, 0, cat({pitm, u32(size), str("free"), pitm}))), std::out_of_range);
    }
    // This child has size 0, type 'pitm', version and flags 0, and item ID 9. A size of 0 runs to
    // the end of 'meta'.
    MetaBox toTheEnd = parsedMeta(fullBox("meta", 0, 0, cat({u32(0), str("pitm"), u32(0), u16(9)})));
    EXPECT_EQ(toTheEnd.getPrimaryItemBox().getItemId(), 9u);
}

TEST(MetaBox, DataInformationIsReadButNeverWritten)
{
    const Bytes hdlr = fullBox("hdlr", 0, 0, cat({u32(0), str("pict"), u32(0), u32(0), u32(0), u8(0)}));
    // A 'dref' with one self-contained 'url ' entry, flag 1, so 'dinf' has content to read.
    const Bytes dinf = box("dinf", fullBox("dref", 0, 0, cat({u32(1), fullBox("url ", 0, 1, {})})));
    MetaBox meta = parsedMeta(fullBox("meta", 0, 0, cat({hdlr, dinf})));
    EXPECT_EQ(meta.getDataInformationBox().getDataReferenceBox().getEntries().size(), 1u);
    const Bytes out = writtenMeta(meta);
    // A byte search for the type code shows whether a box of that type was written.
    const std::string text(out.begin(), out.end());
    EXPECT_EQ(text.find("dinf"), std::string::npos);
    EXPECT_NE(text.find("hdlr"), std::string::npos);
}

TEST(MetaBox, ProtectionSchemesAndItemInfoCopies)
{
    const Bytes sinf = box("sinf", {9});
    // An 'ipro' with an entry count of 1 and one 'sinf'. getData returns the whole 'sinf' box,
    // header included.
    const Bytes ipro = fullBox("ipro", 0, 0, cat({u16(1), sinf}));
    MetaBox meta = parsedMeta(fullBox("meta", 0, 0, ipro));
    EXPECT_EQ(meta.getProtectionSchemeInfo(0).getData(), sinf);
    EXPECT_THROW(meta.getProtectionSchemeInfo(1), std::out_of_range);

    ItemInfoBox other(1);
    ItemInfoEntry entry;
    entry.setItemId(7);
    other.addItemInfoEntry(entry);
    meta.setItemInfoBox(other);
    // setItemInfoBox takes the given box's version as well as its entries.
    EXPECT_EQ(meta.getItemInfoBox().getVersion(), 1);
    EXPECT_EQ(meta.getItemInfoBox().getItemIds(), std::vector<std::uint32_t>{7});
}

// A file cut anywhere inside its meta box fails cleanly instead of giving a
// partly filled box.
TEST(MetaBox, EveryPrefixThrows)
{
    MetaBox built = builtMetaBox();
    const Bytes whole = writtenMeta(built);
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        // Any exception type passes; the test only requires that no prefix parses.
        EXPECT_ANY_THROW(parsedMeta(prefix));
    }
}

TEST(ImageGrid, SixteenAndThirtyTwoBitSizes)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        ImageGrid grid;
    };
    const Case cases[] = {
        {"16-bit", {0x00, 0x00, 0x01, 0x02, 0x0F, 0x00, 0x08, 0x70}, {1, 2, 3840, 2160}},
        {"32-bit", {0x00, 0x01, 0x01, 0x02, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x08, 0x70}, {1, 2, 3840, 2160}},
        {"wide output", cat({u8(0), u8(1), u8(0), u8(7), u32(70000), u32(100)}), {0, 7, 70000, 100}},
        {"tall output", cat({u8(0), u8(1), u8(9), u8(0), u32(10), u32(0x10000)}), {9, 0, 10, 0x10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitStream input(c.bytes);
        EXPECT_EQ(parseImageGrid(input), c.grid);
        BitStream output;
        writeImageGrid(c.grid, output);
        BitStream back(output.getStorage());
        EXPECT_EQ(parseImageGrid(back), c.grid);
    }
    BitStream sixteen;
    writeImageGrid({1, 2, 3840, 2160}, sixteen);
    // Values that fit 16 bits are written in the short form, giving exactly the bytes of the first
    // case. The 70000 and 0x10000 cases exceed 65535 and round trip only if the writer switches to
    // 32 bits.
    EXPECT_EQ(sixteen.getStorage(), cases[0].bytes);
}

// Children of one type are read into the same member; whatever that member then
// holds must still be writable and readable again.
TEST(MetaBox, RepeatedChildrenStayWithinTheLimits)
{
    const Bytes manyZeroWidthExtents =
        fullBox("iloc", 0, 0, cat({u8(0x00), u8(0x00), u16(1), u16(1), u16(0), u16(0xFFFF)}));
    EXPECT_NO_THROW(parsedMeta(fullBox("meta", 0, 0, manyZeroWidthExtents)));
    // A second copy is read into the same member and pushes it past its limits, so the parse
    // throws std::runtime_error.
    EXPECT_THROW(parsedMeta(fullBox("meta", 0, 0, cat({manyZeroWidthExtents, manyZeroWidthExtents}))),
                 std::runtime_error);

    const Bytes pitm = fullBox("pitm", 0, 0, u16(3));
    const Bytes hdlr = fullBox("hdlr", 0, 0, cat({u32(0), str("pict"), u32(0), u32(0), u32(0), u8(0)}));
    // Of the two 'pitm' children the later one is read last; the written output must then parse
    // and write again unchanged.
    MetaBox twice = parsedMeta(fullBox("meta", 0, 0, cat({hdlr, pitm, manyZeroWidthExtents, pitm})));
    const Bytes out = writtenMeta(twice);
    MetaBox again = parsedMeta(out);
    EXPECT_EQ(writtenMeta(again), out);
    EXPECT_EQ(again.getItemLocationBox().getItemLocationForID(1).getExtentList().size(), 0xFFFFu);

    // Entries of two 'ipro' children together must still fit the 16-bit count.
    Bytes schemes;
    // 0x8000 is 32768 empty 'sinf' boxes. Two such 'ipro' children hold 65536 entries, one more
    // than a 16-bit count allows.
    for (int i = 0; i < 0x8000; ++i) {
        const Bytes scheme = box("sinf", {});
        schemes.insert(schemes.end(), scheme.begin(), scheme.end());
    }
    const Bytes ipro = fullBox("ipro", 0, 0, cat({u16(0x8000), schemes}));
    EXPECT_NO_THROW(parsedMeta(fullBox("meta", 0, 0, ipro)));
    EXPECT_THROW(parsedMeta(fullBox("meta", 0, 0, cat({ipro, ipro}))), std::runtime_error);
}
