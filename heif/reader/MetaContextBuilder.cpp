/*
 * Walks one meta box's items and fills a MetaContextRecords: item features, type features for
 * non-coded items, entity groups, the box-level summary, the primary item, grid and overlay
 * records, property lists, decoder configurations and each image's role and size. Every reference
 * question goes through an ItemReferenceIndex built once in the constructor over the six reference
 * types used here. build() must fill properties.itemFeatures first, because the summary, primary
 * item, decoder configurations and image info all read it. Grid and overlay payloads come through
 * the caller's ItemReader.
 */
#include "heif/reader/MetaContextBuilder.h"

#include "heif/common/AvcConfigurationBox.h"
#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/ImageGrid.h"
#include "heif/common/ImageOverlay.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/LayeredHevcConfigurationItemProperty.h"
#include "heif/common/LogStream.h"

#include <memory>
#include <utility>

namespace {

// Reference types as FourCCInt keys into the index. They must match the names passed to its
// constructor, or lookups on them find nothing.
const FourCCInt thmb(std::string("thmb"));
const FourCCInt auxl(std::string("auxl"));
const FourCCInt base(std::string("base"));
const FourCCInt dimg(std::string("dimg"));
const FourCCInt cdsc(std::string("cdsc"));
const FourCCInt tbas(std::string("tbas"));

// Bit 0 of an item info entry's flags marks the item hidden.
constexpr std::uint32_t hiddenFlag = 1;

bool isProtected(const ItemInfoEntry& entry)
{
    // Only a protection index of zero counts as unprotected.
    return entry.getItemProtectionIndex() != 0;
}

template <typename Property>
std::shared_ptr<const Property> propertyAt(const MetaBox& metaBox, std::uint16_t oneBasedIndex)
{
    // Property indices are one-based and 0 means none. So 0 returns null here, and index n reads
    // container slot n - 1.
    if (oneBasedIndex == 0) {
        return nullptr;
    }
    // The cast yields null when the slot holds a property of another class, which callers treat
    // like an absent property.
    return std::dynamic_pointer_cast<const Property>(
        metaBox.getItemPropertiesBox().getItemPropertyContainer().getProperty(oneBasedIndex - 1u));
}

template <typename Record>
ParameterSetMap parameterSets(const Record& record, std::initializer_list<std::pair<const char*, std::uint8_t>> kinds)
{
    ParameterSetMap sets;
    for (const auto& [name, nalUnitType] : kinds) {
        // One map entry per listed name, filled with the record's NAL units of that type.
        record.appendParameterSets(sets[name], nalUnitType);
    }
    return sets;
}

}  // namespace

MetaContextBuilder::MetaContextBuilder(const MetaBox& box, ContextId id, ItemReader reader)
    : metaBox(box)
    , contextId(id)
    , readItem(std::move(reader))
    , references(box.getItemReferenceBox(), {"thmb", "auxl", "base", "dimg", "cdsc", "tbas"})
{
    // Entries are copied in getItemIds order, which the header documents as ascending ID. The
    // per-item loops in build inherit this order.
    const ItemInfoBox& iinf = metaBox.getItemInfoBox();
    for (const ItemId itemId : iinf.getItemIds()) {
        entries.push_back(iinf.getItemById(itemId));
    }
}

bool MetaContextBuilder::isImageType(const std::string& itemType)
{
    return isCodedImageType(itemType) || itemType == "grid" || itemType == "iovl" || itemType == "iden";
}

bool MetaContextBuilder::isCodedImageType(const std::string& itemType)
{
    return itemType == "avc1" || itemType == "hvc1" || itemType == "lhv1";
}

