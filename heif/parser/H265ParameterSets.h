/*
 * Plain records for the H.265 VPS, SPS and PPS and the nested syntax structures inside them, built
 * by the parameter set reader and held by the store behind shared pointers to const. Elements the
 * syntax may leave out start at the value the standard infers for them, which is why some
 * initialisers are not zero. Elements sent inside loops become vectors whose length follows their
 * count fields, and fixed-size tables use std::array. Next to the raw syntax, the SPS also holds
 * derived short-term set values and the VPS holds a parsed record of its extension.
 */
#pragma once

#include "heif/common/OperatingPointsVpsRecord.h"

#include <array>
#include <cstdint>
#include <vector>

// Records of the H.265 parameter sets. Every syntax element is kept as a
// 32-bit value under its syntax name, in syntax order; loops become vectors.

struct SubLayerProfileTierLevel {
    // One pass of the per-sub-layer loop in profile_tier_level(); profile fields are sent only
    // when the matching sub_layer_profile_present_flag is 1, and the level only when
    // sub_layer_level_present_flag is 1.
    std::uint32_t sub_layer_profile_space = 0;
    std::uint32_t sub_layer_tier_flag = 0;
    std::uint32_t sub_layer_profile_idc = 0;
    // Indexed by j from 0 to 31, one compatibility flag per profile_idc value.
    std::array<std::uint32_t, 32> sub_layer_profile_compatibility_flag{};
    std::uint32_t sub_layer_progressive_source_flag = 0;
    std::uint32_t sub_layer_interlaced_source_flag = 0;
    std::uint32_t sub_layer_non_packed_constraint_flag = 0;
    std::uint32_t sub_layer_frame_only_constraint_flag = 0;
    std::uint32_t sub_layer_level_idc = 0;
};

struct ProfileTierLevel {
    std::uint32_t general_profile_space = 0;
    std::uint32_t general_tier_flag = 0;
    std::uint32_t general_profile_idc = 0;
    std::array<std::uint32_t, 32> general_profile_compatibility_flag{};
    std::uint32_t general_progressive_source_flag = 0;
    std::uint32_t general_interlaced_source_flag = 0;
    std::uint32_t general_non_packed_constraint_flag = 0;
    std::uint32_t general_frame_only_constraint_flag = 0;
    std::uint32_t general_level_idc = 0;
    // One flag per sub-layer below the highest, so vps_max_sub_layers_minus1 = 2 gives two
    // entries; subLayers follows the same loop.
    std::vector<std::uint32_t> sub_layer_profile_present_flag;
    std::vector<std::uint32_t> sub_layer_level_present_flag;
    std::vector<SubLayerProfileTierLevel> subLayers;
};

struct SubLayerHrdParameters {
    // Each vector has cpb_cnt_minus1 + 1 entries for its sub-layer, e.g. one entry when
    // cpb_cnt_minus1 is 0; the two du vectors are sent only when sub_pic_hrd_params_present_flag
    // is 1.
    std::vector<std::uint32_t> bit_rate_value_minus1;
    std::vector<std::uint32_t> cpb_size_value_minus1;
    std::vector<std::uint32_t> cpb_size_du_value_minus1;
    std::vector<std::uint32_t> bit_rate_du_value_minus1;
    std::vector<std::uint32_t> cbr_flag;
};

struct HrdParameters {
    std::uint32_t nal_hrd_parameters_present_flag = 0;
    std::uint32_t vcl_hrd_parameters_present_flag = 0;
    std::uint32_t sub_pic_hrd_params_present_flag = 0;
    // This field and the three after it are sent only when sub_pic_hrd_params_present_flag is 1.
    std::uint32_t tick_divisor_minus2 = 0;
    std::uint32_t du_cpb_removal_delay_increment_length_minus1 = 0;
    std::uint32_t sub_pic_cpb_params_in_pic_timing_sei_flag = 0;
    std::uint32_t dpb_output_delay_du_length_minus1 = 0;
    std::uint32_t bit_rate_scale = 0;
    std::uint32_t cpb_size_scale = 0;
    std::uint32_t cpb_size_du_scale = 0;
    // The standard infers 23 for these lengths when they are absent, which makes the delay fields
    // they size 24 bits long.
    std::uint32_t initial_cpb_removal_delay_length_minus1 = 23;
    std::uint32_t au_cpb_removal_delay_length_minus1 = 23;
    std::uint32_t dpb_output_delay_length_minus1 = 23;
    // Indexed by sub-layer, one entry for each of maxNumSubLayersMinus1 + 1 sub-layers;
    // cpb_cnt_minus1 sets the length of that sub-layer's SubLayerHrdParameters.
    std::vector<std::uint32_t> fixed_pic_rate_general_flag;
    std::vector<std::uint32_t> fixed_pic_rate_within_cvs_flag;
    std::vector<std::uint32_t> elemental_duration_in_tc_minus1;
    std::vector<std::uint32_t> low_delay_hrd_flag;
    std::vector<std::uint32_t> cpb_cnt_minus1;
    // Sub-layer tables are sent only when nal_hrd_parameters_present_flag or
    // vcl_hrd_parameters_present_flag is 1.
    std::vector<SubLayerHrdParameters> nalSubLayers;
    std::vector<SubLayerHrdParameters> vclSubLayers;
};

