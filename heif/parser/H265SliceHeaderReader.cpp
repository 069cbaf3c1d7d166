/*
 * Parses an H.265 slice segment header from one NAL unit into an H265SliceHeader. It first
 * resolves the PPS, SPS and VPS through the parameter set store, because many later fields are
 * present or sized only according to them. read() fixes the order: readStart, then the segment
 * address, then either a copy of the previous segment's fields for a dependent segment or
 * readIndependentFields, and finally the entry points and extension. readIndependentFields in turn
 * runs the reference picture set, inter and QP/filter steps. All steps read from the one BitStream
 * in syntax order, so their call order must match the header layout.
 */
#include "heif/parser/H265SliceHeaderReader.h"

#include "heif/common/H265NalUnitHelpers.h"
#include "heif/parser/H265ParameterSetReader.h"

#include <stdexcept>
#include <string>

namespace {

// NAL unit type values as numbered in H.265: 19 and 20 are the two IDR types, and 16 through 23
// bound the IRAP range.
constexpr std::uint32_t kIdrWRadl = 19;
constexpr std::uint32_t kIdrNLp = 20;
constexpr std::uint32_t kBlaWLp = 16;
constexpr std::uint32_t kRsvIrapVcl23 = 23;
// An active count minus 1 above 14 is refused, limiting each reference list to 15 entries.
constexpr std::uint32_t kMaxRefIdxMinus1 = 14;
// Caps num_long_term_pics so that the long-term vectors are bounded by the SPS candidate count
// plus 32.
constexpr std::uint32_t kMaxLongTermPics = 32;

// The NAL unit is converted once, in the constructor's initializer, so the BitStream owns the
// converted bytes and every later read comes from them.
std::vector<std::uint8_t> toRbsp(const std::vector<std::uint8_t>& nalUnit)
{
    std::vector<std::uint8_t> rbsp;
    nalUnitToRbsp(nalUnit, rbsp);
    return rbsp;
}

// IDR pictures send no reference picture sets, and on the base layer no order count LSB either.
bool isIdr(std::uint32_t type)
{
    return type == kIdrWRadl || type == kIdrNLp;
}

[[noreturn]] void missing(const char* what, std::uint32_t id)
{
    throw std::runtime_error(std::string("H.265 slice refers to a missing ") + what + " " + std::to_string(id));
}

}  // namespace

// Reads the NAL unit header first, so nal_unit_type, layer and temporal id are known before
// readStart branches on them; bits is then positioned at the slice header. s refers to the
// caller's header object, which must outlive the reader.
H265SliceHeaderReader::H265SliceHeaderReader(const std::vector<std::uint8_t>& nalUnit, H265SliceHeader& slice)
    : bits(toRbsp(nalUnit))
    , s(slice)
{
    NalUnitHeader header;
    parseNalUnitHeader(bits, header);
    s.nal_unit_type = header.nal_unit_type;
    s.nuh_layer_id = header.nuh_layer_id;
    s.nuh_temporal_id_plus1 = header.nuh_temporal_id_plus1;
}

// Returns the bits as an unsigned value. Callers here pass widths up to 32, the largest being
// offset_len_minus1 + 1.
std::uint32_t H265SliceHeaderReader::u(int bitCount)
{
    return static_cast<std::uint32_t>(bits.readBits(bitCount));
}

std::uint32_t H265SliceHeaderReader::ue()
{
    return bits.readExpGolomb();
}

std::int32_t H265SliceHeaderReader::se()
{
    return bits.readSignedExpGolomb();
}

// Yields 0 when colour planes are coded separately, otherwise chroma_format_idc. A result of 0
// means no chroma syntax is sent, such as the SAO chroma flag or chroma weights. It needs mSps, so
// it can only be called after readStart.
std::uint32_t H265SliceHeaderReader::chromaArrayType() const
{
    return s.mSps->separate_colour_plane_flag != 0 ? 0 : s.mSps->chroma_format_idc;
}

