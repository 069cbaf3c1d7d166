#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// 'ctts': composition offsets of a track's samples, as runs. Version 0 offsets
// are unsigned, version 1 offsets signed; at most one of the two lists is filled.
class CompositionOffsetBox : public FullBox
{
public:
    struct EntryVersion0
    {
        std::uint32_t sample_count = 0;
        std::uint32_t sample_offset = 0;
    };
    struct EntryVersion1
    {
        std::uint32_t sample_count = 0;
        std::int32_t sample_offset = 0;
    };

    CompositionOffsetBox();

    // Throws std::runtime_error when the other version's list is filled or the
    // box's version differs.
    void addEntryVersion0(const EntryVersion0& entry);
    void addEntryVersion1(const EntryVersion1& entry);

    // One offset per sample from the list of the box's version (empty for other
    // versions). Throws std::runtime_error when the runs add up to more samples
    // than the table limit.
    std::vector<std::int32_t> getSampleCompositionOffsets() const;

    // Throws std::runtime_error when both lists are empty.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<EntryVersion0> entryVersion0;
    std::vector<EntryVersion1> entryVersion1;
};
