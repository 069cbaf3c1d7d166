/*
 * Parses an HEVC video parameter set, including its multi-layer extension, into an
 * OperatingPointsVpsRecord. read turns the NAL unit into RBSP bytes with nalUnitToRbsp and runs
 * readVideoParameterSet over them. That method walks the base syntax and, when the extension flag
 * is set, calls readExtension. readExtension runs a fixed chain of steps, each reading from the
 * shared bit cursor and writing into the shared vps record. Later steps rely on tables that
 * earlier ones derived: layer and dimension ids, the dependency closure, tree partitions, layer
 * sets and output layer sets. Fields nothing uses are read only to advance. Exceeded table
 * capacities and unsupported layouts throw std::out_of_range through fail.
 */
#include "heif/common/OperatingPointsVpsReader.h"

#include "heif/common/BitStream.h"
#include "heif/common/H265NalUnitHelpers.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Capacities of the working tables.
constexpr std::uint64_t maxLayerSets = 2048;
// Also fixes the length of each profile_tier_level_idx row, which appendLayerId keeps long enough
// by capping every layer set at this size.
constexpr std::size_t maxLayersInLayerSet = 8;
constexpr std::uint64_t maxOutputLayerSets = 16;
// readLayerIds clamps vps_max_layers_minus1 to this, so at most 63 layers are tracked.
constexpr std::uint32_t maxLayersMinus1Cap = 62;
// The two-byte NAL unit header is still at the front of the RBSP and is skipped first.
constexpr int nalUnitHeaderBits = 16;
// Size of one sub-layer profile block, which is skipped in two reads of half this size.
constexpr int subLayerProfileBits = 88;

void fail(const char* message)
{
    throw std::out_of_range(message);
}

// Every layer id added to a layer set goes through here, so no set grows past eight entries.
void appendLayerId(std::vector<std::uint32_t>& layerSet, std::uint32_t id)
{
    if (layerSet.size() >= maxLayersInLayerSet) {
        fail("VPS: more than 8 layers in a layer set");
    }
    layerSet.push_back(id);
}

}  // namespace

// The reader and its bit cursor live only for this call; the caller gets the record it filled.
OperatingPointsVpsRecord OperatingPointsVpsReader::read(const std::vector<std::uint8_t>& vpsNalUnit)
{
    std::vector<std::uint8_t> rbsp;
    nalUnitToRbsp(vpsNalUnit, rbsp);
    OperatingPointsVpsReader reader(rbsp);
    reader.readVideoParameterSet();
    return reader.vps;
}

OperatingPointsVpsReader::OperatingPointsVpsReader(const std::vector<std::uint8_t>& rbsp)
    : bits(rbsp)
{
}

// Narrowed to 32 bits; the widest single field read here is 32 bits.
std::uint32_t OperatingPointsVpsReader::u(int bitCount)
{
    return static_cast<std::uint32_t>(bits.readBits(bitCount));
}

std::uint32_t OperatingPointsVpsReader::ue()
{
    return bits.readExpGolomb();
}