void H265SliceHeaderReader::readStart(const H265ParameterSetStore& store)
{
    s.first_slice_segment_in_pic_flag = u(1);
    // no_output_of_prior_pics_flag is only present for the IRAP types 16 through 23.
    if (s.nal_unit_type >= kBlaWLp && s.nal_unit_type <= kRsvIrapVcl23) {
        s.no_output_of_prior_pics_flag = u(1);
    }
    s.slice_pic_parameter_set_id = ue();
    // The sets are resolved as a chain, PPS, then SPS, then VPS, each by an id taken from the set
    // before it, so the order cannot change. A missing set throws with its kind and id.
    s.mPps = store.findPps(s.slice_pic_parameter_set_id);
    if (!s.mPps) {
        missing("PPS", s.slice_pic_parameter_set_id);
    }
    s.mSps = store.findSps(s.mPps->pps_seq_parameter_set_id);
    if (!s.mSps) {
        missing("SPS", s.mPps->pps_seq_parameter_set_id);
    }
    s.mVps = store.findVps(s.mSps->sps_video_parameter_set_id);
    if (!s.mVps) {
        missing("VPS", s.mSps->sps_video_parameter_set_id);
    }
}

// Stops after the parameter sets, so every field after slice_pic_parameter_set_id keeps its
// initial value.
H265SliceHeader H265SliceHeaderReader::readLayered(const std::vector<std::uint8_t>& nalUnit,
                                                   const H265ParameterSetStore& store)
{
    H265SliceHeader slice;
    H265SliceHeaderReader reader(nalUnit, slice);
    reader.readStart(store);
    return slice;
}

H265SliceHeader H265SliceHeaderReader::read(const std::vector<std::uint8_t>& nalUnit,
                                            const H265ParameterSetStore& store, const H265SliceHeader* previous)
{
    H265SliceHeader slice;
    H265SliceHeaderReader reader(nalUnit, slice);
    reader.readStart(store);
    // readStart has thrown if any of the three sets was missing, so these dereferences have a set
    // behind them.
    const PictureParameterSet& pps = *slice.mPps;
    const SequenceParameterSet& sps = *slice.mSps;
    // Only segments that are not first in the picture send an address. Its width is ceilLog2 of
    // the picture size in CTBs. For example, 1920x1080 luma with 64-sample CTBs (minus3 = 0, diff
    // = 3) gives 30 by 17 CTBs, so the address takes ceilLog2(510) bits.
    if (slice.first_slice_segment_in_pic_flag == 0) {
        if (pps.dependent_slice_segments_enabled_flag != 0) {
            slice.dependent_slice_segment_flag = reader.u(1);
        }
        const std::uint32_t ctbLog2 =
            sps.log2_min_luma_coding_block_size_minus3 + 3 + sps.log2_diff_max_min_luma_coding_block_size;
        // 64-bit arithmetic keeps the rounding-up division from overflowing when ctbSize - 1 is
        // added to a large width or height.
        const std::uint64_t ctbSize = std::uint64_t{1} << ctbLog2;
        const std::uint64_t widthInCtbs = (sps.pic_width_in_luma_samples + ctbSize - 1) / ctbSize;
        const std::uint64_t heightInCtbs = (sps.pic_height_in_luma_samples + ctbSize - 1) / ctbSize;
        slice.slice_segment_address = reader.u(ceilLog2(widthInCtbs * heightInCtbs));
    }
    // A dependent segment sends none of the independent fields. It takes them from the previous
    // segment and keeps only its own NAL header, address, PPS id and parameter set pointers.
    // Passing nullptr as previous for a dependent segment throws.
    if (slice.dependent_slice_segment_flag != 0) {
        if (previous == nullptr) {
            throw std::runtime_error("H.265 dependent slice segment without a slice before it");
        }
        // The header fields are those of the slice segment before.
        H265SliceHeader dependent = *previous;
        dependent.nal_unit_type = slice.nal_unit_type;
        dependent.nuh_layer_id = slice.nuh_layer_id;
        dependent.nuh_temporal_id_plus1 = slice.nuh_temporal_id_plus1;
        dependent.first_slice_segment_in_pic_flag = 0;
        dependent.dependent_slice_segment_flag = 1;
        dependent.slice_segment_address = slice.slice_segment_address;
        dependent.slice_pic_parameter_set_id = slice.slice_pic_parameter_set_id;
        dependent.mPps = slice.mPps;
        dependent.mSps = slice.mSps;
        dependent.mVps = slice.mVps;
        // Assigning into slice keeps reader.s pointing at the merged header, so
        // readEntryPointsAndExtension writes its fields into the copy.
        slice = std::move(dependent);
    } else {
        reader.readIndependentFields();
    }
    // Entry points and the header extension are sent for dependent and independent segments alike.
    reader.readEntryPointsAndExtension();
    return slice;
}

