// Item queries on a hand-built image collection, and the state guard.
#include "heif/common/AuxiliaryTypeProperty.h"
#include "heif/common/CleanAperture.h"
#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/ImageMirror.h"
#include "heif/common/ImageRelativeLocationProperty.h"
#include "heif/common/ImageRotation.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/LayerSelectorProperty.h"
#include "heif/common/MetaBox.h"
#include "heif/common/TargetOlsProperty.h"
#include "heif/reader/HevcImageFileReader.h"
#include "testing/SequenceFileBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

using namespace testing_support;
using namespace testing_support::box_bytes;
using Exception = ImageFileReaderInterface::FileReaderException;

namespace {

// Two units of 5 and 3 bytes behind 4-byte lengths; the second one is an SPS
// (HEVC type 33) when asked.
Bytes twoUnits(bool secondIsParameterSet)
{
    // When the output is converted, the parameter-set unit gets a four-byte start code and the
    // other unit a three-byte one.
    const std::uint8_t second = secondIsParameterSet ? 0x42 : 0x02;
    return cat({u32(5), Bytes{0x26, 0x01, 0xA1, 0xA2, 0xA3}, u32(3), Bytes{second, 0x01, 0xB1}});
}

// An Exif item is never converted, so readItemData must return these bytes unchanged.
const Bytes kExif = {0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42};
// getProtectionSchemeInfo must return this box byte for byte for item 6, through protection index
// 1, which is position 0.
const Bytes kProtection = box("sinf", box("frma", str("hvc1")));

// Items: 1, 2, 6 coded images (6 protected), 3 Exif, 4 a thumbnail of 1,
// 5 a 2x1 grid of 1 and 2, 7 a "mime" item. Properties, by 'ipco' position:
// 0 hvcC, 1 ispe, 2 irot, 3 imir, 4 clap, 5 rloc, 6 auxC, 7 lsel, 8 tols.
Bytes collection(std::uint32_t primaryItem = 1)
{
    MetaBox meta;
    meta.setHandlerType("pict");
    meta.addIdatItem(1, "hvc1", "", twoUnits(false));
    meta.addIdatItem(2, "hvc1", "", twoUnits(true));
    meta.addIdatItem(3, "Exif", "", kExif);
    meta.addIdatItem(4, "hvc1", "", twoUnits(false));
    meta.addIdatItem(5, "grid", "", {0, 0, 0, 1, 0, 128, 0, 48});
    meta.addIdatItem(6, "hvc1", "", twoUnits(false));
    meta.addIdatItem(7, "mime", "", {'<', 'x', '/', '>'});
    // Index 1 points at the first scheme of the 'ipro' inserted by hand below.
    meta.getItemInfoBox().getItemById(6).setItemProtectionIndex(1);
    meta.setPrimaryItem(primaryItem);
    // The arguments are type, from-item, to-item: item 4 references item 1 as its thumbnail, and
    // grid 5 references 1 and 2 in that order.
    meta.addItemReference(FourCCInt("thmb"), 4, 1);
    meta.addItemReference(FourCCInt("dimg"), 5, 1);
    meta.addItemReference(FourCCInt("dimg"), 5, 2);
    meta.addItemReference(FourCCInt("cdsc"), 3, 1);

    auto hvcC = std::make_shared<HevcConfigurationBox>(parsed<HevcConfigurationBox>(SequenceFileBuilder::hvcC(3)));
    // The order of the addProperty calls fixes the 'ipco' positions 0 to 8 that the tests query.
    // The boolean comes back as the third field of each listed property.
    meta.addProperty(hvcC, {1, 2, 4, 6}, true);
    // The grid gets an extent too, so getWidth(5) answers 64.
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(64, 48), {1, 2, 4, 5, 6}, false);
    auto rotation = std::make_shared<ImageRotation>();
    rotation->setAngle(270);
    meta.addProperty(rotation, {1}, true);
    auto mirror = std::make_shared<ImageMirror>();
    mirror->setHorizontalAxis(false);
    meta.addProperty(mirror, {1}, true);
    auto clap = std::make_shared<CleanAperture>();
    clap->setWidth({60, 1});
    clap->setHeight({40, 2});
    clap->setHorizOffset({3, 4});
    clap->setVertOffset({5, 6});
    meta.addProperty(clap, {1}, true);
    auto location = std::make_shared<ImageRelativeLocationProperty>();
    location->setHorizontalOffset(11);
    location->setVerticalOffset(12);
    meta.addProperty(location, {2}, false);
    auto auxiliary = std::make_shared<AuxiliaryTypeProperty>();
    auxiliary->setAuxType("urn:mpeg:hevc:2015:auxid:1");
    meta.addProperty(auxiliary, {2}, true);
    meta.addProperty(std::make_shared<LayerSelectorProperty>(3), {2}, true);
    meta.addProperty(std::make_shared<TargetOlsProperty>(9), {2}, true);