void OperatingPointsVpsReader::readVideoParameterSet()
{
    bits.readBits(nalUnitHeaderBits);
    u(4);  // vps_video_parameter_set_id
    // Kept because readExtension, readExtensionProfileTierLevels and readRepFormats branch on it.
    vps.vps_base_layer_internal_flag = u(1);
    u(1);  // vps_base_layer_available_flag
    vps.vps_max_layers_minus1 = u(6);
    vps.vps_max_sub_layers_minus1 = u(3);
    u(1);   // vps_temporal_id_nesting_flag
    u(16);  // vps_reserved_0xffff_16bits
    readProfileTierLevel(true, vps.vps_max_sub_layers_minus1, vps.vpsProfileTierLevel);

    const std::uint32_t orderingInfoPresent = u(1);
    // Without ordering info, only the entry for the highest sub-layer is coded, so the loop starts
    // there. E.g. with vps_max_sub_layers_minus1 = 2 and the flag 0, it runs once, for i = 2.
    for (std::uint32_t i = orderingInfoPresent ? 0 : vps.vps_max_sub_layers_minus1; i <= vps.vps_max_sub_layers_minus1;
         ++i) {
        ue();  // vps_max_dec_pic_buffering_minus1
        ue();  // vps_max_num_reorder_pics
        ue();  // vps_max_latency_increase_plus1
    }
    vps.vps_max_layer_id = u(6);
    vps.vps_num_layer_sets_minus1 = ue();
    readLayerSetFlags();
    readTimingInfo();

    vps.vps_extension_flag = u(1);
    // Without the extension, the record keeps only the base fields read so far.
    if (vps.vps_extension_flag == 0) {
        return;
    }
    // The extension starts on a byte boundary, and the padding bits before it are read and
    // dropped.
    while (!bits.isByteAligned()) {
        u(1);  // vps_extension_alignment_bit_equal_to_one
    }
    readExtension();
}

void OperatingPointsVpsReader::readLayerSetFlags()
{
    // Checked in 64 bits so that adding one to a huge ue() value cannot wrap.
    if (std::uint64_t{vps.vps_num_layer_sets_minus1} + 1 > maxLayerSets) {
        fail("VPS: more than 2048 layer sets");
    }
    // Row 0 stays empty: layer set 0 is the base layer alone, which buildLayerSets sets up
    // directly.
    vps.layer_id_included_flag.assign(vps.vps_num_layer_sets_minus1 + 1, {});
    for (std::uint32_t i = 1; i <= vps.vps_num_layer_sets_minus1; ++i) {
        auto& flags = vps.layer_id_included_flag[i];
        // One flag per layer id from 0 to vps_max_layer_id, read for every layer set but the
        // first.
        for (std::uint32_t j = 0; j <= vps.vps_max_layer_id; ++j) {
            flags.push_back(u(1));
        }
    }
}

void OperatingPointsVpsReader::readTimingInfo()
{
    if (u(1) == 0) {  // vps_timing_info_present_flag
        return;
    }
    u(32);  // vps_num_units_in_tick
    u(32);  // vps_time_scale
    if (u(1) != 0) {  // vps_poc_proportional_to_timing_flag
        ue();         // vps_num_ticks_poc_diff_one_minus1
    }
    const std::uint32_t hrdCount = ue();
    for (std::uint32_t i = 0; i < hrdCount; ++i) {
        ue();  // hrd_layer_set_idx
        // The first HRD entry always carries common information; later ones signal it with a flag.
        const bool cprmsPresent = i == 0 || u(1) != 0;
        readHrdParameters(cprmsPresent, vps.vps_max_sub_layers_minus1);
    }
}

void OperatingPointsVpsReader::readProfileTierLevel(
    bool profilePresentFlag, std::uint32_t maxNumSubLayersMinus1, VpsProfileTierLevel& ptl)
{
    if (profilePresentFlag) {
        ptl.general_profile_space = u(2);
        ptl.general_tier_flag = u(1);
        ptl.general_profile_idc = u(5);
        // Builds the 32 compatibility flags one bit at a time, first bit read ending up most
        // significant.
        for (int j = 0; j < 32; ++j) {
            ptl.general_profile_compatibility_flags = (ptl.general_profile_compatibility_flags << 1) | u(1);
        }
        for (int j = 0; j < 6; ++j) {
            ptl.general_constraint_indicator_flags.push_back(static_cast<std::uint8_t>(u(8)));
        }
    }
    ptl.general_level_idc = u(8);

    // All sub-layer flag pairs are coded before any sub-layer data, so they are buffered here.
    std::vector<std::uint32_t> profilePresent(maxNumSubLayersMinus1);
    std::vector<std::uint32_t> levelPresent(maxNumSubLayersMinus1);
    for (std::uint32_t i = 0; i < maxNumSubLayersMinus1; ++i) {
        profilePresent[i] = u(1);
        levelPresent[i] = u(1);
    }
    // Pads the flag pairs up to eight sub-layers, two bits per missing entry. E.g.
    // maxNumSubLayersMinus1 = 2 reads 6 entries, 12 bits.
    if (maxNumSubLayersMinus1 > 0) {
        for (std::uint32_t i = maxNumSubLayersMinus1; i < 8; ++i) {
            u(2);  // reserved_zero_2bits
        }
    }
    for (std::uint32_t i = 0; i < maxNumSubLayersMinus1; ++i) {
        if (profilePresent[i] != 0) {
            // Sub-layer profile contents are not kept; only their bit count matters for advancing.
            bits.readBits(subLayerProfileBits / 2);
            bits.readBits(subLayerProfileBits / 2);
        }
        if (levelPresent[i] != 0) {
            u(8);  // sub_layer_level_idc
        }
    }
}

