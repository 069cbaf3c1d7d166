/*
 * Parses H.265 video, sequence and picture parameter set NAL units into their records. Each static
 * entry point builds a private reader that converts the unit to its RBSP and consumes the NAL unit
 * header, keeping the layer id. It then reads syntax elements strictly in bitstream order through
 * the u/ue/se helpers, so every call advances the one shared bit stream and helper calls must keep
 * the order shown. Short-term reference picture sets go through a static function on any caller's
 * stream; each set's derived delta lists serve as predictors for later sets. Elements that break
 * the enforced ranges throw std::runtime_error.
 */
#include "heif/parser/H265ParameterSetReader.h"

#include "heif/common/H265NalUnitHelpers.h"
#include "heif/common/OperatingPointsVpsReader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

constexpr int kNalUnitHeaderBits = 16;
// Limits applied while reading: sub-layer counts above kMaxSubLayersMinus1 are clamped, while the
// other limits make the read throw.
constexpr std::uint32_t kMaxSubLayersMinus1 = 6;
constexpr std::uint32_t kMaxShortTermRefPicSets = 64;
constexpr std::uint32_t kMaxLongTermRefPicsSps = 32;
constexpr std::uint32_t kMaxDeltaPocs = 16;
constexpr std::uint32_t kMaxTileSplits = 255;
constexpr std::uint32_t kMaxCpbCountMinus1 = 31;

// Returns by value so the result can initialise the bits member in the constructor's initialiser
// list.
std::vector<std::uint8_t> toRbsp(const std::vector<std::uint8_t>& nalUnit)
{
    std::vector<std::uint8_t> rbsp;
    nalUnitToRbsp(nalUnit, rbsp);
    return rbsp;
}

// Negative deltas go to the S0 lists and positive ones to S1. Each side is refused a 17th entry,
// so NumDeltaPocs never exceeds 32 and a set predicted from it reads at most 33 flag pairs.
void appendDelta(ShortTermRefPicSetValues& values, bool negative, std::int32_t delta, std::uint32_t used)
{
    auto& deltas = negative ? values.DeltaPocS0 : values.DeltaPocS1;
    auto& flags = negative ? values.UsedByCurrPicS0 : values.UsedByCurrPicS1;
    if (deltas.size() >= kMaxDeltaPocs) {
        throw std::runtime_error("H.265 reference picture set holds more than 16 pictures on one side");
    }
    deltas.push_back(delta);
    flags.push_back(used);
}

// Values of a set predicted from an earlier one.
void derivePredicted(const ShortTermRefPicSet& set, const ShortTermRefPicSetValues& ref, std::int32_t deltaRps,
                     ShortTermRefPicSetValues& values)
{
    // use and used hold NumDeltaPocs + 1 entries of the reference set: index j for its negative
    // pictures, refNeg + j for its positive ones, and refAll for the reference picture itself,
    // whose delta is deltaRps. The S0 list is built nearest first: the reference's positives from
    // far to near, then deltaRps, then its negatives from near to far; S1 mirrors this. Example:
    // ref S0 = {-1, -3}, S1 = {2}, deltaRps = -2, all flags 1: 2 - 2 = 0 is dropped, giving S0 =
    // {-2, -3, -5} and an empty S1.
    const std::uint32_t refNeg = ref.NumNegativePics;
    const std::uint32_t refAll = ref.NumDeltaPocs;
    const auto& use = set.use_delta_flag;
    const auto& used = set.used_by_curr_pic_flag;
    for (std::uint32_t j = ref.NumPositivePics; j-- > 0;) {
        const std::int32_t dPoc = ref.DeltaPocS1[j] + deltaRps;
        if (dPoc < 0 && use[refNeg + j] != 0) {
            appendDelta(values, true, dPoc, used[refNeg + j]);
        }
    }
    if (deltaRps < 0 && use[refAll] != 0) {
        appendDelta(values, true, deltaRps, used[refAll]);
    }
    for (std::uint32_t j = 0; j < refNeg; ++j) {
        const std::int32_t dPoc = ref.DeltaPocS0[j] + deltaRps;
        if (dPoc < 0 && use[j] != 0) {
            appendDelta(values, true, dPoc, used[j]);
        }
    }
    for (std::uint32_t j = refNeg; j-- > 0;) {
        const std::int32_t dPoc = ref.DeltaPocS0[j] + deltaRps;
        if (dPoc > 0 && use[j] != 0) {
            appendDelta(values, false, dPoc, used[j]);
        }
    }
    if (deltaRps > 0 && use[refAll] != 0) {
        appendDelta(values, false, deltaRps, used[refAll]);
    }
    for (std::uint32_t j = 0; j < ref.NumPositivePics; ++j) {
        const std::int32_t dPoc = ref.DeltaPocS1[j] + deltaRps;
        if (dPoc > 0 && use[refNeg + j] != 0) {
            appendDelta(values, false, dPoc, used[refNeg + j]);
        }
    }
}

// Counts come from the list sizes, so they always agree with the lists that later predictions
// index.
void finishValues(ShortTermRefPicSetValues& values)
{
    values.NumNegativePics = static_cast<std::uint32_t>(values.DeltaPocS0.size());
    values.NumPositivePics = static_cast<std::uint32_t>(values.DeltaPocS1.size());
    values.NumDeltaPocs = values.NumNegativePics + values.NumPositivePics;
}

}  // namespace

// The header is parsed here so the first read of any entry point lands on the first payload
// element; readSps needs layerId to pick its syntax.
H265ParameterSetReader::H265ParameterSetReader(const std::vector<std::uint8_t>& nalUnit)
    : bits(toRbsp(nalUnit))
{
    NalUnitHeader header;
    parseNalUnitHeader(bits, header);
    layerId = header.nuh_layer_id;
}

