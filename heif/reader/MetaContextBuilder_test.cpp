/*
 * Checks MetaContextBuilder against hand-built meta boxes. A fixture holding one item of each kind
 * the features tell apart is rebuilt for each test, and its features, roles, sizes, grid record,
 * property lists and decoder configurations are compared with expected values. Two standalone
 * tests cover how the primary item box is resolved and that a grid of 4000 tiles builds within a
 * time bound. Every build goes through the local build helper.
 */
#include "heif/reader/MetaContextBuilder.h"

#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/ImageGrid.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/reader/ItemDataReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

using Bytes = std::vector<std::uint8_t>;
// Records keyed by context carry this ID, so the expectations build their keys from it.
constexpr ContextId context = 21000;

std::shared_ptr<Box> ispe(std::uint32_t width, std::uint32_t height)
{
    return std::make_shared<ImageSpatialExtentsProperty>(width, height);
}

// Serializes a grid description into the bytes the builder later parses with parseImageGrid.
Bytes gridPayload(std::uint8_t rowsMinusOne, std::uint8_t columnsMinusOne, std::uint32_t width, std::uint32_t height)
{
    BitStream stream;
    writeImageGrid(ImageGrid{rowsMinusOne, columnsMinusOne, width, height}, stream);
    return stream.getStorage();
}

MetaContextRecords build(const MetaBox& meta)
{
    std::istringstream noInput;
    // The item reader gets an empty input stream, and the grid payloads the tests parse are added
    // with addIdatItem.
    MetaContextBuilder builder(meta, context, [&](ItemId id, Bytes& data) { ItemDataReader(noInput, 0).read(meta, id, data); });
    return builder.build();
}

// A collection with one item of every kind the features tell apart.
class MetaCollection : public testing::Test
{
protected:
    void SetUp() override
    {
        meta.setHandlerType("pict");
        meta.setPrimaryItem(1);
        meta.addItem(1, "hvc1", "primary", false);
        meta.addItem(2, "hvc1", "thumbnail", false);
        // Items 3, 5 and 6 pass true, which the expectations show as IsHiddenImage.
        meta.addItem(3, "hvc1", "alpha", true);
        meta.addIdatItem(4, "grid", "", gridPayload(0, 1, 256, 128));
        meta.addItem(5, "hvc1", "tile", true);
        meta.addItem(6, "hvc1", "tile", true);
        meta.addItem(7, "Exif", "", false);
        meta.addItem(8, "mime", "", false);
        meta.addItem(9, "avc1", "pre-computed thumbnail", false);
        meta.addItem(10, "hvt1", "", false);
        meta.addItem(11, "grid", "protected", false);
        // Items 10 and 11 get a nonzero protection index. Item 11 is a grid, so
        // addDerivedImageRecord must skip it.
        meta.getItemInfoBox().getItemById(10).setItemProtectionIndex(1);
        meta.getItemInfoBox().getItemById(11).setItemProtectionIndex(1);

        // Reference layout: 2 is a thumbnail of 1 and 3 is its auxiliary image. Grid 4 is built
        // from tiles 5 and 6, and Exif item 7 describes 1. Item 9 is both a thumbnail and a 'base'
        // pre-computed image of 1.
        meta.addItemReference(FourCCInt("thmb"), 2, 1);
        meta.addItemReference(FourCCInt("auxl"), 3, 1);
        meta.addItemReference(FourCCInt("dimg"), 4, 5);
        meta.addItemReference(FourCCInt("dimg"), 4, 6);
        meta.addItemReference(FourCCInt("cdsc"), 7, 1);
        meta.addItemReference(FourCCInt("thmb"), 9, 1);
        meta.addItemReference(FourCCInt("base"), 9, 1);
        meta.addEntityGroup(FourCCInt("altr"), {1, 4});

        HevcDecoderConfigurationRecord record;
        // VPS, SPS and PPS units with types 32, 33 and 34, the types the builder's HEVC branch
        // asks for.
        record.addNalUnit({0x40, 0x01, 0xAA}, 32, 1);
        record.addNalUnit({0x42, 0x01, 0xBB}, 33, 1);
        record.addNalUnit({0x44, 0x01, 0xCC}, 34, 1);
        // Stored minus one, so the expected NAL length size is 2.
        record.lengthSizeMinusOne = 1;
        auto hvcC = std::make_shared<HevcConfigurationBox>();
        hvcC->setConfiguration(record);
        // Added first, hvcC sits at one-based index 1. That index becomes the decoder
        // configuration ID for items 1, 5 and 6.
        meta.addProperty(hvcC, {1, 5, 6}, true);
        meta.addProperty(ispe(640, 480), {1}, false);
        meta.addProperty(ispe(160, 120), {2}, false);
        meta.addProperty(ispe(256, 128), {4}, false);
    }

    MetaBox meta;
};

