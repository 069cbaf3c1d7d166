#pragma once

#include "heif/reader/ReaderFeatures.h"
#include "heif/reader/ReaderIds.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the parse found out about a file, as the reader hands it to callers.

struct MetaBoxProperties
{
    ContextId contextId = 0;
    MetaBoxFeatureSet metaBoxFeatures;
    std::map<ItemId, ItemFeatureSet> itemFeatures;          // image items only
    std::map<ItemId, ItemTypeFeatureSet> itemTypeFeatures;  // items that are not coded images
    // Grouping type to one entity ID list per group box of that type, in 'grpl' order.
    std::map<std::string, std::vector<IdVector>> entityGroupings;

    friend bool operator==(const MetaBoxProperties&, const MetaBoxProperties&) = default;
};

struct SampleProperties
{
    std::uint32_t sampleId = 0;
    std::string sampleEntryType;
    std::uint32_t sampleDescriptionIndex = 0;
    std::map<std::string, std::uint32_t> sampleGroupsIndices;  // grouping type to group description index
    SampleType sampleType = SampleType::OutputReferenceFrame;
    SampleFeatureSet sampleFeatures;
    bool hasClap = false;

    friend bool operator==(const SampleProperties&, const SampleProperties&) = default;
};

struct TrackProperties
{
    ContextId trackId = 0;
    TrackFeatureSet trackFeatures;
    MetaBoxProperties metaBoxProperties;  // track-level 'meta' boxes are not read
    std::map<std::uint32_t, SampleProperties> sampleProperties;
    IdVector alternateTrackIds;
    std::map<std::string, IdVector> referenceTrackIds;
    std::map<std::string, IdVector> groupedSamples;  // grouping type to sample indices
    std::map<std::string, IdVector> equivalences;    // kept empty

    friend bool operator==(const TrackProperties&, const TrackProperties&) = default;
};

struct MovieProperties
{
    std::uint32_t movieId = 0;
    std::set<std::int32_t> movieFeatures;
    MetaBoxProperties metaBoxProperties;

    friend bool operator==(const MovieProperties&, const MovieProperties&) = default;
};

struct FileProperties
{
    std::uint32_t fileId = 0;
    FileFeatureSet fileFeatures;
    MovieProperties movieProperties;
    std::map<ContextId, TrackProperties> trackProperties;
    MetaBoxProperties rootLevelMetaBoxProperties;

    friend bool operator==(const FileProperties&, const FileProperties&) = default;
};
