// The small item boxes of a meta box: 'hdlr', 'pitm', 'idat', 'ipro', 'dinf', 'grpl'.
#include "heif/common/DataEntryUrlBox.h"
#include "heif/common/DataEntryUrnBox.h"
#include "heif/common/DataInformationBox.h"
#include "heif/common/GroupsListBox.h"
#include "heif/common/HandlerBox.h"
#include "heif/common/IdCounter.h"
#include "heif/common/ItemDataBox.h"
#include "heif/common/ItemProtectionBox.h"
#include "heif/common/ItemReferenceBox.h"
#include "heif/common/PrimaryItemBox.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace testing_support::box_bytes;

// Each box with no content writes no bytes at all, not even a header.
TEST(ItemBoxes, EmptyOptionalBoxesWriteNothing)
{
    ItemReferenceBox iref;
    ItemDataBox idat;
    ItemProtectionBox ipro;
    GroupsListBox grpl;
    EXPECT_TRUE(written(iref).empty());
    EXPECT_TRUE(written(idat).empty());
    EXPECT_TRUE(written(ipro).empty());
    EXPECT_TRUE(written(grpl).empty());
}

TEST(HandlerBox, ReadsAndWritesTheHandler)
{
    // Layout: a zero word, the handler type, three zero words, then a null-terminated name;
    // writing the parsed box must reproduce the input exactly.
    const Bytes input = fullBox("hdlr", 0, 0, cat({u32(0), str("pict"), u32(0), u32(0), u32(0), str("name", true)}));
    HandlerBox subject = parsed<HandlerBox>(input);
    EXPECT_EQ(subject.getHandlerType(), "pict");
    EXPECT_EQ(subject.getName(), "name");
    EXPECT_EQ(written(subject), input);

    // A name without its terminator ends with the box.
    const Bytes open = fullBox("hdlr", 0, 0, cat({u32(0), str("pict"), u32(0), u32(0), u32(0), str("ab")}));
    EXPECT_EQ(parsed<HandlerBox>(open).getName(), "ab");

    HandlerBox empty;  // a handler type of another length would corrupt the box
    EXPECT_THROW(written(empty), std::runtime_error);
}