TEST_F(MetaCollection, ItemAndItemTypeFeatures)
{
    using F = ItemFeature;
    using T = ItemTypeFeature;
    const MetaContextRecords records = build(meta);
    // Item 1 collects every linked flag except HasLinkedDerivedImage and HasLinkedTiles, since
    // nothing reaches it through 'dimg' or 'tbas'. Items 2 and 9 are not master because they are
    // 'thmb' sources. Items 7, 8 and 10 are absent because their types are not image types.
    const std::map<ItemId, ItemFeatureSet> itemFeatures = {
        {1, {F::IsMasterImage, F::IsPrimaryImage, F::IsCoverImage, F::HasLinkedThumbnails, F::HasLinkedAuxiliaryImage,
             F::HasLinkedPreComputedDerivedImage, F::HasLinkedMetadata}},
        {2, {F::IsThumbnailImage}},
        {3, {F::IsAuxiliaryImage, F::IsHiddenImage}},
        {4, {F::IsMasterImage, F::IsDerivedImage}},
        {5, {F::IsMasterImage, F::IsHiddenImage, F::HasLinkedDerivedImage}},
        {6, {F::IsMasterImage, F::IsHiddenImage, F::HasLinkedDerivedImage}},
        {9, {F::IsThumbnailImage, F::IsPreComputedDerivedImage}},
        {11, {F::IsMasterImage, F::IsProtected}},
    };
    EXPECT_EQ(records.properties.itemFeatures, itemFeatures);
    // Grid 4 appears with an empty set because every non-coded item gets type features. Item 7 is
    // metadata because it is a 'cdsc' source.
    const std::map<ItemId, ItemTypeFeatureSet> itemTypeFeatures = {
        {4, {}},
        {7, {T::IsMetadataItem, T::IsExifItem}},
        {8, {T::IsMimeItem}},
        {10, {T::IsTileImageItem, T::IsProtected}},
        {11, {T::IsProtected}},
    };
    EXPECT_EQ(records.properties.itemTypeFeatures, itemTypeFeatures);
    EXPECT_EQ(records.properties.entityGroupings, (std::map<std::string, std::vector<IdVector>>{{"altr", {{1, 4}}}}));
    using M = MetaBoxFeature;
    // Eight image items make a collection, and the 'altr' group adds HasGroupLists.
    EXPECT_EQ(records.properties.metaBoxFeatures,
              (MetaBoxFeatureSet{M::IsImageCollection, M::HasMasterImages, M::HasThumbnails, M::HasCoverImage,
                                 M::HasAuxiliaryImages, M::HasDerivedImages, M::HasPreComputedDerivedImages,
                                 M::HasHiddenImages, M::HasGroupLists}));
    EXPECT_EQ(records.properties.contextId, context);
}

TEST_F(MetaCollection, RolesSizesAndRecords)
{
    testing::internal::CaptureStdout();
    const MetaContextRecords records = build(meta);
    const std::string warnings = testing::internal::GetCapturedStdout();

    const MetaContextInfo& info = records.metaContextInfo;
    struct Expected
    {
        ItemId id;
        std::string role;
        std::uint32_t width;
        std::uint32_t height;
    };
    // A thumbnail that is not hidden keeps its item type as its role.
    const Expected expected[] = {
        {1, "master", 640, 480}, {2, "hvc1", 160, 120},       {3, "hidden", 0, 0}, {4, "grid", 256, 128},
        {5, "master", 0, 0},     {6, "master", 0, 0},         {9, "pre-computed", 0, 0}, {11, "grid", 0, 0},
    };
    // One entry per image item. Items 1, 5 and 6 are master even when hidden, 3 is hidden, 9 is
    // pre-computed and the grids keep their type.
    ASSERT_EQ(info.itemInfoMap.size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        const MetaItemInfo& item = info.itemInfoMap.at(e.id);
        EXPECT_EQ(item.role, e.role);
        EXPECT_EQ(item.width, e.width);
        EXPECT_EQ(item.height, e.height);
    }
    // Only 1, 5 and 6 have role 'master'. Grid 4 carries IsMasterImage but has role 'grid', so it
    // is not counted.
    EXPECT_EQ(info.masterImageCount, 3u);
    // Item 9 has no 'ispe' and logs a warning. Metadata item 7 never gets image info, so no
    // warning names it.
    EXPECT_NE(warnings.find("No ImageSpatialExtentsPropertyIndex found for image item id 9\n"), std::string::npos);
    EXPECT_EQ(warnings.find("image item id 7\n"), std::string::npos);

    EXPECT_TRUE(records.contextInfo.hasPrimaryItem);
    EXPECT_EQ(records.contextInfo.primaryItemId, 1u);
    EXPECT_EQ(records.contextInfo.contextType, ContextType::Meta);

    // The protected grid has no data at all: reading it would have failed the build.
    ASSERT_EQ(info.gridItems.size(), 1u);
    // Rows and columns stay minus one as written by gridPayload(0, 1, ...), with tiles 5 and 6 in
    // reference order.
    EXPECT_EQ(info.gridItems.at(4), (GridImageInfo{0, 1, 256, 128, {5, 6}}));
    EXPECT_EQ(info.metadataItemTypes, (std::map<ItemId, std::string>{{7, "Exif"}, {8, "mime"}, {10, "hvt1"}}));
    // Property lists exist for all eleven items. Item 1 lists hvcC at zero-based index 0 and ispe
    // at 1.
    EXPECT_EQ(info.properties.size(), 11u);
    EXPECT_EQ(info.properties.at(1), (std::vector<ItemPropertyInfo>{{PropertyType::HvcC, 0, true},
                                                                    {PropertyType::Ispe, 1, false}}));
    EXPECT_TRUE(info.properties.at(7).empty());
}

