/*
 * Maps samples to group description indices for one grouping type, held as runs plus a parallel
 * vector of cumulative run ends. addRun and parseBox both rebuild that index through indexRuns,
 * which first checks the run total against the table limit. Lookups binary-search the run ends, so
 * memory grows with the number of runs, not samples. writeBox takes its count from the runs
 * themselves, so a count given to setEntryCount is never written.
 */
#include "heif/common/SampleToGroupBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/SampleRuns.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Bytes of one run on the wire: a 32-bit sample count and a 32-bit group description index.
constexpr std::uint64_t runBytes = 8;

}  // namespace

SampleToGroupBox::SampleToGroupBox()
    : FullBox(FourCCInt("sbgp"), 0, 0)
{
}

void SampleToGroupBox::setGroupingType(const std::string& newGroupingType)
{
    if (newGroupingType.size() != 4) {
        throw std::runtime_error("SampleToGroupBox::setGroupingType: invalid grouping type length, must be 4 characters");
    }
    groupingType = newGroupingType;
}

std::string SampleToGroupBox::getGroupingType() const
{
    return groupingType;
}

void SampleToGroupBox::setGroupingTypeParameter(std::uint32_t parameter)
{
    groupingTypeParameter = parameter;
}

std::uint32_t SampleToGroupBox::getGroupingTypeParameter() const
{
    return groupingTypeParameter;
}

void SampleToGroupBox::setEntryCount(std::uint32_t count)
{
    entryCount = count;
}

void SampleToGroupBox::addRun(std::uint32_t sampleCount, std::uint32_t groupDescriptionIndex)
{
    // The run is appended first so the check in indexRuns sees the new total.
    runs.push_back({sampleCount, groupDescriptionIndex});
    entryCount = static_cast<std::uint32_t>(runs.size());
    try {
        // On refusal, the run is popped and the index rebuilt, so runs and runEnds are as they
        // were before the call when the error is rethrown.
        indexRuns();
    } catch (const std::runtime_error&) {
        runs.pop_back();
        entryCount = static_cast<std::uint32_t>(runs.size());
        indexRuns();
        throw;
    }
}

void SampleToGroupBox::indexRuns()
{
    // This throws before runEnds is cleared, so a refused run list leaves the previous index
    // untouched.
    SampleRuns::checkedTotal(runs, &Run::sampleCount, "SampleToGroupBox");
    runEnds.clear();
    runEnds.reserve(runs.size());
    std::uint32_t end = 0;
    for (const Run& run : runs) {
        // For example, runs (3, a), (0, b), (2, c) give ends 3, 3, 5; a run of no samples repeats
        // the previous end.
        end += run.sampleCount;
        runEnds.push_back(end);
    }
}

std::uint32_t SampleToGroupBox::getSampleGroupDescriptionIndex(std::uint32_t sampleIndex) const
{
    // upper_bound finds the first end greater than the index, which is the run holding that
    // sample. With ends 3, 3, 5, sample 3 lands on the third run, skipping the empty one, and
    // sample 5 falls past the end and gives 0.
    const auto run = std::upper_bound(runEnds.begin(), runEnds.end(), sampleIndex);
    return run == runEnds.end() ? 0 : runs[static_cast<std::size_t>(run - runEnds.begin())].groupDescriptionIndex;
}

std::uint32_t SampleToGroupBox::getSampleId(std::uint32_t groupDescriptionIndex) const
{
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // Runs of no samples hold no sample to return, so they are skipped. A run starts at the
        // previous run's end: with ends 3, 3, 5, a match on the third run gives 3.
        if (runs[i].sampleCount > 0 && runs[i].groupDescriptionIndex == groupDescriptionIndex) {
            return i == 0 ? 0 : runEnds[i - 1];
        }
    }
    throw std::runtime_error("SampleToGroupBox::getSampleId: no entry for requested sample id");
}

std::uint32_t SampleToGroupBox::getNumberOfSamples() const
{
    // The last end is the total number of mapped samples.
    return runEnds.empty() ? 0 : runEnds.back();
}

void SampleToGroupBox::writeBox(BitStream& bitstr)
{
    if (runs.empty()) {
        throw std::runtime_error("SampleToGroupBox::writeBox: not writing an invalid box without entries");
    }
    if (groupingType.size() != 4) {
        throw std::runtime_error("SampleToGroupBox::writeBox: Invalid grouping_type length");
    }
    writeFullBoxHeader(bitstr);
    bitstr.writeString(groupingType);
    // Only version 1 carries the parameter; version 0 neither writes nor reads it.
    if (getVersion() == 1) {
        bitstr.writeUInt32(groupingTypeParameter);
    }
    // The count of the runs written, whatever count was set: any other would
    // make the box unreadable.
    bitstr.writeUInt32(static_cast<std::uint32_t>(runs.size()));
    for (const Run& run : runs) {
        bitstr.writeUInt32(run.sampleCount);
        bitstr.writeUInt32(run.groupDescriptionIndex);
    }
    updateSize(bitstr);
}

void SampleToGroupBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    bitstr.readString(groupingType, 4);
    if (getVersion() == 1) {
        groupingTypeParameter = bitstr.readUInt32();
    }
    entryCount = bitstr.readUInt32();
    // An empty box is refused on read, just as writeBox refuses to write one.
    if (entryCount == 0) {
        throw std::runtime_error("Read an empty SampleToGroupBox without entries.");
    }
    // This is checked before reserve, so a huge count in a small box allocates nothing.
    BoxReading::requireCount(entryCount, runBytes, bitstr, "SampleToGroupBox");
    runs.clear();
    runs.reserve(entryCount);
    for (std::uint32_t i = 0; i < entryCount; ++i) {
        Run run;
        run.sampleCount = bitstr.readUInt32();
        run.groupDescriptionIndex = bitstr.readUInt32();
        runs.push_back(run);
    }
    // This throws when the parsed runs exceed the table limit, which leaves runs holding the
    // parsed entries.
    indexRuns();
}
