/*
 * Extracts decoder settings from an H.264 SPS NAL unit. The unit is turned into RBSP and its
 * header is checked for the SPS type. The fields are then read in syntax order: the chroma block
 * only for the listed profiles, scaling lists, picture order count, frame size and cropping, and
 * optional VUI with HRD. From these it derives the cropped luma size. parseSPSConfigValues packs
 * chroma format, bit depths and size into the record's values, and refuses a size above 16 bits.
 */
#include "heif/common/AvcSpsHelpers.h"

#include "heif/common/BitStream.h"
#include "heif/common/H265NalUnitHelpers.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Casts the read value to 32 bits.
std::uint32_t u(BitStream& bitstream, int bits)
{
    return static_cast<std::uint32_t>(bitstream.readBits(bits));
}

// The signed value is cast to std::uint32_t, so a negative value is kept as its modulo-2^32
// pattern.
std::uint32_t se(BitStream& bitstream)
{
    return static_cast<std::uint32_t>(bitstream.readSignedExpGolomb());
}

// Profiles whose SPS carries chroma_format_idc, the bit depths and the scaling matrix. For all
// other profiles avcChromaFormat reports 1.
bool hasChromaBlock(std::uint32_t profileIdc)
{
    static constexpr std::array<std::uint32_t, 12> profiles{44, 83, 86, 100, 110, 118,
                                                            122, 128, 134, 138, 139, 244};
    return std::find(profiles.begin(), profiles.end(), profileIdc) != profiles.end();
}

void parseScalingMatrix(BitStream& bitstream, AvcSequenceParameterSet& sps)
{
    // 4:4:4 adds four more 8x8 lists. Indices 0 to 5 are 4x4; later indices go to the 8x8 lists at
    // i − 6.
    const int lists = sps.chroma_format_idc != 3 ? 8 : 12;
    for (int i = 0; i < lists; ++i) {
        sps.seq_scaling_list_present_flag[i] = u(bitstream, 1);
        if (sps.seq_scaling_list_present_flag[i] == 0) {
            continue;
        }
        if (i < 6) {
            parseScalingList(bitstream, sps.ScalingList4x4[i], sps.UseDefaultScalingMatrix4x4Flag[i]);
        } else {
            parseScalingList(bitstream, sps.ScalingList8x8[i - 6], sps.UseDefaultScalingMatrix8x8Flag[i - 6]);
        }
    }
}

void parseChromaBlock(BitStream& bitstream, AvcSequenceParameterSet& sps)
{
    sps.chroma_format_idc = bitstream.readExpGolomb();
    // separate_colour_plane_flag exists only for 4:4:4; otherwise it keeps its initial value.
    if (sps.chroma_format_idc == 3) {
        sps.separate_colour_plane_flag = u(bitstream, 1);
    }
    sps.bit_depth_luma_minus8 = bitstream.readExpGolomb();
    sps.bit_depth_chroma_minus8 = bitstream.readExpGolomb();
    sps.qpprime_y_zero_transform_bypass_flag = u(bitstream, 1);
    sps.seq_scaling_matrix_present_flag = u(bitstream, 1);
    if (sps.seq_scaling_matrix_present_flag != 0) {
        parseScalingMatrix(bitstream, sps);
    }
}

void parsePicOrderCount(BitStream& bitstream, AvcSequenceParameterSet& sps)
{
    sps.pic_order_cnt_type = bitstream.readExpGolomb();
    // Type 2 reads no extra fields.
    if (sps.pic_order_cnt_type == 0) {
        sps.log2_max_pic_order_cnt_lsb_minus4 = bitstream.readExpGolomb();
    } else if (sps.pic_order_cnt_type == 1) {
        sps.delta_pic_order_always_zero_flag = u(bitstream, 1);
        sps.offset_for_non_ref_pic = se(bitstream);
        sps.offset_for_top_to_bottom_field = se(bitstream);
        sps.num_ref_frames_in_pic_order_cnt_cycle = bitstream.readExpGolomb();
        // The count is checked against the array's size before any entry is written, so the loop
        // cannot index past it.
        if (sps.num_ref_frames_in_pic_order_cnt_cycle > sps.offset_for_ref_frame.size()) {
            throw std::out_of_range("num_ref_frames_in_pic_order_cnt_cycle above 256");
        }
        for (std::uint32_t i = 0; i < sps.num_ref_frames_in_pic_order_cnt_cycle; ++i) {
            sps.offset_for_ref_frame[i] = se(bitstream);
        }
    }
}