// Narrows the stream's result to 32 bits, so callers use it for fields of at most 32 bits.
std::uint32_t H265ParameterSetReader::u(int bitCount)
{
    return static_cast<std::uint32_t>(bits.readBits(bitCount));
}

std::uint32_t H265ParameterSetReader::ue()
{
    return bits.readExpGolomb();
}

std::int32_t H265ParameterSetReader::se()
{
    return bits.readSignedExpGolomb();
}

// The maximum is inclusive: ueAtMost(15, ...) accepts 15 and throws on 16, with the element name
// in the message.
std::uint32_t H265ParameterSetReader::ueAtMost(std::uint32_t maximum, const char* name)
{
    const std::uint32_t value = ue();
    if (value > maximum) {
        throw std::runtime_error(std::string("H.265 ") + name + " out of range");
    }
    return value;
}

void H265ParameterSetReader::readProfileTierLevel(bool profilePresentFlag, std::uint32_t maxNumSubLayersMinus1,
                                                  ProfileTierLevel& ptl)
{
    // Without a profile, only the level and the sub-layer part are present.
    if (profilePresentFlag) {
        ptl.general_profile_space = u(2);
        ptl.general_tier_flag = u(1);
        ptl.general_profile_idc = u(5);
        // One bit per element of the record's compatibility array.
        for (auto& flag : ptl.general_profile_compatibility_flag) {
            flag = u(1);
        }
        ptl.general_progressive_source_flag = u(1);
        ptl.general_interlaced_source_flag = u(1);
        ptl.general_non_packed_constraint_flag = u(1);
        ptl.general_frame_only_constraint_flag = u(1);
        bits.readBits(22);  // the 43 constraint bits and general_inbld_flag
        bits.readBits(22);
    }
    ptl.general_level_idc = u(8);
    // Vectors are reassigned, not appended to, so reusing a record drops any earlier content.
    // There is one flag pair per sub-layer below the highest.
    ptl.sub_layer_profile_present_flag.assign(maxNumSubLayersMinus1, 0);
    ptl.sub_layer_level_present_flag.assign(maxNumSubLayersMinus1, 0);
    for (std::uint32_t i = 0; i < maxNumSubLayersMinus1; ++i) {
        ptl.sub_layer_profile_present_flag[i] = u(1);
        ptl.sub_layer_level_present_flag[i] = u(1);
    }
    // The reserved pairs pad the flags to eight pairs. Example: maxNumSubLayersMinus1 = 2 reads
    // two flag pairs and six reserved pairs, 16 bits in all; with 0 nothing is read.
    if (maxNumSubLayersMinus1 > 0) {
        for (std::uint32_t i = maxNumSubLayersMinus1; i < 8; ++i) {
            u(2);  // reserved_zero_2bits
        }
    }
    // Fresh entries keep defaults for sub-layers whose profile or level is not signalled.
    ptl.subLayers.assign(maxNumSubLayersMinus1, {});
    for (std::uint32_t i = 0; i < maxNumSubLayersMinus1; ++i) {
        SubLayerProfileTierLevel& sub = ptl.subLayers[i];
        if (ptl.sub_layer_profile_present_flag[i] != 0) {
            sub.sub_layer_profile_space = u(2);
            sub.sub_layer_tier_flag = u(1);
            sub.sub_layer_profile_idc = u(5);
            for (auto& flag : sub.sub_layer_profile_compatibility_flag) {
                flag = u(1);
            }
            sub.sub_layer_progressive_source_flag = u(1);
            sub.sub_layer_interlaced_source_flag = u(1);
            sub.sub_layer_non_packed_constraint_flag = u(1);
            sub.sub_layer_frame_only_constraint_flag = u(1);
            bits.readBits(22);
            bits.readBits(22);
        }
        if (ptl.sub_layer_level_present_flag[i] != 0) {
            sub.sub_layer_level_idc = u(8);
        }
    }
}

