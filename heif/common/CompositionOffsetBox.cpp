/*
 * Keeps composition offset runs in two lists, one per version, and the add methods allow only the
 * list that matches the box's version. parseBox fills the list for the version in the header, and
 * writeBox writes whichever list holds entries. getSampleCompositionOffsets expands the runs into
 * one offset per sample. Every entry uses 8 bytes on disk whatever the version, so the templates
 * serve both lists.
 */
#include "heif/common/CompositionOffsetBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/SampleRuns.h"

#include <stdexcept>

namespace {

// A 32-bit sample count and a 32-bit offset.
constexpr std::uint64_t entryBytes = 8;

// Runs {3, 10} and {2, -5} give 10, 10, 10, -5, -5; checkedTotal throws before anything is
// reserved when the counts add up past the limit.
template <typename Entry>
void expand(const std::vector<Entry>& entries, std::vector<std::int32_t>& offsets)
{
    offsets.reserve(SampleRuns::checkedTotal(entries, &Entry::sample_count, "CompositionOffsetBox"));
    for (const Entry& entry : entries) {
        // Version 0 offsets keep their 32 bits.
        offsets.insert(offsets.end(), entry.sample_count, static_cast<std::int32_t>(entry.sample_offset));
    }
}

template <typename Entry>
void writeEntries(BitStream& bitstr, const std::vector<Entry>& entries)
{
    bitstr.writeUInt32(static_cast<std::uint32_t>(entries.size()));
    for (const Entry& entry : entries) {
        bitstr.writeUInt32(entry.sample_count);
        // A signed offset is written as its bit pattern, so -1 becomes 0xFFFFFFFF.
        bitstr.writeUInt32(static_cast<std::uint32_t>(entry.sample_offset));
    }
}

template <typename Entry>
void readEntries(BitStream& bitstr, std::uint32_t count, std::vector<Entry>& entries)
{
    // The count is checked against the bytes left before reserve, so an oversized count throws
    // without allocating.
    BoxReading::requireCount(count, entryBytes, bitstr, "CompositionOffsetBox");
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Entry entry;
        entry.sample_count = bitstr.readUInt32();
        // Converts to the entry's own offset type, so for version 1, 0xFFFFFFFF reads back as -1.
        entry.sample_offset = static_cast<decltype(entry.sample_offset)>(bitstr.readUInt32());
        entries.push_back(entry);
    }
}

}  // namespace

CompositionOffsetBox::CompositionOffsetBox()
    : FullBox(FourCCInt("ctts"), 0, 0)
{
}

void CompositionOffsetBox::addEntryVersion0(const EntryVersion0& entry)
{
    // setVersion must come before adding entries, and the two lists never mix through these
    // methods.
    if (!entryVersion1.empty() || getVersion() != 0) {
        throw std::runtime_error("Invalid attempt to add version0 CompositionOffsetBox entries.");
    }
    entryVersion0.push_back(entry);
}

void CompositionOffsetBox::addEntryVersion1(const EntryVersion1& entry)
{
    if (!entryVersion0.empty() || getVersion() != 1) {
        throw std::runtime_error("Invalid attempt to add version1 CompositionOffsetBox entries.");
    }
    entryVersion1.push_back(entry);
}

std::vector<std::int32_t> CompositionOffsetBox::getSampleCompositionOffsets() const
{
    std::vector<std::int32_t> offsets;
    // Versions other than 0 and 1 give an empty vector.
    if (getVersion() == 0) {
        expand(entryVersion0, offsets);
    } else if (getVersion() == 1) {
        expand(entryVersion1, offsets);
    }
    return offsets;
}

void CompositionOffsetBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    // The version 0 list is tried first; the version in the header is written as it is.
    if (!entryVersion0.empty()) {
        writeEntries(bitstr, entryVersion0);
    } else if (!entryVersion1.empty()) {
        writeEntries(bitstr, entryVersion1);
    } else {
        throw std::runtime_error("Can not write an empty CompositionOffsetBox.");
    }
    updateSize(bitstr);
}

void CompositionOffsetBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    // The count is always read; for versions other than 0 and 1 both lists stay empty and the
    // entries are not read.
    const std::uint32_t count = bitstr.readUInt32();
    entryVersion0.clear();
    entryVersion1.clear();
    if (getVersion() == 0) {
        readEntries(bitstr, count, entryVersion0);
    } else if (getVersion() == 1) {
        readEntries(bitstr, count, entryVersion1);
    }
}
