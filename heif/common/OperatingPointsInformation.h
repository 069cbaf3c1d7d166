/*
 * Plain structs hold one profile-tier-level entry, one operating point with its layers and
 * extents, and one layer with its references and dimension identifiers. OperatingPointsInformation
 * keeps three vectors of these and a 16-bit scalability mask. It is filled by the add calls, by
 * parseBox or by makeFromVps, and written out by writeBox.
 */
#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <utility>
#include <vector>

struct OinfProfileTierLevel {
    std::uint8_t general_profile_space = 0;
    std::uint8_t general_tier_flag = 0;
    std::uint8_t general_profile_idc = 0;
    std::uint32_t general_profile_compatibility_flags = 0;
    std::vector<std::uint8_t> general_constraint_indicator_flags;  // six bytes in the file
    std::uint8_t general_level_idc = 0;
};

struct OinfOperatingPointLayer {
    std::uint8_t ptl_idx = 0;
    std::uint8_t layer_id = 0;  // 6 bits used
    bool is_outputlayer = false;
    bool is_alternate_outputlayer = false;
};

struct OinfOperatingPoint {
    std::uint16_t output_layer_set_idx = 0;
    std::vector<OinfOperatingPointLayer> layers;
    std::uint16_t minPicWidth = 0;
    std::uint16_t minPicHeight = 0;
    std::uint16_t maxPicWidth = 0;
    std::uint16_t maxPicHeight = 0;
    // Shares one byte with maxBitDepthMinus8: two bits of chroma format, three of bit depth, then
    // three reserved bits written as zero. So chroma 2 and depth 5 give 0xA8.
    std::uint8_t maxChromaFormat = 0;
    std::uint8_t maxBitDepthMinus8 = 0;
};

struct OinfLayer {
    std::uint8_t layerID = 0;
    std::vector<std::uint8_t> direct_ref_layerIDs;
    // One byte per bit set in the scalability mask. writeBox throws std::out_of_range when the
    // count differs.
    std::vector<std::uint8_t> dimension_identifiers;
};

// 'oinf': the profile-tier-level combinations, operating points and layer
// dependencies of a multi-layer HEVC stream.
class OperatingPointsInformation : public FullBox
{
public:
    OperatingPointsInformation();

    std::uint16_t getScalabilityMask() const;
    void setScalabilityMask(std::uint16_t mask);
    const std::vector<OinfProfileTierLevel>& getProfileTierLevels() const;
    const std::vector<OinfOperatingPoint>& getOperatingPoints() const;
    const std::vector<OinfLayer>& getLayers() const;

    void addProfileTierLevel(const OinfProfileTierLevel& profileTierLevel);
    void addOperatingPoint(const OinfOperatingPoint& operatingPoint);
    void addLayer(const OinfLayer& layer);

    // maxPicWidth and maxPicHeight of the first operating point of the set.
    std::pair<std::uint16_t, std::uint16_t> getExtents(std::uint32_t outputLayerSetIndex) const;
    // Layer ids of the first operating point with this output layer set index. Empty if that point
    // has no layers; std::runtime_error if no point matches.
    std::vector<std::uint8_t> getLayerIds(std::uint32_t outputLayerSetIndex) const;

    // Fills the record from one VPS NAL unit (with start code) that carries vps_extension().
    void makeFromVps(const std::vector<std::uint8_t>& vpsNalUnit);

    // Throws std::out_of_range before writing anything when a count or size does not fit, for
    // example 64 PTL entries or 256 layers.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    const OinfOperatingPoint& findOperatingPoint(std::uint32_t outputLayerSetIndex, const char* errorMessage) const;
    void writeProfileTierLevels(BitStream& bitstr) const;
    void writeOperatingPoints(BitStream& bitstr) const;
    void writeLayers(BitStream& bitstr) const;
    void parseProfileTierLevels(BitStream& bitstr);
    void parseOperatingPoints(BitStream& bitstr);
    void parseLayers(BitStream& bitstr);

    std::uint16_t scalabilityMask = 0;
    std::vector<OinfProfileTierLevel> profileTierLevels;
    std::vector<OinfOperatingPoint> operatingPoints;
    std::vector<OinfLayer> layers;
};