void H265ParameterSetReader::readHrdParameters(bool commonInfPresentFlag, std::uint32_t maxNumSubLayersMinus1,
                                               HrdParameters& hrd)
{
    // When common information is absent, the flags already in hrd are kept and used for the
    // sub-layer loop below; readVpsTiming relies on this by passing in a copy of the previous
    // entry.
    if (commonInfPresentFlag) {
        hrd.nal_hrd_parameters_present_flag = u(1);
        hrd.vcl_hrd_parameters_present_flag = u(1);
        if (hrd.nal_hrd_parameters_present_flag != 0 || hrd.vcl_hrd_parameters_present_flag != 0) {
            hrd.sub_pic_hrd_params_present_flag = u(1);
            if (hrd.sub_pic_hrd_params_present_flag != 0) {
                hrd.tick_divisor_minus2 = u(8);
                hrd.du_cpb_removal_delay_increment_length_minus1 = u(5);
                hrd.sub_pic_cpb_params_in_pic_timing_sei_flag = u(1);
                hrd.dpb_output_delay_du_length_minus1 = u(5);
            }
            hrd.bit_rate_scale = u(4);
            hrd.cpb_size_scale = u(4);
            if (hrd.sub_pic_hrd_params_present_flag != 0) {
                hrd.cpb_size_du_scale = u(4);
            }
            hrd.initial_cpb_removal_delay_length_minus1 = u(5);
            hrd.au_cpb_removal_delay_length_minus1 = u(5);
            hrd.dpb_output_delay_length_minus1 = u(5);
        }
    }
    // Sub-layer arrays have one entry per sub-layer including the highest and are reset on every
    // call, so readSubLayerHrdParameters can append to fresh vectors.
    const std::uint32_t count = maxNumSubLayersMinus1 + 1;
    hrd.fixed_pic_rate_general_flag.assign(count, 0);
    hrd.fixed_pic_rate_within_cvs_flag.assign(count, 0);
    hrd.elemental_duration_in_tc_minus1.assign(count, 0);
    hrd.low_delay_hrd_flag.assign(count, 0);
    hrd.cpb_cnt_minus1.assign(count, 0);
    hrd.nalSubLayers.assign(count, {});
    hrd.vclSubLayers.assign(count, {});
    for (std::uint32_t i = 0; i < count; ++i) {
        hrd.fixed_pic_rate_general_flag[i] = u(1);
        // A fixed picture rate in general implies one within the sequence, so no bit is read.
        hrd.fixed_pic_rate_within_cvs_flag[i] = hrd.fixed_pic_rate_general_flag[i] != 0 ? 1 : u(1);
        if (hrd.fixed_pic_rate_within_cvs_flag[i] != 0) {
            hrd.elemental_duration_in_tc_minus1[i] = ue();
        } else {
            hrd.low_delay_hrd_flag[i] = u(1);
        }
        // low_delay_hrd_flag is only read when the picture rate is not fixed; otherwise it stays 0
        // from the reset above, and the CPB count is read.
        if (hrd.low_delay_hrd_flag[i] == 0) {
            // The cap allows at most 32 CPB specifications per sub-layer.
            hrd.cpb_cnt_minus1[i] = ueAtMost(kMaxCpbCountMinus1, "cpb_cnt_minus1");
        }
        const bool subPic = hrd.sub_pic_hrd_params_present_flag != 0;
        if (hrd.nal_hrd_parameters_present_flag != 0) {
            readSubLayerHrdParameters(hrd.cpb_cnt_minus1[i] + 1, subPic, hrd.nalSubLayers[i]);
        }
        if (hrd.vcl_hrd_parameters_present_flag != 0) {
            readSubLayerHrdParameters(hrd.cpb_cnt_minus1[i] + 1, subPic, hrd.vclSubLayers[i]);
        }
    }
}

void H265ParameterSetReader::readSubLayerHrdParameters(std::uint32_t cpbCount, bool subPicHrdParamsPresent,
                                                       SubLayerHrdParameters& sub)
{
    // Appends, so it depends on readHrdParameters having reset the target vectors; the
    // decoding-unit values exist only with sub-picture parameters.
    for (std::uint32_t i = 0; i < cpbCount; ++i) {
        sub.bit_rate_value_minus1.push_back(ue());
        sub.cpb_size_value_minus1.push_back(ue());
        if (subPicHrdParamsPresent) {
            sub.cpb_size_du_value_minus1.push_back(ue());
            sub.bit_rate_du_value_minus1.push_back(ue());
        }
        sub.cbr_flag.push_back(u(1));
    }
}

void H265ParameterSetReader::readScalingListData(ScalingListData& data)
{
    for (std::uint32_t sizeId = 0; sizeId < 4; ++sizeId) {
        // For sizeId 3 the step is 3, so only matrixId 0 and 3 are read.
        for (std::uint32_t matrixId = 0; matrixId < 6; matrixId += (sizeId == 3) ? 3 : 1) {
            data.scaling_list_pred_mode_flag[sizeId][matrixId] = u(1);
            if (data.scaling_list_pred_mode_flag[sizeId][matrixId] == 0) {
                // A prediction-mode flag of 0 sends only a reference matrix delta and no
                // coefficients, so the list for this entry is left untouched.
                data.scaling_list_pred_matrix_id_delta[sizeId][matrixId] = ueAtMost(5, "scaling_list_pred_matrix_id_delta");
                continue;
            }
            std::int32_t nextCoef = 8;
            // Coefficient counts: sizeId 0 gives 16, and sizeId 1, 2 and 3 each give 64 (256 and
            // 1024 are capped).
            const std::uint32_t coefNum = std::min(64u, 1u << (4 + (sizeId << 1)));
            // Only sizeId 2 and 3 carry a DC coefficient, stored at index sizeId - 2, and it seeds
            // the running coefficient.
            if (sizeId > 1) {
                data.scaling_list_dc_coef_minus8[sizeId - 2][matrixId] = se();
                nextCoef = data.scaling_list_dc_coef_minus8[sizeId - 2][matrixId] + 8;
            }
            auto& list = data.ScalingList[sizeId][matrixId];
            // Cleared first so a re-read does not append to an old list.
            list.clear();
            for (std::uint32_t i = 0; i < coefNum; ++i) {
                // Wide, so an out-of-range delta cannot overflow before the modulo.
                const std::int64_t delta = se();
                // C++ % keeps the sign, so the outer + 256 and % 256 bring negative remainders
                // into 0..255. Example: nextCoef 8, delta -300 gives -36, then -36 % 256 = -36,
                // then 220.
                nextCoef = static_cast<std::int32_t>(((nextCoef + delta + 256) % 256 + 256) % 256);
                list.push_back(static_cast<std::uint32_t>(nextCoef));
            }
        }
    }
}

