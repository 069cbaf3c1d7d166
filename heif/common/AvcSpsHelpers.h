#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class BitStream;

// H.264 nal_unit_type values (ITU-T H.264 Table 7-1).
enum class AVCNalUnitType : std::uint8_t {
    UNSPECIFIED_0 = 0,
    CODED_SLICE_NON_IDR = 1,
    CODED_SLICE_DPA = 2,
    CODED_SLICE_DPB = 3,
    CODED_SLICE_DPC = 4,
    CODED_SLICE_IDR = 5,
    SEI = 6,
    SPS = 7,
    PPS = 8,
    ACCESS_UNIT_DELIMITER = 9,
    END_OF_SEQUENCE = 10,
    END_OF_STREAM = 11,
    FILLER_DATA = 12,
    SPS_EXTENSION = 13,
    PREFIX_NAL_UNIT = 14,
    SUBSET_SPS = 15,
    DEPTH_PARAMETER_SET = 16,
    CODED_SLICE_AUX = 19,
    CODED_SLICE_EXTENSION = 20,
    CODED_SLICE_DEPTH_EXTENSION = 21,
};

struct AvcNalUnitHeader {
    std::uint32_t nal_ref_idc = 0;
    AVCNalUnitType mAVCNalUnitType = AVCNalUnitType::UNSPECIFIED_0;
};

struct AvcHrdParameters {
    std::uint32_t cpb_cnt_minus1 = 0;
    std::uint32_t bit_rate_scale = 0;
    std::uint32_t cpb_size_scale = 0;
    std::vector<std::uint32_t> bit_rate_value_minus1;
    std::vector<std::uint32_t> cpb_size_value_minus1;
    std::vector<std::uint32_t> cbr_flag;
    std::uint32_t initial_cpb_removal_delay_length_minus1 = 0;
    std::uint32_t cpb_removal_delay_length_minus1 = 0;
    std::uint32_t dpb_output_delay_length_minus1 = 0;
    std::uint32_t time_offset_length = 0;
};

// Member initialisers are the values inferred when the stream does not send a field.
struct AvcVuiParameters {
    std::uint32_t aspect_ratio_info_present_flag = 0;
    std::uint32_t aspect_ratio_idc = 0;
    std::uint32_t sar_width = 0;
    std::uint32_t sar_height = 0;
    std::uint32_t overscan_info_present_flag = 0;
    std::uint32_t overscan_appropriate_flag = 0;
    std::uint32_t video_signal_type_present_flag = 0;
    std::uint32_t video_format = 5;
    std::uint32_t video_full_range_flag = 0;
    std::uint32_t colour_description_present_flag = 0;
    std::uint32_t colour_primaries = 2;
    std::uint32_t transfer_characteristics = 2;
    std::uint32_t matrix_coefficients = 2;
    std::uint32_t chroma_loc_info_present_flag = 0;
    std::uint32_t chroma_sample_loc_type_top_field = 0;
    std::uint32_t chroma_sample_loc_type_bottom_field = 0;
    std::uint32_t timing_info_present_flag = 0;
    std::uint32_t num_units_in_tick = 0;
    std::uint32_t time_scale = 0;
    std::uint32_t fixed_frame_rate_flag = 0;
    std::uint32_t nal_hrd_parameters_present_flag = 0;
    AvcHrdParameters nal_hrd_parameters;
    std::uint32_t vcl_hrd_parameters_present_flag = 0;
    AvcHrdParameters vcl_hrd_parameters;
    std::uint32_t low_delay_hrd_flag = 0;
    std::uint32_t pic_struct_present_flag = 0;
    std::uint32_t bitstream_restriction_flag = 0;
    std::uint32_t motion_vectors_over_pic_boundaries_flag = 1;
    std::uint32_t max_bytes_per_pic_denom = 2;
    std::uint32_t max_bits_per_mb_denom = 1;
    std::uint32_t log2_max_mv_length_horizontal = 16;
    std::uint32_t log2_max_mv_length_vertical = 16;
    std::uint32_t max_num_reorder_frames = 16;
    std::uint32_t max_dec_frame_buffering = 16;
};

