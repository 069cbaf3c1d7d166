/*
 * Builds, writes and parses the HEVC decoder configuration record. The 22 fixed bytes are followed
 * by a count and the NAL unit arrays. The fields are filled in one of two ways: parseConfig reads
 * a stored record, with arrays added through addNalUnit; makeConfigFromSPS strips emulation
 * prevention from an SPS and reads profile, chroma, size and bit depths from it. Writing checks
 * array counts and sizes before any byte goes out. The picture size is derived from the SPS luma
 * size minus the conformance window, scaled by the chroma subsampling factor.
 */
#include "heif/common/HevcDecoderConfigurationRecord.h"

#include "heif/common/BitStream.h"
#include "heif/common/H265NalUnitHelpers.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace {

// The general constraint flags are 48 bits, stored as six bytes.
constexpr std::size_t kConstraintBytes = 6;
// The sub-layer flag section of the SPS always spans eight two-bit slots.
constexpr std::size_t kMaxSubLayers = 8;

// ue(v) values stored in narrower members are refused rather than truncated
// into plausible wrong values.
template <typename T>
T narrowSpsValue(std::uint32_t value)
{
    // For example, a bit depth ue(v) of 256 into a uint8_t member, or a width of 66048 into
    // uint16_t, throws instead of being stored as its low bits.
    if (value > std::numeric_limits<T>::max()) {
        throw std::runtime_error("HEVC SPS value does not fit its field.");
    }
    return static_cast<T>(value);
}

// Picture size minus a conformance window counted in chroma sample units; a
// window larger than the picture is refused instead of wrapping.
std::uint16_t croppedSize(std::uint16_t size, std::uint16_t offsetA, std::uint16_t offsetB, std::uint32_t unit)
{
    // The sum is formed in 32 bits, so two large 16-bit offsets cannot wrap. For example, 4:2:0
    // (unit 2) with offsets 0 and 4 crops 8 from 4032, giving 4024.
    const std::uint32_t crop = (static_cast<std::uint32_t>(offsetA) + offsetB) * unit;
    if (crop > size) {
        throw std::runtime_error("HEVC conformance window is larger than the picture.");
    }
    return static_cast<std::uint16_t>(size - crop);
}

// SubWidthC indexed by chroma_format_idc 0..3; callers use at(), so a value of 4 or more throws
// std::out_of_range.
const std::array<std::uint32_t, 4>& subWidthC()
{
    static const std::array<std::uint32_t, 4> table{1, 2, 2, 1};
    return table;
}

// SubHeightC: only 4:2:0 halves the height, so 4:2:2 height offsets count once.
const std::array<std::uint32_t, 4>& subHeightC()
{
    static const std::array<std::uint32_t, 4> table{1, 2, 1, 1};
    return table;
}

std::uint16_t averageFrameRate(float frameRate)
{
    // Frames per 256 seconds; 65535 / 256 fps is the largest value the field holds.
    const float clamped = std::max(0.0f, std::min(65535.0f / 256.0f, frameRate));
    // Adds 0.5 and truncates, which rounds to nearest. For example, 29.97 * 256 = 7672.32 gives
    // 7672, 30 gives 7680, any rate from 255.99609375 upward gives 65535, and negative rates give
    // 0.
    return static_cast<std::uint16_t>(static_cast<double>(clamped * 256.0f) + 0.5);
}

void skipSubLayerProfileTierLevels(BitStream& bitstr, std::uint32_t maxSubLayersMinus1)
{
    // With a single sub-layer, the SPS has no flag section at all, not even the padding.
    if (maxSubLayersMinus1 == 0) {
        return;
    }
    std::array<bool, kMaxSubLayers> profilePresent{};
    std::array<bool, kMaxSubLayers> levelPresent{};
    for (std::uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = bitstr.readBits(1) != 0;
        levelPresent[i] = bitstr.readBits(1) != 0;
    }
    // Pads the flags to eight slots with two reserved bits each; for example, 2 sub-layers read 4
    // flag bits and 12 padding bits.
    for (std::uint32_t i = maxSubLayersMinus1; i < kMaxSubLayers; ++i) {
        bitstr.readBits(2);
    }
    for (std::uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i]) {
            // A present sub-layer profile is 8 + 32 + 48 = 88 bits, skipped here without being
            // stored.
            bitstr.readBits(2 + 1 + 5);
            bitstr.readBits(32);
            bitstr.readBits(48);
        }
        if (levelPresent[i]) {
            bitstr.readBits(8);
        }
    }
}

} // namespace