void H265ParameterSetReader::readVuiParameters(std::uint32_t maxSubLayersMinus1, VuiParameters& vui)
{
    vui.aspect_ratio_info_present_flag = u(1);
    if (vui.aspect_ratio_info_present_flag != 0) {
        vui.aspect_ratio_idc = u(8);
        // Only idc 255 carries an explicit sample aspect ratio.
        if (vui.aspect_ratio_idc == 255) {
            vui.sar_width = u(16);
            vui.sar_height = u(16);
        }
    }
    vui.overscan_info_present_flag = u(1);
    if (vui.overscan_info_present_flag != 0) {
        vui.overscan_appropriate_flag = u(1);
    }
    vui.video_signal_type_present_flag = u(1);
    if (vui.video_signal_type_present_flag != 0) {
        vui.video_format = u(3);
        vui.video_full_range_flag = u(1);
        vui.colour_description_present_flag = u(1);
        if (vui.colour_description_present_flag != 0) {
            vui.colour_primaries = u(8);
            vui.transfer_characteristics = u(8);
            vui.matrix_coeffs = u(8);
        }
    }
    vui.chroma_loc_info_present_flag = u(1);
    if (vui.chroma_loc_info_present_flag != 0) {
        vui.chroma_sample_loc_type_top_field = ue();
        vui.chroma_sample_loc_type_bottom_field = ue();
    }
    vui.neutral_chroma_indication_flag = u(1);
    vui.field_seq_flag = u(1);
    // Overwrites the default that readSps stores before calling this method.
    vui.frame_field_info_present_flag = u(1);
    vui.default_display_window_flag = u(1);
    if (vui.default_display_window_flag != 0) {
        vui.def_disp_win_left_offset = ue();
        vui.def_disp_win_right_offset = ue();
        vui.def_disp_win_top_offset = ue();
        vui.def_disp_win_bottom_offset = ue();
    }
    vui.vui_timing_info_present_flag = u(1);
    if (vui.vui_timing_info_present_flag != 0) {
        vui.vui_num_units_in_tick = u(32);
        vui.vui_time_scale = u(32);
        vui.vui_poc_proportional_to_timing_flag = u(1);
        if (vui.vui_poc_proportional_to_timing_flag != 0) {
            vui.vui_num_ticks_poc_diff_one_minus1 = ue();
        }
        vui.vui_hrd_parameters_present_flag = u(1);
        if (vui.vui_hrd_parameters_present_flag != 0) {
            // VUI HRD parameters always include the common information.
            readHrdParameters(true, maxSubLayersMinus1, vui.hrdParameters);
        }
    }
    vui.bitstream_restriction_flag = u(1);
    if (vui.bitstream_restriction_flag != 0) {
        vui.tiles_fixed_structure_flag = u(1);
        vui.motion_vectors_over_pic_boundaries_flag = u(1);
        vui.restricted_ref_pic_lists_flag = u(1);
        vui.min_spatial_segmentation_idc = ue();
        vui.max_bytes_per_pic_denom = ue();
        vui.max_bits_per_min_cu_denom = ue();
        vui.log2_max_mv_length_horizontal = ue();
        vui.log2_max_mv_length_vertical = ue();
    }
}

void H265ParameterSetReader::readShortTermRefPicSet(BitStream& bits, std::uint32_t stRpsIdx,
                                                    std::uint32_t numShortTermRefPicSets,
                                                    const std::vector<ShortTermRefPicSetValues>& previous,
                                                    ShortTermRefPicSet& set, ShortTermRefPicSetValues& values)
{
    // Reads from the caller's stream rather than a reader's own, so a slice header can reuse this
    // function.
    auto u = [&bits](int count) { return static_cast<std::uint32_t>(bits.readBits(count)); };
    // Both outputs are reset, so stale fields from a reused record never leak into the result.
    set = ShortTermRefPicSet{};
    values = ShortTermRefPicSetValues{};
    // Set 0 is never predicted; the flag keeps its reset value of 0.
    if (stRpsIdx != 0) {
        set.inter_ref_pic_set_prediction_flag = u(1);
    }
    if (set.inter_ref_pic_set_prediction_flag != 0) {
        // Only the set read last (index equal to the count) signals delta_idx_minus1; SPS sets
        // keep 0 and predict from the set just before them.
        if (stRpsIdx == numShortTermRefPicSets) {
            set.delta_idx_minus1 = bits.readExpGolomb();
        }
        // The reference index is stRpsIdx - delta_idx_minus1 - 1 and must be at least 0 and inside
        // previous. The 64-bit sum keeps a huge delta_idx_minus1 from wrapping past the first
        // test. Example: stRpsIdx 3 with delta 0 uses previous[2].
        if (std::uint64_t{set.delta_idx_minus1} + 1 > stRpsIdx || stRpsIdx - set.delta_idx_minus1 - 1 >= previous.size()) {
            throw std::runtime_error("H.265 reference picture set predicted from a missing set");
        }
        set.delta_rps_sign = u(1);
        set.abs_delta_rps_minus1 = bits.readExpGolomb();
        // The cap keeps |deltaRps| at most 32768.
        if (set.abs_delta_rps_minus1 > 32767) {
            throw std::runtime_error("H.265 abs_delta_rps_minus1 out of range");
        }
        const ShortTermRefPicSetValues& ref = previous[stRpsIdx - set.delta_idx_minus1 - 1];
        // Sign 0 gives a positive value and 1 a negative one. Example: sign 1,
        // abs_delta_rps_minus1 4 gives -5.
        const std::int32_t deltaRps =
            (1 - 2 * static_cast<std::int32_t>(set.delta_rps_sign)) * (static_cast<std::int32_t>(set.abs_delta_rps_minus1) + 1);
        // One flag pair per reference picture plus one for the reference itself; use_delta_flag is
        // read only when used_by_curr_pic_flag is 0 and is otherwise taken as 1.
        for (std::uint32_t j = 0; j <= ref.NumDeltaPocs; ++j) {
            set.used_by_curr_pic_flag.push_back(u(1));
            set.use_delta_flag.push_back(set.used_by_curr_pic_flag.back() == 0 ? u(1) : 1);
        }
        derivePredicted(set, ref, deltaRps, values);
    } else {
        set.num_negative_pics = bits.readExpGolomb();
        set.num_positive_pics = bits.readExpGolomb();
        // Checked before the loops, so each loop runs at most 16 times.
        if (set.num_negative_pics > kMaxDeltaPocs || set.num_positive_pics > kMaxDeltaPocs) {
            throw std::runtime_error("H.265 reference picture set holds more than 16 pictures on one side");
        }
        std::int32_t poc = 0;
        for (std::uint32_t i = 0; i < set.num_negative_pics; ++i) {
            set.delta_poc_s0_minus1.push_back(bits.readExpGolomb());
            set.used_by_curr_pic_s0_flag.push_back(u(1));
            if (set.delta_poc_s0_minus1.back() > 32767) {
                throw std::runtime_error("H.265 delta_poc_s0_minus1 out of range");
            }
            // Deltas accumulate away from the current picture. Example: delta_poc_s0_minus1 values
            // 0 and 2 give -1 and then -4.
            poc -= static_cast<std::int32_t>(set.delta_poc_s0_minus1.back()) + 1;
            appendDelta(values, true, poc, set.used_by_curr_pic_s0_flag.back());
        }
        // The positive side accumulates again from the current picture.
        poc = 0;
        for (std::uint32_t i = 0; i < set.num_positive_pics; ++i) {
            set.delta_poc_s1_minus1.push_back(bits.readExpGolomb());
            set.used_by_curr_pic_s1_flag.push_back(u(1));
            if (set.delta_poc_s1_minus1.back() > 32767) {
                throw std::runtime_error("H.265 delta_poc_s1_minus1 out of range");
            }
            poc += static_cast<std::int32_t>(set.delta_poc_s1_minus1.back()) + 1;
            appendDelta(values, false, poc, set.used_by_curr_pic_s1_flag.back());
        }
    }
    finishValues(values);
}