MetaContextRecords MetaContextBuilder::build()
{
    MetaContextRecords records;
    MetaBoxProperties& properties = records.properties;
    properties.contextId = contextId;
    // Only image item types get item features. This map becomes the set of image items that every
    // later step iterates over or looks up.
    for (const ItemInfoEntry& entry : entries) {
        if (isImageType(entry.getItemType())) {
            properties.itemFeatures[entry.getItemId()] = itemFeatures(entry);
        }
    }
    for (const ItemInfoEntry& entry : entries) {
        // Every non-coded item gets type features, including 'grid', 'iovl' and 'iden' images, so
        // a grid appears in both maps.
        if (!isCodedImageType(entry.getItemType())) {
            properties.itemTypeFeatures[entry.getItemId()] = itemTypeFeatures(entry);
        }
    }
    // Entity groups are filled before the summary because HasGroupLists reads them.
    addEntityGroups(properties);
    properties.metaBoxFeatures = metaBoxFeatures(properties);

    records.contextInfo = primaryItemInfo(properties);

    MetaContextInfo& info = records.metaContextInfo;
    for (const ItemInfoEntry& entry : entries) {
        // Only unprotected 'grid' and 'iovl' items add a record; the others return at once.
        addDerivedImageRecord(entry, info);
    }
    for (const ItemInfoEntry& entry : entries) {
        // Every item gets a property list, image or not, so an item with no properties still maps
        // to an empty list.
        info.properties[entry.getItemId()] = metaBox.getItemPropertiesBox().getItemProperties(entry.getItemId());
        if (!isImageType(entry.getItemType())) {
            info.metadataItemTypes[entry.getItemId()] = entry.getItemType();
        }
    }

    // Decoder configurations are looked up for image items only, so metadata items get no
    // codecTypes entry.
    for (const auto& [itemId, features] : properties.itemFeatures) {
        addDecoderConfiguration(itemId, records);
    }
    for (const ItemInfoEntry& entry : entries) {
        const auto features = properties.itemFeatures.find(entry.getItemId());
        if (features != properties.itemFeatures.end()) {
            const MetaItemInfo itemInfo = imageItemInfo(entry, features->second);
            // Counts only items whose role came out as 'master', which only coded types can get. A
            // grid carrying IsMasterImage is not counted.
            info.masterImageCount += itemInfo.role == "master" ? 1 : 0;
            info.itemInfoMap[entry.getItemId()] = itemInfo;
        }
    }
    return records;
}

ItemFeatureSet MetaContextBuilder::itemFeatures(const ItemInfoEntry& entry) const
{
    const ItemId id = entry.getItemId();
    ItemFeatureSet features;
    if (isProtected(entry)) {
        features.insert(ItemFeature::IsProtected);
    }
    // References from this item classify it. A 'thmb' source is a thumbnail, 'auxl' an auxiliary
    // image, 'base' a pre-computed derived image and 'dimg' a derived image.
    const std::pair<FourCCInt, ItemFeature> asSource[] = {
        {thmb, ItemFeature::IsThumbnailImage},
        {auxl, ItemFeature::IsAuxiliaryImage},
        {base, ItemFeature::IsPreComputedDerivedImage},
        {dimg, ItemFeature::IsDerivedImage},
    };
    for (const auto& [type, feature] : asSource) {
        if (references.isSource(type, id)) {
            features.insert(feature);
        }
    }
    // Master is the default for any image that is neither thumbnail nor auxiliary, whatever else
    // it is. For example, a hidden tile or a protected grid is still master.
    if (!features.contains(ItemFeature::IsThumbnailImage) && !features.contains(ItemFeature::IsAuxiliaryImage)) {
        features.insert(ItemFeature::IsMasterImage);
    }
    // Being a target means other items point at this one. For example, an item that some thumbnail
    // references through 'thmb' gets HasLinkedThumbnails.
    const std::pair<FourCCInt, ItemFeature> asTarget[] = {
        {thmb, ItemFeature::HasLinkedThumbnails},
        {auxl, ItemFeature::HasLinkedAuxiliaryImage},
        {cdsc, ItemFeature::HasLinkedMetadata},
        {base, ItemFeature::HasLinkedPreComputedDerivedImage},
        {tbas, ItemFeature::HasLinkedTiles},
        {dimg, ItemFeature::HasLinkedDerivedImage},
    };
    for (const auto& [type, feature] : asTarget) {
        if (references.isTarget(type, id)) {
            features.insert(feature);
        }
    }
    // The item named by the primary item box is marked both primary and cover, so these two flags
    // always appear together.
    if (id == metaBox.getPrimaryItemBox().getItemId()) {
        features.insert(ItemFeature::IsPrimaryImage);
        features.insert(ItemFeature::IsCoverImage);
    }
    if ((entry.getFlags() & hiddenFlag) != 0) {
        features.insert(ItemFeature::IsHiddenImage);
    }
    return features;
}

ItemTypeFeatureSet MetaContextBuilder::itemTypeFeatures(const ItemInfoEntry& entry) const
{
    ItemTypeFeatureSet features;
    if (isProtected(entry)) {
        features.insert(ItemTypeFeature::IsProtected);
    }
    // An item that is the source of a 'cdsc' reference counts as metadata, whatever its type.
    if (references.isSource(cdsc, entry.getItemId())) {
        features.insert(ItemTypeFeature::IsMetadataItem);
    }
    const std::string type = entry.getItemType();
    // Exact, case-sensitive comparisons; a type matching none of the three gets no type flag.
    if (type == "Exif") {
        features.insert(ItemTypeFeature::IsExifItem);
    } else if (type == "mime") {
        features.insert(ItemTypeFeature::IsMimeItem);
    } else if (type == "hvt1") {
        features.insert(ItemTypeFeature::IsTileImageItem);
    }
    return features;
}