// Sizing the constraint flags to six zero bytes keeps the at(i) calls in the read and write loops
// in range.
HevcDecoderConfigurationRecord::HevcDecoderConfigurationRecord()
    : general_constraint_indicator_flags(kConstraintBytes, 0)
{
}

void HevcDecoderConfigurationRecord::writeFixedFields(BitStream& bitstr) const
{
    // Writes 22 bytes in total. The reserved bits are written as ones (0xF, 0x3F, 0x1F), which is
    // why a default record shows F0, FC, FC, F8, F8.
    bitstr.writeBits(configurationVersion, 8);
    bitstr.writeBits(general_profile_space, 2);
    bitstr.writeBits(general_tier_flag, 1);
    bitstr.writeBits(general_profile_idc, 5);
    bitstr.writeBits(general_profile_compatibility_flags, 32);
    for (std::size_t i = 0; i < kConstraintBytes; ++i) {
        bitstr.writeBits(general_constraint_indicator_flags.at(i), 8);
    }
    bitstr.writeBits(general_level_idc, 8);
    bitstr.writeBits(0xF, 4);
    bitstr.writeBits(min_spatial_segmentation_idc, 12);
    bitstr.writeBits(0x3F, 6);
    bitstr.writeBits(parallelismType, 2);
    bitstr.writeBits(0x3F, 6);
    bitstr.writeBits(chromaFormat, 2);
    bitstr.writeBits(0x1F, 5);
    bitstr.writeBits(bitDepthLumaMinus8, 3);
    bitstr.writeBits(0x1F, 5);
    bitstr.writeBits(bitDepthChromaMinus8, 3);
    bitstr.writeBits(avgFrameRate, 16);
    bitstr.writeBits(constantFrameRate, 2);
    bitstr.writeBits(numTemporalLayers, 3);
    bitstr.writeBits(temporalIdNested, 1);
    bitstr.writeBits(lengthSizeMinusOne, 2);
}

void HevcDecoderConfigurationRecord::writeDecConfigRecord(BitStream& bitstr) const
{
    // Checked before anything is written: a count that does not fit its field
    // would otherwise be truncated into a record that misparses.
    if (numOfArrays != arrays.size()) {
        throw std::runtime_error("HevcDecoderConfigurationRecord: numOfArrays does not match the arrays held.");
    }
    for (const auto& array : arrays) {
        checkNalArrayFits(array);
    }
    writeFixedFields(bitstr);
    // The count goes in 8 bits; the check above guarantees that it equals arrays.size().
    bitstr.writeBits(numOfArrays, 8);
    for (const auto& array : arrays) {
        writeNalArray(bitstr, array);
    }
}

// The general profile, tier and level fields, laid out alike in the record and in an SPS.
void HevcDecoderConfigurationRecord::readGeneralProfile(BitStream& bitstr)
{
    general_profile_space = static_cast<std::uint8_t>(bitstr.readBits(2));
    general_tier_flag = static_cast<std::uint8_t>(bitstr.readBits(1));
    general_profile_idc = static_cast<std::uint8_t>(bitstr.readBits(5));
    general_profile_compatibility_flags = static_cast<std::uint32_t>(bitstr.readBits(32));
    for (std::size_t i = 0; i < kConstraintBytes; ++i) {
        general_constraint_indicator_flags.at(i) = static_cast<std::uint8_t>(bitstr.readBits(8));
    }
    general_level_idc = static_cast<std::uint8_t>(bitstr.readBits(8));
}

