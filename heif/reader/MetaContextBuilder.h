#pragma once

#include "heif/common/ItemInfoEntry.h"
#include "heif/common/MetaBox.h"
#include "heif/reader/FileProperties.h"
#include "heif/reader/ItemReferenceIndex.h"
#include "heif/reader/ReaderContextInfo.h"
#include "heif/reader/ReaderIds.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Everything the reader keeps about one parsed meta box.
struct MetaContextRecords
{
    MetaBoxProperties properties;
    ContextInfo contextInfo;
    MetaContextInfo metaContextInfo;
    std::map<ContextItemId, std::string> codecTypes;
    std::map<ContextItemId, DecoderConfigId> decoderConfigIds;
    std::map<DecoderConfigId, ParameterSetMap> parameterSets;
    // Bytes of the NAL unit length fields of the item data each configuration describes.
    std::map<DecoderConfigId, std::uint8_t> nalLengthSizes;
};

// Turns a parsed meta box into the reader's records: item, item type and meta
// box features, entity groups, the primary item, derived-image records,
// property lists, metadata item types, decoder configurations, and the role
// and size of every image item. Items are visited in ascending ID order.
class MetaContextBuilder
{
public:
    // Reads an item's bytes (for 'grid' and 'iovl' payloads).
    using ItemReader = std::function<void(ItemId, std::vector<std::uint8_t>&)>;

    MetaContextBuilder(const MetaBox& metaBox, ContextId contextId, ItemReader readItem);

    MetaContextRecords build();

    static bool isImageType(const std::string& itemType);
    static bool isCodedImageType(const std::string& itemType);

private:
    ItemFeatureSet itemFeatures(const ItemInfoEntry& entry) const;
    ItemTypeFeatureSet itemTypeFeatures(const ItemInfoEntry& entry) const;
    void addEntityGroups(MetaBoxProperties& properties) const;
    MetaBoxFeatureSet metaBoxFeatures(const MetaBoxProperties& properties) const;
    ContextInfo primaryItemInfo(const MetaBoxProperties& properties) const;
    void addDerivedImageRecord(const ItemInfoEntry& entry, MetaContextInfo& info) const;
    void addDecoderConfiguration(ItemId itemId, MetaContextRecords& records) const;
    MetaItemInfo imageItemInfo(const ItemInfoEntry& entry, const ItemFeatureSet& features) const;

    const MetaBox& metaBox;
    ContextId contextId;
    ItemReader readItem;
    ItemReferenceIndex references;
    std::vector<ItemInfoEntry> entries;  // ascending item ID
};
