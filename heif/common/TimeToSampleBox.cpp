/*
 * Stores decoding-time runs, each a sample count that shares one delta, and expands them into
 * per-sample decoding times on request. parseBox checks the entry count against the box size
 * before reading. getDecodingTimes checks the summed sample count before allocating.
 */
#include "heif/common/TimeToSampleBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/SampleRuns.h"

namespace {

// Bytes of one entry on the wire: a 32-bit sample_count and a 32-bit sample_delta.
constexpr std::uint64_t entryBytes = 8;

}  // namespace

TimeToSampleBox::TimeToSampleBox()
    : FullBox(FourCCInt("stts"), 0, 0)
{
}

TimeToSampleBox::Entry& TimeToSampleBox::addEntry()
{
    // The returned reference stays valid only until the next addEntry reallocates the vector.
    return entries.emplace_back();
}

const std::vector<TimeToSampleBox::Entry>& TimeToSampleBox::getEntries() const
{
    return entries;
}

std::vector<std::uint64_t> TimeToSampleBox::getDecodingTimes() const
{
    std::vector<std::uint64_t> times;
    // The checked total throws above the limit, so an oversized table is never reserved.
    times.reserve(SampleRuns::checkedTotal(entries, &Entry::sample_count, "TimeToSampleBox"));
    std::uint64_t time = 0;
    for (const Entry& entry : entries) {
        for (std::uint32_t i = 0; i < entry.sample_count; ++i) {
            // For example, runs (3, 10) and (2, 5) give 0, 10, 20, 30, 35; the delta added after
            // the last sample is never stored.
            times.push_back(time);
            time += entry.sample_delta;
        }
    }
    return times;
}

void TimeToSampleBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& entry : entries) {
        bitstr.writeUInt32(entry.sample_count);
        bitstr.writeUInt32(entry.sample_delta);
    }
    updateSize(bitstr);
}

void TimeToSampleBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint32_t count = bitstr.readUInt32();
    BoxReading::requireCount(count, entryBytes, bitstr, "TimeToSampleBox");
    entries.clear();
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry entry;
        entry.sample_count = bitstr.readUInt32();
        entry.sample_delta = bitstr.readUInt32();
        entries.push_back(entry);
    }
}
