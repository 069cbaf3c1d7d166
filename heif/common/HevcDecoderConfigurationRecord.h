#pragma once

#include "heif/common/HevcNalArray.h"

#include <cstdint>
#include <vector>

class BitStream;

// The decoder set-up of an HEVC image or track (the payload of 'hvcC'):
// profile, tier, level, chroma and bit-depth information and the parameter-set
// NAL units grouped by type. A plain value.
class HevcDecoderConfigurationRecord {
public:
    HevcDecoderConfigurationRecord();

    void writeDecConfigRecord(BitStream& bitstr) const;
    // Reads a record from the stream's read position; replaces what was held.
    void parseConfig(BitStream& bitstr);

    // Fills the profile, format and size fields from one SPS NAL unit with
    // start code. Empties the arrays; the SPS itself is not added.
    void makeConfigFromSPS(const std::vector<std::uint8_t>& spsNalUnit, float frameRate);
    void addNalUnit(const std::vector<std::uint8_t>& nalUnit, std::uint8_t nalUnitType,
                    std::uint8_t arrayCompleteness);
    // Appends 00 00 00 01 and the first unit of every array of that type.
    void appendParameterSets(std::vector<std::uint8_t>& out, std::uint8_t nalUnitType) const;

    // Picture size after the conformance window.
    std::uint16_t getPicWidth() const;
    std::uint16_t getPicHeight() const;
    std::uint16_t getAvgFrameRate() const;

    std::uint8_t configurationVersion = 1;
    std::uint8_t general_profile_space = 0;
    std::uint8_t general_tier_flag = 0;
    std::uint8_t general_profile_idc = 0;
    std::uint32_t general_profile_compatibility_flags = 0;
    std::vector<std::uint8_t> general_constraint_indicator_flags;
    std::uint8_t general_level_idc = 0;
    std::uint16_t min_spatial_segmentation_idc = 0;
    std::uint8_t parallelismType = 0;
    std::uint8_t chromaFormat = 0;
    // Not part of the file format: set by makeConfigFromSPS only.
    std::uint16_t picWidthInLumaSamples = 0;
    std::uint16_t picHeightInLumaSamples = 0;
    std::uint16_t confWinLeftOffset = 0;
    std::uint16_t confWinRightOffset = 0;
    std::uint16_t confWinTopOffset = 0;
    std::uint16_t confWinBottomOffset = 0;
    std::uint8_t bitDepthLumaMinus8 = 0;
    std::uint8_t bitDepthChromaMinus8 = 0;
    std::uint16_t avgFrameRate = 0; // frames per 256 seconds
    std::uint8_t constantFrameRate = 0;
    std::uint8_t numTemporalLayers = 0;
    std::uint8_t temporalIdNested = 0;
    std::uint8_t lengthSizeMinusOne = 0;
    // Kept in step with arrays by addNalUnit and makeConfigFromSPS.
    std::uint8_t numOfArrays = 0;
    std::vector<HevcNalArray> arrays;

private:
    void writeFixedFields(BitStream& bitstr) const;
    void readGeneralProfile(BitStream& bitstr);
    void parseFixedFields(BitStream& bitstr);
    void readSpsFields(BitStream& bitstr);
};