    BitStream stream;
    meta.writeBox(stream);
    // The box model has no builder for protection schemes: the 'ipro' goes in by hand.
    Bytes bytes = stream.getStorage();
    const Bytes protection = fullBox("ipro", 0, 0, cat({u16(1), kProtection}));
    // Offset 12 skips the meta full box's size, type and version/flags, making 'ipro' its first
    // child.
    bytes.insert(bytes.begin() + 12, protection.begin(), protection.end());
    // The insert has grown the meta box, so its size field is rewritten.
    const Bytes size = u32(static_cast<std::uint32_t>(bytes.size()));
    std::copy(size.begin(), size.end(), bytes.begin());
    return cat({box("ftyp", cat({str("heic"), u32(0), str("mif1"), str("heic")})), bytes});
}

struct OpenCollection
{
    // The stream is declared before the reader, so it is built first and destroyed last.
    // readItemData reads from it long after initialize.
    explicit OpenCollection(std::uint32_t primaryItem = 1)
        : stream([&] {
            const Bytes bytes = collection(primaryItem);
            return std::string(bytes.begin(), bytes.end());
        }())
    {
        ::testing::internal::CaptureStdout();  // what the parse logs stays out of the test output
        reader.initialize(stream);
        ::testing::internal::GetCapturedStdout();
        // Every test queries the root-level meta context.
        context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    }

    std::istringstream stream;
    HevcImageFileReader reader;
    ContextId context = 0;
};

// Returns the status code, or -1 if nothing was thrown. Any other exception type escapes and fails
// the test.
std::int32_t statusOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& error) {
        return error.getStatusCode();
    }
    return -1;
}

}  // namespace

TEST(ReaderQueries, ItemDataIsConvertedForCodedImagesOnly)
{
    OpenCollection file;
    HevcImageFileReader& reader = file.reader;
    // The stale value checks that readItemData clears its output.
    std::vector<std::uint8_t> data = {9};
    reader.readItemData(file.context, 3, data);
    EXPECT_EQ(data, kExif);
    reader.readItemData(file.context, 1, data);
    // The first unit gets a four-byte start code and the second, non-parameter-set unit a
    // three-byte one.
    EXPECT_EQ(data, (Bytes{0, 0, 0, 1, 0x26, 0x01, 0xA1, 0xA2, 0xA3, 0, 0, 1, 0x02, 0x01, 0xB1}));
    reader.readItemData(file.context, 2, data);
    EXPECT_EQ(data, (Bytes{0, 0, 0, 1, 0x26, 0x01, 0xA1, 0xA2, 0xA3, 0, 0, 0, 1, 0x42, 0x01, 0xB1}));
    reader.readItemData(file.context, 6, data);  // protected: as stored
    EXPECT_EQ(data, twoUnits(false));

    // The three sets each come with four-byte start codes, followed by the item data with its
    // first zero dropped.
    reader.getItemDataWithDecoderParameters(file.context, 1, data);
    const Bytes expected = cat({{0, 0, 0, 1}, SequenceFileBuilder::vps(), {0, 0, 0, 1}, SequenceFileBuilder::sps(),
                                {0, 0, 0, 1}, SequenceFileBuilder::pps(),
                                {0, 0, 1, 0x26, 0x01, 0xA1, 0xA2, 0xA3, 0, 0, 1, 0x02, 0x01, 0xB1}});
    EXPECT_EQ(data, expected);
    // 9 is PROTECTED_ITEM. 3 is UNSUPPORTED_CODE_TYPE, for a grid whose codec type is "not
    // supported".
    EXPECT_EQ(statusOf([&] { reader.getItemDataWithDecoderParameters(file.context, 6, data); }), 9);
    EXPECT_EQ(statusOf([&] { reader.getItemDataWithDecoderParameters(file.context, 5, data); }), 3);

    ParameterSetMap sets;
    reader.getDecoderParameterSets(file.context, 2, sets);
    EXPECT_EQ(sets.at("SPS"), cat({{0, 0, 0, 1}, SequenceFileBuilder::sps()}));
    EXPECT_EQ(reader.getCodecType(file.context, 1), "hvc1");
    EXPECT_EQ(reader.getCodecType(file.context, 5), "not supported");
    // An Exif item has no codec type (6), and an unknown context (5) is reported before the item
    // is looked up.
    EXPECT_EQ(statusOf([&] { reader.getCodecType(file.context, 3); }), 6);
    EXPECT_EQ(statusOf([&] { reader.getCodecType(file.context + 1, 1); }), 5);
}