void H265SliceHeaderReader::readIndependentFields()
{
    const PictureParameterSet& pps = *s.mPps;
    const SequenceParameterSet& sps = *s.mSps;
    // i counts the extra header bits consumed: the first is discardable_flag, the second
    // cross_layer_bla_flag, and the rest are reserved bits that are skipped. For example,
    // num_extra_slice_header_bits of 3 reads both flags and one reserved bit.
    std::uint32_t i = 0;
    if (pps.num_extra_slice_header_bits > i) {
        ++i;
        s.discardable_flag = u(1);
    }
    if (pps.num_extra_slice_header_bits > i) {
        ++i;
        s.cross_layer_bla_flag = u(1);
    }
    for (; i < pps.num_extra_slice_header_bits; ++i) {
        u(1);  // slice_reserved_flag
    }
    s.slice_type = ue();
    if (s.slice_type > H265SliceHeader::sliceTypeI) {
        throw std::runtime_error("H.265 slice_type out of range");
    }
    if (pps.output_flag_present_flag != 0) {
        s.pic_output_flag = u(1);
    }
    if (sps.separate_colour_plane_flag != 0) {
        s.colour_plane_id = u(2);
    }
    // The LSB takes log2_max_pic_order_cnt_lsb_minus4 + 4 bits; for example, minus4 = 4 gives 8
    // bits. It is absent only for IDR slices on the base layer, which keep 0.
    if (s.nuh_layer_id > 0 || !isIdr(s.nal_unit_type)) {
        s.slice_pic_order_cnt_lsb = u(static_cast<int>(sps.log2_max_pic_order_cnt_lsb_minus4) + 4);
    }
    // IDR slices keep empty short-term sets and no long-term entries.
    if (!isIdr(s.nal_unit_type)) {
        readReferencePictureSets();
    }
    if (sps.sample_adaptive_offset_enabled_flag != 0) {
        s.slice_sao_luma_flag = u(1);
        if (chromaArrayType() != 0) {
            s.slice_sao_chroma_flag = u(1);
        }
    }
    if (s.slice_type != H265SliceHeader::sliceTypeI) {
        readInterFields();
    }
    readQpAndFilterFields();
}

void H265SliceHeaderReader::readReferencePictureSets()
{
    const SequenceParameterSet& sps = *s.mSps;
    s.short_term_ref_pic_set_sps_flag = u(1);
    if (s.short_term_ref_pic_set_sps_flag == 0) {
        // The SPS set count and derived SPS sets are handed over because the slice's own set
        // follows the SPS sets in index order and may be predicted from them.
        H265ParameterSetReader::readShortTermRefPicSet(bits, sps.num_short_term_ref_pic_sets,
                                                       sps.num_short_term_ref_pic_sets, sps.shortTermRefPicSetValues,
                                                       s.shortTermRefPicSet, s.shortTermRefPicSetValues);
    } else {
        // A slice that asks for an SPS set when the SPS defines none throws before any index is
        // read.
        if (sps.num_short_term_ref_pic_sets == 0) {
            throw std::runtime_error("H.265 slice uses an SPS reference picture set the SPS does not have");
        }
        // The index is sent only when there is more than one set; with exactly one set it stays 0.
        // For example, 5 sets give an index of ceilLog2(5) bits.
        if (sps.num_short_term_ref_pic_sets > 1) {
            s.short_term_ref_pic_set_idx = u(ceilLog2(sps.num_short_term_ref_pic_sets));
        }
        // The index is checked against the size of the derived values vector, the vector it is
        // about to index, rather than against the declared count.
        if (s.short_term_ref_pic_set_idx >= sps.shortTermRefPicSetValues.size()) {
            throw std::runtime_error("H.265 short_term_ref_pic_set_idx out of range");
        }
        // The chosen SPS set is copied, so later changes to the slice's values cannot reach the
        // SPS.
        s.shortTermRefPicSetValues = sps.shortTermRefPicSetValues[s.short_term_ref_pic_set_idx];
    }
    if (sps.long_term_ref_pics_present_flag != 0) {
        readLongTermPictures();
    }
    if (sps.sps_temporal_mvp_enabled_flag != 0) {
        s.slice_temporal_mvp_enabled_flag = u(1);
    }
}