void OperatingPointsVpsReader::readHrdParameters(bool commonInfPresentFlag, std::uint32_t maxNumSubLayersMinus1)
{
    // Without common information the flags are those of the previous hrd_parameters().
    std::uint32_t& nalHrd = previousHrd.nalHrdParametersPresent;
    std::uint32_t& vclHrd = previousHrd.vclHrdParametersPresent;
    std::uint32_t& subPicHrd = previousHrd.subPicHrdParamsPresent;
    // The reset keeps an entry with common info but neither HRD type from inheriting the previous
    // sub-picture flag.
    if (commonInfPresentFlag) {
        subPicHrd = 0;
        nalHrd = u(1);
        vclHrd = u(1);
        if (nalHrd != 0 || vclHrd != 0) {
            subPicHrd = u(1);
            if (subPicHrd != 0) {
                u(8);  // tick_divisor_minus2
                u(5);  // du_cpb_removal_delay_increment_length_minus1
                u(1);  // sub_pic_cpb_params_in_pic_timing_sei_flag
                u(5);  // dpb_output_delay_du_length_minus1
            }
            u(4);  // bit_rate_scale
            u(4);  // cpb_size_scale
            if (subPicHrd != 0) {
                u(4);  // cpb_size_du_scale
            }
            u(5);  // initial_cpb_removal_delay_length_minus1
            u(5);  // au_cpb_removal_delay_length_minus1
            u(5);  // dpb_output_delay_length_minus1
        }
    }
    for (std::uint32_t i = 0; i <= maxNumSubLayersMinus1; ++i) {
        const std::uint32_t fixedPicRateGeneral = u(1);
        // A fixed general rate implies the within-CVS flag, which is then not coded.
        const std::uint32_t fixedPicRateWithinCvs = fixedPicRateGeneral != 0 ? 1 : u(1);
        std::uint32_t lowDelayHrd = 0;
        if (fixedPicRateWithinCvs != 0) {
            ue();  // elemental_duration_in_tc_minus1
        } else {
            lowDelayHrd = u(1);
        }
        // ue() stays below 2^32 - 1, so the count cannot wrap.
        const std::uint32_t cpbCount = lowDelayHrd == 0 ? ue() + 1 : 1;
        if (nalHrd != 0) {
            readSubLayerHrdParameters(cpbCount, subPicHrd != 0);
        }
        if (vclHrd != 0) {
            readSubLayerHrdParameters(cpbCount, subPicHrd != 0);
        }
    }
}

void OperatingPointsVpsReader::readSubLayerHrdParameters(std::uint32_t cpbCount, bool subPicHrdParamsPresentFlag)
{
    // Every pass reads at least three bits, so the data bounds the loop.
    for (std::uint32_t i = 0; i < cpbCount; ++i) {
        ue();  // bit_rate_value_minus1
        ue();  // cpb_size_value_minus1
        if (subPicHrdParamsPresentFlag) {
            ue();  // cpb_size_du_value_minus1
            ue();  // bit_rate_du_value_minus1
        }
        u(1);  // cbr_flag
    }
}