void parseFrameSize(BitStream& bitstream, AvcSequenceParameterSet& sps)
{
    sps.pic_width_in_mbs_minus1 = bitstream.readExpGolomb();
    sps.pic_height_in_map_units_minus1 = bitstream.readExpGolomb();
    sps.frame_mbs_only_flag = u(bitstream, 1);
    // mb_adaptive_frame_field_flag is present only when fields may be coded.
    if (sps.frame_mbs_only_flag == 0) {
        sps.mb_adaptive_frame_field_flag = u(bitstream, 1);
    }
    sps.direct_8x8_inference_flag = u(bitstream, 1);
    sps.frame_cropping_flag = u(bitstream, 1);
    // Without cropping, the offsets keep their initial values.
    if (sps.frame_cropping_flag != 0) {
        sps.frame_crop_left_offset = bitstream.readExpGolomb();
        sps.frame_crop_right_offset = bitstream.readExpGolomb();
        sps.frame_crop_top_offset = bitstream.readExpGolomb();
        sps.frame_crop_bottom_offset = bitstream.readExpGolomb();
    }
}

// A size beyond the 16-bit record field is refused rather than wrapped into a
// plausible-looking number.
std::uint16_t recordSize(std::uint64_t size)
{
    // For example, pic_width_in_mbs_minus1 4095 gives 65536, which throws here instead of becoming
    // 0.
    if (size > UINT16_MAX) {
        throw std::runtime_error("AVC SPS picture size does not fit 16 bits.");
    }
    return static_cast<std::uint16_t>(size);
}

std::uint64_t cropped(std::uint64_t fullSize, std::uint64_t unit, std::uint32_t cropA, std::uint32_t cropB)
{
    // The crop is computed in 64 bits so large offsets cannot overflow. A crop equal to the full
    // size gives 0, for example 1280 with unit 2 and offsets 0 and 4 gives 1272.
    const std::uint64_t crop = unit * (static_cast<std::uint64_t>(cropA) + cropB);
    if (crop > fullSize) {
        throw std::runtime_error("AVC SPS crop window is larger than the picture.");
    }
    return fullSize - crop;
}

} // namespace

std::vector<std::uint8_t> convertToRbsp(const std::vector<std::uint8_t>& nalUnit)
{
    // The H.264 conversion is the H.265 one: two bytes after the start code are
    // copied unchanged (header and first payload byte), the rest is unescaped.
    std::vector<std::uint8_t> rbsp;
    nalUnitToRbsp(nalUnit, rbsp);
    return rbsp;
}

// The forbidden bit is read and discarded, not checked.
void parseAvcNalUnitHeader(BitStream& bitstream, AvcNalUnitHeader& header)
{
    u(bitstream, 1); // forbidden_zero_bit
    header.nal_ref_idc = u(bitstream, 2);
    header.mAVCNalUnitType = static_cast<AVCNalUnitType>(u(bitstream, 5));
}

void parseSps(BitStream& bitstream, AvcSequenceParameterSet& sps)
{
    sps.profile_idc = u(bitstream, 8);
    sps.constraint_set0_flag = u(bitstream, 1);
    sps.constraint_set1_flag = u(bitstream, 1);
    sps.constraint_set2_flag = u(bitstream, 1);
    sps.constraint_set3_flag = u(bitstream, 1);
    sps.constraint_set4_flag = u(bitstream, 1);
    sps.constraint_set5_flag = u(bitstream, 1);
    u(bitstream, 2); // reserved_zero_2bits
    sps.level_idc = u(bitstream, 8);
    sps.seq_parameter_set_id = bitstream.readExpGolomb();
    if (hasChromaBlock(sps.profile_idc)) {
        parseChromaBlock(bitstream, sps);
    }
    sps.log2_max_frame_num_minus4 = bitstream.readExpGolomb();
    parsePicOrderCount(bitstream, sps);
    sps.max_num_ref_frames = bitstream.readExpGolomb();
    sps.gaps_in_frame_num_value_allowed_flag = u(bitstream, 1);
    parseFrameSize(bitstream, sps);
    sps.vui_parameters_present_flag = u(bitstream, 1);
    // Reset before the flag is checked, so an SPS without VUI reports default values.
    resetVuiParameters(sps.vui_parameters);
    if (sps.vui_parameters_present_flag != 0) {
        parseVuiParameters(bitstream, sps.vui_parameters);
    }
}