TEST_F(MetaCollection, DecoderConfigurations)
{
    const MetaContextRecords records = build(meta);
    const DecoderConfigId hvcC{context, 1};
    // Tile 5 shares hvcC with item 1. Item 9 is 'avc1' without avcC and grid 4 has no
    // configuration, so both read 'not supported'. Item 7 is not an image and gets no entry.
    EXPECT_EQ(records.codecTypes.at({context, 1}), "hvc1");
    EXPECT_EQ(records.codecTypes.at({context, 5}), "hvc1");
    EXPECT_EQ(records.codecTypes.at({context, 9}), "not supported");
    EXPECT_EQ(records.codecTypes.at({context, 4}), "not supported");
    EXPECT_FALSE(records.codecTypes.contains({context, 7}));
    EXPECT_EQ(records.decoderConfigIds.at({context, 1}), hvcC);
    EXPECT_EQ(records.decoderConfigIds.at({context, 6}), hvcC);
    EXPECT_FALSE(records.decoderConfigIds.contains({context, 9}));
    // One shared configuration yields a single entry; the stored lengthSizeMinusOne of 1 gives 2.
    EXPECT_EQ(records.nalLengthSizes, (std::map<DecoderConfigId, std::uint8_t>{{hvcC, 2}}));
    ASSERT_EQ(records.parameterSets.size(), 1u);
    // The expected bytes show each parameter set preceded by 0, 0, 0, 1.
    EXPECT_EQ(records.parameterSets.at(hvcC), (ParameterSetMap{{"VPS", {0, 0, 0, 1, 0x40, 0x01, 0xAA}},
                                                                {"SPS", {0, 0, 0, 1, 0x42, 0x01, 0xBB}},
                                                                {"PPS", {0, 0, 0, 1, 0x44, 0x01, 0xCC}}}));
}

TEST(MetaContextBuilderTest, PrimaryItemIsTheFirstImageItemThePrimaryItemBoxNames)
{
    struct Case
    {
        std::uint32_t pitm;
        bool hasPrimary;
        ItemId primary;
    };
    // pitm 3 names the Exif item and 0 names no item, so neither yields a primary image.
    const Case cases[] = {{1, true, 1}, {2, true, 2}, {3, false, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitm);
        MetaBox meta;
        meta.addItem(1, "hvc1", "", false);
        meta.addItem(2, "hvc1", "", false);
        meta.addItem(3, "Exif", "", false);
        meta.setPrimaryItem(c.pitm);
        // Output is captured to keep the missing-'ispe' warnings out of the test log.
        testing::internal::CaptureStdout();
        const MetaContextRecords records = build(meta);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(records.contextInfo.hasPrimaryItem, c.hasPrimary);
        EXPECT_EQ(records.contextInfo.primaryItemId, c.primary);
        // HasCoverImage tracks the primary item, since cover and primary are always set together.
        EXPECT_EQ(records.properties.metaBoxFeatures.contains(MetaBoxFeature::HasCoverImage), c.hasPrimary);
    }
}

TEST(MetaContextBuilderTest, ManyTilesCostLinearTime)
{
    // 4000 tiles of one grid: per-item scans of every reference would take
    // seconds here (tens of millions of copies), an index takes milliseconds.
    MetaBox meta;
    meta.setHandlerType("pict");
    constexpr std::uint32_t tiles = 4000;
    // 40 rows by 100 columns gives 4000 cells, one per tile. With 512-pixel tiles that is 100 ×
    // 512 = 51200 wide and 40 × 512 = 20480 high.
    meta.addIdatItem(1, "grid", "", gridPayload(39, 99, 51200, 20480));
    meta.setPrimaryItem(1);
    std::vector<std::uint32_t> tileIds;
    for (std::uint32_t id = 2; id < 2 + tiles; ++id) {
        meta.addItem(id, "hvc1", "", true);
        meta.addItemReference(FourCCInt("dimg"), 1, id);
        tileIds.push_back(id);
    }
    meta.addProperty(ispe(512, 512), tileIds, false);
    const auto start = std::chrono::steady_clock::now();
    const MetaContextRecords records = build(meta);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(records.metaContextInfo.gridItems.at(1).itemIds.size(), tiles);
    // Every tile is an 'hvc1' item that is neither a thumbnail nor an auxiliary source, so each
    // counts as master; the grid's role stays 'grid'.
    EXPECT_EQ(records.metaContextInfo.masterImageCount, tiles);
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

}  // namespace