void OperatingPointsVpsReader::readExtension()
{
    // The extension repeats a profile-less PTL for the base when more than one layer exists and
    // the base is internal. It is read only to advance.
    if (vps.vps_max_layers_minus1 > 0 && vps.vps_base_layer_internal_flag != 0) {
        VpsProfileTierLevel ignored;
        readProfileTierLevel(false, vps.vps_max_sub_layers_minus1, ignored);
    }
    // Order matters: each step reads the next syntax in turn and uses tables derived by the steps
    // before it. For example, buildLayerSets needs the tree partitions, and readOutputLayerSets
    // needs the layer sets.
    readScalability();
    readLayerIds();
    readViews();
    readDirectDependencies();
    deriveDependencies();
    deriveTreePartitions();
    readAdditionalLayerSets();
    buildLayerSets();
    readSubLayerAndTidInfo();
    readExtensionProfileTierLevels();
    readOutputLayerSets();
    readRepFormats();
}

void OperatingPointsVpsReader::readScalability()
{
    vps.splitting_flag = u(1);
    for (auto& flag : vps.scalability_mask_flag) {
        flag = u(1);
        // NumScalabilityTypes ends as the number of set mask flags.
        vps.NumScalabilityTypes += flag;
    }
    const std::uint32_t lengths =
        vps.NumScalabilityTypes > vps.splitting_flag ? vps.NumScalabilityTypes - vps.splitting_flag : 0;
    for (std::uint32_t j = 0; j < lengths; ++j) {
        vps.dimension_id_len_minus1.push_back(u(3));
    }
}

void OperatingPointsVpsReader::readLayerIds()
{
    const std::uint32_t idPresent = u(1);  // vps_nuh_layer_id_present_flag
    vps.MaxLayersMinus1 = std::min(vps.vps_max_layers_minus1, maxLayersMinus1Cap);
    const std::uint32_t layerCount = vps.MaxLayersMinus1 + 1;
    if (vps.splitting_flag != 0 && vps.NumScalabilityTypes > 0 && layerCount > 1) {
        // Dimension identifiers would have to be derived from the layer ids.
        fail("VPS: split dimension identifiers are not supported");
    }
    vps.layer_id_in_nuh.assign(layerCount, 0);
    vps.dimension_id.assign(layerCount, {});
    for (std::uint32_t i = 1; i < layerCount; ++i) {
        // Without explicit ids, layer i has id i. Either way the id must be below the layer count,
        // because ids index the per-id tables built later.
        const std::uint32_t id = idPresent != 0 ? u(6) : i;
        if (id >= layerCount) {
            fail("VPS: layer id not smaller than the layer count");
        }
        vps.layer_id_in_nuh[i] = id;
        if (vps.splitting_flag == 0) {
            for (std::uint32_t j = 0; j < vps.NumScalabilityTypes; ++j) {
                // Each dimension id is dimension_id_len_minus1 + 1 bits wide, e.g. 3 bits for a
                // stored length of 2. at() throws if fewer lengths were read than types exist.
                vps.dimension_id[i].push_back(u(static_cast<int>(vps.dimension_id_len_minus1.at(j)) + 1));
            }
        }
    }
}

void OperatingPointsVpsReader::readViews()
{
    const std::uint32_t viewIdLen = u(4);
    const std::uint32_t layerCount = vps.MaxLayersMinus1 + 1;
    // Mask bit 1 (multiview) sits after bit 0 among the set bits when bit 0 is set.
    const std::size_t viewPlace = vps.scalability_mask_flag[0] != 0 ? 1 : 0;
    vps.ViewOrderIdx.assign(layerCount, 0);
    vps.NumViews = 1;
    for (std::uint32_t i = 1; i < layerCount; ++i) {
        if (vps.scalability_mask_flag[1] != 0) {
            // Layers keep view order 0 unless the multiview bit is set. at() throws if a layer
            // carries too few dimension ids.
            vps.ViewOrderIdx[i] = vps.dimension_id[i].at(viewPlace);
        }
        const auto first = vps.ViewOrderIdx.begin();
        // Counts distinct ViewOrderIdx values among layers 0..i: a value not seen earlier adds a
        // view. E.g. values 0, 1, 1 give two views.
        if (std::find(first, first + i, vps.ViewOrderIdx[i]) == first + i) {
            ++vps.NumViews;
        }
    }
    if (viewIdLen > 0) {
        for (std::uint32_t i = 0; i < vps.NumViews; ++i) {
            u(static_cast<int>(viewIdLen));  // view_id_val
        }
    }
}

