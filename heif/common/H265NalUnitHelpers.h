#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BitStream;

// Stateless helpers over single H.265 NAL units. A "NAL unit with start code"
// is a byte vector holding zero bytes, 0x01, the two-byte NAL unit header and
// the payload with its emulation-prevention bytes still in place.

// Appends to rbsp the two header bytes followed by the payload with every
// emulation-prevention byte (0x03 after two zero bytes) removed. Input without
// a start code followed by two header bytes appends nothing, so a reader of
// the result fails at its first read.
void nalUnitToRbsp(const std::vector<std::uint8_t>& nalUnit, std::vector<std::uint8_t>& rbsp);

// Length of a leading start code: the zero bytes (two or more) and the 0x01
// in front of the first non-zero byte; 0 when the unit does not start so.
std::size_t startCodeLength(const std::vector<std::uint8_t>& nalUnit);

// The two-byte NAL unit header; forbidden_zero_bit is read and dropped.
struct NalUnitHeader {
    std::uint32_t nal_unit_type = 0;
    std::uint32_t nuh_layer_id = 0;
    std::uint32_t nuh_temporal_id_plus1 = 0;
};

// Reads the 16 header bits from a stream positioned at a NAL unit header. Returns 0.
int parseNalUnitHeader(BitStream& bitstream, NalUnitHeader& header);

// NAL unit type (0..63) read directly from a unit with start code.
std::uint32_t getH265NalUnitType(const std::vector<std::uint8_t>& nalUnit);

// nuh_layer_id (0..63) read directly from a unit with start code.
std::uint32_t getLayerId(const std::vector<std::uint8_t>& nalUnit);

// True for a VCL unit (types 0..31) whose slice segment header starts with
// first_slice_segment_in_pic_flag set.
bool isFirstVclNaluInPic(const std::vector<std::uint8_t>& nalUnit);
