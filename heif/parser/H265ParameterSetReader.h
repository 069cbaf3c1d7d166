#pragma once

#include "heif/common/BitStream.h"
#include "heif/parser/H265ParameterSets.h"

#include <cstdint>
#include <functional>
#include <vector>

// Reads H.265 VPS, SPS and PPS NAL units (with start code) into their
// records. Units that end early throw std::out_of_range; values beyond what
// the syntax allows throw std::runtime_error.
class H265ParameterSetReader
{
public:
    using VpsLookup = std::function<const VideoParameterSet*(std::uint32_t id)>;

    static VideoParameterSet readVps(const std::vector<std::uint8_t>& nalUnit);
    // The VPS lookup gives the sub-layer count of a multi-layer extension SPS.
    static SequenceParameterSet readSps(const std::vector<std::uint8_t>& nalUnit, const VpsLookup& findVps);
    static PictureParameterSet readPps(const std::vector<std::uint8_t>& nalUnit);

    // st_ref_pic_set(stRpsIdx) and its derived values; `previous` holds the
    // values of the sets before it (the SPS's sets for a slice's own set).
    static void readShortTermRefPicSet(BitStream& bits, std::uint32_t stRpsIdx, std::uint32_t numShortTermRefPicSets,
                                       const std::vector<ShortTermRefPicSetValues>& previous, ShortTermRefPicSet& set,
                                       ShortTermRefPicSetValues& values);

private:
    explicit H265ParameterSetReader(const std::vector<std::uint8_t>& nalUnit);

    std::uint32_t u(int bitCount);
    std::uint32_t ue();
    std::int32_t se();
    std::uint32_t ueAtMost(std::uint32_t maximum, const char* name);

    void readProfileTierLevel(bool profilePresentFlag, std::uint32_t maxNumSubLayersMinus1, ProfileTierLevel& ptl);
    void readHrdParameters(bool commonInfPresentFlag, std::uint32_t maxNumSubLayersMinus1, HrdParameters& hrd);
    void readSubLayerHrdParameters(std::uint32_t cpbCount, bool subPicHrdParamsPresent, SubLayerHrdParameters& sub);
    void readScalingListData(ScalingListData& data);
    void readVuiParameters(std::uint32_t maxSubLayersMinus1, VuiParameters& vui);
    void readVpsTiming(VideoParameterSet& vps);
    void readSpsFormat(SequenceParameterSet& sps);
    void readSpsCodingTools(SequenceParameterSet& sps);
    void readSpsReferenceSets(SequenceParameterSet& sps);
    void readPpsTiles(PictureParameterSet& pps);
    void readPpsExtensions(PictureParameterSet& pps);

    BitStream bits;
    std::uint32_t layerId = 0;
};