void OperatingPointsVpsReader::readDirectDependencies()
{
    const std::uint32_t layerCount = vps.MaxLayersMinus1 + 1;
    // A square table of which only the part below the diagonal is read, so a layer can depend only
    // on layers listed before it.
    vps.direct_dependency_flag.assign(layerCount, std::vector<std::uint32_t>(layerCount, 0));
    for (std::uint32_t i = 1; i < layerCount; ++i) {
        for (std::uint32_t j = 0; j < i; ++j) {
            vps.direct_dependency_flag[i][j] = u(1);
        }
    }
}

void OperatingPointsVpsReader::deriveDependencies()
{
    const std::uint32_t layerCount = vps.MaxLayersMinus1 + 1;
    vps.LayerIdxInVps.assign(layerCount, 0);
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        // Inverse of layer_id_in_nuh, used later to index DependencyFlag by layer id.
        vps.LayerIdxInVps.at(vps.layer_id_in_nuh[i]) = i;
    }
    const auto& direct = vps.direct_dependency_flag;
    auto& dependency = vps.DependencyFlag;
    dependency = direct;
    // Transitive closure in one pass: since k < i, row k is final before row i uses it. Layer i
    // thus depends on j if it directly uses some k that depends on j. E.g. 2 uses 1 and 1 uses 0
    // gives DependencyFlag[2][0] = 1.
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        for (std::uint32_t j = 0; j < layerCount; ++j) {
            for (std::uint32_t k = 0; k < i; ++k) {
                if (direct[i][k] != 0 && dependency[k][j] != 0) {
                    dependency[i][j] = 1;
                }
            }
        }
    }
    vps.IdDirectRefLayer.assign(layerCount, {});
    vps.IdPredictedLayer.assign(layerCount, {});
    // Both tables are indexed by layer id. IdDirectRefLayer lists the ids a layer references
    // directly; IdPredictedLayer lists every id that depends on it, directly or not.
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        const std::uint32_t id = vps.layer_id_in_nuh[i];
        for (std::uint32_t j = 0; j < layerCount; ++j) {
            if (direct[i][j] != 0) {
                vps.IdDirectRefLayer.at(id).push_back(vps.layer_id_in_nuh[j]);
            }
            if (dependency[j][i] != 0) {
                vps.IdPredictedLayer.at(id).push_back(vps.layer_id_in_nuh[j]);
            }
        }
    }
}

void OperatingPointsVpsReader::deriveTreePartitions()
{
    const std::uint32_t layerCount = vps.MaxLayersMinus1 + 1;
    std::vector<bool> inList(layerCount, false);
    for (std::uint32_t i = 0; i < layerCount; ++i) {
        const std::uint32_t id = vps.layer_id_in_nuh[i];
        // Only layers without direct references start a tree. Each tree gathers its predicted
        // layers not already taken by an earlier tree, so a layer reachable from two roots joins
        // the first.
        if (!vps.IdDirectRefLayer.at(id).empty()) {
            continue;
        }
        std::vector<std::uint32_t> tree{id};
        for (const std::uint32_t predicted : vps.IdPredictedLayer.at(id)) {
            if (!inList.at(predicted)) {
                tree.push_back(predicted);
                inList.at(predicted) = true;
            }
        }
        vps.TreePartitionLayerIdList.push_back(std::move(tree));
    }
    vps.NumIndependentLayers = static_cast<std::uint32_t>(vps.TreePartitionLayerIdList.size());
}

