/*
 * Parses an H.264 slice header from a NAL unit. The constructor turns the unit into an RBSP and
 * reads the NAL header, then read() walks slice_header() in its fixed syntax order through
 * readStart, the order count fields, readInterFields and readTail. Every later step dereferences
 * the PPS and SPS that readStart looks up, so readStart must run first. Each read consumes bits,
 * so no step can be reordered or skipped. Bounded elements are checked with ueAtMost and list
 * lengths with the limits below, so out-of-range input throws.
 */
#include "heif/parser/AvcSliceHeaderReader.h"

#include "heif/common/BitStream.h"
#include "heif/parser/AvcParameterSetReader.h"

#include <stdexcept>
#include <string>

namespace {

// Ceiling for the num_ref_idx_*_active_minus1 overrides, so an overridden list has at most 32
// active entries.
constexpr std::uint32_t kMaxRefIdxMinus1 = 31;
// The reading loops push first and then compare, so they throw only on the 34th modification or
// the 67th marking operation.
constexpr std::size_t kMaxModifications = 33;
constexpr std::size_t kMaxMarkingOperations = 66;

// The slice types that carry num_ref_idx_active_override_flag.
bool isPredicted(std::uint32_t sliceType)
{
    return sliceType == AvcSliceHeader::sliceTypeP || sliceType == AvcSliceHeader::sliceTypeSP ||
           sliceType == AvcSliceHeader::sliceTypeB;
}

}  // namespace

AvcSliceHeaderReader::AvcSliceHeaderReader(const std::vector<std::uint8_t>& nalUnit, AvcSliceHeader& slice)
    : r(convertToRbsp(nalUnit))
    , s(slice)
{
    // The one-byte NAL unit header precedes slice_header(); the forbidden bit is read only to step
    // past it.
    r.u(1);  // forbidden_zero_bit
    s.nal_ref_idc = r.u(2);
    s.nal_unit_type = r.u(5);
}

AvcSliceHeader AvcSliceHeaderReader::read(const std::vector<std::uint8_t>& nalUnit, const PpsLookup& findPps,
                                          const SpsLookup& findSps)
{
    AvcSliceHeader slice;
    AvcSliceHeaderReader reader(nalUnit, slice);
    reader.readStart(findPps, findSps);
    reader.readOrderCountFields();
    // redundant_pic_cnt lies between the order count fields and direct_spatial_mv_pred_flag, which
    // is why it is read here between the helper calls.
    if (slice.pps->redundant_pic_cnt_present_flag != 0) {
        slice.redundant_pic_cnt = reader.r.ueAtMost(127, "redundant_pic_cnt");
    }
    if (slice.slice_type == AvcSliceHeader::sliceTypeB) {
        slice.direct_spatial_mv_pred_flag = reader.r.u(1);
    }
    reader.readInterFields();
    reader.readTail();
    // Only data partition A units (type 2) carry slice_id, after the rest of the header.
    if (slice.nal_unit_type == 2) {
        slice.slice_id = reader.r.ue();
    }
    return slice;
}

void AvcSliceHeaderReader::readStart(const PpsLookup& findPps, const SpsLookup& findSps)
{
    s.first_mb_in_slice = r.ue();
    s.slice_type = r.ueAtMost(9, "slice_type") % 5;
    s.pic_parameter_set_id = r.ueAtMost(255, "pic_parameter_set_id");
    // The SPS is found through the PPS id, not through the slice.
    s.pps = findPps(s.pic_parameter_set_id);
    if (!s.pps) {
        throw std::runtime_error("H.264 slice refers to a missing PPS " + std::to_string(s.pic_parameter_set_id));
    }
    s.sps = findSps(s.pps->seq_parameter_set_id);
    if (!s.sps) {
        throw std::runtime_error("H.264 slice refers to a missing SPS " + std::to_string(s.pps->seq_parameter_set_id));
    }
    const AvcSequenceParameterSet& sps = *s.sps;
    if (sps.separate_colour_plane_flag != 0) {
        s.colour_plane_id = r.u(2);
    }
    // For log2_max_frame_num_minus4 0 this gives 16, and frame_num is then read in 4 bits.
    s.MaxFrameNum = std::uint32_t{1} << (sps.log2_max_frame_num_minus4 + 4);
    s.frame_num = r.u(static_cast<int>(sps.log2_max_frame_num_minus4) + 4);
    // The field flags exist only when the SPS allows field coding; otherwise they stay 0, which
    // readOrderCountFields treats as a frame.
    if (sps.frame_mbs_only_flag == 0) {
        s.field_pic_flag = r.u(1);
        if (s.field_pic_flag != 0) {
            s.bottom_field_flag = r.u(1);
        }
    }
    if (s.isIdr()) {
        s.idr_pic_id = r.ueAtMost(65535, "idr_pic_id");
    }
}