void MetaContextBuilder::addEntityGroups(MetaBoxProperties& properties) const
{
    for (const EntityToGroupBox& group : metaBox.getGroupsListBox().getEntityToGroupBoxes()) {
        // Groups are keyed by their type's string. Several groups of one type append in box order,
        // each as its own ID list.
        properties.entityGroupings[group.getType().getString()].push_back(group.getEntityIds());
    }
}

MetaBoxFeatureSet MetaContextBuilder::metaBoxFeatures(const MetaBoxProperties& properties) const
{
    MetaBoxFeatureSet features;
    if (!properties.entityGroupings.empty()) {
        features.insert(MetaBoxFeature::HasGroupLists);
    }
    // Counts image items only: one makes a single image, two or more a collection, and none sets
    // neither flag.
    if (properties.itemFeatures.size() == 1) {
        features.insert(MetaBoxFeature::IsSingleImage);
    } else if (properties.itemFeatures.size() > 1) {
        features.insert(MetaBoxFeature::IsImageCollection);
    }
    const std::pair<ItemFeature, MetaBoxFeature> summary[] = {
        {ItemFeature::IsMasterImage, MetaBoxFeature::HasMasterImages},
        {ItemFeature::IsThumbnailImage, MetaBoxFeature::HasThumbnails},
        {ItemFeature::IsCoverImage, MetaBoxFeature::HasCoverImage},
        {ItemFeature::IsAuxiliaryImage, MetaBoxFeature::HasAuxiliaryImages},
        {ItemFeature::IsDerivedImage, MetaBoxFeature::HasDerivedImages},
        {ItemFeature::IsPreComputedDerivedImage, MetaBoxFeature::HasPreComputedDerivedImages},
        {ItemFeature::IsHiddenImage, MetaBoxFeature::HasHiddenImages},
    };
    // A box-level feature is set when at least one image item has the matching item feature.
    for (const auto& [itemId, itemFeatures] : properties.itemFeatures) {
        for (const auto& [itemFeature, metaBoxFeature] : summary) {
            if (itemFeatures.contains(itemFeature)) {
                features.insert(metaBoxFeature);
            }
        }
    }
    return features;
}

ContextInfo MetaContextBuilder::primaryItemInfo(const MetaBoxProperties& properties) const
{
    ContextInfo info;
    info.contextType = ContextType::Meta;
    // Takes the first image item, in itemFeatures' key order, that is cover or primary. Both flags
    // come only from the primary item box, so this finds that item when it is an image. A primary
    // item that is not an image, or no primary item, leaves hasPrimaryItem false and primaryItemId
    // at its default.
    for (const auto& [itemId, features] : properties.itemFeatures) {
        if (features.contains(ItemFeature::IsCoverImage) || features.contains(ItemFeature::IsPrimaryImage)) {
            info.hasPrimaryItem = true;
            info.primaryItemId = itemId;
            break;
        }
    }
    return info;
}

void MetaContextBuilder::addDerivedImageRecord(const ItemInfoEntry& entry, MetaContextInfo& info) const
{
    const std::string type = entry.getItemType();
    // Protected grids and overlays return before readItem is called, so their data is never
    // fetched or parsed.
    if ((type != "grid" && type != "iovl") || isProtected(entry)) {
        return;
    }
    const ItemId id = entry.getItemId();
    std::vector<std::uint8_t> payload;
    readItem(id, payload);
    BitStream stream(payload);
    if (type == "grid") {
        const ImageGrid grid = parseImageGrid(stream);
        // Rows and columns stay stored minus one as parsed; a 1×2 grid records 0 and 1. The tile
        // IDs are the 'dimg' targets in box order.
        info.gridItems[id] = GridImageInfo{grid.rowsMinusOne, grid.columnsMinusOne, grid.outputWidth,
                                           grid.outputHeight, references.referencesFrom(dimg, id)};
    } else {
        const ImageOverlay overlay = parseImageOverlay(stream);
        OverlayImageInfo record;
        // Fill values and offsets are copied one element per entry, in parse order.
        record.fillValues.assign(overlay.canvasFillValue.begin(), overlay.canvasFillValue.end());
        record.outputWidth = overlay.outputWidth;
        record.outputHeight = overlay.outputHeight;
        record.itemIds = references.referencesFrom(dimg, id);
        for (const ImageOverlay::Offset& offset : overlay.offsets) {
            record.offsets.push_back(OverlayOffset{offset.horizontal, offset.vertical});
        }
        info.overlayItems[id] = record;
    }
}

