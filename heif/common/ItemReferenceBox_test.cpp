/*
 * Tests that add groups targets, that the ID width follows the box version, and that malformed
 * child boxes make parsing throw. Expected boxes are built with the byte helpers.
 */
#include "heif/common/ItemReferenceBox.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testing_support::box_bytes;

TEST(ItemReferenceBox, AddGroupsTargetsBySourceAndType)
{
    ItemReferenceBox subject;
    subject.add(FourCCInt("dimg"), 1, 2);
    subject.add(FourCCInt("dimg"), 1, 3);
    subject.add(FourCCInt("thmb"), 1, 4);
    const auto dimg = subject.getReferencesByType(FourCCInt("dimg"));
    ASSERT_EQ(dimg.size(), 1u);
    EXPECT_EQ(dimg[0].getToItemIds(), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(subject.getReferencesByType(FourCCInt("thmb")).size(), 1u);

    // Version 0 layout of each reference: a 16-bit source, a 16-bit target count, then 16-bit
    // targets, so 'dimg' holds 1 → {2, 3}.
    const Bytes expected = fullBox("iref", 0, 0, cat({box("dimg", cat({u16(1), u16(2), u16(2), u16(3)})),
                                                      box("thmb", cat({u16(1), u16(1), u16(4)}))}));
    EXPECT_EQ(written(subject), expected);
    ItemReferenceBox back = parsed<ItemReferenceBox>(expected);
    EXPECT_EQ(back.getReferencesByType(FourCCInt("thmb"))[0].getFromItemId(), 1u);
    // Writing the parsed box again must give the same bytes.
    EXPECT_EQ(written(back), expected);
}

TEST(ItemReferenceBox, LargeIds)
{
    ItemReferenceBox small;
    try {
        // A version 0 box given a target above 0xFFFF.
        small.add(FourCCInt("auxl"), 1, 70000);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ItemReferenceBox::add can not add large item IDs to box version 0");
    }

    ItemReferenceBox large;
    large.setVersion(1);
    large.add(FourCCInt("auxl"), 1, 70000);
    // Version 1 widens the source and targets to 32 bits, while the target count stays 16 bits.
    const Bytes expected = fullBox("iref", 1, 0, box("auxl", cat({u32(1), u16(1), u32(70000)})));
    EXPECT_EQ(written(large), expected);

    // A reference with a large ID added as a whole moves the box to version 1
    // instead of cutting the ID to 16 bits.
    SingleItemTypeReferenceBox reference;
    reference.setType(FourCCInt("cdsc"));
    reference.setFromItemId(0x10005);
    reference.addToItemId(1);
    ItemReferenceBox upgraded;
    upgraded.addReference(reference);
    // writeBox sees ID 0x10005 and raises the box to version 1 before writing.
    ItemReferenceBox back = parsed<ItemReferenceBox>(written(upgraded));
    EXPECT_EQ(back.getVersion(), 1);
    EXPECT_EQ(back.getReferencesByType(FourCCInt("cdsc")).at(0).getFromItemId(), 0x10005u);
}

TEST(ItemReferenceBox, MalformedReferencesThrow)
{
    struct Case
    {
        const char* name;
        Bytes input;
    };
    // The cases are a target count of 3 with only one target present, a child size of 40 that runs
    // past the box, and a size of 4, which is below the 8 bytes a box header takes.
    const Case cases[] = {
        {"count past the reference's end", fullBox("iref", 0, 0, box("dimg", cat({u16(1), u16(3), u16(2)})))},
        {"reference larger than the box", fullBox("iref", 0, 0, cat({u32(40), str("dimg"), u16(1)}))},
        {"reference smaller than its header", fullBox("iref", 0, 0, cat({u32(4), str("dimg")}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(parsed<ItemReferenceBox>(c.input));
    }
}
