/*
 * Holds the 'stsc' runs as read and expands them into one record per sample that gives its chunk
 * number and description index. Parsing only reads the runs and clears the records. decodeEntries
 * must therefore run with the chunk count, and optionally a sample count bound, before the
 * lookups. The lookups throw std::out_of_range for an index past the decoded records.
 */
#include "heif/common/SampleToChunkBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/Limits.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Each run is three 32-bit fields.
constexpr std::uint64_t entryBytes = 12;

}  // namespace

SampleToChunkBox::SampleToChunkBox()
    : FullBox(FourCCInt("stsc"), 0, 0)
{
}

void SampleToChunkBox::addChunkEntry(const ChunkEntry& entry)
{
    runs.push_back(entry);
    // Decodes with the number of runs as the chunk count. Example: after adding {1,2,1} and
    // {2,1,1}, chunk 1 holds samples 0 and 1 and chunk 2 holds sample 2.
    decodeEntries(static_cast<std::uint32_t>(runs.size()));
}

const std::vector<SampleToChunkBox::ChunkEntry>& SampleToChunkBox::getEntries() const
{
    return runs;
}

void SampleToChunkBox::checkRuns(std::uint32_t chunkCount) const
{
    // A chunk count of 0 is refused with the same message as having no runs.
    if (chunkCount == 0 || runs.empty()) {
        throw std::runtime_error("A SampleToChunkBox without entries");
    }
    if (runs.front().firstChunk != 1) {
        throw std::runtime_error("SampleToChunkBox first entry first_chunk != 1");
    }
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (runs[i].firstChunk <= runs[i - 1].firstChunk) {
            throw std::runtime_error("Invalid first_chunk value in SampleToChunkBox entry. Must be greater than previous");
        }
    }
}

std::uint64_t SampleToChunkBox::chunksInRun(std::size_t entry, std::uint32_t chunkCount) const
{
    const std::uint64_t first = runs[entry].firstChunk;
    // The last run ends with the last chunk; no run covers chunks past it.
    const std::uint64_t afterLastChunk = std::uint64_t{chunkCount} + 1;
    const std::uint64_t end =
        entry + 1 < runs.size() ? std::min<std::uint64_t>(runs[entry + 1].firstChunk, afterLastChunk) : afterLastChunk;
    return end > first ? end - first : 0;
}

void SampleToChunkBox::decodeEntries(std::uint32_t chunkCount, std::uint32_t sampleCount)
{
    decoded.clear();
    checkRuns(chunkCount);

    // Count first: the runs come from the file and may describe billions of samples.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < runs.size() && total < sampleCount; ++i) {
        // A run spans at most chunkCount chunks, so each product stays below 2^64; the loop stops
        // once the bound is reached.
        total += chunksInRun(i, chunkCount) * runs[i].samplesPerChunk;
    }
    total = std::min<std::uint64_t>(total, sampleCount);
    if (total > Limits::maxTableEntries) {
        throw std::runtime_error("SampleToChunkBox: sample count above the limit");
    }
    decoded.reserve(static_cast<std::size_t>(total));

    for (std::size_t i = 0; i < runs.size() && decoded.size() < total; ++i) {
        const ChunkEntry& run = runs[i];
        // A run of zero samples per chunk adds no records, so its chunks stay empty.
        if (run.samplesPerChunk == 0) {
            continue;
        }
        const std::uint64_t chunks = chunksInRun(i, chunkCount);
        for (std::uint64_t c = 0; c < chunks && decoded.size() < total; ++c) {
            const DecodedEntry record{static_cast<std::uint32_t>(run.firstChunk + c), run.samplesPerChunk,
                                      run.sampleDescriptionIndex};
            // When the bound falls inside a chunk, only that chunk's first samples are recorded.
            const std::size_t count = std::min<std::size_t>(run.samplesPerChunk, total - decoded.size());
            decoded.insert(decoded.end(), count, record);
        }
    }
}

std::uint32_t SampleToChunkBox::getSampleDescriptionIndex(std::uint32_t sampleIndex) const
{
    return decoded.at(sampleIndex).sampleDescriptionIndex;
}

std::uint32_t SampleToChunkBox::getSampleChunkIndex(std::uint32_t sampleIndex) const
{
    return decoded.at(sampleIndex).chunkIndex;
}

std::uint32_t SampleToChunkBox::getDecodedSampleCount() const
{
    return static_cast<std::uint32_t>(decoded.size());
}

void SampleToChunkBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(static_cast<std::uint32_t>(runs.size()));
    for (const ChunkEntry& run : runs) {
        bitstr.writeUInt32(run.firstChunk);
        bitstr.writeUInt32(run.samplesPerChunk);
        bitstr.writeUInt32(run.sampleDescriptionIndex);
    }
    updateSize(bitstr);
}

void SampleToChunkBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint32_t count = bitstr.readUInt32();
    // The count is checked against the 12 bytes per run left in the box before anything is
    // reserved.
    BoxReading::requireCount(count, entryBytes, bitstr, "SampleToChunkBox");
    runs.clear();
    // Records from an earlier decode are dropped, so lookups fail until decodeEntries runs again.
    decoded.clear();
    runs.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ChunkEntry run;
        run.firstChunk = bitstr.readUInt32();
        run.samplesPerChunk = bitstr.readUInt32();
        run.sampleDescriptionIndex = bitstr.readUInt32();
        runs.push_back(run);
    }
}
