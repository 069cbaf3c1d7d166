#pragma once

#include "heif/reader/FileProperties.h"
#include "heif/reader/ReaderContextInfo.h"
#include "heif/reader/ReaderIds.h"

#include <cstdint>
#include <map>
#include <string>

// Everything the reader keeps of one track of 'moov', before it is filed
// under the track's context ID.
struct TrackRecords
{
    ContextId trackId = 0;
    TrackContextInfo contextInfo;
    TrackProperties properties;
    std::map<ItemId, std::string> codecTypes;                  // sample index to sample entry type
    std::map<ItemId, std::uint32_t> sampleDescriptionIndices;  // sample index to its entry's number
    // By sample description index (1-based 'stsd' position).
    std::map<std::uint32_t, ParameterSetMap> parameterSets;
    std::map<std::uint32_t, std::uint8_t> nalLengthSizes;  // bytes of the NAL unit length fields
    std::uint16_t alternateGroup = 0;
};