void OperatingPointsVpsReader::readAdditionalLayerSets()
{
    // Additional layer sets are coded only when more than one independent layer exists.
    vps.num_add_layer_sets = vps.NumIndependentLayers > 1 ? ue() : 0;
    const std::uint64_t layerSets = std::uint64_t{vps.vps_num_layer_sets_minus1} + 1 + vps.num_add_layer_sets;
    if (layerSets > maxLayerSets) {
        fail("VPS: more than 2048 layer sets");
    }
    vps.NumLayerSets = static_cast<std::uint32_t>(layerSets);
    vps.highest_layer_idx_plus1.assign(vps.num_add_layer_sets, std::vector<std::uint32_t>(vps.NumIndependentLayers, 0));
    for (auto& row : vps.highest_layer_idx_plus1) {
        for (std::uint32_t t = 1; t < vps.NumIndependentLayers; ++t) {
            // Tree 0 gets no entry. row[t] tells how many leading layers of tree t join the
            // additional set.
            row[t] = u(ceilLog2(std::uint64_t{vps.TreePartitionLayerIdList[t].size()} + 1));
        }
    }
}

void OperatingPointsVpsReader::buildLayerSets()
{
    auto& sets = vps.LayerSetLayerIdList;
    sets.assign(vps.NumLayerSets, {});
    // Layer set 0 holds only the base layer, id 0.
    sets[0].push_back(0);
    for (std::uint32_t i = 1; i <= vps.vps_num_layer_sets_minus1; ++i) {
        for (std::uint32_t m = 0; m <= vps.vps_max_layer_id; ++m) {
            if (vps.layer_id_included_flag[i][m] != 0) {
                appendLayerId(sets[i], m);
            }
        }
    }
    // Each additional set takes the first highest_layer_idx_plus1 layers of every non-base tree t.
    // tree.at() throws if that count exceeds the tree.
    for (std::uint32_t i = 0; i < vps.num_add_layer_sets; ++i) {
        auto& set = sets[vps.vps_num_layer_sets_minus1 + 1 + i];
        for (std::uint32_t t = 1; t < vps.NumIndependentLayers; ++t) {
            const auto& tree = vps.TreePartitionLayerIdList[t];
            for (std::uint32_t j = 0; j < vps.highest_layer_idx_plus1[i][t]; ++j) {
                appendLayerId(set, tree.at(j));
            }
        }
    }
}

void OperatingPointsVpsReader::readSubLayerAndTidInfo()
{
    // Read only to advance; the values are not kept.
    if (u(1) != 0) {  // vps_sub_layers_max_minus1_present_flag
        for (std::uint32_t i = 0; i <= vps.MaxLayersMinus1; ++i) {
            u(3);  // sub_layers_vps_max_minus1
        }
    }
    if (u(1) != 0) {  // max_tid_ref_present_flag
        for (std::uint32_t i = 0; i < vps.MaxLayersMinus1; ++i) {
            for (std::uint32_t j = i + 1; j <= vps.MaxLayersMinus1; ++j) {
                // One value per pair in which layer j directly depends on the lower-indexed layer
                // i.
                if (vps.direct_dependency_flag[j][i] != 0) {
                    u(3);  // max_tid_il_ref_pics_plus1
                }
            }
        }
    }
}

void OperatingPointsVpsReader::readExtensionProfileTierLevels()
{
    u(1);  // default_ref_layers_active_flag
    vps.vps_num_profile_tier_level_minus1 = ue();
    // With an internal base layer, the first two PTL indices are not coded in this loop, otherwise
    // only the first. So extensionProfileTierLevels starts at overall index 2 or 1.
    const std::uint64_t first = vps.vps_base_layer_internal_flag != 0 ? 2 : 1;
    // Every pass reads at least nine bits, so the data bounds the loop.
    for (std::uint64_t i = first; i <= vps.vps_num_profile_tier_level_minus1; ++i) {
        const bool profilePresent = u(1) != 0;
        VpsProfileTierLevel ptl;
        readProfileTierLevel(profilePresent, vps.vps_max_sub_layers_minus1, ptl);
        vps.extensionProfileTierLevels.push_back(std::move(ptl));
    }
}

