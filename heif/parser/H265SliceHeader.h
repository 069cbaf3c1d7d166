/*
 * Holds the decoded fields of one H.265 slice segment header, its prediction weight table, and
 * shared pointers to the parameter sets the slice uses. Later stages can read everything about a
 * slice from this one value. Field names follow the syntax element names. Fields the bitstream may
 * leave out keep their initial values, which the reader relies on when nothing is sent.
 */
#pragma once

#include "heif/parser/H265ParameterSets.h"

#include <cstdint>
#include <memory>
#include <vector>

// The per-list vectors are indexed by reference index and sized by the reader to
// num_ref_idx_lX_active_minus1 + 1. The chroma vectors hold two values per reference, one per
// chroma component. The L1 vectors stay empty for P slices. Deltas are stored as sent; nothing
// here adds them to the denominator.
struct H265PredWeightTable {
    std::uint32_t luma_log2_weight_denom = 0;
    std::int32_t delta_chroma_log2_weight_denom = 0;
    std::vector<std::uint32_t> luma_weight_l0_flag;
    std::vector<std::uint32_t> chroma_weight_l0_flag;
    std::vector<std::int32_t> delta_luma_weight_l0;
    std::vector<std::int32_t> luma_offset_l0;
    std::vector<std::vector<std::int32_t>> delta_chroma_weight_l0;
    std::vector<std::vector<std::int32_t>> delta_chroma_offset_l0;
    std::vector<std::uint32_t> luma_weight_l1_flag;
    std::vector<std::uint32_t> chroma_weight_l1_flag;
    std::vector<std::int32_t> delta_luma_weight_l1;
    std::vector<std::int32_t> luma_offset_l1;
    std::vector<std::vector<std::int32_t>> delta_chroma_weight_l1;
    std::vector<std::vector<std::int32_t>> delta_chroma_offset_l1;
};

// slice_segment_header() of one VCL NAL unit, with the parameter sets it refers to.
struct H265SliceHeader {
    // These are the slice_type codes of H.265. The reader rejects any larger value, so code
    // comparing against these constants sees one of the three.
    static constexpr std::uint32_t sliceTypeB = 0;
    static constexpr std::uint32_t sliceTypeP = 1;
    static constexpr std::uint32_t sliceTypeI = 2;

    std::uint32_t nal_unit_type = 0;
    std::uint32_t nuh_layer_id = 0;
    std::uint32_t nuh_temporal_id_plus1 = 0;

    std::uint32_t first_slice_segment_in_pic_flag = 0;
    std::uint32_t no_output_of_prior_pics_flag = 0;
    std::uint32_t slice_pic_parameter_set_id = 0;
    std::uint32_t dependent_slice_segment_flag = 0;
    std::uint32_t slice_segment_address = 0;
    std::uint32_t discardable_flag = 0;
    std::uint32_t cross_layer_bla_flag = 0;
    std::uint32_t slice_type = 0;
    // Starts at 1 because the reader only overwrites it when the PPS has output_flag_present_flag
    // set; 1 is the value H.265 infers when the flag is absent.
    std::uint32_t pic_output_flag = 1;
    std::uint32_t colour_plane_id = 0;
    std::uint32_t slice_pic_order_cnt_lsb = 0;
    std::uint32_t short_term_ref_pic_set_sps_flag = 0;
    ShortTermRefPicSet shortTermRefPicSet;  // the slice's own set
    std::uint32_t short_term_ref_pic_set_idx = 0;
    std::uint32_t num_long_term_sps = 0;
    std::uint32_t num_long_term_pics = 0;
    // The five long-term vectors all have num_long_term_sps + num_long_term_pics entries. The
    // first num_long_term_sps entries are filled from the SPS candidate lists, the rest from
    // values sent in the slice.
    std::vector<std::uint32_t> lt_idx_sps;
    std::vector<std::uint32_t> poc_lsb_lt;
    std::vector<std::uint32_t> used_by_curr_pic_lt_flag;
    std::vector<std::uint32_t> delta_poc_msb_present_flag;
    std::vector<std::uint32_t> delta_poc_msb_cycle_lt;
    std::uint32_t slice_temporal_mvp_enabled_flag = 0;
    std::uint32_t slice_sao_luma_flag = 0;
    std::uint32_t slice_sao_chroma_flag = 0;
    std::uint32_t num_ref_idx_active_override_flag = 0;
    // Both active counts start from the PPS defaults and may be overridden by the slice. The
    // reader refuses values above 14, so a list holds at most 15 entries.
    std::uint32_t num_ref_idx_l0_active_minus1 = 0;
    std::uint32_t num_ref_idx_l1_active_minus1 = 0;
    std::uint32_t ref_pic_list_modification_flag_l0 = 0;
    std::vector<std::uint32_t> list_entry_l0;
    std::uint32_t ref_pic_list_modification_flag_l1 = 0;
    std::vector<std::uint32_t> list_entry_l1;
    std::uint32_t mvd_l1_zero_flag = 0;
    std::uint32_t cabac_init_flag = 0;
    // Starts at 1 because only B slices send it, so P slices take their collocated picture from
    // list 0.
    std::uint32_t collocated_from_l0_flag = 1;
    std::uint32_t collocated_ref_idx = 0;
    H265PredWeightTable predWeightTable;
    std::uint32_t five_minus_max_num_merge_cand = 0;
    std::int32_t slice_qp_delta = 0;
    std::int32_t slice_cb_qp_offset = 0;
    std::int32_t slice_cr_qp_offset = 0;
    std::uint32_t cu_chroma_qp_offset_enabled_flag = 0;
    std::uint32_t deblocking_filter_override_flag = 0;
    std::uint32_t slice_deblocking_filter_disabled_flag = 0;
    std::int32_t slice_beta_offset_div2 = 0;
    std::int32_t slice_tc_offset_div2 = 0;
    std::uint32_t slice_loop_filter_across_slices_enabled_flag = 0;
    std::uint32_t num_entry_point_offsets = 0;
    std::uint32_t offset_len_minus1 = 0;
    std::vector<std::uint32_t> entry_point_offset_minus1;
    std::uint32_t slice_segment_header_extension_length = 0;

    // Derived: the short-term set in force (the slice's own or the SPS's).
    ShortTermRefPicSetValues shortTermRefPicSetValues;
    // Sum of the used-by-current-picture flags over the S0, S1 and long-term entries, computed
    // only for P and B slices. It sets the bit width of each list_entry value. For example, S0
    // flags {1,1}, S1 flags {1} and no long-term entries give 3.
    std::uint32_t NumPicTotalCurr = 0;

    // Shared with the parser's stores, so a set replaced while the access
    // unit is open stays alive for the slices that refer to it.
    std::shared_ptr<const PictureParameterSet> mPps;
    // A dependent slice segment copies the previous segment's header, but these three pointers are
    // replaced with the ones its own PPS id resolves to.
    std::shared_ptr<const SequenceParameterSet> mSps;
    std::shared_ptr<const VideoParameterSet> mVps;
};
