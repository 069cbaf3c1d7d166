#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// 'stss': the 1-based numbers of the samples a decoder can start at.
class SyncSampleBox : public FullBox
{
public:
    SyncSampleBox();

    void addSampleNumber(std::uint32_t sampleNumber);
    const std::vector<std::uint32_t>& getSampleNumbers() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<std::uint32_t> sampleNumbers;
};