void MetaContextBuilder::addDecoderConfiguration(ItemId itemId, MetaContextRecords& records) const
{
    const ItemPropertiesBox& iprp = metaBox.getItemPropertiesBox();
    const ContextItemId key{contextId, itemId};
    const std::uint16_t hevcIndex = iprp.findPropertyIndex(PropertyType::HvcC, itemId);
    const std::uint16_t lhevcIndex = iprp.findPropertyIndex(PropertyType::LhvC, itemId);
    const std::uint16_t avcIndex = iprp.findPropertyIndex(PropertyType::AvcC, itemId);

    // These defaults stand for an image with no usable configuration. Its codec type is recorded
    // as 'not supported' and no configuration entries are made.
    std::string codecType = "not supported";
    std::uint16_t index = 0;
    ParameterSetMap sets;
    std::uint8_t lengthSize = 0;
    // hvcC takes precedence over lhvC, which takes precedence over avcC. An index whose property
    // is of another class yields null here and falls through to the next branch.
    if (const auto hevc = propertyAt<HevcConfigurationBox>(metaBox, hevcIndex)) {
        codecType = "hvc1";
        index = hevcIndex;
        // NAL unit types 32, 33 and 34 are the HEVC VPS, SPS and PPS. The AVC branch below uses 7
        // and 8 for its SPS and PPS.
        sets = parameterSets(hevc->getConfiguration(), {{"VPS", 32}, {"SPS", 33}, {"PPS", 34}});
        // The field is stored minus one, so a stored 3 gives 4-byte NAL length fields.
        lengthSize = hevc->getConfiguration().lengthSizeMinusOne + 1;
    } else if (const auto lhevc = propertyAt<LayeredHevcConfigurationItemProperty>(metaBox, lhevcIndex)) {
        codecType = "lhv1";
        index = lhevcIndex;
        const LhevcDecoderConfigurationRecord record = lhevc->getConfiguration();
        sets = parameterSets(record, {{"VPS", 32}, {"SPS", 33}, {"PPS", 34}});
        lengthSize = record.lengthSizeMinusOne + 1;
    } else if (const auto avc = propertyAt<AvcConfigurationBox>(metaBox, avcIndex)) {
        codecType = "avc1";
        index = avcIndex;
        sets = parameterSets(avc->getConfiguration(), {{"SPS", 7}, {"PPS", 8}});
        lengthSize = avc->getConfiguration().lengthSizeMinusOne + 1;
    }
    records.codecTypes[key] = codecType;
    if (index != 0) {
        // The configuration ID is the property index, not the item ID. Items sharing one
        // configuration property therefore share one ID, one parameter set map and one length
        // size.
        const DecoderConfigId configId{contextId, index};
        records.decoderConfigIds[key] = configId;
        records.parameterSets[configId] = std::move(sets);
        records.nalLengthSizes[configId] = lengthSize;
    }
}

MetaItemInfo MetaContextBuilder::imageItemInfo(const ItemInfoEntry& entry, const ItemFeatureSet& features) const
{
    MetaItemInfo info;
    const ItemId id = entry.getItemId();
    // Role starts as the item type, and only coded types can change it. An item that is not an
    // 'auxl' or 'thmb' source becomes 'master', even if hidden. Otherwise a hidden item becomes
    // 'hidden', then a 'base' source becomes 'pre-computed', else the type stays. For example, an
    // 'hvc1' thumbnail that is neither hidden nor 'base' keeps 'hvc1'.
    info.role = entry.getItemType();
    if (isCodedImageType(info.role)) {
        if (!references.isSource(auxl, id) && !references.isSource(thmb, id)) {
            info.role = "master";
        } else if (features.contains(ItemFeature::IsHiddenImage)) {
            info.role = "hidden";
        } else if (features.contains(ItemFeature::IsPreComputedDerivedImage)) {
            info.role = "pre-computed";
        }
    }
    // Without an 'ispe' property the size stays at MetaItemInfo's defaults and only a warning is
    // logged; the build continues.
    const std::uint16_t ispeIndex = metaBox.getItemPropertiesBox().findPropertyIndex(PropertyType::Ispe, id);
    if (const auto ispe = propertyAt<ImageSpatialExtentsProperty>(metaBox, ispeIndex)) {
        info.width = ispe->getWidth();
        info.height = ispe->getHeight();
    } else {
        logWarning() << "No ImageSpatialExtentsPropertyIndex found for image item id " << id << std::endl;
    }
    return info;
}
