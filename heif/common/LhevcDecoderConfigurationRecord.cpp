/*
 * Serialises the layered HEVC decoder configuration: a fixed 6-byte header of bit fields and
 * reserved bits, followed by NAL arrays handled by shared helpers. parseConfig fills the fields
 * from a stream and rebuilds the arrays through addNalUnit, so units of the same type end up
 * merged. makeConfigFromSPS derives the temporal layer count from the bit headers of an SPS and a
 * VPS. appendParameterSets gives the stored units back as a start-code stream.
 */
#include "heif/common/LhevcDecoderConfigurationRecord.h"

#include "heif/common/BitStream.h"
#include "heif/common/H265NalUnitHelpers.h"

#include <array>
#include <stdexcept>

namespace {

// An SPS field value that, for a layer other than 0, means the count comes from the VPS.
constexpr std::uint32_t kSubLayersFromVps = 7;

BitStream rbspStream(const std::vector<std::uint8_t>& nalUnit)
{
    std::vector<std::uint8_t> rbsp;
    nalUnitToRbsp(nalUnit, rbsp);
    // Bit fields are read from the result of nalUnitToRbsp, not from the raw bytes.
    return BitStream(rbsp);
}

std::uint32_t vpsMaxSubLayersMinus1(const std::vector<std::uint8_t>& vpsNalUnit)
{
    BitStream vps = rbspStream(vpsNalUnit);
    vps.readBits(1 + 6 + 6 + 3); // NAL unit header
    vps.readBits(4);             // vps_video_parameter_set_id
    vps.readBits(1);             // vps_base_layer_internal_flag
    vps.readBits(1);             // vps_base_layer_available_flag
    vps.readBits(6);             // vps_max_layers_minus1
    // This is vps_max_sub_layers_minus1, the 3 bits that follow vps_max_layers_minus1.
    return static_cast<std::uint32_t>(vps.readBits(3));
}

} // namespace

void LhevcDecoderConfigurationRecord::writeDecConfigRecord(BitStream& bitstr) const
{
    // The array count is written in 8 bits.
    if (arrays.size() > 0xFF) {
        throw std::runtime_error("LhevcDecoderConfigurationRecord holds more than 255 NAL arrays.");
    }
    // Every array is checked before the first bit goes out, so a throw leaves the stream empty.
    for (const auto& array : arrays) {
        checkNalArrayFits(array);
    }
    bitstr.writeBits(configurationVersion, 8);
    // Reserved bits are written as ones here and in the 6-bit and 2-bit fields below; with
    // defaults, the header comes out as 01 F0 00 FC C0 00.
    bitstr.writeBits(0xF, 4);
    bitstr.writeBits(min_spatial_segmentation_idc, 12);
    bitstr.writeBits(0x3F, 6);
    bitstr.writeBits(parallelismType, 2);
    bitstr.writeBits(0x3, 2);
    bitstr.writeBits(numTemporalLayers, 3);
    bitstr.writeBits(temporalIdNested, 1);
    bitstr.writeBits(lengthSizeMinusOne, 2);
    bitstr.writeBits(arrays.size(), 8);
    for (const auto& array : arrays) {
        writeNalArray(bitstr, array);
    }
}

void LhevcDecoderConfigurationRecord::parseConfig(BitStream& bitstr)
{
    configurationVersion = static_cast<std::uint8_t>(bitstr.readBits(8));
    // Reserved bits are read and discarded without being checked.
    bitstr.readBits(4);
    min_spatial_segmentation_idc = static_cast<std::uint16_t>(bitstr.readBits(12));
    bitstr.readBits(6);
    parallelismType = static_cast<std::uint8_t>(bitstr.readBits(2));
    bitstr.readBits(2);
    numTemporalLayers = static_cast<std::uint8_t>(bitstr.readBits(3));
    temporalIdNested = static_cast<std::uint8_t>(bitstr.readBits(1));
    lengthSizeMinusOne = static_cast<std::uint8_t>(bitstr.readBits(2));
    const auto arrayCount = static_cast<std::uint32_t>(bitstr.readBits(8));
    // A record parsed twice must not carry the units of the first parse.
    arrays.clear();
    // Every unit read goes through addNalUnit, the same path that callers use.
    const NalUnitSink sink = [this](const std::vector<std::uint8_t>& unit, std::uint8_t type,
                                    std::uint8_t completeness) { addNalUnit(unit, type, completeness); };
    for (std::uint32_t i = 0; i < arrayCount; ++i) {
        readNalArray(bitstr, sink);
    }
}

void LhevcDecoderConfigurationRecord::makeConfigFromSPS(const std::vector<std::uint8_t>& spsNalUnit,
                                                        const std::vector<std::uint8_t>& vpsNalUnit)
{
    // Sets four-byte NAL length fields; this and the emptied arrays happen before either unit is
    // read, so both changes stay if a read throws.
    lengthSizeMinusOne = 3;
    arrays.clear();
    const std::uint32_t vpsSubLayersMinus1 = vpsMaxSubLayersMinus1(vpsNalUnit);

    BitStream sps = rbspStream(spsNalUnit);
    sps.readBits(1); // forbidden_zero_bit
    sps.readBits(6); // nal_unit_type
    const auto layerId = static_cast<std::uint32_t>(sps.readBits(6));
    sps.readBits(3); // nuh_temporal_id_plus1
    sps.readBits(4); // sps_video_parameter_set_id
    const auto subLayersMinus1 = static_cast<std::uint32_t>(sps.readBits(3));
    // For example, layer 1 with field 7 and a VPS value of 5 gives 6 layers, while layer 0 with
    // field 7 gives 8.
    if (layerId != 0 && subLayersMinus1 == kSubLayersFromVps) {
        numTemporalLayers = static_cast<std::uint8_t>(vpsSubLayersMinus1 + 1);
    } else {
        numTemporalLayers = static_cast<std::uint8_t>(subLayersMinus1 + 1);
    }
    // configurationVersion and temporalIdNested are left as they were.
    min_spatial_segmentation_idc = 0;
    parallelismType = 0;
}

void LhevcDecoderConfigurationRecord::addNalUnit(const std::vector<std::uint8_t>& nalUnit, std::uint8_t nalUnitType,
                                                 std::uint8_t arrayCompleteness)
{
    addNalUnitToArrays(arrays, nalUnit, nalUnitType, arrayCompleteness);
}

void LhevcDecoderConfigurationRecord::appendParameterSets(std::vector<std::uint8_t>& out,
                                                          std::uint8_t nalUnitType) const
{
    static constexpr std::array<std::uint8_t, 4> startCode{0x00, 0x00, 0x00, 0x01};
    // Appends to out without clearing it, and arrays of other types are skipped.
    for (const auto& array : arrays) {
        if (array.NAL_unit_type != nalUnitType) {
            continue;
        }
        for (const auto& unit : array.nalUnits) {
            out.insert(out.end(), startCode.begin(), startCode.end());
            out.insert(out.end(), unit.begin(), unit.end());
        }
    }
}
