#pragma once

#include "heif/common/FullBox.h"
#include "heif/common/SampleGroupEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// 'sgpd': the group descriptions of one grouping type, addressed by 1-based
// index. Only 'refs' entries are understood; others are passed over.
class SampleGroupDescriptionBox : public FullBox
{
public:
    SampleGroupDescriptionBox();

    void setDefaultLength(std::uint32_t length);
    std::uint32_t getDefaultLength() const;
    // Throws std::runtime_error unless the type is 4 characters.
    void setGroupingType(const std::string& groupingType);
    std::string getGroupingType() const;
    void addEntry(std::unique_ptr<SampleGroupEntry> entry);
    std::uint32_t getEntryCount() const;
    // 1-based; std::out_of_range otherwise.
    const SampleGroupEntry* getEntry(std::uint32_t index) const;
    // The 1-based index of the first 'refs' entry with that sample id;
    // std::runtime_error when there is none.
    std::uint32_t getEntryIndexOfSampleId(std::uint32_t sampleId) const;

    // Throws std::runtime_error without entries, with a grouping type not of 4
    // characters, or with an entry whose size differs from a default length.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    // Reads the next entry of `length` bytes; entries of a grouping type not
    // known here are passed over with a warning.
    void parseEntry(BitStream& bitstr, std::uint32_t length);

    std::string groupingType;
    std::uint32_t defaultLength = 0;
    std::vector<std::unique_ptr<SampleGroupEntry>> entries;
};
