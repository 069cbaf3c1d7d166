/*
 * Holds the slice_header() fields of one H.264 slice, including its optional lists: reference list
 * modifications, the prediction weight table and reference marking operations.
 * AvcSliceHeaderReader fills a header in syntax order and links it to the parameter sets it names.
 */
#pragma once

#include "heif/common/AvcSpsHelpers.h"
#include "heif/parser/AvcParameterSets.h"

#include <cstdint>
#include <memory>
#include <vector>

// Only the field chosen by the idc is read: abs_diff_pic_num_minus1 for 0 and 1, long_term_pic_num
// for 2; the other stays 0.
struct RefPicListModificationEntry {
    std::uint32_t modification_of_pic_nums_idc = 0;
    std::uint32_t abs_diff_pic_num_minus1 = 0;
    std::uint32_t long_term_pic_num = 0;
};

// Fields the operation does not use stay 0; operation 3 fills both difference_of_pic_nums_minus1
// and long_term_frame_idx.
struct DecRefPicMarkingEntry {
    std::uint32_t memory_management_control_operation = 0;
    std::uint32_t difference_of_pic_nums_minus1 = 0;
    std::uint32_t long_term_pic_num = 0;
    std::uint32_t long_term_frame_idx = 0;
    std::uint32_t max_long_term_frame_idx_plus1 = 0;
};

// Weights and offsets stay 0 when their flag is 0; index 0 and 1 of the chroma arrays are the two
// chroma components.
struct PredWeightTableEntry {
    std::uint32_t luma_weight_flag = 0;
    std::int32_t luma_weight = 0;
    std::int32_t luma_offset = 0;
    std::uint32_t chroma_weight_flag = 0;
    std::int32_t chroma_weight[2] = {0, 0};
    std::int32_t chroma_offset[2] = {0, 0};
};

// l0 gets num_ref_idx_l0_active_minus1 + 1 entries; l1 is filled only for B slices.
struct PredWeightTable {
    std::uint32_t luma_log2_weight_denom = 0;
    std::uint32_t chroma_log2_weight_denom = 0;
    std::vector<PredWeightTableEntry> l0;
    std::vector<PredWeightTableEntry> l1;
};

// The fields of slice_header() an H.264 parser keeps.
struct AvcSliceHeader {
    static constexpr std::uint32_t sliceTypeP = 0;
    static constexpr std::uint32_t sliceTypeB = 1;
    static constexpr std::uint32_t sliceTypeI = 2;
    static constexpr std::uint32_t sliceTypeSP = 3;
    static constexpr std::uint32_t sliceTypeSI = 4;

    std::uint32_t nal_unit_type = 0;
    std::uint32_t nal_ref_idc = 0;
    std::uint32_t first_mb_in_slice = 0;
    std::uint32_t slice_type = 0;  // modulo 5
    std::uint32_t pic_parameter_set_id = 0;
    std::uint32_t colour_plane_id = 0;
    std::uint32_t frame_num = 0;
    std::uint32_t field_pic_flag = 0;
    std::uint32_t bottom_field_flag = 0;
    std::uint32_t idr_pic_id = 0;
    std::uint32_t pic_order_cnt_lsb = 0;
    std::int32_t delta_pic_order_cnt_bottom = 0;
    std::int32_t delta_pic_order_cnt[2] = {0, 0};
    std::uint32_t redundant_pic_cnt = 0;
    std::uint32_t direct_spatial_mv_pred_flag = 0;
    std::uint32_t num_ref_idx_active_override_flag = 0;
    std::uint32_t num_ref_idx_l0_active_minus1 = 0;
    std::uint32_t num_ref_idx_l1_active_minus1 = 0;
    std::uint32_t ref_pic_list_modification_flag_l0 = 0;
    std::vector<RefPicListModificationEntry> refPicListModificationL0;
    std::uint32_t ref_pic_list_modification_flag_l1 = 0;
    std::vector<RefPicListModificationEntry> refPicListModificationL1;
    PredWeightTable predWeightTable;
    std::uint32_t no_output_of_prior_pics_flag = 0;
    std::uint32_t long_term_reference_flag = 0;
    std::uint32_t adaptive_ref_pic_marking_mode_flag = 0;
    std::vector<DecRefPicMarkingEntry> decRefPicMarking;
    // True when any decRefPicMarking entry is operation 5; the reader sets it while reading them,
    // so a header built by hand must set it as well.
    bool hasMmco5 = false;
    std::uint32_t cabac_init_idc = 0;
    std::int32_t slice_qp_delta = 0;
    std::uint32_t sp_for_switch_flag = 0;
    std::int32_t slice_qs_delta = 0;
    std::uint32_t disable_deblocking_filter_idc = 0;
    std::int32_t slice_alpha_c0_offset_div2 = 0;
    std::int32_t slice_beta_offset_div2 = 0;
    std::uint32_t slice_group_change_cycle = 0;
    std::uint32_t slice_id = 0;
    // Taken from the SPS as 2 to the power log2_max_frame_num_minus4 + 4; frame_num is read in
    // that many bits, so it stays below this.
    std::uint32_t MaxFrameNum = 0;

    bool isIdr() const { return nal_unit_type == 5; }

    // Shared ownership keeps the parameter sets this header was parsed with alive for as long as
    // the header is.
    std::shared_ptr<const AvcPictureParameterSet> pps;
    std::shared_ptr<const AvcSequenceParameterSet> sps;
};
