#pragma once

#include <cstdint>
#include <vector>

class BitStream;

// Parameter-set NAL units of one H.264 NAL unit type (7 SPS, 8 PPS, 13 SPS
// extension), each stored without start code and without length prefix.
struct AvcNalArray {
    std::uint8_t array_completeness = 0;
    std::uint8_t nal_unit_type = 0;
    std::vector<std::vector<std::uint8_t>> nalUnits;
};

// The decoder set-up of an H.264 image or track (the payload of 'avcC'). A
// plain value.
class AvcDecoderConfigurationRecord {
public:
    // Throws std::runtime_error when a unit count or length does not fit its
    // field, before anything is written.
    void writeDecConfigRecord(BitStream& bitstr) const;
    // Reads a record from the stream's read position; replaces the arrays held.
    void parseConfig(BitStream& bitstr);

    void addNalUnit(const std::vector<std::uint8_t>& nalUnit, std::uint8_t nalUnitType,
                    std::uint8_t arrayCompleteness);
    // The first array of that type, or nullptr; valid until the arrays change.
    const AvcNalArray* getNalArray(std::uint8_t nalUnitType) const;
    // Appends 00 00 00 01 and the first unit of the first array of that type.
    void appendParameterSets(std::vector<std::uint8_t>& out, std::uint8_t nalUnitType) const;
    // Takes chroma format, bit depths and cropped size from one SPS NAL unit
    // with start code; empties the arrays.
    void makeConfigFromSPS(const std::vector<std::uint8_t>& spsNalUnit);

    std::uint16_t getPicWidth() const;
    std::uint16_t getPicHeight() const;

    std::uint8_t configurationVersion = 1;
    std::uint8_t AVCProfileIndication = 0x42;
    std::uint8_t profile_compatibility = 0x80;
    std::uint8_t AVCLevelIndication = 0x1E;
    std::uint8_t lengthSizeMinusOne = 3;
    std::uint8_t chroma_format = 0;
    std::uint8_t bit_depth_luma_minus8 = 0;
    std::uint8_t bit_depth_chroma_minus8 = 0;
    // Memory only, never written to the file.
    std::uint16_t picWidth = 0;
    std::uint16_t picHeight = 0;
    std::uint8_t numOfArrays = 0;
    std::vector<AvcNalArray> nalArrays;

private:
    bool hasExtensionBlock() const;
    void readUnits(BitStream& bitstr, std::uint32_t count, std::uint8_t nalUnitType);
    void writeUnits(BitStream& bitstr, std::uint8_t nalUnitType, int countBits) const;
    void checkUnitsFit(std::uint8_t nalUnitType, std::size_t maxCount) const;
};
