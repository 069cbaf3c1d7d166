#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Working record of a VPS read for the operating points property. Field names
// follow the video parameter set syntax and its derived variables.

struct VpsProfileTierLevel {
    std::uint32_t general_profile_space = 0;
    std::uint32_t general_tier_flag = 0;
    std::uint32_t general_profile_idc = 0;
    std::uint32_t general_profile_compatibility_flags = 0;  // flag 0 in the most significant bit
    std::vector<std::uint8_t> general_constraint_indicator_flags;  // empty when the profile is absent
    std::uint32_t general_level_idc = 0;
};

struct VpsRepFormat {
    std::uint32_t pic_width_vps_in_luma_samples = 0;
    std::uint32_t pic_height_vps_in_luma_samples = 0;
    std::uint32_t chroma_format_vps_idc = 0;
    std::uint32_t bit_depth_vps_luma_minus8 = 0;
    std::uint32_t bit_depth_vps_chroma_minus8 = 0;
};

struct OperatingPointsVpsRecord {
    using Table = std::vector<std::vector<std::uint32_t>>;

    // video_parameter_set_rbsp()
    std::uint32_t vps_base_layer_internal_flag = 0;
    std::uint32_t vps_max_layers_minus1 = 0;
    std::uint32_t vps_max_sub_layers_minus1 = 0;
    VpsProfileTierLevel vpsProfileTierLevel;
    std::uint32_t vps_max_layer_id = 0;
    std::uint32_t vps_num_layer_sets_minus1 = 0;
    Table layer_id_included_flag;  // [layer set][id]
    std::uint32_t vps_extension_flag = 0;

    // vps_extension()
    std::uint32_t splitting_flag = 0;
    std::array<std::uint32_t, 16> scalability_mask_flag{};
    std::uint32_t NumScalabilityTypes = 0;
    std::vector<std::uint32_t> dimension_id_len_minus1;
    std::uint32_t MaxLayersMinus1 = 0;
    std::vector<std::uint32_t> layer_id_in_nuh;  // [layer index]
    Table dimension_id;                           // [layer index][scalability type]
    std::vector<std::uint32_t> ViewOrderIdx;      // [layer index]
    std::uint32_t NumViews = 1;
    Table direct_dependency_flag;  // [layer index][layer index]
    Table DependencyFlag;          // [layer index][layer index]
    std::vector<std::uint32_t> LayerIdxInVps;  // [id]
    Table IdDirectRefLayer;                    // [id]
    Table IdPredictedLayer;                    // [id]
    Table TreePartitionLayerIdList;            // [tree]
    std::uint32_t NumIndependentLayers = 0;
    std::uint32_t num_add_layer_sets = 0;
    Table highest_layer_idx_plus1;  // [additional layer set][tree]
    std::uint32_t NumLayerSets = 0;
    Table LayerSetLayerIdList;  // [layer set], at most 8 ids each
    std::uint32_t vps_num_profile_tier_level_minus1 = 0;
    std::vector<VpsProfileTierLevel> extensionProfileTierLevels;
    std::uint32_t num_add_olss = 0;
    std::uint32_t default_output_layer_idc = 0;
    std::uint32_t NumOutputLayerSets = 1;
    std::vector<std::uint32_t> OlsIdxToLsIdx;  // [output layer set]
    Table OutputLayerFlag;                     // [output layer set][position]
    std::vector<std::uint32_t> NumOutputLayersInOutputLayerSet;
    std::vector<std::uint32_t> OlsHighestOutputLayerId;
    Table NecessaryLayerFlag;      // [output layer set][position]
    Table profile_tier_level_idx;  // [output layer set][position], 8 entries a row
    std::vector<std::uint32_t> alt_output_layer_flag;
    std::vector<VpsRepFormat> repFormats;
    std::vector<std::uint32_t> vps_rep_format_idx;  // [layer index]
};
