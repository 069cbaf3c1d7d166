#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// 'stts': decoding-time deltas of a track's samples, as runs of equal deltas.
class TimeToSampleBox : public FullBox
{
public:
    struct Entry
    {
        std::uint32_t sample_count = 0;
        std::uint32_t sample_delta = 0;
    };

    TimeToSampleBox();

    // A new entry with both fields 0, appended for the caller to fill.
    Entry& addEntry();
    const std::vector<Entry>& getEntries() const;

    // One decoding time per sample, the first 0. In 64 bits: a long track at a
    // fine time scale (a time-lapse at 90 kHz) passes 2^32 ticks. Throws std::runtime_error when the runs add up to more samples than the
    // table limit, before anything is allocated.
    std::vector<std::uint64_t> getDecodingTimes() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<Entry> entries;
};