void H265SliceHeaderReader::readLongTermPictures()
{
    const SequenceParameterSet& sps = *s.mSps;
    // num_long_term_sps is sent only when the SPS has candidates, and it may not exceed their
    // number.
    if (sps.num_long_term_ref_pics_sps > 0) {
        s.num_long_term_sps = ue();
        if (s.num_long_term_sps > sps.num_long_term_ref_pics_sps) {
            throw std::runtime_error("H.265 num_long_term_sps out of range");
        }
    }
    s.num_long_term_pics = ue();
    if (s.num_long_term_pics > kMaxLongTermPics) {
        throw std::runtime_error("H.265 num_long_term_pics out of range");
    }
    // All five vectors are resized to count and zeroed, so fields that are not sent read as 0.
    // Examples are lt_idx_sps with a single candidate, or the MSB cycle when its present flag is
    // 0.
    const std::uint32_t count = s.num_long_term_sps + s.num_long_term_pics;
    s.lt_idx_sps.assign(count, 0);
    s.poc_lsb_lt.assign(count, 0);
    s.used_by_curr_pic_lt_flag.assign(count, 0);
    s.delta_poc_msb_present_flag.assign(count, 0);
    s.delta_poc_msb_cycle_lt.assign(count, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        // With one SPS candidate no index is sent and 0 is used. The index is checked against the
        // candidate count before it indexes the SPS arrays.
        if (i < s.num_long_term_sps) {
            if (sps.num_long_term_ref_pics_sps > 1) {
                s.lt_idx_sps[i] = u(ceilLog2(sps.num_long_term_ref_pics_sps));
            }
            if (s.lt_idx_sps[i] >= sps.num_long_term_ref_pics_sps) {
                throw std::runtime_error("H.265 lt_idx_sps out of range");
            }
            s.poc_lsb_lt[i] = sps.lt_ref_pic_poc_lsb_sps[s.lt_idx_sps[i]];
            s.used_by_curr_pic_lt_flag[i] = sps.used_by_curr_pic_lt_sps_flag[s.lt_idx_sps[i]];
        } else {
            // Entries sent in the slice carry their LSB in the same width as the slice's own order
            // count LSB.
            s.poc_lsb_lt[i] = u(static_cast<int>(sps.log2_max_pic_order_cnt_lsb_minus4) + 4);
            s.used_by_curr_pic_lt_flag[i] = u(1);
        }
        s.delta_poc_msb_present_flag[i] = u(1);
        if (s.delta_poc_msb_present_flag[i] != 0) {
            // The MSB cycle is stored exactly as sent; nothing here accumulates it across entries.
            s.delta_poc_msb_cycle_lt[i] = ue();
        }
    }
}

void H265SliceHeaderReader::readInterFields()
{
    const PictureParameterSet& pps = *s.mPps;
    const bool isB = s.slice_type == H265SliceHeader::sliceTypeB;
    // The counts start from the PPS defaults. An override replaces L0, and L1 only for B slices,
    // so a P slice keeps the PPS default for L1.
    s.num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
    s.num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_default_active_minus1;
    s.num_ref_idx_active_override_flag = u(1);
    if (s.num_ref_idx_active_override_flag != 0) {
        s.num_ref_idx_l0_active_minus1 = ue();
        if (isB) {
            s.num_ref_idx_l1_active_minus1 = ue();
        }
    }
    // The check follows the override so that it covers PPS defaults and slice values alike.
    if (s.num_ref_idx_l0_active_minus1 > kMaxRefIdxMinus1 || s.num_ref_idx_l1_active_minus1 > kMaxRefIdxMinus1) {
        throw std::runtime_error("H.265 num_ref_idx_active_minus1 out of range");
    }
    // Counted here, after the short-term set and the long-term entries are known, because both
    // feed it. For example, one used S0 picture plus one used long-term picture gives 2.
    s.NumPicTotalCurr = 0;
    for (const std::uint32_t used : s.shortTermRefPicSetValues.UsedByCurrPicS0) {
        s.NumPicTotalCurr += used;
    }
    for (const std::uint32_t used : s.shortTermRefPicSetValues.UsedByCurrPicS1) {
        s.NumPicTotalCurr += used;
    }
    for (const std::uint32_t used : s.used_by_curr_pic_lt_flag) {
        s.NumPicTotalCurr += used;
    }
    // With at most one current picture, every list entry could only be 0, so no modification
    // syntax is sent.
    if (pps.lists_modification_present_flag != 0 && s.NumPicTotalCurr > 1) {
        readRefPicListsModification();
    }
    if (isB) {
        s.mvd_l1_zero_flag = u(1);
    }
    if (pps.cabac_init_present_flag != 0) {
        s.cabac_init_flag = u(1);
    }
    if (s.slice_temporal_mvp_enabled_flag != 0) {
        if (isB) {
            s.collocated_from_l0_flag = u(1);
        }
        // collocated_ref_idx is sent only when the chosen list has more than one active entry;
        // otherwise it stays 0. For P slices the flag keeps its default of 1, so the L0 count
        // decides.
        if ((s.collocated_from_l0_flag != 0 && s.num_ref_idx_l0_active_minus1 > 0) ||
            (s.collocated_from_l0_flag == 0 && s.num_ref_idx_l1_active_minus1 > 0)) {
            s.collocated_ref_idx = ue();
        }
    }
    // P slices use weighted_pred_flag and B slices use weighted_bipred_flag to decide whether the
    // table is present.
    if ((pps.weighted_pred_flag != 0 && s.slice_type == H265SliceHeader::sliceTypeP) ||
        (pps.weighted_bipred_flag != 0 && isB)) {
        readPredWeightTable();
    }
    s.five_minus_max_num_merge_cand = ue();
}