TEST(ReaderQueries, ItemsByRoleTypeAndReference)
{
    OpenCollection file;
    HevcImageFileReader& reader = file.reader;
    const ContextId c = file.context;
    // The stale id checks that the list is cleared.
    IdVector ids = {99};
    reader.listItemsOfType(c, "master", ids);
    EXPECT_EQ(ids, (IdVector{1, 2, 6}));
    reader.listItemsOfType(c, "grid", ids);
    EXPECT_EQ(ids, (IdVector{5}));
    reader.listItemsOfType(c, "hvc1", ids);
    EXPECT_EQ(ids, (IdVector{4}));  // a thumbnail keeps its item type as its role
    reader.listItemsOfType(c, "Exif", ids);
    // Metadata items have no role, so listing by their type finds nothing.
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(reader.getTypeOfItem(c, 3), "Exif");
    EXPECT_EQ(reader.getTypeOfItem(c, 1), "master");
    EXPECT_EQ(statusOf([&] { reader.getTypeOfItem(c, 42); }), 6);
    EXPECT_EQ(reader.getMetadataItemTypes(c), (std::map<ItemId, std::string>{{3, "Exif"}, {7, "mime"}}));

    reader.listReferencesTo(c, 1, "dimg", ids);
    EXPECT_EQ(ids, (IdVector{5}));
    reader.listReferencesTo(c, 1, "thmb", ids);
    EXPECT_EQ(ids, (IdVector{4}));
    reader.listReferencesFrom(c, 5, "dimg", ids);
    EXPECT_EQ(ids, (IdVector{1, 2}));
    // A reference type of three characters cannot form a four-character code.
    EXPECT_THROW(reader.listReferencesTo(c, 1, "thm", ids), std::runtime_error);

    EXPECT_EQ(reader.getPrimaryItemId(c), 1u);
    EXPECT_EQ(reader.getWidth(c, 5), 64u);
    // The record's input ids follow the order of the 'dimg' references, 1 then 2.
    EXPECT_EQ(reader.getGridItemRecord(c, 5), (GridImageInfo{0, 1, 128, 48, {1, 2}}));
    EXPECT_EQ(statusOf([&] { reader.getGridItemRecord(c, 1); }), 6);
    EXPECT_EQ(statusOf([&] { reader.getOverlayItemRecord(c, 5); }), 6);
    // Protection is checked before the kind of record, so the code is 9 rather than 6.
    EXPECT_EQ(statusOf([&] { reader.getGridItemRecord(c, 6); }), 9);
    EXPECT_EQ(reader.getProtectionSchemeInfo(c, 6), kProtection);
    // 10 is UNPROTECTED_ITEM.
    EXPECT_EQ(statusOf([&] { reader.getProtectionSchemeInfo(c, 1); }), 10);
}

TEST(ReaderQueries, PrimaryItemMustBeAnImage)
{
    // Item 3 is an Exif item, so the file has no primary image and the query fails with 5.
    OpenCollection file(3);
    EXPECT_EQ(statusOf([&] { file.reader.getPrimaryItemId(file.context); }), 5);
}

