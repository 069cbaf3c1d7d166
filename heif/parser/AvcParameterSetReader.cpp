/*
 * Turns H.264 SPS and PPS NAL units into their records and refuses values outside the limits the
 * syntax allows. The SPS is read with the shared parseSps and then range-checked. The PPS is read
 * field by field through AvcSyntaxReader; ueAtMost throws when a value is above its bound. The
 * optional slice group and scaling list sections are read by helpers in the order the syntax lays
 * them out. A PPS needs the chroma format of its SPS, which it gets through a caller-supplied
 * lookup.
 */
#include "heif/parser/AvcParameterSetReader.h"

#include "heif/common/BitStream.h"
#include "heif/parser/AvcSyntaxReader.h"

#include <stdexcept>

namespace {

// The largest allowed num_slice_groups_minus1, so a PPS has at most 8 slice groups.
constexpr std::uint32_t kMaxSliceGroupsMinus1 = 7;
constexpr std::uint32_t kMaxMapUnits = 139264;  // the largest frame of any level, in macroblocks

// Only called when there is more than one group. The vectors it fills are appended to, which
// assumes a freshly built record.
void readSliceGroups(AvcSyntaxReader& r, AvcPictureParameterSet& pps)
{
    pps.slice_group_map_type = r.ueAtMost(6, "slice_group_map_type");
    const std::uint32_t groups = pps.num_slice_groups_minus1 + 1;
    if (pps.slice_group_map_type == 0) {
        for (std::uint32_t i = 0; i < groups; ++i) {
            pps.run_length_minus1.push_back(r.ue());
        }
    } else if (pps.slice_group_map_type == 2) {
        // One rectangle for each group except the last: with 4 groups, 3 top_left and bottom_right
        // pairs are read.
        for (std::uint32_t i = 0; i + 1 < groups; ++i) {
            pps.top_left.push_back(r.ue());
            pps.bottom_right.push_back(r.ue());
        }
    } else if (pps.slice_group_map_type >= 3 && pps.slice_group_map_type <= 5) {
        pps.slice_group_change_direction_flag = r.u(1);
        pps.slice_group_change_rate_minus1 = r.ueAtMost(kMaxMapUnits, "slice_group_change_rate_minus1");
    } else if (pps.slice_group_map_type == 6) {
        pps.pic_size_in_map_units_minus1 = r.ueAtMost(kMaxMapUnits, "pic_size_in_map_units_minus1");
        // Enough bits to hold any group index. With num_slice_groups_minus1 = 3, ceilLog2(4) = 2
        // bits; with 2, ceilLog2(3) is also 2 bits.
        const int idBits = ceilLog2(std::uint64_t{pps.num_slice_groups_minus1} + 1);
        // Inclusive bound, so up to kMaxMapUnits + 1 IDs; the ueAtMost bound above is what caps
        // this loop.
        for (std::uint32_t i = 0; i <= pps.pic_size_in_map_units_minus1; ++i) {
            pps.slice_group_id.push_back(r.u(idBits));
        }
    }
}

void readScalingLists(AvcSyntaxReader& r, AvcPictureParameterSet& pps, std::uint32_t chromaFormatIdc)
{
    // transform_8x8_mode_flag is a single bit. A flag of 0 gives 6 lists; 1 gives 8 when the
    // chroma format is not 3 and 12 when it is 3.
    const std::uint32_t lists = 6 + ((chromaFormatIdc != 3) ? 2 : 6) * pps.transform_8x8_mode_flag;
    for (std::uint32_t i = 0; i < lists; ++i) {
        pps.pic_scaling_list_present_flag[i] = r.u(1);
        if (pps.pic_scaling_list_present_flag[i] == 0) {
            continue;
        }
        // Read past the bit count: nothing after the lists asks for more_rbsp_data().
        BitStream& bits = r.stream();
        // Lists 0 to 5 are 4x4; lists 6 and up go to 8x8 slots 0 to 5.
        if (i < 6) {
            parseScalingList(bits, pps.ScalingList4x4[i], pps.UseDefaultScalingMatrix4x4Flag[i]);
        } else {
            parseScalingList(bits, pps.ScalingList8x8[i - 6], pps.UseDefaultScalingMatrix8x8Flag[i - 6]);
        }
    }
}

}  // namespace

