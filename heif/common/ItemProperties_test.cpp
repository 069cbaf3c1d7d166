/*
 * Tests the item property boxes: how 'ipma' picks its version and index width and where its limits
 * lie, deduplication in 'ipco', 'iprp' lookups over known and unknown properties, and the child
 * order 'iprp' requires. They also cover the type code getPropertyType gives each property class
 * and the byte layout of several simple properties and of the image overlay. Inputs are built with
 * the BoxBytes helpers, and most checks both parse and write, so a round trip must reproduce the
 * input.
 */
#include "heif/common/AuxiliaryTypeProperty.h"
#include "heif/common/AvcConfigurationBox.h"
#include "heif/common/CleanAperture.h"
#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/ImageMirror.h"
#include "heif/common/ImageOverlay.h"
#include "heif/common/ImageRelativeLocationProperty.h"
#include "heif/common/ImageRotation.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/ItemPropertiesBox.h"
#include "heif/common/LayerSelectorProperty.h"
#include "heif/common/LayeredHevcConfigurationItemProperty.h"
#include "heif/common/OperatingPointsInformation.h"
#include "heif/common/TargetOlsProperty.h"
#include "heif/common/UnknownProperty.h"
#include "testing/BoxBytes.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace testing_support::box_bytes;

namespace {

Bytes ispe(std::uint32_t width, std::uint32_t height)
{
    return fullBox("ispe", 0, 0, cat({u32(width), u32(height)}));
}

// The rotation tests read this byte as quarter turns: 3 parses as 270 degrees, and an angle of 180
// writes 2.
Bytes irot(std::uint8_t quarterTurns)
{
    return box("irot", u8(quarterTurns));
}

}  // namespace