void HevcDecoderConfigurationRecord::parseFixedFields(BitStream& bitstr)
{
    configurationVersion = static_cast<std::uint8_t>(bitstr.readBits(8));
    readGeneralProfile(bitstr);
    // Reserved bits are read and discarded without checking their values, so a record with cleared
    // reserved bits still parses.
    bitstr.readBits(4);
    min_spatial_segmentation_idc = static_cast<std::uint16_t>(bitstr.readBits(12));
    bitstr.readBits(6);
    parallelismType = static_cast<std::uint8_t>(bitstr.readBits(2));
    bitstr.readBits(6);
    chromaFormat = static_cast<std::uint8_t>(bitstr.readBits(2));
    bitstr.readBits(5);
    bitDepthLumaMinus8 = static_cast<std::uint8_t>(bitstr.readBits(3));
    bitstr.readBits(5);
    bitDepthChromaMinus8 = static_cast<std::uint8_t>(bitstr.readBits(3));
    avgFrameRate = static_cast<std::uint16_t>(bitstr.readBits(16));
    constantFrameRate = static_cast<std::uint8_t>(bitstr.readBits(2));
    numTemporalLayers = static_cast<std::uint8_t>(bitstr.readBits(3));
    temporalIdNested = static_cast<std::uint8_t>(bitstr.readBits(1));
    lengthSizeMinusOne = static_cast<std::uint8_t>(bitstr.readBits(2));
}

void HevcDecoderConfigurationRecord::parseConfig(BitStream& bitstr)
{
    parseFixedFields(bitstr);
    // The count is read first, then the held arrays are dropped. Arrays are rebuilt through
    // addNalUnit, so empty arrays add nothing, arrays of a repeated type merge, and numOfArrays
    // may end up lower than arrayCount.
    const auto arrayCount = static_cast<std::uint32_t>(bitstr.readBits(8));
    // A record parsed twice must not carry the units of the first parse.
    arrays.clear();
    numOfArrays = 0;
    const NalUnitSink sink = [this](const std::vector<std::uint8_t>& unit, std::uint8_t type,
                                    std::uint8_t completeness) { addNalUnit(unit, type, completeness); };
    for (std::uint32_t i = 0; i < arrayCount; ++i) {
        readNalArray(bitstr, sink);
    }
}

void HevcDecoderConfigurationRecord::readSpsFields(BitStream& bitstr)
{
    // The NAL unit header is skipped here; makeConfigFromSPS has already removed the start code
    // and emulation-prevention bytes, so the stream begins at this header.
    bitstr.readBits(1 + 6 + 6 + 3); // NAL unit header
    bitstr.readBits(4);             // sps_video_parameter_set_id
    const auto maxSubLayersMinus1 = static_cast<std::uint32_t>(bitstr.readBits(3));
    // sps_max_sub_layers_minus1 is 3 bits, so this is 1..8, and the same value sizes the sub-layer
    // skip below.
    numTemporalLayers = static_cast<std::uint8_t>(maxSubLayersMinus1 + 1);
    temporalIdNested = static_cast<std::uint8_t>(bitstr.readBits(1));

    readGeneralProfile(bitstr);
    skipSubLayerProfileTierLevels(bitstr, maxSubLayersMinus1);

    bitstr.readExpGolomb(); // sps_seq_parameter_set_id
    const std::uint32_t chromaFormatIdc = bitstr.readExpGolomb();
    chromaFormat = narrowSpsValue<std::uint8_t>(chromaFormatIdc);
    // separate_colour_plane_flag is present only for 4:4:4.
    if (chromaFormatIdc == 3) {
        bitstr.readBits(1); // separate_colour_plane_flag
    }
    picWidthInLumaSamples = narrowSpsValue<std::uint16_t>(bitstr.readExpGolomb());
    picHeightInLumaSamples = narrowSpsValue<std::uint16_t>(bitstr.readExpGolomb());
    const bool conformanceWindow = bitstr.readBits(1) != 0;
    // The four conditional reads run in statement order, which matches the SPS order left, right,
    // top, bottom; without a window all four become 0.
    confWinLeftOffset = conformanceWindow ? narrowSpsValue<std::uint16_t>(bitstr.readExpGolomb()) : 0;
    confWinRightOffset = conformanceWindow ? narrowSpsValue<std::uint16_t>(bitstr.readExpGolomb()) : 0;
    confWinTopOffset = conformanceWindow ? narrowSpsValue<std::uint16_t>(bitstr.readExpGolomb()) : 0;
    confWinBottomOffset = conformanceWindow ? narrowSpsValue<std::uint16_t>(bitstr.readExpGolomb()) : 0;
    bitDepthLumaMinus8 = narrowSpsValue<std::uint8_t>(bitstr.readExpGolomb());
    bitDepthChromaMinus8 = narrowSpsValue<std::uint8_t>(bitstr.readExpGolomb());
    // Read last, and nothing after it is used.
    bitstr.readExpGolomb(); // log2_max_pic_order_cnt_lsb_minus4
}

