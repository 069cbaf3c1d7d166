#pragma once

#include "heif/reader/TrackRecords.h"

#include <cstdint>
#include <vector>

class SampleTableBox;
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
    std::vector<std::uint32_t> referencedSamples(std::uint32_t index) const;
    void readDecoderConfigurations();
    void readTrackFeatures();
    void readReferencesAndGroups();
    std::uint32_t checkedSampleCount() const;

    const TrackBox& track;
    const SampleTableBox& sampleTable;
    std::uint32_t movieTimeScale;
    TrackRecords records;
};