void H265ParameterSetReader::readVpsTiming(VideoParameterSet& vps)
{
    vps.vps_timing_info_present_flag = u(1);
    if (vps.vps_timing_info_present_flag == 0) {
        return;
    }
    vps.vps_num_units_in_tick = u(32);
    vps.vps_time_scale = u(32);
    vps.vps_poc_proportional_to_timing_flag = u(1);
    if (vps.vps_poc_proportional_to_timing_flag != 0) {
        vps.vps_num_ticks_poc_diff_one_minus1 = ue();
    }
    // At most one HRD entry per layer set, so this must run after vps_num_layer_sets_minus1 has
    // been read.
    vps.vps_num_hrd_parameters = ueAtMost(vps.vps_num_layer_sets_minus1 + 1, "vps_num_hrd_parameters");
    for (std::uint32_t i = 0; i < vps.vps_num_hrd_parameters; ++i) {
        vps.hrd_layer_set_idx.push_back(ue());
        // The first entry always carries common information.
        vps.cprms_present_flag.push_back(i > 0 ? u(1) : 1);
        // Without common information the flags carry over from the set before.
        HrdParameters hrd = i > 0 ? vps.hrdParameters.back() : HrdParameters{};
        readHrdParameters(vps.cprms_present_flag.back() != 0, vps.vps_max_sub_layers_minus1, hrd);
        vps.hrdParameters.push_back(std::move(hrd));
    }
}

VideoParameterSet H265ParameterSetReader::readVps(const std::vector<std::uint8_t>& nalUnit)
{
    // Each entry point uses its own reader, so no stream position is shared between units.
    H265ParameterSetReader r(nalUnit);
    VideoParameterSet vps;
    vps.vps_video_parameter_set_id = r.u(4);
    vps.vps_base_layer_internal_flag = r.u(1);
    vps.vps_base_layer_available_flag = r.u(1);
    vps.vps_max_layers_minus1 = r.u(6);
    // The 3-bit field can hold 7; clamping to 6 caps the sub-layer arrays at 7 entries.
    vps.vps_max_sub_layers_minus1 = std::min(r.u(3), kMaxSubLayersMinus1);
    vps.vps_temporal_id_nesting_flag = r.u(1);
    vps.vps_reserved_0xffff_16bits = r.u(16);
    r.readProfileTierLevel(true, vps.vps_max_sub_layers_minus1, vps.profileTierLevel);
    vps.vps_sub_layer_ordering_info_present_flag = r.u(1);
    const std::uint32_t count = vps.vps_max_sub_layers_minus1 + 1;
    vps.vps_max_dec_pic_buffering_minus1.assign(count, 0);
    vps.vps_max_num_reorder_pics.assign(count, 0);
    vps.vps_max_latency_increase_plus1.assign(count, 0);
    // Without ordering information only the highest sub-layer's entry is read; the lower entries
    // stay 0.
    for (std::uint32_t i = vps.vps_sub_layer_ordering_info_present_flag != 0 ? 0 : vps.vps_max_sub_layers_minus1;
         i < count; ++i) {
        vps.vps_max_dec_pic_buffering_minus1[i] = r.ue();
        vps.vps_max_num_reorder_pics[i] = r.ue();
        vps.vps_max_latency_increase_plus1[i] = r.ue();
    }
    vps.vps_max_layer_id = r.u(6);
    vps.vps_num_layer_sets_minus1 = r.ueAtMost(1023, "vps_num_layer_sets_minus1");
    // Entry 0 stays empty because the loop starts at layer set 1.
    vps.layer_id_included_flag.assign(vps.vps_num_layer_sets_minus1 + 1, {});
    for (std::uint32_t i = 1; i <= vps.vps_num_layer_sets_minus1; ++i) {
        // Each signalled layer set has vps_max_layer_id + 1 inclusion flags.
        for (std::uint32_t j = 0; j <= vps.vps_max_layer_id; ++j) {
            vps.layer_id_included_flag[i].push_back(r.u(1));
        }
    }
    r.readVpsTiming(vps);
    vps.vps_extension_flag = r.u(1);
    if (vps.vps_extension_flag != 0) {
        // Alignment bits are read one at a time until the stream reaches a byte boundary.
        while (!r.bits.isByteAligned()) {
            vps.vps_extension_alignment_bit_equal_to_one.push_back(r.u(1));
        }
        // The layer tables are those the operating points property reads.
        vps.extension = OperatingPointsVpsReader::read(nalUnit);
        // The extension is handed the original unit rather than r's position; its representation
        // formats are copied into the VPS's own records.
        for (const VpsRepFormat& format : vps.extension.repFormats) {
            RepFormat rep;
            rep.pic_width_vps_in_luma_samples = format.pic_width_vps_in_luma_samples;
            rep.pic_height_vps_in_luma_samples = format.pic_height_vps_in_luma_samples;
            rep.chroma_format_vps_idc = format.chroma_format_vps_idc;
            rep.bit_depth_vps_luma_minus8 = format.bit_depth_vps_luma_minus8;
            rep.bit_depth_vps_chroma_minus8 = format.bit_depth_vps_chroma_minus8;
            vps.repFormats.push_back(rep);
        }
    }
    return vps;
}

