#pragma once

#include "heif/common/HevcNalArray.h"

#include <cstdint>
#include <vector>

class BitStream;

using LhevcNalArray = HevcNalArray;

// The decoder set-up of a layered HEVC image (the payload of 'lhvC'). The
// array count in the file is the length of the array list. A plain value.
class LhevcDecoderConfigurationRecord {
public:
    void writeDecConfigRecord(BitStream& bitstr) const;
    // Reads a record from the stream's read position; replaces what was held.
    void parseConfig(BitStream& bitstr);

    // Takes the temporal layer count from an SPS and, for an enhancement-layer
    // SPS that defers to it, from the VPS (both NAL units with start code).
    // Empties the arrays.
    void makeConfigFromSPS(const std::vector<std::uint8_t>& spsNalUnit, const std::vector<std::uint8_t>& vpsNalUnit);
    void addNalUnit(const std::vector<std::uint8_t>& nalUnit, std::uint8_t nalUnitType,
                    std::uint8_t arrayCompleteness);
    // Appends 00 00 00 01 and the unit for every unit of every array of that type.
    void appendParameterSets(std::vector<std::uint8_t>& out, std::uint8_t nalUnitType) const;

    std::uint8_t configurationVersion = 1;
    std::uint16_t min_spatial_segmentation_idc = 0;
    std::uint8_t parallelismType = 0;
    std::uint8_t numTemporalLayers = 0;
    std::uint8_t temporalIdNested = 0;
    std::uint8_t lengthSizeMinusOne = 0;
    std::vector<LhevcNalArray> arrays;
};
