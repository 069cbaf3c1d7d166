#pragma once

#include "heif/common/AvcSpsHelpers.h"
#include "heif/parser/AvcParameterSets.h"

#include <cstdint>
#include <functional>
#include <vector>

// Reads H.264 SPS and PPS NAL units (with start code) into their records.
// Units that end early throw std::out_of_range; values beyond what the syntax
// allows throw std::runtime_error.
class AvcParameterSetReader
{
public:
    using SpsLookup = std::function<const AvcSequenceParameterSet*(std::uint32_t id)>;

    static AvcSequenceParameterSet readSps(const std::vector<std::uint8_t>& nalUnit);
    // The SPS lookup tells the chroma format, which sets the number of scaling lists.
    static AvcPictureParameterSet readPps(const std::vector<std::uint8_t>& nalUnit, const SpsLookup& findSps);
};