void H265ParameterSetReader::readSpsFormat(SequenceParameterSet& sps)
{
    // The separate colour plane flag exists only for chroma_format_idc 3.
    sps.chroma_format_idc = ueAtMost(3, "chroma_format_idc");
    if (sps.chroma_format_idc == 3) {
        sps.separate_colour_plane_flag = u(1);
    }
    sps.pic_width_in_luma_samples = ueAtMost(16888, "pic_width_in_luma_samples");
    sps.pic_height_in_luma_samples = ueAtMost(16888, "pic_height_in_luma_samples");
    sps.conformance_window_flag = u(1);
    if (sps.conformance_window_flag != 0) {
        sps.conf_win_left_offset = ue();
        sps.conf_win_right_offset = ue();
        sps.conf_win_top_offset = ue();
        sps.conf_win_bottom_offset = ue();
    }
    // The cap allows bit depths up to 16 for each component.
    sps.bit_depth_luma_minus8 = ueAtMost(8, "bit_depth_luma_minus8");
    sps.bit_depth_chroma_minus8 = ueAtMost(8, "bit_depth_chroma_minus8");
}

void H265ParameterSetReader::readSpsCodingTools(SequenceParameterSet& sps)
{
    // The minimum coding block is at most 2^6 and the size difference at most 3. Example: minus3 =
    // 1 (16) with difference 2 gives 2^6 = 64 and passes, while difference 3 throws.
    sps.log2_min_luma_coding_block_size_minus3 = ueAtMost(3, "log2_min_luma_coding_block_size_minus3");
    sps.log2_diff_max_min_luma_coding_block_size = ueAtMost(3, "log2_diff_max_min_luma_coding_block_size");
    if (sps.log2_min_luma_coding_block_size_minus3 + 3 + sps.log2_diff_max_min_luma_coding_block_size > 6) {
        throw std::runtime_error("H.265 coding tree block larger than 64");
    }
    sps.log2_min_luma_transform_block_size_minus2 = ue();
    sps.log2_diff_max_min_luma_transform_block_size = ue();
    sps.max_transform_hierarchy_depth_inter = ue();
    sps.max_transform_hierarchy_depth_intra = ue();
    sps.scaling_list_enabled_flag = u(1);
    if (sps.scaling_list_enabled_flag != 0) {
        // MultiLayerExtSpsFlag is set by readSps before this call.
        if (sps.MultiLayerExtSpsFlag != 0) {
            sps.sps_infer_scaling_list_flag = u(1);
        }
        // With inferred lists only the reference layer id is read, in place of scaling list data.
        if (sps.sps_infer_scaling_list_flag != 0) {
            sps.sps_scaling_list_ref_layer_id = u(6);
        } else {
            sps.sps_scaling_list_data_present_flag = u(1);
            if (sps.sps_scaling_list_data_present_flag != 0) {
                readScalingListData(sps.scalingListData);
            }
        }
    }
    sps.amp_enabled_flag = u(1);
    sps.sample_adaptive_offset_enabled_flag = u(1);
    sps.pcm_enabled_flag = u(1);
    if (sps.pcm_enabled_flag != 0) {
        sps.pcm_sample_bit_depth_luma_minus1 = u(4);
        sps.pcm_sample_bit_depth_chroma_minus1 = u(4);
        sps.log2_min_pcm_luma_coding_block_size_minus3 = ue();
        sps.log2_diff_max_min_pcm_luma_coding_block_size = ue();
        sps.pcm_loop_filter_disabled_flag = u(1);
    }
}

