#pragma once

#include "heif/common/SampleGroupEntry.h"

#include <cstdint>
#include <vector>

// The 'refs' sample group entry: a sample id and the ids of the samples it
// references in decoding.
class DirectReferenceSampleListEntry : public SampleGroupEntry
{
public:
    void setSampleId(std::uint32_t sampleId);
    std::uint32_t getSampleId() const;
    // Throws std::runtime_error for 256 or more ids (the count is 8 bits).
    void setReferenceSampleIds(const std::vector<std::uint32_t>& ids);
    std::vector<std::uint32_t> getReferenceSampleIds() const;

    std::uint32_t getSize() const override;
    void writeEntry(BitStream& bitstr) const override;
    void parseEntry(BitStream& bitstr) override;

private:
    std::uint32_t sampleId = 0;
    std::vector<std::uint32_t> referenceSampleIds;
};