void OperatingPointsVpsReader::readOutputLayerSets()
{
    // Every layer set is also an output layer set. Additional OLSs and default_output_layer_idc
    // are coded only with more than one layer set.
    std::uint64_t outputLayerSets = vps.NumLayerSets;
    if (vps.NumLayerSets > 1) {
        vps.num_add_olss = ue();
        vps.default_output_layer_idc = u(2);
        outputLayerSets += vps.num_add_olss;
    }
    if (outputLayerSets > maxOutputLayerSets) {
        fail("VPS: more than 16 output layer sets");
    }
    const auto count = static_cast<std::uint32_t>(outputLayerSets);
    vps.NumOutputLayerSets = count;
    vps.OlsIdxToLsIdx.assign(count, 0);
    vps.OutputLayerFlag.assign(count, {});
    vps.NumOutputLayersInOutputLayerSet.assign(count, 0);
    vps.OlsHighestOutputLayerId.assign(count, 0);
    vps.NecessaryLayerFlag.assign(count, {});
    // Rows are fixed at eight entries, the most a layer set can hold.
    vps.profile_tier_level_idx.assign(count, std::vector<std::uint32_t>(maxLayersInLayerSet, 0));
    vps.alt_output_layer_flag.assign(count, 0);

    // Output layer set 0 is the base layer alone, marked as output and necessary, and is not
    // coded.
    vps.OutputLayerFlag[0] = {1};
    vps.NumOutputLayersInOutputLayerSet[0] = 1;
    vps.NecessaryLayerFlag[0] = {1};
    for (std::uint32_t i = 1; i < count; ++i) {
        readOutputLayerSet(i);
    }
}

void OperatingPointsVpsReader::readOutputLayerSet(std::uint32_t i)
{
    std::uint32_t layerSet = i;
    if (i >= vps.NumLayerSets) {
        // An OLS past the layer sets names its layer set with a coded minus-one index. With
        // exactly two layer sets that index is not coded, so such OLSs use layer set 1.
        const std::uint32_t minus1 = vps.NumLayerSets > 2 ? u(ceilLog2(vps.NumLayerSets - 1)) : 0;
        layerSet = minus1 + 1;
    }
    vps.OlsIdxToLsIdx[i] = layerSet;
    const auto& ids = vps.LayerSetLayerIdList.at(layerSet);

    deriveOutputLayerFlags(i, ids);
    deriveNecessaryLayers(i, ids);

    // PTL indices are coded only for necessary layers and only when more than one PTL exists;
    // others stay 0.
    if (vps.vps_num_profile_tier_level_minus1 > 0) {
        const int width = ceilLog2(std::uint64_t{vps.vps_num_profile_tier_level_minus1} + 1);
        for (std::size_t j = 0; j < ids.size(); ++j) {
            if (vps.NecessaryLayerFlag[i][j] != 0) {
                vps.profile_tier_level_idx[i].at(j) = u(width);
            }
        }
    }
    // alt_output_layer_flag is coded only for an OLS whose single output layer has direct
    // references.
    if (vps.NumOutputLayersInOutputLayerSet[i] == 1 &&
        !vps.IdDirectRefLayer.at(vps.OlsHighestOutputLayerId[i]).empty()) {
        vps.alt_output_layer_flag[i] = u(1);
    }
}