void H265ParameterSetReader::readSpsReferenceSets(SequenceParameterSet& sps)
{
    // resize gives each set a slot to fill in place. Clearing the values means that when set i is
    // read, previous holds exactly the i sets before it, and those are its possible predictors.
    sps.num_short_term_ref_pic_sets = ueAtMost(kMaxShortTermRefPicSets, "num_short_term_ref_pic_sets");
    sps.shortTermRefPicSets.resize(sps.num_short_term_ref_pic_sets);
    sps.shortTermRefPicSetValues.clear();
    for (std::uint32_t i = 0; i < sps.num_short_term_ref_pic_sets; ++i) {
        ShortTermRefPicSetValues values;
        readShortTermRefPicSet(bits, i, sps.num_short_term_ref_pic_sets, sps.shortTermRefPicSetValues,
                               sps.shortTermRefPicSets[i], values);
        sps.shortTermRefPicSetValues.push_back(std::move(values));
    }
    sps.long_term_ref_pics_present_flag = u(1);
    if (sps.long_term_ref_pics_present_flag != 0) {
        sps.num_long_term_ref_pics_sps = ueAtMost(kMaxLongTermRefPicsSps, "num_long_term_ref_pics_sps");
        // readSps reads log2_max_pic_order_cnt_lsb_minus4 before this call; its cap of 12 keeps
        // the field at most 16 bits wide.
        const int lsbBits = static_cast<int>(sps.log2_max_pic_order_cnt_lsb_minus4) + 4;
        for (std::uint32_t i = 0; i < sps.num_long_term_ref_pics_sps; ++i) {
            sps.lt_ref_pic_poc_lsb_sps.push_back(u(lsbBits));
            sps.used_by_curr_pic_lt_sps_flag.push_back(u(1));
        }
    }
}

SequenceParameterSet H265ParameterSetReader::readSps(const std::vector<std::uint8_t>& nalUnit, const VpsLookup& findVps)
{
    H265ParameterSetReader r(nalUnit);
    SequenceParameterSet sps;
    sps.nuh_layer_id = r.layerId;
    sps.sps_video_parameter_set_id = r.u(4);
    // A base-layer SPS codes the sub-layer count directly.
    if (r.layerId == 0) {
        sps.sps_max_sub_layers_minus1 = r.u(3);
    } else {
        sps.sps_ext_or_max_sub_layers_minus1 = r.u(3);
        // In a non-base layer the value 7 marks a multi-layer extension SPS. That SPS takes its
        // sub-layer count from the VPS found through the lookup, or 0 when there is no lookup or
        // no match.
        sps.MultiLayerExtSpsFlag = sps.sps_ext_or_max_sub_layers_minus1 == 7 ? 1 : 0;
        if (sps.MultiLayerExtSpsFlag != 0) {
            const VideoParameterSet* vps = findVps ? findVps(sps.sps_video_parameter_set_id) : nullptr;
            sps.sps_max_sub_layers_minus1 = vps != nullptr ? vps->vps_max_sub_layers_minus1 : 0;
        } else {
            sps.sps_max_sub_layers_minus1 = sps.sps_ext_or_max_sub_layers_minus1;
        }
    }
    sps.sps_max_sub_layers_minus1 = std::min(sps.sps_max_sub_layers_minus1, kMaxSubLayersMinus1);
    // An extension SPS carries neither the temporal nesting flag nor a profile, tier and level.
    if (sps.MultiLayerExtSpsFlag == 0) {
        sps.sps_temporal_id_nesting_flag = r.u(1);
        r.readProfileTierLevel(true, sps.sps_max_sub_layers_minus1, sps.profileTierLevel);
    }
    sps.sps_seq_parameter_set_id = r.ueAtMost(15, "sps_seq_parameter_set_id");
    if (sps.MultiLayerExtSpsFlag != 0) {
        sps.update_rep_format_flag = r.u(1);
        // The representation format index is present only when the update flag is set.
        if (sps.update_rep_format_flag != 0) {
            sps.sps_rep_format_idx = r.u(8);
        }
    } else {
        r.readSpsFormat(sps);
    }
    sps.log2_max_pic_order_cnt_lsb_minus4 = r.ueAtMost(12, "log2_max_pic_order_cnt_lsb_minus4");
    const std::uint32_t count = sps.sps_max_sub_layers_minus1 + 1;
    sps.sps_max_dec_pic_buffering_minus1.assign(count, 0);
    sps.sps_max_num_reorder_pics.assign(count, 0);
    sps.sps_max_latency_increase_plus1.assign(count, 0);
    // An extension SPS carries no ordering information, so every entry stays 0.
    if (sps.MultiLayerExtSpsFlag == 0) {
        sps.sps_sub_layer_ordering_info_present_flag = r.u(1);
        for (std::uint32_t i = sps.sps_sub_layer_ordering_info_present_flag != 0 ? 0 : sps.sps_max_sub_layers_minus1;
             i < count; ++i) {
            sps.sps_max_dec_pic_buffering_minus1[i] = r.ue();
            sps.sps_max_num_reorder_pics[i] = r.ue();
            sps.sps_max_latency_increase_plus1[i] = r.ue();
        }
    }
    // The coding tools must be read before the reference sets, which in turn need the POC LSB
    // length read above.
    r.readSpsCodingTools(sps);
    r.readSpsReferenceSets(sps);
    sps.sps_temporal_mvp_enabled_flag = r.u(1);
    sps.strong_intra_smoothing_enabled_flag = r.u(1);
    sps.vui_parameters_present_flag = r.u(1);
    sps.vuiParameters = VuiParameters{};
    const ProfileTierLevel& ptl = sps.profileTierLevel;
    // Default used when no VUI is present: 1 only if both the progressive and the interlaced
    // source flags are set. For an extension SPS the profile is not read, so the record's defaults
    // decide.
    sps.vuiParameters.frame_field_info_present_flag =
        (ptl.general_progressive_source_flag != 0 && ptl.general_interlaced_source_flag != 0) ? 1 : 0;
    if (sps.vui_parameters_present_flag != 0) {
        r.readVuiParameters(sps.sps_max_sub_layers_minus1, sps.vuiParameters);
    }
    // Reading of the SPS ends with this flag.
    sps.sps_extension_present_flag = r.u(1);
    return sps;
}