void H265SliceHeaderReader::readRefPicListsModification()
{
    // Each entry takes ceilLog2(NumPicTotalCurr) bits. For example, 3 current pictures give
    // entries that index positions 0 to 2.
    const int entryBits = ceilLog2(s.NumPicTotalCurr);
    s.ref_pic_list_modification_flag_l0 = u(1);
    if (s.ref_pic_list_modification_flag_l0 != 0) {
        // One entry is read per active reference index, num_ref_idx_l0_active_minus1 + 1 in all.
        for (std::uint32_t i = 0; i <= s.num_ref_idx_l0_active_minus1; ++i) {
            s.list_entry_l0.push_back(u(entryBits));
        }
    }
    if (s.slice_type == H265SliceHeader::sliceTypeB) {
        s.ref_pic_list_modification_flag_l1 = u(1);
        if (s.ref_pic_list_modification_flag_l1 != 0) {
            for (std::uint32_t i = 0; i <= s.num_ref_idx_l1_active_minus1; ++i) {
                s.list_entry_l1.push_back(u(entryBits));
            }
        }
    }
}

void H265SliceHeaderReader::readPredWeights(std::uint32_t count, std::vector<std::uint32_t>& lumaFlags,
                                            std::vector<std::uint32_t>& chromaFlags,
                                            std::vector<std::int32_t>& lumaWeights,
                                            std::vector<std::int32_t>& lumaOffsets,
                                            std::vector<std::vector<std::int32_t>>& chromaWeights,
                                            std::vector<std::vector<std::int32_t>>& chromaOffsets)
{
    // Single-layer references never share the current picture's order
    // count, so every flag is sent.
    lumaFlags.assign(count, 0);
    // Every vector is sized to count and zeroed. Flags that are not sent read as 0, so their
    // weights and offsets stay 0, and chroma flags stay 0 when ChromaArrayType is 0.
    chromaFlags.assign(count, 0);
    lumaWeights.assign(count, 0);
    lumaOffsets.assign(count, 0);
    chromaWeights.assign(count, std::vector<std::int32_t>(2, 0));
    chromaOffsets.assign(count, std::vector<std::int32_t>(2, 0));
    // The syntax sends all luma flags, then all chroma flags, then the per-reference values, so
    // these loops cannot be merged.
    for (std::uint32_t i = 0; i < count; ++i) {
        lumaFlags[i] = u(1);
    }
    if (chromaArrayType() != 0) {
        for (std::uint32_t i = 0; i < count; ++i) {
            chromaFlags[i] = u(1);
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (lumaFlags[i] != 0) {
            lumaWeights[i] = se();
            lumaOffsets[i] = se();
        }
        if (chromaFlags[i] != 0) {
            // Two chroma components per reference, each with its weight followed by its offset.
            for (int j = 0; j < 2; ++j) {
                chromaWeights[i][j] = se();
                chromaOffsets[i][j] = se();
            }
        }
    }
}

void H265SliceHeaderReader::readPredWeightTable()
{
    H265PredWeightTable& table = s.predWeightTable;
    table.luma_log2_weight_denom = ue();
    // The chroma denominator delta is sent only when chroma is present, and otherwise stays 0.
    if (chromaArrayType() != 0) {
        table.delta_chroma_log2_weight_denom = se();
    }
    readPredWeights(s.num_ref_idx_l0_active_minus1 + 1, table.luma_weight_l0_flag, table.chroma_weight_l0_flag,
                    table.delta_luma_weight_l0, table.luma_offset_l0, table.delta_chroma_weight_l0,
                    table.delta_chroma_offset_l0);
    // Only B slices carry an L1 table.
    if (s.slice_type == H265SliceHeader::sliceTypeB) {
        readPredWeights(s.num_ref_idx_l1_active_minus1 + 1, table.luma_weight_l1_flag, table.chroma_weight_l1_flag,
                        table.delta_luma_weight_l1, table.luma_offset_l1, table.delta_chroma_weight_l1,
                        table.delta_chroma_offset_l1);
    }
}

void H265SliceHeaderReader::readQpAndFilterFields()
{
    const PictureParameterSet& pps = *s.mPps;
    s.slice_qp_delta = se();
    if (pps.pps_slice_chroma_qp_offsets_present_flag != 0) {
        s.slice_cb_qp_offset = se();
        s.slice_cr_qp_offset = se();
    }
    if (pps.chroma_qp_offset_list_enabled_flag != 0) {
        s.cu_chroma_qp_offset_enabled_flag = u(1);
    }
    if (pps.deblocking_filter_override_enabled_flag != 0) {
        s.deblocking_filter_override_flag = u(1);
    }
    // Deblocking settings start from the PPS and change only under the override flag. If the
    // override disables deblocking, the beta and tc offsets keep the PPS values.
    s.slice_deblocking_filter_disabled_flag = pps.pps_deblocking_filter_disabled_flag;
    s.slice_beta_offset_div2 = pps.pps_beta_offset_div2;
    s.slice_tc_offset_div2 = pps.pps_tc_offset_div2;
    if (s.deblocking_filter_override_flag != 0) {
        s.slice_deblocking_filter_disabled_flag = u(1);
        if (s.slice_deblocking_filter_disabled_flag == 0) {
            s.slice_beta_offset_div2 = se();
            s.slice_tc_offset_div2 = se();
        }
    }
    s.slice_loop_filter_across_slices_enabled_flag = pps.pps_loop_filter_across_slices_enabled_flag;
    // The flag is read only when the PPS enables it and some in-loop filter runs, meaning SAO on
    // either plane or deblocking that is not disabled. Otherwise the PPS value stands.
    if (pps.pps_loop_filter_across_slices_enabled_flag != 0 &&
        (s.slice_sao_luma_flag != 0 || s.slice_sao_chroma_flag != 0 || s.slice_deblocking_filter_disabled_flag == 0)) {
        s.slice_loop_filter_across_slices_enabled_flag = u(1);
    }
}

void H265SliceHeaderReader::readEntryPointsAndExtension()
{
    const PictureParameterSet& pps = *s.mPps;
    // A dependent segment arrives with the previous segment's offsets copied in. They are cleared
    // here so that the push_back below does not append to them.
    s.num_entry_point_offsets = 0;
    s.entry_point_offset_minus1.clear();
    if (pps.tiles_enabled_flag != 0 || pps.entropy_coding_sync_enabled_flag != 0) {
        s.num_entry_point_offsets = ue();
        if (s.num_entry_point_offsets > 0) {
            s.offset_len_minus1 = ue();
            // Capping offset_len_minus1 at 31 keeps each offset within 32 bits, the widest value u
            // returns.
            if (s.offset_len_minus1 > 31) {
                throw std::runtime_error("H.265 offset_len_minus1 out of range");
            }
            // Each offset takes at least one bit, so the unit's size bounds the loop.
            for (std::uint32_t i = 0; i < s.num_entry_point_offsets; ++i) {
                s.entry_point_offset_minus1.push_back(u(static_cast<int>(s.offset_len_minus1) + 1));
            }
        }
    }
    if (pps.slice_segment_header_extension_present_flag != 0) {
        s.slice_segment_header_extension_length = ue();
        // Lengths over 256 are refused; the extension bytes are read and dropped.
        if (s.slice_segment_header_extension_length > 256) {
            throw std::runtime_error("H.265 slice_segment_header_extension_length out of range");
        }
        for (std::uint32_t i = 0; i < s.slice_segment_header_extension_length; ++i) {
            u(8);  // slice_segment_header_extension_data_byte
        }
    }
}