void OperatingPointsVpsReader::deriveOutputLayerFlags(std::uint32_t i, const std::vector<std::uint32_t>& ids)
{
    auto& flags = vps.OutputLayerFlag[i];
    // Additional layer sets, and idc 2, code the output flags explicitly. idc 0 marks every layer,
    // idc 1 only the highest id, and 3 is rejected.
    if (i > vps.vps_num_layer_sets_minus1 || vps.default_output_layer_idc == 2) {
        for (std::size_t j = 0; j < ids.size(); ++j) {
            flags.push_back(u(1));
        }
    } else if (vps.default_output_layer_idc == 0) {
        flags.assign(ids.size(), 1);
    } else if (vps.default_output_layer_idc == 1) {
        const std::uint32_t highest = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
        for (const std::uint32_t id : ids) {
            flags.push_back(id == highest ? 1 : 0);
        }
    } else {
        fail("VPS: reserved default_output_layer_idc");
    }
    // OlsHighestOutputLayerId ends as the last flagged id in set order. E.g. ids 0, 2, 5 with
    // flags 1, 0, 1 give two output layers and highest id 5.
    for (std::size_t j = 0; j < ids.size(); ++j) {
        if (flags[j] != 0) {
            ++vps.NumOutputLayersInOutputLayerSet[i];
            vps.OlsHighestOutputLayerId[i] = ids[j];
        }
    }
}

// A non-output layer is necessary when a later output layer in the set depends on it, directly or
// not. E.g. ids 0, 1 with only 1 as output and 1 depending on 0 mark both.
void OperatingPointsVpsReader::deriveNecessaryLayers(std::uint32_t i, const std::vector<std::uint32_t>& ids)
{
    const auto& flags = vps.OutputLayerFlag[i];
    auto& necessary = vps.NecessaryLayerFlag[i];
    necessary.assign(ids.size(), 0);
    for (std::size_t j = 0; j < ids.size(); ++j) {
        if (flags[j] != 0) {
            necessary[j] = 1;
            continue;
        }
        const std::uint32_t layerJ = vps.LayerIdxInVps.at(ids[j]);
        for (std::size_t k = j + 1; k < ids.size(); ++k) {
            if (flags[k] != 0 && vps.DependencyFlag.at(vps.LayerIdxInVps.at(ids[k])).at(layerJ) != 0) {
                necessary[j] = 1;
                break;
            }
        }
    }
}

void OperatingPointsVpsReader::readRepFormats()
{
    const std::uint32_t formatsMinus1 = ue();
    // Every rep_format() reads at least 34 bits, so the data bounds the loop.
    for (std::uint64_t i = 0; i <= formatsMinus1; ++i) {
        VpsRepFormat format;
        format.pic_width_vps_in_luma_samples = u(16);
        format.pic_height_vps_in_luma_samples = u(16);
        // When this flag is 0, chroma and bit depth stay as VpsRepFormat initializes them.
        if (u(1) != 0) {  // chroma_and_bit_depth_vps_present_flag
            format.chroma_format_vps_idc = u(2);
            if (format.chroma_format_vps_idc == 3) {
                u(1);  // separate_colour_plane_vps_flag
            }
            format.bit_depth_vps_luma_minus8 = u(4);
            format.bit_depth_vps_chroma_minus8 = u(4);
        }
        if (u(1) != 0) {  // conformance_window_vps_flag
            // Four conformance window offsets, read and dropped.
            for (int k = 0; k < 4; ++k) {
                ue();
            }
        }
        vps.repFormats.push_back(format);
    }
    const std::uint32_t indexPresent = formatsMinus1 > 0 ? u(1) : 0;
    const std::uint32_t layerCount = vps.MaxLayersMinus1 + 1;
    vps.vps_rep_format_idx.assign(layerCount, 0);
    // With an internal base, layer 0's index is not coded and stays 0. Without coded indices,
    // layer i takes format min(i, last). E.g. three formats give layers 0 to 4 the formats 0, 1,
    // 2, 2, 2.
    for (std::uint32_t i = vps.vps_base_layer_internal_flag != 0 ? 1 : 0; i < layerCount; ++i) {
        vps.vps_rep_format_idx[i] =
            indexPresent != 0 ? u(ceilLog2(std::uint64_t{formatsMinus1} + 1)) : std::min(i, formatsMinus1);
    }
}