TEST(ReaderQueries, PropertiesByPosition)
{
    OpenCollection file;
    HevcImageFileReader& reader = file.reader;
    const ContextId c = file.context;
    const std::vector<ItemPropertyInfo> expected = {
        {PropertyType::HvcC, 0, true}, {PropertyType::Ispe, 1, false}, {PropertyType::Irot, 2, true},
        {PropertyType::Imir, 3, true}, {PropertyType::Clap, 4, true}};
    // Only item 1's properties are listed, each with its 'ipco' position and flag.
    EXPECT_EQ(reader.listItemProperties(c, 1), expected);
    EXPECT_EQ(statusOf([&] { reader.listItemProperties(c, 42); }), 6);

    EXPECT_EQ(reader.getIrotProperty(c, 2), 270);
    EXPECT_EQ(reader.getImirProperty(c, 3), MirrorAxis::Vertical);
    EXPECT_EQ(reader.getClapProperty(c, 4), (CleanApertureRecord{60, 1, 40, 2, 3, 4, 5, 6}));
    EXPECT_EQ(reader.getRlocProperty(c, 5), (RelativeLocation{11, 12}));
    EXPECT_EQ(reader.getAuxcProperty(c, 6), "urn:mpeg:hevc:2015:auxid:1");
    EXPECT_EQ(reader.getLselProperty(c, 7), 3);
    EXPECT_EQ(reader.getTolsProperty(c, 8), 9);

    const std::function<void(std::uint32_t)> getters[] = {
        [&](std::uint32_t i) { reader.getIrotProperty(c, i); }, [&](std::uint32_t i) { reader.getImirProperty(c, i); },
        [&](std::uint32_t i) { reader.getClapProperty(c, i); }, [&](std::uint32_t i) { reader.getRlocProperty(c, i); },
        [&](std::uint32_t i) { reader.getAuxcProperty(c, i); }, [&](std::uint32_t i) { reader.getLselProperty(c, i); },
        [&](std::uint32_t i) { reader.getTolsProperty(c, i); }};
    for (const auto& getter : getters) {
        EXPECT_EQ(statusOf([&] { getter(1); }), 7) << "the 'ispe' is of no getter's class";
        EXPECT_EQ(statusOf([&] { getter(9); }), 7) << "past the end";
    }
    // An unknown context fails through getMetaBox.
    EXPECT_EQ(statusOf([&] { reader.getIrotProperty(c + 1, 2); }), 5);
}

TEST(ReaderQueries, ForcedTimedPlaybackOfAnImageCollection)
{
    OpenCollection file;
    HevcImageFileReader& reader = file.reader;
    const ContextId c = file.context;
    ImageFileReaderInterface::TimestampMap timestamps;
    std::vector<ImageFileReaderInterface::Timestamp> times;
    ImageFileReaderInterface::IdTimePairs order;
    try {
        reader.getItemTimestamps(c, timestamps);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getStatusCode(), 5);
        // The message names the query that needs a forced rate.
        EXPECT_STREQ(error.what(), "getItemTimestamps: Forced FPS not set for meta context");
    }
    EXPECT_EQ(statusOf([&] { reader.getTimestampsOfItem(c, 1, times); }), 5);
    EXPECT_EQ(statusOf([&] { reader.getItemsInDecodingOrder(c, order); }), 5);
    ::testing::internal::CaptureStdout();
    // Without a forced rate the duration is 0, with a warning on standard output.
    EXPECT_EQ(reader.getPlaybackDurationInSecs(c), 0.0f);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("forced FPS was not set"), std::string::npos);
    // 4 is INVALID_FUNCTION_PARAMETER for a rate of 0.
    EXPECT_EQ(statusOf([&] { reader.setForcedTimedPlayback(c, 0.0f); }), 4);

    reader.setForcedTimedPlayback(c, 4.0f);
    // 3 masters at 4 fps.
    EXPECT_FLOAT_EQ(reader.getPlaybackDurationInSecs(c), 0.75f);
    reader.getItemTimestamps(c, timestamps);
    // A step of 1000 / 4 = 250 ms places masters 1, 2 and 6 at 0, 250 and 500.
    EXPECT_EQ(timestamps, (ImageFileReaderInterface::TimestampMap{{0, 1}, {250, 2}, {500, 6}}));
    reader.getTimestampsOfItem(c, 6, times);
    reader.getTimestampsOfItem(c, 4, times);  // the thumbnail is shown with its master
    // A meta time is appended, so the list grows from 500 to {500, 0}.
    EXPECT_EQ(times, (std::vector<ImageFileReaderInterface::Timestamp>{500, 0}));
    reader.getItemsInDecodingOrder(c, order);
    // Every image item is listed in id order. The grid was never given a time and appears at 0.
    EXPECT_EQ(order, (ImageFileReaderInterface::IdTimePairs{{1, 0}, {2, 250}, {4, 0}, {5, 0}, {6, 500}}));
    IdVector dependencies;
    reader.listItemDependencies(c, 2, dependencies);
    EXPECT_EQ(dependencies, (IdVector{2}));
}

