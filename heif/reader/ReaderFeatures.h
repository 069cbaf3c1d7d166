#pragma once

#include <cstdint>
#include <set>

// Feature values of the reader's property records. The numbers are part of the
// interface: callers store and compare them.

// Per image item of a meta box.
enum class ItemFeature : std::int32_t
{
    IsMasterImage = 0,          // neither a thumbnail nor an auxiliary image
    IsThumbnailImage = 1,       // source of 'thmb'
    IsAuxiliaryImage = 2,       // source of 'auxl'
    IsPrimaryImage = 3,
    IsDerivedImage = 4,         // source of 'dimg'
    IsPreComputedDerivedImage = 5,  // source of 'base'
    IsHiddenImage = 6,          // bit 0 of the 'infe' flags
    IsCoverImage = 7,           // the primary item as well
    IsProtected = 8,
    HasLinkedThumbnails = 9,    // target of 'thmb'
    HasLinkedAuxiliaryImage = 10,  // target of 'auxl'
    HasLinkedDerivedImage = 11,    // target of 'dimg'
    HasLinkedPreComputedDerivedImage = 12,  // target of 'base'
    HasLinkedTiles = 13,        // target of 'tbas'
    HasLinkedMetadata = 14,     // target of 'cdsc'
};

// Per item that is not a coded image ("avc1", "hvc1", "lhv1").
enum class ItemTypeFeature : std::int32_t
{
    IsTileImageItem = 0,  // "hvt1"
    IsMetadataItem = 1,   // source of 'cdsc'
    IsExifItem = 2,
    IsMimeItem = 3,
    IsProtected = 4,
};

enum class MetaBoxFeature : std::int32_t
{
    IsSingleImage = 0,
    IsImageCollection = 1,
    HasMasterImages = 2,
    HasThumbnails = 3,
    HasCoverImage = 4,
    HasAuxiliaryImages = 5,
    HasDerivedImages = 6,
    HasPreComputedDerivedImages = 7,
    HasHiddenImages = 8,
    HasGroupLists = 9,
};

// Values 4 and 6 are part of the numbering but never set.
enum class FileFeature : std::int32_t
{
    HasSingleImage = 0,
    HasImageCollection = 1,
    HasImageSequence = 2,
    HasCoverImage = 3,
    HasOtherTimedMedia = 4,
    HasRootLevelMetaBox = 5,
    HasMoovLevelMetaBox = 6,
    HasAlternateTracks = 7,
};

// Only for tracks whose handler type is "pict".
enum class TrackFeature : std::int32_t
{
    IsMasterImageSequence = 1,     // no 'tref'
    IsThumbnailImageSequence = 2,  // 'tref' has 'thmb'
    IsAuxiliaryImageSequence = 3,  // 'tref' has 'auxl'
    IsEnabled = 5,                 // 'tkhd' flags bit 0
    IsInMovie = 6,                 // bit 1
    IsInPreview = 7,               // bit 2
    HasAlternatives = 8,           // non-zero alternate group
    HasCodingConstraints = 9,      // some sample entry carries 'ccst'
    HasSampleGroups = 11,
    HasLinkedAuxiliaryImageSequence = 12,  // another track refers here with 'auxl'
    HasLinkedThumbnailImageSequence = 13,  // another track refers here with 'thmb'
    HasEditList = 19,
    HasInfiniteLoopPlayback = 20,
};

// From the two flags of the sample entry's 'ccst' box.
enum class SampleFeature : std::int32_t
{
    IsAllReferencePicturesIntra = 0,
    IsIntraPredictionUsed = 1,
};

enum class SampleType : std::int32_t
{
    OutputNonReferenceFrame = 0,
    OutputReferenceFrame = 1,
    NonOutputReferenceFrame = 2,
};

using ItemFeatureSet = std::set<ItemFeature>;
using ItemTypeFeatureSet = std::set<ItemTypeFeature>;
using MetaBoxFeatureSet = std::set<MetaBoxFeature>;
using FileFeatureSet = std::set<FileFeature>;
using TrackFeatureSet = std::set<TrackFeature>;
using SampleFeatureSet = std::set<SampleFeature>;
