#pragma once

#include "heif/reader/TrackRecords.h"

#include <cstdint>
#include <map>
#include <vector>

class SampleTableBox;
class SampleToGroupBox;
class TrackBox;
class VisualSampleEntryBox;

// Reads one track of an image sequence into the reader's records: timeline,
// per-sample offsets, sizes, entries and groups, decoder configurations and
// track features. Failures are FileReaderException code 2 (tables that do not
// fit together) or the box classes' own errors.
class TrackParser
{
public:
    TrackParser(const TrackBox& track, std::uint32_t movieTimeScale);

    TrackRecords parse();

private:
    void readTiming();
    void readSamples();
    void readSampleProperties(std::uint32_t index, const VisualSampleEntryBox& entry);
    std::vector<std::uint32_t> referencedSamples(std::uint32_t index);
    std::vector<std::uint32_t> resolveGroup(const SampleToGroupBox& grouping, std::uint32_t groupIndex);
    void indexReferences(const SampleToGroupBox& grouping);
    void readDecoderConfigurations();
    void readTrackFeatures();
    void readReferencesAndGroups();
    std::uint32_t checkedSampleCount() const;

    const TrackBox& track;
    const SampleTableBox& sampleTable;
    std::uint32_t movieTimeScale;
    TrackRecords records;

    // 'refs' sample groups, resolved as the samples ask for them.
    struct References
    {
        bool indexed = false;
        std::map<std::uint32_t, std::uint32_t> entryBySampleId;     // sample ID -> 1-based 'sgpd' entry
        std::map<std::uint32_t, std::uint32_t> firstSampleByGroup;  // group description index -> sample
        std::map<std::uint32_t, std::vector<std::uint32_t>> byGroup;
        std::uint64_t total = 0;
    } references;
};
