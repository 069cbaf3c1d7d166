#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// 'stsz': the size of every sample, either one size for all or one each.
class SampleSizeBox : public FullBox
{
public:
    SampleSizeBox();

    void setSampleSize(std::uint32_t size);
    std::uint32_t getSampleSize() const;
    void setSampleCount(std::uint32_t count);
    std::uint32_t getSampleCount() const;
    void setEntrySizes(const std::vector<std::uint32_t>& sizes);
    // One size per sample, also when all samples share one size.
    std::vector<std::uint32_t> getEntrySizes() const;

    // With sample size 0, writes the first sample count entry sizes
    // (std::out_of_range when there are fewer).
    void writeBox(BitStream& bitstr) override;
    // Throws std::runtime_error for a sample count above the table limit or,
    // with per-sample sizes, above what the box holds.
    void parseBox(BitStream& bitstr) override;

private:
    std::uint32_t sampleSize = 0;
    std::uint32_t sampleCount = 0;
    std::vector<std::uint32_t> entrySizes;
};