AvcSequenceParameterSet AvcParameterSetReader::readSps(const std::vector<std::uint8_t>& nalUnit)
{
    BitStream bits(convertToRbsp(nalUnit));
    AvcNalUnitHeader header;
    parseAvcNalUnitHeader(bits, header);
    AvcSequenceParameterSet sps;
    parseSps(bits, sps);
    // Checked after the whole SPS has been parsed. A unit that ends early has already thrown
    // std::out_of_range, as the header states.
    if (sps.seq_parameter_set_id > 31 || sps.log2_max_frame_num_minus4 > 12 || sps.log2_max_pic_order_cnt_lsb_minus4 > 12 ||
        sps.pic_order_cnt_type > 2 || avcChromaFormat(sps) > 3 || sps.max_num_ref_frames > 16) {
        throw std::runtime_error("H.264 SPS value out of range");
    }
    return sps;
}

AvcPictureParameterSet AvcParameterSetReader::readPps(const std::vector<std::uint8_t>& nalUnit, const SpsLookup& findSps)
{
    AvcSyntaxReader r(convertToRbsp(nalUnit));
    // Skips the one-byte NAL unit header; its fields are not needed for a PPS.
    r.u(8);  // NAL unit header
    AvcPictureParameterSet pps;
    pps.pic_parameter_set_id = r.ueAtMost(255, "pic_parameter_set_id");
    pps.seq_parameter_set_id = r.ueAtMost(31, "seq_parameter_set_id");
    pps.entropy_coding_mode_flag = r.u(1);
    pps.bottom_field_pic_order_in_frame_present_flag = r.u(1);
    pps.num_slice_groups_minus1 = r.ueAtMost(kMaxSliceGroupsMinus1, "num_slice_groups_minus1");
    if (pps.num_slice_groups_minus1 > 0) {
        readSliceGroups(r, pps);
    }
    pps.num_ref_idx_l0_default_active_minus1 = r.ueAtMost(31, "num_ref_idx_l0_default_active_minus1");
    pps.num_ref_idx_l1_default_active_minus1 = r.ueAtMost(31, "num_ref_idx_l1_default_active_minus1");
    pps.weighted_pred_flag = r.u(1);
    pps.weighted_bipred_idc = r.u(2);
    pps.pic_init_qp_minus26 = r.se();
    pps.pic_init_qs_minus26 = r.se();
    pps.chroma_qp_index_offset = r.se();
    pps.deblocking_filter_control_present_flag = r.u(1);
    pps.constrained_intra_pred_flag = r.u(1);
    pps.redundant_pic_cnt_present_flag = r.u(1);
    // The default when the optional tail is absent; it is overwritten below only when the tail is
    // present.
    pps.second_chroma_qp_index_offset = pps.chroma_qp_index_offset;
    if (r.moreRbspData()) {
        pps.transform_8x8_mode_flag = r.u(1);
        pps.pic_scaling_matrix_present_flag = r.u(1);
        if (pps.pic_scaling_matrix_present_flag != 0) {
            // With no lookup or no matching SPS, chroma format 1 is assumed, which gives 8 lists
            // when transform_8x8_mode_flag is set.
            const AvcSequenceParameterSet* sps = findSps ? findSps(pps.seq_parameter_set_id) : nullptr;
            readScalingLists(r, pps, sps != nullptr ? avcChromaFormat(*sps) : 1);
        }
        pps.second_chroma_qp_index_offset = r.se();
    }
    return pps;
}