// Each delta moves nextScale modulo 256: lastScale 8 with delta −10 gives ((−2 % 256) + 256) % 256
// = 254. Once nextScale reaches 0, no more deltas are read and the remaining entries repeat
// lastScale. A 0 on the first entry sets the use-default flag.
void parseScalingList(BitStream& bitstream, std::span<std::uint32_t> scalingList,
                      std::uint32_t& useDefaultScalingMatrixFlag)
{
    std::int32_t lastScale = 8;
    std::int32_t nextScale = 8;
    for (std::size_t j = 0; j < scalingList.size(); ++j) {
        if (nextScale != 0) {
            // Widened so that an out-of-range delta cannot overflow before the modulo.
            const std::int64_t delta = bitstream.readSignedExpGolomb();
            nextScale = static_cast<std::int32_t>(((lastScale + delta) % 256 + 256) % 256);
            useDefaultScalingMatrixFlag = (j == 0 && nextScale == 0) ? 1 : 0;
        }
        scalingList[j] = static_cast<std::uint32_t>(nextScale == 0 ? lastScale : nextScale);
        lastScale = static_cast<std::int32_t>(scalingList[j]);
    }
}

void parseHrdParameters(BitStream& bitstream, AvcHrdParameters& hrd)
{
    hrd.cpb_cnt_minus1 = bitstream.readExpGolomb();
    hrd.bit_rate_scale = u(bitstream, 4);
    hrd.cpb_size_scale = u(bitstream, 4);
    // Cleared so that parsing into a reused structure replaces the entries instead of appending to
    // them.
    hrd.bit_rate_value_minus1.clear();
    hrd.cpb_size_value_minus1.clear();
    hrd.cbr_flag.clear();
    // Every entry consumes at least three bits, so a huge count ends at the
    // end of the data with std::out_of_range.
    for (std::uint64_t i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
        hrd.bit_rate_value_minus1.push_back(bitstream.readExpGolomb());
        hrd.cpb_size_value_minus1.push_back(bitstream.readExpGolomb());
        hrd.cbr_flag.push_back(u(bitstream, 1));
    }
    hrd.initial_cpb_removal_delay_length_minus1 = u(bitstream, 5);
    hrd.cpb_removal_delay_length_minus1 = u(bitstream, 5);
    hrd.dpb_output_delay_length_minus1 = u(bitstream, 5);
    hrd.time_offset_length = u(bitstream, 5);
}

void parseVuiParameters(BitStream& bitstream, AvcVuiParameters& vui)
{
    static constexpr std::uint32_t kExtendedSar = 255;
    vui.aspect_ratio_info_present_flag = u(bitstream, 1);
    if (vui.aspect_ratio_info_present_flag != 0) {
        vui.aspect_ratio_idc = u(bitstream, 8);
        // The idc value 255 means an explicit 16-bit SAR width and height follow.
        if (vui.aspect_ratio_idc == kExtendedSar) {
            vui.sar_width = u(bitstream, 16);
            vui.sar_height = u(bitstream, 16);
        }
    }
    vui.overscan_info_present_flag = u(bitstream, 1);
    if (vui.overscan_info_present_flag != 0) {
        vui.overscan_appropriate_flag = u(bitstream, 1);
    }
    vui.video_signal_type_present_flag = u(bitstream, 1);
    if (vui.video_signal_type_present_flag != 0) {
        vui.video_format = u(bitstream, 3);
        vui.video_full_range_flag = u(bitstream, 1);
        vui.colour_description_present_flag = u(bitstream, 1);
        if (vui.colour_description_present_flag != 0) {
            vui.colour_primaries = u(bitstream, 8);
            vui.transfer_characteristics = u(bitstream, 8);
            vui.matrix_coefficients = u(bitstream, 8);
        }
    }
    vui.chroma_loc_info_present_flag = u(bitstream, 1);
    if (vui.chroma_loc_info_present_flag != 0) {
        vui.chroma_sample_loc_type_top_field = bitstream.readExpGolomb();
        vui.chroma_sample_loc_type_bottom_field = bitstream.readExpGolomb();
    }
    vui.timing_info_present_flag = u(bitstream, 1);
    if (vui.timing_info_present_flag != 0) {
        vui.num_units_in_tick = u(bitstream, 32);
        vui.time_scale = u(bitstream, 32);
        vui.fixed_frame_rate_flag = u(bitstream, 1);
    }
    vui.nal_hrd_parameters_present_flag = u(bitstream, 1);
    if (vui.nal_hrd_parameters_present_flag != 0) {
        parseHrdParameters(bitstream, vui.nal_hrd_parameters);
    }
    vui.vcl_hrd_parameters_present_flag = u(bitstream, 1);
    if (vui.vcl_hrd_parameters_present_flag != 0) {
        parseHrdParameters(bitstream, vui.vcl_hrd_parameters);
    }
    // low_delay_hrd_flag is present only when at least one HRD set was read.
    if (vui.nal_hrd_parameters_present_flag != 0 || vui.vcl_hrd_parameters_present_flag != 0) {
        vui.low_delay_hrd_flag = u(bitstream, 1);
    }
    vui.pic_struct_present_flag = u(bitstream, 1);
    vui.bitstream_restriction_flag = u(bitstream, 1);
    if (vui.bitstream_restriction_flag != 0) {
        vui.motion_vectors_over_pic_boundaries_flag = u(bitstream, 1);
        vui.max_bytes_per_pic_denom = bitstream.readExpGolomb();
        vui.max_bits_per_mb_denom = bitstream.readExpGolomb();
        vui.log2_max_mv_length_horizontal = bitstream.readExpGolomb();
        vui.log2_max_mv_length_vertical = bitstream.readExpGolomb();
        vui.max_num_reorder_frames = bitstream.readExpGolomb();
        vui.max_dec_frame_buffering = bitstream.readExpGolomb();
    }
}