// The parsed syntax of one short-term reference picture set.
struct ShortTermRefPicSet {
    // The syntax has two forms: with this flag set, the set is predicted from an earlier one
    // through the delta and use flags; with it clear, the set lists num_negative_pics and
    // num_positive_pics deltas directly.
    std::uint32_t inter_ref_pic_set_prediction_flag = 0;
    // Sent only for a set coded in a slice header, whose index equals num_short_term_ref_pic_sets.
    std::uint32_t delta_idx_minus1 = 0;
    std::uint32_t delta_rps_sign = 0;
    std::uint32_t abs_delta_rps_minus1 = 0;
    // In the predicted form, these have NumDeltaPocs of the reference set plus one entries;
    // use_delta_flag is sent only where used_by_curr_pic_flag is 0 and is taken as 1 otherwise.
    std::vector<std::uint32_t> used_by_curr_pic_flag;
    std::vector<std::uint32_t> use_delta_flag;
    std::uint32_t num_negative_pics = 0;
    std::uint32_t num_positive_pics = 0;
    // Direct form: num_negative_pics entries for the S0 vectors and num_positive_pics entries for
    // the S1 vectors.
    std::vector<std::uint32_t> delta_poc_s0_minus1;
    std::vector<std::uint32_t> used_by_curr_pic_s0_flag;
    std::vector<std::uint32_t> delta_poc_s1_minus1;
    std::vector<std::uint32_t> used_by_curr_pic_s1_flag;
};

// The values derived from one short-term reference picture set.
struct ShortTermRefPicSetValues {
    // Comes from either form; with delta_poc_s0_minus1 {0, 1} the standard's derivation gives
    // DeltaPocS0 {-1, -3}, hence the signed deltas, and NumDeltaPocs equals NumNegativePics +
    // NumPositivePics.
    std::uint32_t NumNegativePics = 0;
    std::vector<std::int32_t> DeltaPocS0;
    std::vector<std::uint32_t> UsedByCurrPicS0;
    std::uint32_t NumPositivePics = 0;
    std::vector<std::int32_t> DeltaPocS1;
    std::vector<std::uint32_t> UsedByCurrPicS1;
    std::uint32_t NumDeltaPocs = 0;
};

struct ScalingListData {
    // [sizeId][matrixId]
    std::array<std::array<std::uint32_t, 6>, 4> scaling_list_pred_mode_flag{};
    std::array<std::array<std::uint32_t, 6>, 4> scaling_list_pred_matrix_id_delta{};
    // Sent only for sizeId 2 and 3 and may be negative, hence the signed type.
    std::array<std::array<std::int32_t, 6>, 4> scaling_list_dc_coef_minus8{};
    // Holds the coded coefficients, min(64, 1 << (4 + 2 * sizeId)) per list: 16 for sizeId 0 and
    // 64 for every larger size.
    std::array<std::array<std::vector<std::uint32_t>, 6>, 4> ScalingList;
};

