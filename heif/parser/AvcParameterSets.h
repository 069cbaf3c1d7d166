/*
 * Declares the record that the PPS reader fills. Field names follow the syntax element names. The
 * vectors grow only for the slice group map type that uses them, and the scaling arrays are sized
 * for the largest number of lists.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// pic_parameter_set_rbsp() of H.264; se(v) values are kept signed.
struct AvcPictureParameterSet {
    std::uint32_t pic_parameter_set_id = 0;
    std::uint32_t seq_parameter_set_id = 0;
    std::uint32_t entropy_coding_mode_flag = 0;
    std::uint32_t bottom_field_pic_order_in_frame_present_flag = 0;
    std::uint32_t num_slice_groups_minus1 = 0;
    std::uint32_t slice_group_map_type = 0;
    // One entry per slice group, filled only for map type 0.
    std::vector<std::uint32_t> run_length_minus1;
    // These two hold num_slice_groups_minus1 entries each and are filled only for map type 2.
    std::vector<std::uint32_t> top_left;
    std::vector<std::uint32_t> bottom_right;
    std::uint32_t slice_group_change_direction_flag = 0;
    std::uint32_t slice_group_change_rate_minus1 = 0;
    std::uint32_t pic_size_in_map_units_minus1 = 0;
    // One ID per map unit, pic_size_in_map_units_minus1 + 1 in all, filled only for map type 6.
    std::vector<std::uint32_t> slice_group_id;
    std::uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    std::uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    std::uint32_t weighted_pred_flag = 0;
    std::uint32_t weighted_bipred_idc = 0;
    std::int32_t pic_init_qp_minus26 = 0;
    std::int32_t pic_init_qs_minus26 = 0;
    std::int32_t chroma_qp_index_offset = 0;
    std::uint32_t deblocking_filter_control_present_flag = 0;
    std::uint32_t constrained_intra_pred_flag = 0;
    std::uint32_t redundant_pic_cnt_present_flag = 0;
    std::uint32_t transform_8x8_mode_flag = 0;
    std::uint32_t pic_scaling_matrix_present_flag = 0;
    // Indexed by list number: 0 to 5 are 4x4 lists and 6 to 11 are 8x8 lists. Entries past the
    // number read stay zero.
    std::array<std::uint32_t, 12> pic_scaling_list_present_flag{};
    std::array<std::uint32_t, 6> UseDefaultScalingMatrix4x4Flag{};
    std::array<std::array<std::uint32_t, 16>, 6> ScalingList4x4{};
    // Indexed by list number minus 6.
    std::array<std::uint32_t, 6> UseDefaultScalingMatrix8x8Flag{};
    std::array<std::array<std::uint32_t, 64>, 6> ScalingList8x8{};
    // Equal to chroma_qp_index_offset unless the optional tail of the PPS was present.
    std::int32_t second_chroma_qp_index_offset = 0;
};
