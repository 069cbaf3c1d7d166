#pragma once

#include "heif/common/CleanAperture.h"
#include "heif/common/ItemPropertyInfo.h"
#include "heif/reader/GridImageInfo.h"
#include "heif/reader/OverlayImageInfo.h"
#include "heif/reader/ReaderIds.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The reader's own records, built by the parse and read by the queries.

// Per context ID, meta and track contexts alike.
struct ContextInfo
{
    ContextType contextType = ContextType::Meta;
    bool hasPrimaryItem = false;
    ItemId primaryItemId = 0;
    bool forceLoopPlayback = false;
};

// Per image item of a meta context.
struct MetaItemInfo
{
    std::string role;  // "master", "hidden", "pre-computed" or the item type
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double displayTime = 0.0;  // milliseconds; set by setForcedTimedPlayback
};

// Per meta context.
struct MetaContextInfo
{
    std::uint32_t masterImageCount = 0;
    bool isForcedFps = false;
    float forcedFps = 0.0f;
    std::map<ItemId, MetaItemInfo> itemInfoMap;            // image items
    std::map<ItemId, std::string> metadataItemTypes;       // every item that is not an image
    std::map<ItemId, GridImageInfo> gridItems;
    std::map<ItemId, OverlayImageInfo> overlayItems;
    std::map<ItemId, std::vector<ItemPropertyInfo>> properties;  // every item
};

// Per sample of a track, in decoding order.
struct SampleInfo
{
    std::uint32_t sampleId = 0;
    std::vector<std::uint64_t> compositionTimes;  // ms, one per time the sample is shown
    std::uint64_t dataOffset = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    IdVector decodeDependencies;  // from the 'refs' sample group
};

// Per track context.
struct TrackContextInfo
{
    std::vector<SampleInfo> samples;
    std::uint32_t displayWidth = 0;
    std::uint32_t displayHeight = 0;
    double duration = 0.0;  // seconds
    std::map<std::int64_t, std::uint32_t> pMap;  // presentation time (ms) to sample index
    // Clean apertures of the sample entries that carry one, by sample entry number.
    std::map<std::uint32_t, std::shared_ptr<const CleanAperture>> clapByEntry;
};