void resetVuiParameters(AvcVuiParameters& vui)
{
    // Value-initializes every member, which clears the flags, the numbers and the HRD vectors.
    vui = AvcVuiParameters{};
}

std::uint32_t avcChromaFormat(const AvcSequenceParameterSet& sps)
{
    // Profiles without the chroma block are treated as 4:2:0 (1), whatever chroma_format_idc
    // holds.
    return hasChromaBlock(sps.profile_idc) ? sps.chroma_format_idc : 1;
}

std::uint32_t avcChromaArrayType(const AvcSequenceParameterSet& sps)
{
    // Separate colour planes give ChromaArrayType 0, so cropping uses luma units.
    return sps.separate_colour_plane_flag != 0 ? 0 : avcChromaFormat(sps);
}

// The crop unit is 1 horizontally and the frame factor vertically when ChromaArrayType is 0.
// Otherwise it is 2 horizontally unless 4:4:4, with the vertical unit doubled for 4:2:0. Fields
// double the height. For example, 80x45 macroblocks in 4:2:0 frames with crop right 4 and bottom 2
// give 1272x716.
AvcLumaSize avcCroppedLumaSize(const AvcSequenceParameterSet& sps)
{
    const std::uint32_t chroma = avcChromaFormat(sps);
    // Values above 3 are refused before the crop units, which assume 0 to 3, are chosen.
    if (chroma > 3) {
        throw std::runtime_error("AVC SPS chroma_format_idc above 3.");
    }
    const std::uint64_t frameFactor = sps.frame_mbs_only_flag != 0 ? 1 : 2;
    std::uint64_t cropUnitX = 1;
    std::uint64_t cropUnitY = frameFactor;
    if (avcChromaArrayType(sps) != 0) {
        cropUnitX = chroma == 3 ? 1 : 2;
        cropUnitY *= chroma == 1 ? 2 : 1;
    }
    const std::uint64_t fullWidth = (static_cast<std::uint64_t>(sps.pic_width_in_mbs_minus1) + 1) * 16;
    const std::uint64_t fullHeight =
        frameFactor * 16 * (static_cast<std::uint64_t>(sps.pic_height_in_map_units_minus1) + 1);
    return {cropped(fullWidth, cropUnitX, sps.frame_crop_left_offset, sps.frame_crop_right_offset),
            cropped(fullHeight, cropUnitY, sps.frame_crop_top_offset, sps.frame_crop_bottom_offset)};
}

bool parseSPSConfigValues(const std::vector<std::uint8_t>& spsNalUnit, AvcSpsConfigValues& out)
{
    // Any read past the end of the RBSP ends the parse with the BitStream's exception.
    BitStream bitstream(convertToRbsp(spsNalUnit));
    AvcNalUnitHeader naluHeader;
    parseAvcNalUnitHeader(bitstream, naluHeader);
    // Any other NAL unit type is refused before the SPS fields are read.
    if (naluHeader.mAVCNalUnitType != AVCNalUnitType::SPS) {
        throw std::invalid_argument("naluHeader.mAVCNalUnitType == AVCNalUnitType::SPS");
    }
    AvcSequenceParameterSet sps;
    parseSps(bitstream, sps);

    // These are narrowed to 8 bits. chroma_format_idc is the raw field, so profiles without the
    // chroma block store its initial value, while the size below assumes 4:2:0.
    out.chroma_format_idc = static_cast<std::uint8_t>(sps.chroma_format_idc);
    out.bit_depth_luma_minus8 = static_cast<std::uint8_t>(sps.bit_depth_luma_minus8);
    out.bit_depth_chroma_minus8 = static_cast<std::uint8_t>(sps.bit_depth_chroma_minus8);
    const AvcLumaSize size = avcCroppedLumaSize(sps);
    // If recordSize throws, the chroma and bit-depth values are already stored in out. The
    // function returns true on every path that does not throw.
    out.picWidth = recordSize(size.width);
    out.picHeight = recordSize(size.height);
    return true;
}
