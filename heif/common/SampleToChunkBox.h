#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <limits>
#include <vector>

// 'stsc': which chunk each sample lies in and which sample description it
// uses, stored as runs of chunks and decoded into one record per sample.
class SampleToChunkBox : public FullBox
{
public:
    struct ChunkEntry
    {
        std::uint32_t firstChunk = 0;
        std::uint32_t samplesPerChunk = 0;
        std::uint32_t sampleDescriptionIndex = 0;
    };

    SampleToChunkBox();

    // Appends the entry and decodes again with one chunk per entry.
    void addChunkEntry(const ChunkEntry& entry);
    const std::vector<ChunkEntry>& getEntries() const;

    // Builds the per-sample table for `chunkCount` chunks, at most
    // `sampleCount` records (the samples the track has). Throws
    // std::runtime_error for runs that are empty, do not start at chunk 1, do
    // not increase, or describe more samples than the table limit.
    void decodeEntries(std::uint32_t chunkCount, std::uint32_t sampleCount = std::numeric_limits<std::uint32_t>::max());
    // From a 0-based sample index; std::out_of_range past the decoded table.
    std::uint32_t getSampleDescriptionIndex(std::uint32_t sampleIndex) const;
    // The 1-based chunk of a 0-based sample index; std::out_of_range past the decoded table.
    std::uint32_t getSampleChunkIndex(std::uint32_t sampleIndex) const;
    std::uint32_t getDecodedSampleCount() const;

    void writeBox(BitStream& bitstr) override;
    // Reads the runs; the owner decodes them once the chunk count is known.
    void parseBox(BitStream& bitstr) override;

private:
    struct DecodedEntry
    {
        std::uint32_t chunkIndex = 0;
        std::uint32_t samplesPerChunk = 0;
        std::uint32_t sampleDescriptionIndex = 0;
    };

    void checkRuns(std::uint32_t chunkCount) const;
    std::uint64_t chunksInRun(std::size_t entry, std::uint32_t chunkCount) const;

    std::vector<ChunkEntry> runs;
    std::vector<DecodedEntry> decoded;
};