void H265ParameterSetReader::readPpsTiles(PictureParameterSet& pps)
{
    // The caps allow at most 256 tile columns and 256 tile rows.
    pps.num_tile_columns_minus1 = ueAtMost(kMaxTileSplits, "num_tile_columns_minus1");
    pps.num_tile_rows_minus1 = ueAtMost(kMaxTileSplits, "num_tile_rows_minus1");
    pps.uniform_spacing_flag = u(1);
    // Explicit sizes exist only for non-uniform spacing, one fewer than the number of columns or
    // rows.
    if (pps.uniform_spacing_flag == 0) {
        for (std::uint32_t i = 0; i < pps.num_tile_columns_minus1; ++i) {
            pps.column_width_minus1.push_back(ue());
        }
        for (std::uint32_t i = 0; i < pps.num_tile_rows_minus1; ++i) {
            pps.row_height_minus1.push_back(ue());
        }
    }
    pps.loop_filter_across_tiles_enabled_flag = u(1);
}

void H265ParameterSetReader::readPpsExtensions(PictureParameterSet& pps)
{
    pps.pps_extension_present_flag = u(1);
    if (pps.pps_extension_present_flag == 0) {
        return;
    }
    // Only the range extension is decoded; the other extension flags are consumed and discarded.
    pps.pps_range_extension_flag = u(1);
    u(1);  // pps_multilayer_extension_flag
    u(1);  // pps_3d_extension_flag
    u(1);  // pps_scc_extension_flag
    u(4);  // pps_extension_4bits
    if (pps.pps_range_extension_flag != 0) {
        // Depends on readPps having read transform_skip_enabled_flag before this call.
        if (pps.transform_skip_enabled_flag != 0) {
            ue();  // log2_max_transform_skip_block_size_minus2
        }
        u(1);  // cross_component_prediction_enabled_flag
        pps.chroma_qp_offset_list_enabled_flag = u(1);
    }
}

PictureParameterSet H265ParameterSetReader::readPps(const std::vector<std::uint8_t>& nalUnit)
{
    H265ParameterSetReader r(nalUnit);
    PictureParameterSet pps;
    // Identifiers are capped at 63 for picture sets and 15 for sequence sets.
    pps.pps_pic_parameter_set_id = r.ueAtMost(63, "pps_pic_parameter_set_id");
    pps.pps_seq_parameter_set_id = r.ueAtMost(15, "pps_seq_parameter_set_id");
    pps.dependent_slice_segments_enabled_flag = r.u(1);
    pps.output_flag_present_flag = r.u(1);
    pps.num_extra_slice_header_bits = r.u(3);
    pps.sign_data_hiding_enabled_flag = r.u(1);
    pps.cabac_init_present_flag = r.u(1);
    // The cap allows up to 15 default active references per list.
    pps.num_ref_idx_l0_default_active_minus1 = r.ueAtMost(14, "num_ref_idx_l0_default_active_minus1");
    pps.num_ref_idx_l1_default_active_minus1 = r.ueAtMost(14, "num_ref_idx_l1_default_active_minus1");
    pps.init_qp_minus26 = r.se();
    pps.constrained_intra_pred_flag = r.u(1);
    pps.transform_skip_enabled_flag = r.u(1);
    pps.cu_qp_delta_enabled_flag = r.u(1);
    if (pps.cu_qp_delta_enabled_flag != 0) {
        pps.diff_cu_qp_delta_depth = r.ue();
    }
    pps.pps_cb_qp_offset = r.se();
    pps.pps_cr_qp_offset = r.se();
    pps.pps_slice_chroma_qp_offsets_present_flag = r.u(1);
    pps.weighted_pred_flag = r.u(1);
    pps.weighted_bipred_flag = r.u(1);
    pps.transquant_bypass_enabled_flag = r.u(1);
    pps.tiles_enabled_flag = r.u(1);
    pps.entropy_coding_sync_enabled_flag = r.u(1);
    if (pps.tiles_enabled_flag != 0) {
        r.readPpsTiles(pps);
    }
    pps.pps_loop_filter_across_slices_enabled_flag = r.u(1);
    pps.deblocking_filter_control_present_flag = r.u(1);
    if (pps.deblocking_filter_control_present_flag != 0) {
        pps.deblocking_filter_override_enabled_flag = r.u(1);
        pps.pps_deblocking_filter_disabled_flag = r.u(1);
        // Beta and tc offsets are present only when deblocking is not disabled.
        if (pps.pps_deblocking_filter_disabled_flag == 0) {
            pps.pps_beta_offset_div2 = r.se();
            pps.pps_tc_offset_div2 = r.se();
        }
    }
    pps.pps_scaling_list_data_present_flag = r.u(1);
    if (pps.pps_scaling_list_data_present_flag != 0) {
        r.readScalingListData(pps.scalingListData);
    }
    pps.lists_modification_present_flag = r.u(1);
    pps.log2_parallel_merge_level_minus2 = r.ue();
    pps.slice_segment_header_extension_present_flag = r.u(1);
    // Must come last: the extension part follows every other PPS element.
    r.readPpsExtensions(pps);
    return pps;
}
