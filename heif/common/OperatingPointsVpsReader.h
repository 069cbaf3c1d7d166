#pragma once

#include "heif/common/BitStream.h"
#include "heif/common/OperatingPointsVpsRecord.h"

#include <cstdint>
#include <vector>

// Reads an H.265 VPS with its vps_extension() far enough to describe the
// operating points and layers. Every failure, a table capacity exceeded
// included, is reported as std::out_of_range.
class OperatingPointsVpsReader
{
public:
    // Reads the whole VPS of one NAL unit with start code. The record's
    // vps_extension_flag tells whether the extension was present.
    static OperatingPointsVpsRecord read(const std::vector<std::uint8_t>& vpsNalUnit);

private:
    explicit OperatingPointsVpsReader(const std::vector<std::uint8_t>& rbsp);

    std::uint32_t u(int bitCount);
    std::uint32_t ue();

    void readVideoParameterSet();
    void readLayerSetFlags();
    void readTimingInfo();
    void readProfileTierLevel(bool profilePresentFlag, std::uint32_t maxNumSubLayersMinus1, VpsProfileTierLevel& ptl);
    void readHrdParameters(bool commonInfPresentFlag, std::uint32_t maxNumSubLayersMinus1);
    void readSubLayerHrdParameters(std::uint32_t cpbCount, bool subPicHrdParamsPresentFlag);

    void readExtension();
    void readScalability();
    void readLayerIds();
    void readViews();
    void readDirectDependencies();
    void deriveDependencies();
    void deriveTreePartitions();
    void readAdditionalLayerSets();
    void buildLayerSets();
    void readSubLayerAndTidInfo();
    void readExtensionProfileTierLevels();
    void readOutputLayerSets();
    void readOutputLayerSet(std::uint32_t i);
    void deriveOutputLayerFlags(std::uint32_t i, const std::vector<std::uint32_t>& ids);
    void deriveNecessaryLayers(std::uint32_t i, const std::vector<std::uint32_t>& ids);
    void readRepFormats();

    struct HrdCommonInfo {
        std::uint32_t nalHrdParametersPresent = 0;
        std::uint32_t vclHrdParametersPresent = 0;
        std::uint32_t subPicHrdParamsPresent = 0;
    };

    BitStream bits;
    OperatingPointsVpsRecord vps;
    HrdCommonInfo previousHrd;
};
