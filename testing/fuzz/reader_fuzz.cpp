// Fuzz target over the whole reader: the bytes are read as a whole file from
// memory, then every query runs on every context (the root meta box, each
// track) and on every item, sample and property index that the parse reports,
// also after a parse that failed half-way (its records stay readable); last
// comes the compatibility-version scan.
// The reader's status codes and the box classes' errors are its way to refuse
// input; anything else is a finding.

#include "heif/common/LogStream.h"
#include "heif/reader/HevcImageFileReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Enough items per context to reach every kind of record, few enough to stay fast.
constexpr std::size_t kItemsPerContext = 48;

// Swallows only the reader's exception type, std::runtime_error and std::out_of_range; every other
// exception, std::bad_alloc or std::invalid_argument among them, leaves LLVMFuzzerTestOneInput and
// ends the run as a finding.
void refused(const std::function<void()>& query)
{
    try {
        query();
    } catch (const ImageFileReaderInterface::FileReaderException&) {
    } catch (const std::runtime_error&) {
    } catch (const std::out_of_range&) {
    }
}

// Each query sits in its own refused call, so one refusal does not skip the rest; the output
// vectors are reused between calls and their contents are never checked.
void queryItem(HevcImageFileReader& reader, ContextId context, ItemId item)
{
    IdVector ids;
    std::vector<std::uint8_t> bytes;
    std::vector<ImageFileReaderInterface::Timestamp> times;
    ParameterSetMap sets;
    refused([&] { reader.getWidth(context, item); });
    refused([&] { reader.getHeight(context, item); });
    refused([&] { reader.getTypeOfItem(context, item); });
    // Both directions of every reference type are asked, including 'iloc', which the built reader
    // seed uses for an item cut from another.
    for (const char* type : {"thmb", "auxl", "dimg", "cdsc", "base", "iloc"}) {
        refused([&] { reader.listReferencesFrom(context, item, type, ids); });
        refused([&] { reader.listReferencesTo(context, item, type, ids); });
    }
    refused([&] { reader.readItemData(context, item, bytes); });
    refused([&] { reader.getItemDataWithDecoderParameters(context, item, bytes); });
    refused([&] { reader.getOverlayItemRecord(context, item); });
    refused([&] { reader.getGridItemRecord(context, item); });
    refused([&] { reader.getProtectionSchemeInfo(context, item); });
    refused([&] { reader.getTimestampsOfItem(context, item, times); });
    refused([&] { reader.listItemDependencies(context, item, ids); });
    refused([&] { reader.getCodecType(context, item); });
    refused([&] { reader.getDecoderParameterSets(context, item, sets); });
    std::vector<ItemPropertyInfo> properties;
    // If the listing is refused, properties stays empty and the loop below does nothing.
    refused([&] { properties = reader.listItemProperties(context, item); });
    for (const ItemPropertyInfo& property : properties) {
        // Every property getter is tried on every listed index, whatever that property's real
        // type, so each getter also meets indexes of other kinds.
        const std::uint32_t index = property.index;
        refused([&] { reader.getImirProperty(context, index); });
        refused([&] { reader.getIrotProperty(context, index); });
        refused([&] { reader.getAuxcProperty(context, index); });
        refused([&] { reader.getRlocProperty(context, index); });
        refused([&] { reader.getLselProperty(context, index); });
        refused([&] { reader.getTolsProperty(context, index); });
        refused([&] { reader.getClapProperty(context, index); });
    }
}

// items is taken by value so the ids listed by type can be added to the caller's ids before the
// per-item queries.
void queryContext(HevcImageFileReader& reader, ContextId context, std::vector<ItemId> items)
{
    IdVector ids;
    ImageFileReaderInterface::TimestampMap timestamps;
    ImageFileReaderInterface::IdTimePairs pairs;
    refused([&] { reader.getDisplayWidth(context); });
    refused([&] { reader.getDisplayHeight(context); });
    refused([&] { reader.getPlaybackDurationInSecs(context); });
    refused([&] { reader.getPrimaryItemId(context); });
    refused([&] { reader.getMetadataItemTypes(context); });
    for (const char* type : {"master", "hidden", "pre-computed", "grid", "iovl", "samples", "out_ref",
                             "non_out_ref", "out_non_ref", "display"}) {
        refused([&] { reader.listItemsOfType(context, type, ids); });
        // A refused listing still adds whatever ids holds at that point; repeats are removed
        // before the item loop.
        items.insert(items.end(), ids.begin(), ids.end());
    }
    refused([&] { reader.getItemTimestamps(context, timestamps); });
    refused([&] { reader.getItemsInDecodingOrder(context, pairs); });
    // Timestamps and decoding order are asked once before and once after forcing timed playback at
    // 7.5, so both paths run; loop playback is forced last, so only the item queries below run
    // with it set.
    refused([&] { reader.setForcedTimedPlayback(context, 7.5f); });
    refused([&] { reader.getItemTimestamps(context, timestamps); });
    refused([&] { reader.getItemsInDecodingOrder(context, pairs); });
    refused([&] { reader.setForcedLoopPlayback(context, true); });
    // Clean aperture indexes 0 to 3 are tried on the context even when no item lists them.
    for (std::uint32_t index = 0; index < 4; ++index) {
        refused([&] { reader.getClapProperty(context, index); });
    }
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    // After sort and unique, only the 48 smallest ids are kept: 100 distinct ids leave 48.
    items.resize(std::min(items.size(), kItemsPerContext));
    for (ItemId item : items) {
        queryItem(reader, context, item);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Runs once per process, on the first input.
    static const bool quiet = [] {
        setLogLevel(-1);
        std::cout.setstate(std::ios::badbit);  // the "free" box line
        return true;
    }();
    (void)quiet;

    std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
    HevcImageFileReader reader;
    refused([&] { reader.initialize(input); });
    // A reader that never left Uninitialized has nothing to query; any other state, even after a
    // half-way failure, goes on to the queries.
    if (reader.getState() == HevcImageFileReader::State::Uninitialized) {
        return 0;
    }
    refused([&] { reader.getMajorBrand(); });
    refused([&] { reader.getCompatibleBrands(); });
    // Not wrapped in refused, so any exception from it ends the run as a finding.
    reader.getMatrix();

    const FileProperties& properties = reader.getFileProperties();
    std::vector<ItemId> metaItems;
    // Items from both feature maps are gathered; an item in both appears twice until queryContext
    // removes the repeat.
    for (const auto& [item, features] : properties.rootLevelMetaBoxProperties.itemFeatures) {
        metaItems.push_back(item);
    }
    for (const auto& [item, features] : properties.rootLevelMetaBoxProperties.itemTypeFeatures) {
        metaItems.push_back(item);
    }
    queryContext(reader, properties.rootLevelMetaBoxProperties.contextId, metaItems);
    // Each track's id serves as its context, and its sample ids are queried as items.
    for (const auto& [track, trackProperties] : properties.trackProperties) {
        std::vector<ItemId> samples;
        for (const auto& [sample, sampleProperties] : trackProperties.sampleProperties) {
            samples.push_back(sample);
        }
        queryContext(reader, track, samples);
    }
    // Clears any end-of-file or failure flags the parse left and rewinds to byte 0 before the last
    // query.
    input.clear();
    input.seekg(0);
    refused([&] { reader.readCompatibilityVersion(); });
    return 0;
}