void AvcSliceHeaderReader::readOrderCountFields()
{
    const AvcSequenceParameterSet& sps = *s.sps;
    // The bottom field deltas are present only for frames, never for single fields, and only when
    // the PPS signals them.
    const bool bottomPresent = s.pps->bottom_field_pic_order_in_frame_present_flag != 0 && s.field_pic_flag == 0;
    if (sps.pic_order_cnt_type == 0) {
        s.pic_order_cnt_lsb = r.u(static_cast<int>(sps.log2_max_pic_order_cnt_lsb_minus4) + 4);
        if (bottomPresent) {
            s.delta_pic_order_cnt_bottom = r.se();
        }
    }
    // Type 2, and type 1 with delta_pic_order_always_zero_flag set, read nothing here, leaving
    // both deltas 0.
    if (sps.pic_order_cnt_type == 1 && sps.delta_pic_order_always_zero_flag == 0) {
        s.delta_pic_order_cnt[0] = r.se();
        if (bottomPresent) {
            s.delta_pic_order_cnt[1] = r.se();
        }
    }
}

void AvcSliceHeaderReader::readInterFields()
{
    const AvcPictureParameterSet& pps = *s.pps;
    // The PPS defaults apply unless a P, SP or B slice overrides them.
    s.num_ref_idx_l0_active_minus1 = pps.num_ref_idx_l0_default_active_minus1;
    s.num_ref_idx_l1_active_minus1 = pps.num_ref_idx_l1_default_active_minus1;
    if (isPredicted(s.slice_type)) {
        s.num_ref_idx_active_override_flag = r.u(1);
        if (s.num_ref_idx_active_override_flag != 0) {
            s.num_ref_idx_l0_active_minus1 = r.ueAtMost(kMaxRefIdxMinus1, "num_ref_idx_l0_active_minus1");
            if (s.slice_type == AvcSliceHeader::sliceTypeB) {
                s.num_ref_idx_l1_active_minus1 = r.ueAtMost(kMaxRefIdxMinus1, "num_ref_idx_l1_active_minus1");
            }
        }
    }
    // The multiview form of the modification syntax (types 20 and 21) never reaches here.
    if (s.slice_type != AvcSliceHeader::sliceTypeI && s.slice_type != AvcSliceHeader::sliceTypeSI) {
        s.ref_pic_list_modification_flag_l0 = r.u(1);
        if (s.ref_pic_list_modification_flag_l0 != 0) {
            readModifications(s.refPicListModificationL0);
        }
    }
    // Only B slices have a second list and its modifications.
    if (s.slice_type == AvcSliceHeader::sliceTypeB) {
        s.ref_pic_list_modification_flag_l1 = r.u(1);
        if (s.ref_pic_list_modification_flag_l1 != 0) {
            readModifications(s.refPicListModificationL1);
        }
    }
    // Explicit weights are read for P and SP slices with weighted_pred_flag, and for B slices only
    // when weighted_bipred_idc is 1; otherwise the table stays empty.
    if ((pps.weighted_pred_flag != 0 &&
         (s.slice_type == AvcSliceHeader::sliceTypeP || s.slice_type == AvcSliceHeader::sliceTypeSP)) ||
        (pps.weighted_bipred_idc == 1 && s.slice_type == AvcSliceHeader::sliceTypeB)) {
        readPredWeightTable();
    }
    // Non-reference pictures (nal_ref_idc 0) carry no dec_ref_pic_marking().
    if (s.nal_ref_idc != 0) {
        readDecRefPicMarking();
    }
}

void AvcSliceHeaderReader::readModifications(std::vector<RefPicListModificationEntry>& entries)
{
    while (true) {
        RefPicListModificationEntry entry;
        entry.modification_of_pic_nums_idc = r.ueAtMost(5, "modification_of_pic_nums_idc");
        // Code 3 ends the loop and is not stored, so entries holds only real modifications.
        if (entry.modification_of_pic_nums_idc == 3) {
            return;
        }
        // Codes 4 and 5 pass the range check but read no further field; they are stored with both
        // values 0.
        if (entry.modification_of_pic_nums_idc == 0 || entry.modification_of_pic_nums_idc == 1) {
            entry.abs_diff_pic_num_minus1 = r.ue();
        } else if (entry.modification_of_pic_nums_idc == 2) {
            entry.long_term_pic_num = r.ue();
        }
        entries.push_back(entry);
        if (entries.size() > kMaxModifications) {
            throw std::runtime_error("H.264 reference list modification longer than the list");
        }
    }
}

void AvcSliceHeaderReader::readPredWeights(std::uint32_t count, std::vector<PredWeightTableEntry>& entries)
{
    const bool chroma = avcChromaArrayType(*s.sps) != 0;
    // assign resets every entry first, so absent weights read as 0 even if the vector held an
    // earlier table.
    entries.assign(count, {});
    for (PredWeightTableEntry& entry : entries) {
        entry.luma_weight_flag = r.u(1);
        if (entry.luma_weight_flag != 0) {
            entry.luma_weight = r.se();
            entry.luma_offset = r.se();
        }
        if (chroma) {
            entry.chroma_weight_flag = r.u(1);
            if (entry.chroma_weight_flag != 0) {
                // Each component's weight precedes its offset, the first component before the
                // second.
                for (int j = 0; j < 2; ++j) {
                    entry.chroma_weight[j] = r.se();
                    entry.chroma_offset[j] = r.se();
                }
            }
        }
    }
}

