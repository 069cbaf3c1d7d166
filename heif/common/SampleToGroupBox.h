#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <string>
#include <vector>

// 'sbgp': runs of samples mapped to a group description index (0: no group)
// for one grouping type. Looked up through the runs' end positions, so a run
// of billions of samples costs no memory.
class SampleToGroupBox : public FullBox
{
public:
    SampleToGroupBox();

    // Throws std::runtime_error unless the type is 4 characters.
    void setGroupingType(const std::string& groupingType);
    std::string getGroupingType() const;
    void setGroupingTypeParameter(std::uint32_t parameter);
    std::uint32_t getGroupingTypeParameter() const;
    void setEntryCount(std::uint32_t count);
    // Appends a run; std::runtime_error when the runs would describe more
    // samples than the table limit.
    void addRun(std::uint32_t sampleCount, std::uint32_t groupDescriptionIndex);

    // 0 past the mapped samples.
    std::uint32_t getSampleGroupDescriptionIndex(std::uint32_t sampleIndex) const;
    // The first 0-based sample with that group description index;
    // std::runtime_error when there is none.
    std::uint32_t getSampleId(std::uint32_t groupDescriptionIndex) const;
    std::uint32_t getNumberOfSamples() const;

    // Throws std::runtime_error without runs or with a grouping type not of 4 characters.
    void writeBox(BitStream& bitstr) override;
    // Throws std::runtime_error for a box without runs, more runs than it
    // holds, or runs of more samples than the table limit.
    void parseBox(BitStream& bitstr) override;

private:
    struct Run
    {
        std::uint32_t sampleCount = 0;
        std::uint32_t groupDescriptionIndex = 0;
    };

    void indexRuns();

    std::string groupingType;
    std::uint32_t groupingTypeParameter = 0;
    std::uint32_t entryCount = 0;
    std::vector<Run> runs;
    std::vector<std::uint32_t> runEnds;  // one past each run's last sample
};