// Member initialisers are the values inferred when the VUI does not send a field.
struct VuiParameters {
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
    std::uint32_t matrix_coeffs = 2;
    std::uint32_t chroma_loc_info_present_flag = 0;
    std::uint32_t chroma_sample_loc_type_top_field = 0;
    std::uint32_t chroma_sample_loc_type_bottom_field = 0;
    std::uint32_t neutral_chroma_indication_flag = 0;
    std::uint32_t field_seq_flag = 0;
    std::uint32_t frame_field_info_present_flag = 0;
    std::uint32_t default_display_window_flag = 0;
    std::uint32_t def_disp_win_left_offset = 0;
    std::uint32_t def_disp_win_right_offset = 0;
    std::uint32_t def_disp_win_top_offset = 0;
    std::uint32_t def_disp_win_bottom_offset = 0;
    std::uint32_t vui_timing_info_present_flag = 0;
    std::uint32_t vui_num_units_in_tick = 0;
    std::uint32_t vui_time_scale = 0;
    std::uint32_t vui_poc_proportional_to_timing_flag = 0;
    std::uint32_t vui_num_ticks_poc_diff_one_minus1 = 0;
    std::uint32_t vui_hrd_parameters_present_flag = 0;
    // Read only when vui_hrd_parameters_present_flag is 1; otherwise it keeps the HrdParameters
    // initialisers, including the inferred lengths of 23.
    HrdParameters hrdParameters;
    std::uint32_t bitstream_restriction_flag = 0;
    std::uint32_t tiles_fixed_structure_flag = 0;
    // The one flag here whose inferred value, used when bitstream_restriction_flag is 0, is 1
    // rather than 0.
    std::uint32_t motion_vectors_over_pic_boundaries_flag = 1;
    std::uint32_t restricted_ref_pic_lists_flag = 0;
    std::uint32_t min_spatial_segmentation_idc = 0;
    std::uint32_t max_bytes_per_pic_denom = 2;
    std::uint32_t max_bits_per_min_cu_denom = 1;
    std::uint32_t log2_max_mv_length_horizontal = 15;
    std::uint32_t log2_max_mv_length_vertical = 15;
};

struct RepFormat {
    // One representation format from the VPS extension; chroma format and bit depths are sent only
    // when chroma_and_bit_depth_vps_present_flag is 1.
    std::uint32_t pic_width_vps_in_luma_samples = 0;
    std::uint32_t pic_height_vps_in_luma_samples = 0;
    std::uint32_t chroma_and_bit_depth_vps_present_flag = 0;
    std::uint32_t chroma_format_vps_idc = 0;
    std::uint32_t separate_colour_plane_vps_flag = 0;
    std::uint32_t bit_depth_vps_luma_minus8 = 0;
    std::uint32_t bit_depth_vps_chroma_minus8 = 0;
    std::uint32_t conformance_window_vps_flag = 0;
    std::uint32_t conf_win_vps_left_offset = 0;
    std::uint32_t conf_win_vps_right_offset = 0;
    std::uint32_t conf_win_vps_top_offset = 0;
    std::uint32_t conf_win_vps_bottom_offset = 0;
};

struct VideoParameterSet {
    // The identifier the store replaces and looks up by.
    std::uint32_t vps_video_parameter_set_id = 0;
    std::uint32_t vps_base_layer_internal_flag = 0;
    std::uint32_t vps_base_layer_available_flag = 0;
    std::uint32_t vps_max_layers_minus1 = 0;
    std::uint32_t vps_max_sub_layers_minus1 = 0;
    std::uint32_t vps_temporal_id_nesting_flag = 0;
    std::uint32_t vps_reserved_0xffff_16bits = 0;
    ProfileTierLevel profileTierLevel;
    std::uint32_t vps_sub_layer_ordering_info_present_flag = 0;
    // When vps_sub_layer_ordering_info_present_flag is 0, the syntax sends these only for the
    // highest sub-layer, and those values hold for the lower ones.
    std::vector<std::uint32_t> vps_max_dec_pic_buffering_minus1;
    std::vector<std::uint32_t> vps_max_num_reorder_pics;
    std::vector<std::uint32_t> vps_max_latency_increase_plus1;
    std::uint32_t vps_max_layer_id = 0;
    std::uint32_t vps_num_layer_sets_minus1 = 0;
    // Sent for layer sets 1 to vps_num_layer_sets_minus1, each with one flag per nuh_layer_id from
    // 0 to vps_max_layer_id; layer set 0, which holds only layer 0, is not coded.
    std::vector<std::vector<std::uint32_t>> layer_id_included_flag;
    std::uint32_t vps_timing_info_present_flag = 0;
    std::uint32_t vps_num_units_in_tick = 0;
    std::uint32_t vps_time_scale = 0;
    std::uint32_t vps_poc_proportional_to_timing_flag = 0;
    std::uint32_t vps_num_ticks_poc_diff_one_minus1 = 0;
    std::uint32_t vps_num_hrd_parameters = 0;
    // vps_num_hrd_parameters entries each; cprms_present_flag is sent only from the second
    // structure on, and the first is taken as carrying the common parameters.
    std::vector<std::uint32_t> hrd_layer_set_idx;
    std::vector<std::uint32_t> cprms_present_flag;
    std::vector<HrdParameters> hrdParameters;
    // A nonzero value makes the store's anyVpsExtension true, which switches the parser to layered
    // handling for every later unit.
    std::uint32_t vps_extension_flag = 0;
    // The one-bits that pad to a byte boundary before vps_extension().
    std::vector<std::uint32_t> vps_extension_alignment_bit_equal_to_one;
    // vps_extension(): the layer tables, read as for the operating points property.
    OperatingPointsVpsRecord extension;
    // The extension's representation formats, which a layered SPS picks with sps_rep_format_idx.
    std::vector<RepFormat> repFormats;
};