void AvcSliceHeaderReader::readPredWeightTable()
{
    s.predWeightTable.luma_log2_weight_denom = r.ue();
    // The chroma denominator exists under the same ChromaArrayType test readPredWeights uses.
    if (avcChromaArrayType(*s.sps) != 0) {
        s.predWeightTable.chroma_log2_weight_denom = r.ue();
    }
    readPredWeights(s.num_ref_idx_l0_active_minus1 + 1, s.predWeightTable.l0);
    if (s.slice_type == AvcSliceHeader::sliceTypeB) {
        readPredWeights(s.num_ref_idx_l1_active_minus1 + 1, s.predWeightTable.l1);
    }
}

void AvcSliceHeaderReader::readDecRefPicMarking()
{
    // IDR pictures carry only these two flags, never adaptive marking operations.
    if (s.isIdr()) {
        s.no_output_of_prior_pics_flag = r.u(1);
        s.long_term_reference_flag = r.u(1);
        return;
    }
    s.adaptive_ref_pic_marking_mode_flag = r.u(1);
    if (s.adaptive_ref_pic_marking_mode_flag == 0) {
        return;
    }
    while (true) {
        DecRefPicMarkingEntry entry;
        entry.memory_management_control_operation = r.ueAtMost(6, "memory_management_control_operation");
        const std::uint32_t op = entry.memory_management_control_operation;
        // Operation 0 ends the list and is not stored.
        if (op == 0) {
            return;
        }
        // Operation 3 reads both a PicNum difference and a frame index; operation 5 reads no field
        // and only sets hasMmco5.
        if (op == 1 || op == 3) {
            entry.difference_of_pic_nums_minus1 = r.ue();
        }
        if (op == 2) {
            entry.long_term_pic_num = r.ue();
        }
        if (op == 3 || op == 6) {
            entry.long_term_frame_idx = r.ueAtMost(31, "long_term_frame_idx");
        }
        if (op == 4) {
            entry.max_long_term_frame_idx_plus1 = r.ueAtMost(32, "max_long_term_frame_idx_plus1");
        }
        s.hasMmco5 = s.hasMmco5 || op == 5;
        s.decRefPicMarking.push_back(entry);
        if (s.decRefPicMarking.size() > kMaxMarkingOperations) {
            throw std::runtime_error("H.264 too many memory management operations");
        }
    }
}

void AvcSliceHeaderReader::readTail()
{
    const AvcPictureParameterSet& pps = *s.pps;
    const AvcSequenceParameterSet& sps = *s.sps;
    // cabac_init_idc exists only with CABAC and only for slices that have reference lists.
    if (pps.entropy_coding_mode_flag != 0 && s.slice_type != AvcSliceHeader::sliceTypeI &&
        s.slice_type != AvcSliceHeader::sliceTypeSI) {
        s.cabac_init_idc = r.ueAtMost(2, "cabac_init_idc");
    }
    s.slice_qp_delta = r.se();
    // SP reads sp_for_switch_flag before slice_qs_delta; SI reads only slice_qs_delta.
    if (s.slice_type == AvcSliceHeader::sliceTypeSP || s.slice_type == AvcSliceHeader::sliceTypeSI) {
        if (s.slice_type == AvcSliceHeader::sliceTypeSP) {
            s.sp_for_switch_flag = r.u(1);
        }
        s.slice_qs_delta = r.se();
    }
    if (pps.deblocking_filter_control_present_flag != 0) {
        s.disable_deblocking_filter_idc = r.ueAtMost(6, "disable_deblocking_filter_idc");
        // idc 1 turns the filter off, so no offsets follow; every other value up to 6 reads both.
        if (s.disable_deblocking_filter_idc != 1) {
            s.slice_alpha_c0_offset_div2 = r.se();
            s.slice_beta_offset_div2 = r.se();
        }
    }
    // Only slice group map types 3 to 5 need slice_group_change_cycle.
    if (pps.num_slice_groups_minus1 > 0 && pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5) {
        const std::uint64_t picSizeInMapUnits = (std::uint64_t{sps.pic_width_in_mbs_minus1} + 1) *
                                                (std::uint64_t{sps.pic_height_in_map_units_minus1} + 1);
        const std::uint64_t changeRate = std::uint64_t{pps.slice_group_change_rate_minus1} + 1;
        // Ceil(Log2(PicSizeInMapUnits / SliceGroupChangeRate + 1)), the division exact.
        const std::uint64_t units = (picSizeInMapUnits + changeRate - 1) / changeRate + 1;
        s.slice_group_change_cycle = r.u(ceilLog2(units));
    }
}