// se(v) fields hold their signed values in the same 32-bit width.
struct AvcSequenceParameterSet {
    std::uint32_t profile_idc = 0;
    std::uint32_t constraint_set0_flag = 0;
    std::uint32_t constraint_set1_flag = 0;
    std::uint32_t constraint_set2_flag = 0;
    std::uint32_t constraint_set3_flag = 0;
    std::uint32_t constraint_set4_flag = 0;
    std::uint32_t constraint_set5_flag = 0;
    std::uint32_t level_idc = 0;
    std::uint32_t seq_parameter_set_id = 0;
    std::uint32_t chroma_format_idc = 0;
    std::uint32_t separate_colour_plane_flag = 0;
    std::uint32_t bit_depth_luma_minus8 = 0;
    std::uint32_t bit_depth_chroma_minus8 = 0;
    std::uint32_t qpprime_y_zero_transform_bypass_flag = 0;
    std::uint32_t seq_scaling_matrix_present_flag = 0;
    std::array<std::uint32_t, 12> seq_scaling_list_present_flag{};
    std::array<std::uint32_t, 6> UseDefaultScalingMatrix4x4Flag{};
    std::array<std::array<std::uint32_t, 16>, 6> ScalingList4x4{};
    std::array<std::uint32_t, 6> UseDefaultScalingMatrix8x8Flag{};
    std::array<std::array<std::uint32_t, 64>, 6> ScalingList8x8{};
    std::uint32_t log2_max_frame_num_minus4 = 0;
    std::uint32_t pic_order_cnt_type = 0;
    std::uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    std::uint32_t delta_pic_order_always_zero_flag = 0;
    std::uint32_t offset_for_non_ref_pic = 0;
    std::uint32_t offset_for_top_to_bottom_field = 0;
    std::uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
    std::array<std::uint32_t, 256> offset_for_ref_frame{};
    std::uint32_t max_num_ref_frames = 0;
    std::uint32_t gaps_in_frame_num_value_allowed_flag = 0;
    std::uint32_t pic_width_in_mbs_minus1 = 0;
    std::uint32_t pic_height_in_map_units_minus1 = 0;
    std::uint32_t frame_mbs_only_flag = 0;
    std::uint32_t mb_adaptive_frame_field_flag = 0;
    std::uint32_t direct_8x8_inference_flag = 0;
    std::uint32_t frame_cropping_flag = 0;
    std::uint32_t frame_crop_left_offset = 0;
    std::uint32_t frame_crop_right_offset = 0;
    std::uint32_t frame_crop_top_offset = 0;
    std::uint32_t frame_crop_bottom_offset = 0;
    std::uint32_t vui_parameters_present_flag = 0;
    AvcVuiParameters vui_parameters;
};

// The SPS values an AVC decoder configuration record keeps.
struct AvcSpsConfigValues {
    std::uint8_t chroma_format_idc = 0;
    std::uint8_t bit_depth_luma_minus8 = 0;
    std::uint8_t bit_depth_chroma_minus8 = 0;
    std::uint16_t picWidth = 0;  // luma samples, after cropping
    std::uint16_t picHeight = 0; // luma samples, after cropping
};

// The RBSP of a NAL unit given with its start code: the header byte and the
// first payload byte unchanged, then the payload without emulation-prevention
// bytes. Empty when the input holds no start code followed by two bytes.
std::vector<std::uint8_t> convertToRbsp(const std::vector<std::uint8_t>& nalUnit);

void parseAvcNalUnitHeader(BitStream& bitstream, AvcNalUnitHeader& header);

// seq_parameter_set_data() from a stream positioned just after the NAL unit header.
void parseSps(BitStream& bitstream, AvcSequenceParameterSet& sps);

// scaling_list(): fills every entry of scalingList (16 or 64 values).
void parseScalingList(BitStream& bitstream, std::span<std::uint32_t> scalingList,
                      std::uint32_t& useDefaultScalingMatrixFlag);

void parseVuiParameters(BitStream& bitstream, AvcVuiParameters& vui);
void parseHrdParameters(BitStream& bitstream, AvcHrdParameters& hrd);
void resetVuiParameters(AvcVuiParameters& vui);

// chroma_format_idc; 1 when the SPS's profile does not send it.
std::uint32_t avcChromaFormat(const AvcSequenceParameterSet& sps);
// ChromaArrayType: 0 for monochrome and for separately coded colour planes.
std::uint32_t avcChromaArrayType(const AvcSequenceParameterSet& sps);

// Luma samples, wide enough that no SPS value wraps.
struct AvcLumaSize {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// The picture size after cropping. Crop offsets count in chroma samples, and
// twice over vertically when frames may be coded as fields. Throws
// std::runtime_error for a crop larger than the picture or an unknown chroma
// format.
AvcLumaSize avcCroppedLumaSize(const AvcSequenceParameterSet& sps);

// Reduces one SPS NAL unit (with start code) to the record's values. Throws
// std::invalid_argument for a unit of another type, std::runtime_error for a
// crop window larger than the picture, an unknown chroma format or a size
// beyond 16 bits, and std::out_of_range when the unit ends early. Returns true.
bool parseSPSConfigValues(const std::vector<std::uint8_t>& spsNalUnit, AvcSpsConfigValues& out);