struct SequenceParameterSet {
    // Taken from the NAL unit header, not the SPS payload, because the layered SPS syntax branches
    // on it.
    std::uint32_t nuh_layer_id = 0;
    std::uint32_t sps_video_parameter_set_id = 0;
    std::uint32_t sps_max_sub_layers_minus1 = 0;
    // MultiLayerExtSpsFlag is 1 when nuh_layer_id is nonzero and this field is 7, e.g. layer 1
    // with 7; then profile_tier_level is not sent, and update_rep_format_flag and
    // sps_rep_format_idx take the place of the direct picture format fields.
    std::uint32_t sps_ext_or_max_sub_layers_minus1 = 0;
    std::uint32_t MultiLayerExtSpsFlag = 0;
    std::uint32_t sps_temporal_id_nesting_flag = 0;
    ProfileTierLevel profileTierLevel;
    std::uint32_t sps_seq_parameter_set_id = 0;
    std::uint32_t update_rep_format_flag = 0;
    std::uint32_t sps_rep_format_idx = 0;
    std::uint32_t chroma_format_idc = 0;
    std::uint32_t separate_colour_plane_flag = 0;
    std::uint32_t pic_width_in_luma_samples = 0;
    std::uint32_t pic_height_in_luma_samples = 0;
    std::uint32_t conformance_window_flag = 0;
    std::uint32_t conf_win_left_offset = 0;
    std::uint32_t conf_win_right_offset = 0;
    std::uint32_t conf_win_top_offset = 0;
    std::uint32_t conf_win_bottom_offset = 0;
    std::uint32_t bit_depth_luma_minus8 = 0;
    std::uint32_t bit_depth_chroma_minus8 = 0;
    // Sets the width of slice_pic_order_cnt_lsb: the value 4 gives 8 bits and an LSB range of 0 to
    // 255.
    std::uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    std::uint32_t sps_sub_layer_ordering_info_present_flag = 0;
    // One entry per sub-layer, or only the highest when sps_sub_layer_ordering_info_present_flag
    // is 0.
    std::vector<std::uint32_t> sps_max_dec_pic_buffering_minus1;
    std::vector<std::uint32_t> sps_max_num_reorder_pics;
    std::vector<std::uint32_t> sps_max_latency_increase_plus1;
    std::uint32_t log2_min_luma_coding_block_size_minus3 = 0;
    std::uint32_t log2_diff_max_min_luma_coding_block_size = 0;
    std::uint32_t log2_min_luma_transform_block_size_minus2 = 0;
    std::uint32_t log2_diff_max_min_luma_transform_block_size = 0;
    std::uint32_t max_transform_hierarchy_depth_inter = 0;
    std::uint32_t max_transform_hierarchy_depth_intra = 0;
    std::uint32_t scaling_list_enabled_flag = 0;
    // In a layered SPS, setting this takes the scaling list from the layer named by
    // sps_scaling_list_ref_layer_id instead of sending it.
    std::uint32_t sps_infer_scaling_list_flag = 0;
    std::uint32_t sps_scaling_list_ref_layer_id = 0;
    std::uint32_t sps_scaling_list_data_present_flag = 0;
    ScalingListData scalingListData;
    std::uint32_t amp_enabled_flag = 0;
    std::uint32_t sample_adaptive_offset_enabled_flag = 0;
    std::uint32_t pcm_enabled_flag = 0;
    std::uint32_t pcm_sample_bit_depth_luma_minus1 = 0;
    std::uint32_t pcm_sample_bit_depth_chroma_minus1 = 0;
    std::uint32_t log2_min_pcm_luma_coding_block_size_minus3 = 0;
    std::uint32_t log2_diff_max_min_pcm_luma_coding_block_size = 0;
    std::uint32_t pcm_loop_filter_disabled_flag = 0;
    std::uint32_t num_short_term_ref_pic_sets = 0;
    // Slice headers pick a set by index; keeping the derived values lets a later predicted set use
    // the NumDeltaPocs and deltas of an earlier one.
    std::vector<ShortTermRefPicSet> shortTermRefPicSets;
    std::vector<ShortTermRefPicSetValues> shortTermRefPicSetValues;
    std::uint32_t long_term_ref_pics_present_flag = 0;
    std::uint32_t num_long_term_ref_pics_sps = 0;
    // num_long_term_ref_pics_sps entries each; the POC LSBs have the same bit width as
    // slice_pic_order_cnt_lsb.
    std::vector<std::uint32_t> lt_ref_pic_poc_lsb_sps;
    std::vector<std::uint32_t> used_by_curr_pic_lt_sps_flag;
    std::uint32_t sps_temporal_mvp_enabled_flag = 0;
    std::uint32_t strong_intra_smoothing_enabled_flag = 0;
    std::uint32_t vui_parameters_present_flag = 0;
    VuiParameters vuiParameters;
    std::uint32_t sps_extension_present_flag = 0;
};