// Item 1 is essential with index 1 and the second item varies. An ID above 0xFFFF sets version 1
// for 32-bit IDs. Index 128, above 127, sets flag 1, which widens every index of every item to 16
// bits, not only the large one. The top bit is the essential flag, so 0x81 and 0x8001 both mean
// essential index 1.
TEST(ItemPropertyAssociation, VersionAndIndexWidthFollowTheContent)
{
    struct Case
    {
        const char* name;
        std::uint32_t secondItem;
        std::uint16_t index;
        Bytes expected;
    };
    const Case cases[] = {
        {"16-bit IDs, 7-bit indexes", 0xFFFF, 127,
         fullBox("ipma", 0, 0, cat({u32(2), u16(1), u8(1), u8(0x81), u16(0xFFFF), u8(1), u8(0x7F)}))},
        {"32-bit IDs", 0x10000, 2,
         fullBox("ipma", 1, 0, cat({u32(2), u32(1), u8(1), u8(0x81), u32(0x10000), u8(1), u8(0x02)}))},
        {"index 128 widens every index", 2, 128,
         fullBox("ipma", 0, 1, cat({u32(2), u16(1), u8(1), u16(0x8001), u16(2), u8(1), u16(0x0080)}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemPropertyAssociation ipma;
        ipma.addAssociation(1, 1, true);
        ipma.addAssociation(c.secondItem, c.index, false);
        // The write must match byte for byte. Parsing the expected bytes must then return the
        // second item's single entry and item 1's essential flag.
        EXPECT_EQ(written(ipma), c.expected);
        ItemPropertyAssociation back = parsed<ItemPropertyAssociation>(c.expected);
        EXPECT_EQ(back.getAssociationEntries(c.secondItem), (ItemPropertyAssociation::AssociationEntries{{false, c.index}}));
        EXPECT_TRUE(back.getAssociationEntries(1).at(0).essential);
    }
}

// Index 0x8000 does not fit in 15 bits, and 256 associations for one item cannot be counted, so
// both writes throw. The two parse cases declare more entries or associations than their bytes
// provide.
TEST(ItemPropertyAssociation, RefusesWhatItCannotWriteOrRead)
{
    ItemPropertyAssociation tooLarge;
    tooLarge.addAssociation(1, 0x8000, false);
    EXPECT_THROW(written(tooLarge), std::runtime_error);

    ItemPropertyAssociation tooMany;
    for (int i = 0; i < 256; ++i) {
        tooMany.addAssociation(1, 1, false);
    }
    EXPECT_THROW(written(tooMany), std::runtime_error);

    EXPECT_THROW(parsed<ItemPropertyAssociation>(fullBox("ipma", 0, 0, u32(0x7FFFFFFF))), std::runtime_error);
    EXPECT_THROW(parsed<ItemPropertyAssociation>(fullBox("ipma", 0, 1, cat({u32(1), u16(1), u8(2), u16(1)}))),
                 std::runtime_error);

    // With one-byte indexes the top bit is the essential flag, so 0x83 reads as essential index 3.
    const auto entries = parsed<ItemPropertyAssociation>(fullBox("ipma", 0, 0, cat({u32(1), u16(4), u8(1), u8(0x83)})))
                             .getAssociationEntries(4);
    EXPECT_EQ(entries, (ItemPropertyAssociation::AssociationEntries{{true, 3}}));
}

// Item 7 appears twice, and only its first list (essential index 2) is kept. Writing emits a
// single entry, so the second list is dropped, not merged.
TEST(ItemPropertyAssociation, ARepeatedItemKeepsItsFirstList)
{
    const Bytes input = fullBox("ipma", 0, 0, cat({u32(2), u16(7), u8(1), u8(0x82), u16(7), u8(2), u8(0x01), u8(0x03)}));
    ItemPropertyAssociation ipma = parsed<ItemPropertyAssociation>(input);
    EXPECT_EQ(ipma.getAssociationEntries(7), (ItemPropertyAssociation::AssociationEntries{{true, 2}}));
    EXPECT_EQ(written(ipma), fullBox("ipma", 0, 0, cat({u32(1), u16(7), u8(1), u8(0x82)})));
}

// addProperty returns a 0-based position. A spatial extents property with the same width and
// height as a stored one gets the earlier position, while 480x640 counts as different from
// 640x480. getProperty past the end returns nullptr instead of throwing.
TEST(ItemPropertyContainer, SameSizedExtentsAreStoredOnce)
{
    ItemPropertyContainer ipco;
    EXPECT_EQ(ipco.addProperty(std::make_shared<ImageSpatialExtentsProperty>(640, 480)), 0u);
    EXPECT_EQ(ipco.addProperty(std::make_shared<ImageSpatialExtentsProperty>(480, 640)), 1u);
    EXPECT_EQ(ipco.addProperty(std::make_shared<ImageSpatialExtentsProperty>(640, 480)), 0u);
    EXPECT_EQ(ipco.addProperty(std::make_shared<ImageRotation>()), 2u);
    EXPECT_EQ(ipco.getPropertyCount(), 3u);
    EXPECT_EQ(ipco.getProperty(3), nullptr);
}

// 'pixi' parses as an unknown property yet keeps its slot, so the positions are 'ispe' 0, 'pixi'
// 1, 'irot' 2. Association indexes are 1-based, so findPropertyIndex returns 3 for Irot and 0 for
// a type the item lacks, and an item with no associations gives an empty list.
TEST(ItemPropertiesBox, UnknownPropertiesKeepTheirPlaceAndBytes)
{
    const Bytes pixi = fullBox("pixi", 0, 0, cat({u8(3), u8(8), u8(8), u8(8)}));
    const Bytes input = box("iprp", cat({box("ipco", cat({ispe(64, 48), pixi, irot(1)})),
                                         fullBox("ipma", 0, 0, cat({u32(1), u16(1), u8(3), u8(0x81), u8(0x02),
                                                                    u8(0x83)}))}));
    ItemPropertiesBox iprp = parsed<ItemPropertiesBox>(input);
    const std::vector<ItemPropertyInfo> expected = {
        {PropertyType::Ispe, 0, true}, {PropertyType::Unknown, 1, false}, {PropertyType::Irot, 2, true}};
    EXPECT_EQ(iprp.getItemProperties(1), expected);
    EXPECT_EQ(iprp.findPropertyIndex(PropertyType::Irot, 1), 3);
    EXPECT_EQ(iprp.findPropertyIndex(PropertyType::Clap, 1), 0);
    EXPECT_TRUE(iprp.getItemProperties(2).empty());

    // Written back, the unknown property is still there, so index 3 is still 'irot'.
    EXPECT_EQ(written(iprp), input);
}

// getItemProperties leaves out the index 0 association, so only the 'ispe' entry remains.
// findPropertyIndex for Unknown also returns 0, because index 0 is skipped before any container
// lookup.
TEST(ItemPropertiesBox, IndexZeroNamesNoProperty)
{
    const Bytes input = box("iprp", cat({box("ipco", ispe(1, 1)),
                                         fullBox("ipma", 0, 0, cat({u32(1), u16(1), u8(2), u8(0x80), u8(0x01)}))}));
    ItemPropertiesBox iprp = parsed<ItemPropertiesBox>(input);
    EXPECT_EQ(iprp.getItemProperties(1), (std::vector<ItemPropertyInfo>{{PropertyType::Ispe, 0, false}}));
    EXPECT_EQ(iprp.findPropertyIndex(PropertyType::Unknown, 1), 0);
}

// A second child other than 'ipma' throws with the exact message, a missing second child ends in
// std::out_of_range, and an extra 'ipma' only produces the warning on stdout.
TEST(ItemPropertiesBox, ChildrenOtherThanContainerAndAssociation)
{
    const Bytes ipco = box("ipco", {});
    const Bytes ipma = fullBox("ipma", 0, 0, u32(0));
    try {
        parsed<ItemPropertiesBox>(box("iprp", cat({ipco, box("free", {})})));
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ItemPropertiesBox includes a box which is not ipma");
    }
    EXPECT_THROW(parsed<ItemPropertiesBox>(box("iprp", ipco)), std::out_of_range);
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(parsed<ItemPropertiesBox>(box("iprp", cat({ipco, ipma, ipma}))));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("supports currently only one ipma box"), std::string::npos);
}

// An UnknownProperty and a null pointer both map to PropertyType::Unknown.
TEST(ItemProperties, TypeCodes)
{
    struct Case
    {
        std::shared_ptr<Box> property;
        PropertyType type;
    };
    const Case cases[] = {
        {std::make_shared<AuxiliaryTypeProperty>(), PropertyType::AuxC},
        {std::make_shared<AvcConfigurationBox>(), PropertyType::AvcC},
        {std::make_shared<CleanAperture>(), PropertyType::Clap},
        {std::make_shared<HevcConfigurationBox>(), PropertyType::HvcC},
        {std::make_shared<ImageMirror>(), PropertyType::Imir},
        {std::make_shared<ImageRotation>(), PropertyType::Irot},
        {std::make_shared<ImageSpatialExtentsProperty>(), PropertyType::Ispe},
        {std::make_shared<LayeredHevcConfigurationItemProperty>(), PropertyType::LhvC},
        {std::make_shared<LayerSelectorProperty>(), PropertyType::Lsel},
        {std::make_shared<OperatingPointsInformation>(), PropertyType::Oinf},
        {std::make_shared<ImageRelativeLocationProperty>(), PropertyType::Rloc},
        {std::make_shared<TargetOlsProperty>(), PropertyType::Tols},
        {std::make_shared<UnknownProperty>(FourCCInt("pixi")), PropertyType::Unknown},
        {nullptr, PropertyType::Unknown},
    };
    for (const Case& c : cases) {
        // The trace shows the enum as a number, so the two Unknown cases share a trace value.
        SCOPED_TRACE(static_cast<int>(c.type));
        EXPECT_EQ(getPropertyType(c.property), c.type);
    }
}

TEST(ItemProperties, SimplePropertiesOnTheWire)
{
    EXPECT_EQ(parsed<ImageRotation>(irot(3)).getAngle(), 270);
    ImageRotation rotation;
    rotation.setAngle(180);
    EXPECT_EQ(written(rotation), irot(2));

    EXPECT_TRUE(parsed<ImageMirror>(box("imir", u8(0x01))).getHorizontalAxis());
    EXPECT_FALSE(parsed<ImageMirror>(box("imir", u8(0x00))).getHorizontalAxis());

    CleanAperture clap;
    // A default 'clap' writes every numerator as 0 and every denominator as 1. The parsed
    // horizontal offset below keeps 0xFFFFFFFF as its unsigned numerator over 2.
    EXPECT_EQ(written(clap), box("clap", cat({u32(0), u32(1), u32(0), u32(1), u32(0), u32(1), u32(0), u32(1)})));
    const Bytes clapBytes = box("clap", cat({u32(63), u32(1), u32(47), u32(1), u32(0xFFFFFFFF), u32(2), u32(1), u32(2)}));
    const CleanAperture parsedClap = parsed<CleanAperture>(clapBytes);
    EXPECT_EQ(parsedClap.getHorizOffset(), (CleanAperture::Fraction{0xFFFFFFFF, 2}));
    EXPECT_EQ(parsedClap.getHeight(), (CleanAperture::Fraction{47, 1}));

    const Bytes auxBytes = fullBox("auxC", 0, 0, cat({str("urn:mpeg:hevc:2015:auxid:2", true), u8(7), u8(9)}));
    AuxiliaryTypeProperty aux = parsed<AuxiliaryTypeProperty>(auxBytes);
    EXPECT_EQ(aux.getAuxType(), "urn:mpeg:hevc:2015:auxid:2");
    EXPECT_EQ(aux.getAuxSubType(), (Bytes{7, 9}));
    // The 'auxC' type string and the subtype bytes after it must round-trip unchanged.
    EXPECT_EQ(written(aux), auxBytes);

    const Bytes rlocBytes = fullBox("rloc", 0, 0, cat({u32(5), u32(6)}));
    EXPECT_EQ(parsed<ImageRelativeLocationProperty>(rlocBytes).getVerticalOffset(), 6u);
    EXPECT_EQ(parsed<ImageSpatialExtentsProperty>(ispe(4032, 3024)).getHeight(), 3024u);

    // Only the width is present, so reading the height runs past the box.
    EXPECT_THROW(parsed<ImageSpatialExtentsProperty>(fullBox("ispe", 0, 0, u32(1))), std::out_of_range);
}

TEST(ImageOverlay, FieldWidthFollowsTheValues)
{
    // This small overlay reads every field at 16 bits. The offset 0xFFFF comes back as -1, so
    // offsets are signed.
    BitStream small(cat({u8(0), u8(0), u16(1), u16(2), u16(3), u16(4), u16(100), u16(50), u16(0xFFFF), u16(0x0010)}));
    const ImageOverlay overlay = parseImageOverlay(small);
    EXPECT_EQ(overlay.canvasFillValue, (std::array<std::uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(overlay.offsets, (std::vector<ImageOverlay::Offset>{{-1, 16}}));

    struct Case
    {
        const char* name;
        std::uint32_t width;
        std::int32_t offset;
        std::size_t expectedSize;
    };
    // Each expected size is 2 leading bytes, plus 8 for four 16-bit fill values, plus the output
    // size and one offset pair at 4 bytes each in the 16-bit form or 8 in the 32-bit form. A width
    // of 70000 or an offset of 40000 needs more than 16 bits, while -32768 still fits.
    const Case cases[] = {
        {"16-bit", 100, -32768, 2 + 8 + 4 + 4},
        {"wide output", 70000, 0, 2 + 8 + 8 + 8},
        {"far offset", 100, 40000, 2 + 8 + 8 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageOverlay input;
        input.outputWidth = c.width;
        input.outputHeight = 100;
        input.offsets = {{c.offset, -5}};
        BitStream stream;
        writeImageOverlay(input, stream);
        EXPECT_EQ(stream.getSize(), c.expectedSize);
        // Rewinds to the start so the same stream can be parsed back and compared with the input.
        stream.setByteOffset(0);
        EXPECT_EQ(parseImageOverlay(stream), input);
    }
}
