/*
 * Builds 'iinf' and 'infe' wire bytes with the box_bytes helpers, parses them and checks the
 * fields. For well-formed input it also checks that writing reproduces the same bytes. The cases
 * cover ID ordering, every entry version, the version 1 extension and how entries copy, promotion
 * to a wider ID field, recovery from damaged entries, and the queries by item type.
 */
#include "heif/common/FDItemInfoExtension.h"
#include "heif/common/ItemInfoBox.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testing_support::box_bytes;

namespace {

// A version 2 entry: 16-bit ID, zero protection index, four-character type without terminator,
// null-terminated name, then any type-specific extras.
Bytes infe2(std::uint16_t id, const std::string& type, const std::string& name, const Bytes& extras = {})
{
    return fullBox("infe", 2, 0, cat({u16(id), u16(0), str(type), str(name, true), extras}));
}

// A version 0 box with a 16-bit count. The count need not match the entries that follow, which
// lets the malformed cases be built.
Bytes iinf(std::uint16_t count, const Bytes& entries)
{
    return fullBox("iinf", 0, 0, cat({u16(count), entries}));
}

}  // namespace

TEST(ItemInfoBox, EntriesComeOutInAscendingIdOrder)
{
    // The entries are given as ID 2 then ID 1. Parsing puts them in map order, and writing emits 1
    // before 2.
    const Bytes input = iinf(2, cat({infe2(2, "hvc1", "b"), infe2(1, "Exif", "a")}));
    ItemInfoBox subject = parsed<ItemInfoBox>(input);
    EXPECT_EQ(subject.getItemIds(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(subject.getItemById(1u).getItemType(), "Exif");

    const Bytes expected = iinf(2, cat({infe2(1, "Exif", "a"), infe2(2, "hvc1", "b")}));
    EXPECT_EQ(written(subject), expected);
}

// Each entry is read within its own size: an XMP ("mime") entry with or without
// its optional content encoding never costs the entry after it.
TEST(ItemInfoBox, MimeEntriesKeepTheFollowingEntry)
{
    struct Case
    {
        const char* name;
        Bytes mimeExtras;
        std::string encoding;
    };
    // Three forms of the optional encoding: absent, present but empty (a single zero byte), and
    // present with a value. The empty form reads back as an empty string.
    const Case cases[] = {
        {"without encoding", str("application/rdf+xml", true), ""},
        {"with empty encoding", cat({str("application/rdf+xml", true), u8(0)}), ""},
        {"with encoding", cat({str("application/rdf+xml", true), str("gzip", true)}), "gzip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the mime entry first, the next entry's bytes must not be read as its encoding. With
        // it last, the encoding sits at the very end of the box.
        for (const bool mimeLast : {false, true}) {
            SCOPED_TRACE(mimeLast ? "mime entry last" : "mime entry first");
            const Bytes mime = infe2(5, "mime", "XMP", c.mimeExtras);
            const Bytes exif = infe2(6, "Exif", "");
            ItemInfoBox subject = parsed<ItemInfoBox>(iinf(2, mimeLast ? cat({exif, mime}) : cat({mime, exif})));
            ASSERT_EQ(subject.getEntryCount(), 2u);
            const ItemInfoEntry entry = subject.getItemById(5u);
            EXPECT_EQ(entry.getContentType(), "application/rdf+xml");
            EXPECT_EQ(entry.getContentEncoding(), c.encoding);
            EXPECT_EQ(subject.getItemById(6u).getItemType(), "Exif");
        }
    }
}

TEST(ItemInfoEntry, EveryVersionReadsAndWritesItsFields)
{
    struct Case
    {
        const char* name;
        Bytes input;
        std::uint32_t id;
        std::string itemType;
        std::string itemName;
        std::string contentType;
        std::string uriType;
    };
    // The version 0 input ends with u8(0), an empty content encoding that version 0 always writes,
    // so the round trip matches. Version 3 is needed for the 32-bit ID 0x12345. Version 4 has no
    // ID field, so the ID reads as 0 and nothing is written for it.
    const Case cases[] = {
        {"version 0", fullBox("infe", 0, 0, cat({u16(7), u16(0), str("name", true), str("text/plain", true), u8(0)})),
         7, "", "name", "text/plain", ""},
        {"version 2 hvc1", infe2(8, "hvc1", "img"), 8, "hvc1", "img", "", ""},
        {"version 2 mime without encoding", infe2(10, "mime", "XMP", str("application/rdf+xml", true)), 10, "mime",
         "XMP", "application/rdf+xml", ""},
        {"version 2 uri", infe2(9, "uri ", "u", str("urn:x", true)), 9, "uri ", "u", "", "urn:x"},
        {"version 3", fullBox("infe", 3, 0, cat({u32(0x12345), u16(0), str("grid"), str("g", true)})), 0x12345,
         "grid", "g", "", ""},
        {"version 4 has no ID", fullBox("infe", 4, 0, cat({u16(0), str("Exif"), str("", true)})), 0, "Exif", "",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemInfoEntry entry = parsed<ItemInfoEntry>(c.input);
        EXPECT_EQ(entry.getItemId(), c.id);
        EXPECT_EQ(entry.getItemType(), c.itemType);
        EXPECT_EQ(entry.getItemName(), c.itemName);
        EXPECT_EQ(entry.getContentType(), c.contentType);
        EXPECT_EQ(entry.getItemUriType(), c.uriType);
        EXPECT_EQ(written(entry), c.input);
    }
}

TEST(ItemInfoEntry, VersionOneCarriesTheFileDeliveryExtension)
{
    // A version 1 entry followed by the "fdel" extension type and its fields. The content length
    // 0x100000001 needs more than 32 bits, and the group count 2 is followed by group IDs 11 and
    // 12.
    const Bytes input = fullBox("infe", 1, 0,
                                cat({u16(3), u16(1), str("n", true), str("t", true), str("e", true), str("fdel"),
                                     str("loc", true), str("md5", true), u64(0x100000001ull), u64(2), u8(2), u32(11),
                                     u32(12)}));
    ItemInfoEntry entry = parsed<ItemInfoEntry>(input);
    const auto* extension = dynamic_cast<const FDItemInfoExtension*>(entry.getItemInfoExtension());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getContentLocation(), "loc");
    EXPECT_EQ(extension->getContentLength(), 0x100000001ull);
    EXPECT_EQ(extension->getNumberOfGroupIds(), 2);
    EXPECT_EQ(extension->getGroupId(1), 12u);
    EXPECT_EQ(entry.getItemProtectionIndex(), 1);

    // The copy is taken before the extension is removed from entry. Writing the copy still yields
    // the full input, which shows the copy holds an extension of its own rather than a shared one.
    const ItemInfoEntry copy = entry;  // a copy owns its own extension
    entry.setItemInfoExtension(nullptr);
    ItemInfoEntry copied = copy;
    EXPECT_EQ(written(copied), input);

    // The extension is optional: without one the entry ends after its strings.
    const Bytes plain = fullBox("infe", 1, 0, cat({u16(3), u16(1), str("n", true), str("t", true), str("e", true)}));
    // Version 1 without an extension writes only the ID, protection index and three strings.
    EXPECT_EQ(written(entry), plain);
    EXPECT_EQ(parsed<ItemInfoEntry>(plain).getItemInfoExtension(), nullptr);
    EXPECT_THROW(FDItemInfoExtension().setGroupId(256, 1), std::out_of_range);
}

TEST(ItemInfoEntry, LargeIdMovesVersionTwoToThree)
{
    ItemInfoEntry entry;
    entry.setVersion(2);
    entry.setItemId(0x10001);
    entry.setItemType("hvc1");
    // ID 0x10001 does not fit 16 bits, so the version 2 entry is written, and read back, as
    // version 3.
    ItemInfoEntry back = parsed<ItemInfoEntry>(written(entry));
    EXPECT_EQ(back.getVersion(), 3);
    EXPECT_EQ(back.getItemId(), 0x10001u);

    // A default entry is version 0, whose 16-bit ID field makes writing throw.
    ItemInfoEntry old;  // versions 0 and 1 have no room for it
    old.setItemId(0x10001);
    EXPECT_THROW(written(old), std::runtime_error);
}

TEST(ItemInfoBox, MalformedInputThrowsOrDropsOnlyTheDamagedEntry)
{
    // A count above what the bytes hold keeps the entries that are there.
    EXPECT_TRUE(parsed<ItemInfoBox>(fullBox("iinf", 1, 0, u32(0xFFFFFFFF))).getItemIds().empty());
    EXPECT_EQ(parsed<ItemInfoBox>(iinf(3, infe2(1, "hvc1", ""))).getItemIds(), std::vector<std::uint32_t>{1});
    EXPECT_EQ(parsed<ItemInfoBox>(fullBox("iinf", 1, 0, cat({u32(0xFFFFFFFF), infe2(7, "hvc1", ""), infe2(2, "Exif", "")})))
                  .getItemIds(),
              (std::vector<std::uint32_t>{2, 7}));

    // An entry whose fields run past its own end is dropped; the next one stays.
    const Bytes cut = fullBox("infe", 2, 0, cat({u16(4), u16(0), str("hv")}));
    ItemInfoBox subject = parsed<ItemInfoBox>(iinf(2, cat({cut, infe2(5, "hvc1", "")})));
    EXPECT_EQ(subject.getItemIds(), std::vector<std::uint32_t>{5});
    // The two getItemById overloads report a missing ID differently: the const one throws
    // std::runtime_error, the mutable one std::out_of_range.
    EXPECT_THROW(static_cast<const ItemInfoBox&>(subject).getItemById(4), std::runtime_error);
    EXPECT_THROW(subject.getItemById(4u) = ItemInfoEntry(), std::out_of_range);

    // So is a last entry whose declared size runs past the end of the box.
    const Bytes overlong = cat({u32(100), str("infe"), u8(2), u8(0), u8(0), u8(0), u16(7)});
    EXPECT_EQ(parsed<ItemInfoBox>(iinf(2, cat({infe2(5, "hvc1", ""), overlong}))).getItemIds(),
              std::vector<std::uint32_t>{5});
}

TEST(ItemInfoBox, QueriesByItemType)
{
    ItemInfoBox subject = parsed<ItemInfoBox>(
        iinf(4, cat({infe2(1, "grid", ""), infe2(2, "hvc1", ""), infe2(3, "hvc1", ""), infe2(9, "hvc1", "")})));
    EXPECT_EQ(subject.getItemCountOfType("hvc1"), 3u);
    EXPECT_EQ(subject.getItemCountOfType("Exif"), 0u);
    // The 99 is set in advance to show that a match overwrites it with position 2.
    std::uint32_t position = 99;
    const auto third = subject.getItemOfTypeById("hvc1", 9, position);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(position, 2u);
    // ID 1 exists but has type grid, so there is no hvc1 match.
    EXPECT_FALSE(subject.getItemOfTypeById("hvc1", 1, position).has_value());
    ASSERT_TRUE(subject.getItemOfTypeByIndex("hvc1", 1).has_value());
    EXPECT_EQ(subject.getItemOfTypeByIndex("hvc1", 1)->getItemId(), 3u);
    // Index 3 is one past the last of the three hvc1 entries.
    EXPECT_FALSE(subject.getItemOfTypeByIndex("hvc1", 3).has_value());
    EXPECT_EQ(subject.getItemsByType("grid").size(), 1u);

    ItemInfoEntry duplicate;
    duplicate.setItemId(1);
    duplicate.setItemType("Exif");
    // The entry used to show that an added duplicate ID is ignored.
    subject.addItemInfoEntry(duplicate);  // the first entry of an ID stays
    EXPECT_EQ(subject.getItemById(1u).getItemType(), "grid");
}