struct PictureParameterSet {
    // The store's key; pps_seq_parameter_set_id then names the SPS that a slice using this PPS
    // resolves.
    std::uint32_t pps_pic_parameter_set_id = 0;
    std::uint32_t pps_seq_parameter_set_id = 0;
    std::uint32_t dependent_slice_segments_enabled_flag = 0;
    // When set, slice headers carry pic_output_flag, which the parser copies into the access unit.
    std::uint32_t output_flag_present_flag = 0;
    // Number of reserved flag bits each slice header carries before slice_type.
    std::uint32_t num_extra_slice_header_bits = 0;
    std::uint32_t sign_data_hiding_enabled_flag = 0;
    std::uint32_t cabac_init_present_flag = 0;
    std::uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    std::uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    // Signed because the initial slice QP is 26 plus this value, so -26 gives 0 before
    // slice_qp_delta is added.
    std::int32_t init_qp_minus26 = 0;
    std::uint32_t constrained_intra_pred_flag = 0;
    std::uint32_t transform_skip_enabled_flag = 0;
    std::uint32_t cu_qp_delta_enabled_flag = 0;
    std::uint32_t diff_cu_qp_delta_depth = 0;
    std::int32_t pps_cb_qp_offset = 0;
    std::int32_t pps_cr_qp_offset = 0;
    std::uint32_t pps_slice_chroma_qp_offsets_present_flag = 0;
    std::uint32_t weighted_pred_flag = 0;
    std::uint32_t weighted_bipred_flag = 0;
    std::uint32_t transquant_bypass_enabled_flag = 0;
    std::uint32_t tiles_enabled_flag = 0;
    std::uint32_t entropy_coding_sync_enabled_flag = 0;
    std::uint32_t num_tile_columns_minus1 = 0;
    std::uint32_t num_tile_rows_minus1 = 0;
    // Both start at 1, the values inferred when tiles are off and these flags are not sent.
    std::uint32_t uniform_spacing_flag = 1;
    // Sent only with uniform_spacing_flag 0, num_tile_columns_minus1 and num_tile_rows_minus1
    // entries; the last column and row take what remains.
    std::vector<std::uint32_t> column_width_minus1;
    std::vector<std::uint32_t> row_height_minus1;
    std::uint32_t loop_filter_across_tiles_enabled_flag = 1;
    std::uint32_t pps_loop_filter_across_slices_enabled_flag = 0;
    std::uint32_t deblocking_filter_control_present_flag = 0;
    std::uint32_t deblocking_filter_override_enabled_flag = 0;
    std::uint32_t pps_deblocking_filter_disabled_flag = 0;
    // Stored halved: a value of -1 means an offset of -2.
    std::int32_t pps_beta_offset_div2 = 0;
    std::int32_t pps_tc_offset_div2 = 0;
    std::uint32_t pps_scaling_list_data_present_flag = 0;
    ScalingListData scalingListData;
    std::uint32_t lists_modification_present_flag = 0;
    std::uint32_t log2_parallel_merge_level_minus2 = 0;
    std::uint32_t slice_segment_header_extension_present_flag = 0;
    std::uint32_t pps_extension_present_flag = 0;
    // Of the extensions only what changes the slice header syntax is kept.
    std::uint32_t pps_range_extension_flag = 0;
    // Sent only when pps_range_extension_flag is 1; when set, every slice header carries
    // cu_chroma_qp_offset_enabled_flag.
    std::uint32_t chroma_qp_offset_list_enabled_flag = 0;
};
