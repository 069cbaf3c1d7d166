#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class BitStream;

// One array of an HEVC or L-HEVC decoder configuration record: NAL units of
// one type, each stored without start code and without length prefix.
struct HevcNalArray {
    std::uint8_t array_completeness = 0;
    std::uint8_t NAL_unit_type = 0;
    std::vector<std::vector<std::uint8_t>> nalUnits;
};

// Files a unit under its type in the first array of that type, creating the
// array when there is none (true then); a leading start code is dropped.
bool addNalUnitToArrays(std::vector<HevcNalArray>& arrays, const std::vector<std::uint8_t>& nalUnit,
                        std::uint8_t nalUnitType, std::uint8_t arrayCompleteness);

// Throws std::runtime_error when the unit count or a unit's length does not
// fit its 16-bit field.
void checkNalArrayFits(const HevcNalArray& array);

// Writes the array header and its units after checkNalArrayFits.
void writeNalArray(BitStream& bitstr, const HevcNalArray& array);

using NalUnitSink = std::function<void(const std::vector<std::uint8_t>& nalUnit, std::uint8_t nalUnitType,
                                       std::uint8_t arrayCompleteness)>;

// Reads one array header and hands each of its units to sink.
void readNalArray(BitStream& bitstr, const NalUnitSink& sink);