TEST(PrimaryItemBox, IdWidthFollowsTheId)
{
    struct Case
    {
        std::uint32_t id;
        Bytes expected;
    };
    // 0xFFFF is the largest ID written as version 0 with a 16-bit field; 0x10000 switches to
    // version 1 with a 32-bit field.
    const Case cases[] = {
        {0xFFFF, fullBox("pitm", 0, 0, u16(0xFFFF))},
        {0x10000, fullBox("pitm", 1, 0, u32(0x10000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PrimaryItemBox subject;
        subject.setItemId(c.id);
        EXPECT_EQ(written(subject), c.expected);
        EXPECT_EQ(parsed<PrimaryItemBox>(c.expected).getItemId(), c.id);
    }
}

TEST(ItemDataBox, OffsetsAndBoundedReads)
{
    ItemDataBox subject;
    // addData returns the offset where the new data starts: 0 for the first three bytes, then 3.
    EXPECT_EQ(subject.addData({1, 2, 3}), 0u);
    EXPECT_EQ(subject.addData({4, 5}), 3u);
    const Bytes expected = box("idat", {1, 2, 3, 4, 5});
    EXPECT_EQ(written(subject), expected);

    ItemDataBox back = parsed<ItemDataBox>(expected);
    Bytes out = {9};
    // readBytes appends to out, so the leading 9 stays, and reading 3 bytes from offset 2 adds 3,
    // 4, 5.
    back.readBytes(out, 2, 3);
    EXPECT_EQ(out, (Bytes{9, 3, 4, 5}));
    // Offset 3 plus length 3 goes past the 5 stored bytes; the next case checks that the wrapped
    // sum of the huge offset and 2 is also rejected.
    EXPECT_THROW(back.readBytes(out, 3, 3), std::out_of_range);
    EXPECT_THROW(back.readBytes(out, 0xFFFFFFFFFFFFFFFFull, 2), std::out_of_range);
}

TEST(ItemProtectionBox, KeepsSchemeBoxesRaw)
{
    const Bytes scheme1 = box("sinf", {1, 2});
    const Bytes scheme2 = box("sinf", {});
    // A 16-bit count of 2 followed by raw 'sinf' boxes, which are kept byte for byte.
    const Bytes input = fullBox("ipro", 0, 0, cat({u16(2), scheme1, scheme2}));
    ItemProtectionBox subject = parsed<ItemProtectionBox>(input);
    ASSERT_EQ(subject.getEntryCount(), 2);
    EXPECT_EQ(subject.getEntry(0).getData(), scheme1);
    EXPECT_THROW(subject.getEntry(2), std::out_of_range);
    EXPECT_EQ(written(subject), input);
    // Adding a third entry returns its index, 2.
    EXPECT_EQ(subject.addEntry({0, 0, 0, 8, 'a', 'b', 'c', 'd'}), 2);

    // A count of 65535 with only one box present must throw.
    EXPECT_THROW(parsed<ItemProtectionBox>(fullBox("ipro", 0, 0, cat({u16(0xFFFF), scheme1}))),
                 std::runtime_error);
}

TEST(DataInformationBox, UrlAndUrnEntries)
{
    // The 'url ' entry has flag 1 and no location; the 'urn ' entry carries a null-terminated name
    // and a null-terminated location.
    const Bytes input = box("dinf", fullBox("dref", 0, 0, cat({u32(2), fullBox("url ", 0, 1, {}),
                                                               fullBox("urn ", 0, 0, cat({str("n", true),
                                                                                          str("l", true)}))})));
    DataInformationBox subject = parsed<DataInformationBox>(input);
    const auto& entries = subject.getDataReferenceBox().getEntries();
    ASSERT_EQ(entries.size(), 2u);
    // A url entry with flag 1 reports an empty location.
    EXPECT_EQ(entries[0]->getLocation(), "");
    EXPECT_EQ(std::dynamic_pointer_cast<DataEntryUrnBox>(entries[1])->getName(), "n");
    EXPECT_EQ(entries[1]->getLocation(), "l");
    EXPECT_EQ(written(subject), input);

    auto local = std::make_shared<DataEntryUrlBox>();
    local->setFlags(1);
    // With flag 1 set, the location is left out of the written bytes, as the expected output
    // shows.
    local->setLocation("ignored");
    DataInformationBox built;
    // Returns 1 for the first entry added.
    EXPECT_EQ(built.addDataEntry(local), 1u);
    EXPECT_EQ(written(built), box("dinf", fullBox("dref", 0, 0, cat({u32(1), fullBox("url ", 0, 1, {})}))));

    struct Case
    {
        const char* name;
        Bytes input;
    };
    const Case bad[] = {
        {"unknown entry", box("dinf", fullBox("dref", 0, 0, cat({u32(1), fullBox("alis", 0, 1, {})})))},
        {"count past the data", box("dinf", fullBox("dref", 0, 0, u32(1000000)))},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(parsed<DataInformationBox>(c.input), std::runtime_error);
    }
    // A 'dinf' without a 'dref' child parses without error.
    EXPECT_NO_THROW(parsed<DataInformationBox>(box("dinf", {})));
}

TEST(GroupsListBox, GroupsKeepTypeIdAndEntities)
{
    resetNextId();
    EntityToGroupBox fresh;
    // After resetNextId a new group's ID is 20000, the counter's starting value.
    EXPECT_EQ(fresh.getGroupId(), 20000u);

    // Each group holds its ID, an entity count, then that many entity IDs; 'ster' has ID 8 and no
    // entities.
    const Bytes input = box("grpl", cat({fullBox("altr", 0, 0, cat({u32(7), u32(2), u32(1), u32(2)})),
                                         fullBox("ster", 0, 0, cat({u32(8), u32(0)}))}));
    GroupsListBox subject = parsed<GroupsListBox>(input);
    const auto& groups = subject.getEntityToGroupBoxes();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].getGroupId(), 7u);
    EXPECT_EQ(groups[0].getEntityIds(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(groups[1].getType(), FourCCInt("ster"));
    EXPECT_EQ(written(subject), input);

    // An entity count of 0x40000000 with no IDs following must throw.
    EXPECT_THROW(parsed<GroupsListBox>(box("grpl", fullBox("altr", 0, 0, cat({u32(7), u32(0x40000000)})))),
                 std::runtime_error);
}