void HevcDecoderConfigurationRecord::makeConfigFromSPS(const std::vector<std::uint8_t>& spsNalUnit, float frameRate)
{
    // Only these frame fields and the arrays are reset here; fields that the SPS does not carry,
    // such as configurationVersion, keep their previous values.
    avgFrameRate = averageFrameRate(frameRate);
    constantFrameRate = 0;
    lengthSizeMinusOne = 3;
    numOfArrays = 0;
    arrays.clear();

    std::vector<std::uint8_t> rbsp;
    // A unit without a start code yields an empty RBSP, so the first read below throws and the
    // record is left with its arrays already cleared.
    nalUnitToRbsp(spsNalUnit, rbsp);
    BitStream bitstr(rbsp);
    readSpsFields(bitstr);

    // These are reset after the SPS read, so they take effect only when that read succeeds.
    min_spatial_segmentation_idc = 0;
    parallelismType = 0;
}

void HevcDecoderConfigurationRecord::addNalUnit(const std::vector<std::uint8_t>& nalUnit, std::uint8_t nalUnitType,
                                                std::uint8_t arrayCompleteness)
{
    // numOfArrays grows only when addNalUnitToArrays returns true, which keeps it equal to
    // arrays.size(). In the tests, that happens when a unit opens an array for a new type.
    if (addNalUnitToArrays(arrays, nalUnit, nalUnitType, arrayCompleteness)) {
        ++numOfArrays;
    }
}

void HevcDecoderConfigurationRecord::appendParameterSets(std::vector<std::uint8_t>& out,
                                                         std::uint8_t nalUnitType) const
{
    static constexpr std::array<std::uint8_t, 4> startCode{0x00, 0x00, 0x00, 0x01};
    for (const auto& array : arrays) {
        // Empty arrays and arrays of other types are skipped, and only the first unit of each
        // matching array is copied, with a four-byte start code in front.
        if (array.NAL_unit_type == nalUnitType && !array.nalUnits.empty()) {
            out.insert(out.end(), startCode.begin(), startCode.end());
            out.insert(out.end(), array.nalUnits.front().begin(), array.nalUnits.front().end());
        }
    }
}

std::uint16_t HevcDecoderConfigurationRecord::getPicWidth() const
{
    // at() throws std::out_of_range for a chromaFormat above 3; croppedSize throws
    // std::runtime_error when the window exceeds the width.
    return croppedSize(picWidthInLumaSamples, confWinLeftOffset, confWinRightOffset, subWidthC().at(chromaFormat));
}

std::uint16_t HevcDecoderConfigurationRecord::getPicHeight() const
{
    return croppedSize(picHeightInLumaSamples, confWinTopOffset, confWinBottomOffset, subHeightC().at(chromaFormat));
}

std::uint16_t HevcDecoderConfigurationRecord::getAvgFrameRate() const
{
    return avgFrameRate;
}