TEST(ReaderQueries, MetaContextIsNoTrack)
{
    OpenCollection file;
    HevcImageFileReader& reader = file.reader;
    const ContextId c = file.context;
    // Display sizes exist only for track contexts.
    EXPECT_EQ(statusOf([&] { reader.getDisplayWidth(c); }), 5);
    EXPECT_EQ(statusOf([&] { reader.getDisplayHeight(c); }), 5);
    try {
        reader.setForcedLoopPlayback(c + 1, true);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getStatusCode(), 5);
        EXPECT_STREQ(error.what(), "setForcedLoopPlayback");
    }
    reader.setForcedLoopPlayback(c, true);
    // An unknown id fails in getContextType, before the warning for non-meta contexts could apply.
    EXPECT_EQ(statusOf([&] { reader.setForcedTimedPlayback(c + 1, 4.0f); }), 5);
}

TEST(ReaderQueries, EveryQueryWantsAnInitializedReader)
{
    HevcImageFileReader reader;
    // getMatrix is the one query without the initialization check.
    EXPECT_TRUE(reader.getMatrix().empty());
    IdVector ids;
    std::vector<std::uint8_t> bytes;
    std::vector<ImageFileReaderInterface::Timestamp> times;
    ParameterSetMap sets;
    ImageFileReaderInterface::TimestampMap timestamps;
    ImageFileReaderInterface::IdTimePairs pairs;
    const std::function<void()> queries[] = {
        [&] { reader.getMajorBrand(); },
        [&] { reader.getMinorVersion(); },
        [&] { reader.getCompatibleBrands(); },
        [&] { reader.getDisplayWidth(1); },
        [&] { reader.getDisplayHeight(1); },
        [&] { reader.getWidth(1, 1); },
        [&] { reader.getHeight(1, 1); },
        [&] { reader.getPlaybackDurationInSecs(1); },
        [&] { reader.setForcedTimedPlayback(1, 1.0f); },
        [&] { reader.setForcedLoopPlayback(1, true); },
        [&] { reader.listItemsOfType(1, "master", ids); },
        [&] { reader.getTypeOfItem(1, 1); },
        [&] { reader.listReferencesFrom(1, 1, "thmb", ids); },
        [&] { reader.listReferencesTo(1, 1, "thmb", ids); },
        [&] { reader.getPrimaryItemId(1); },
        [&] { reader.readItemData(1, 1, bytes); },
        [&] { reader.getOverlayItemRecord(1, 1); },
        [&] { reader.getGridItemRecord(1, 1); },
        [&] { reader.getImirProperty(1, 0); },
        [&] { reader.getIrotProperty(1, 0); },
        [&] { reader.getAuxcProperty(1, 0); },
        [&] { reader.getRlocProperty(1, 0); },
        [&] { reader.getLselProperty(1, 0); },
        [&] { reader.getTolsProperty(1, 0); },
        [&] { reader.getClapProperty(1, 0); },
        [&] { reader.listItemProperties(1, 1); },
        [&] { reader.getItemDataWithDecoderParameters(1, 1, bytes); },
        [&] { reader.getProtectionSchemeInfo(1, 1); },
        [&] { reader.getItemTimestamps(1, timestamps); },
        [&] { reader.getTimestampsOfItem(1, 1, times); },
        [&] { reader.getItemsInDecodingOrder(1, pairs); },
        [&] { reader.listItemDependencies(1, 1, ids); },
        [&] { reader.getCodecType(1, 1); },
        [&] { reader.getDecoderParameterSets(1, 1, sets); },
        [&] { reader.getMetadataItemTypes(1); },
    };
    for (std::size_t i = 0; i < std::size(queries); ++i) {
        // 11 comes from isInitialized. The index in the message identifies any query that answered
        // differently.
        EXPECT_EQ(statusOf(queries[i]), 11) << "query " << i;
    }
}
