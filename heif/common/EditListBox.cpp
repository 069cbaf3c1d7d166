/*
 * Keeps 'elst' entries in one of two lists: 32-bit durations and media times for version 0, 64-bit
 * ones for version 1. Adding checks the box version and that the other list is empty; writing
 * emits a 32-bit count and whichever list holds entries, and parsing picks the list from the
 * version read in the header. Signed fields travel as their unsigned bit patterns.
 */
#include "heif/common/EditListBox.h"

#include "heif/common/BoxReading.h"

#include <stdexcept>

namespace {

// Wire size of one entry: 4 + 4 + 2 + 2 = 12 bytes for version 0 and 8 + 8 + 2 + 2 = 20 for
// version 1.
constexpr std::uint64_t entryVersion0Bytes = 12;
constexpr std::uint64_t entryVersion1Bytes = 20;

}  // namespace

EditListBox::EditListBox()
    : FullBox(FourCCInt("elst"), 0, 0)
{
}

void EditListBox::addEntryVersion0(const EntryVersion0& entry)
{
    // setVersion has to come before the first add, since a box still at version 0 refuses version
    // 1 entries and the other way round.
    if (!entryVersion1.empty() || getVersion() != 0) {
        throw std::runtime_error("Invalid attempt to add version0 EditListBox entries.");
    }
    entryVersion0.push_back(entry);
}

void EditListBox::addEntryVersion1(const EntryVersion1& entry)
{
    if (!entryVersion0.empty() || getVersion() != 1) {
        throw std::runtime_error("Invalid attempt to add version1 EditList entries.");
    }
    entryVersion1.push_back(entry);
}

std::uint32_t EditListBox::getEntryCount() const
{
    if (getVersion() == 0) {
        return static_cast<std::uint32_t>(entryVersion0.size());
    }
    if (getVersion() == 1) {
        return static_cast<std::uint32_t>(entryVersion1.size());
    }
    // Versions above 1 have no list of their own, so no count can be given for them.
    throw std::runtime_error("Not supported EditListBox entry version (only 0 and 1 are supported).");
}

const EditListBox::EntryVersion0& EditListBox::getEntryVersion0(std::uint32_t index) const
{
    // at() bounds-checks the 0-based index within the version 0 list only.
    return entryVersion0.at(index);
}

const EditListBox::EntryVersion1& EditListBox::getEntryVersion1(std::uint32_t index) const
{
    return entryVersion1.at(index);
}

void EditListBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    if (!entryVersion0.empty()) {
        bitstr.writeUInt32(static_cast<std::uint32_t>(entryVersion0.size()));
        for (const EntryVersion0& entry : entryVersion0) {
            bitstr.writeUInt32(entry.segment_duration);
            // The cast keeps the bit pattern, so a media_time of -1 goes out as 0xFFFFFFFF.
            bitstr.writeUInt32(static_cast<std::uint32_t>(entry.media_time));
            bitstr.writeUInt16(static_cast<std::uint16_t>(entry.media_rate_integer));
            bitstr.writeUInt16(static_cast<std::uint16_t>(entry.media_rate_fraction));
        }
    } else if (!entryVersion1.empty()) {
        bitstr.writeUInt32(static_cast<std::uint32_t>(entryVersion1.size()));
        for (const EntryVersion1& entry : entryVersion1) {
            bitstr.writeUInt64(entry.segment_duration);
            bitstr.writeUInt64(static_cast<std::uint64_t>(entry.media_time));
            bitstr.writeUInt16(static_cast<std::uint16_t>(entry.media_rate_integer));
            bitstr.writeUInt16(static_cast<std::uint16_t>(entry.media_rate_fraction));
        }
    } else {
        // Readers always expect the count after the header.
        bitstr.writeUInt32(0);
    }
    updateSize(bitstr);
}

void EditListBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint32_t count = bitstr.readUInt32();
    // Both lists are cleared before the version is looked at, so afterwards only the parsed
    // version's list holds entries; for any other version the count is read and both lists stay
    // empty.
    entryVersion0.clear();
    entryVersion1.clear();
    if (getVersion() == 0) {
        // The count is checked against 12 bytes per entry before reserve sizes the vector from it.
        BoxReading::requireCount(count, entryVersion0Bytes, bitstr, "EditListBox");
        entryVersion0.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            EntryVersion0 entry;
            entry.segment_duration = bitstr.readUInt32();
            // Reading back through the signed cast turns 0xFFFFFFFF into -1 again.
            entry.media_time = static_cast<std::int32_t>(bitstr.readUInt32());
            entry.media_rate_integer = static_cast<std::int16_t>(bitstr.readUInt16());
            entry.media_rate_fraction = static_cast<std::int16_t>(bitstr.readUInt16());
            entryVersion0.push_back(entry);
        }
    } else if (getVersion() == 1) {
        BoxReading::requireCount(count, entryVersion1Bytes, bitstr, "EditListBox");
        entryVersion1.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            EntryVersion1 entry;
            entry.segment_duration = bitstr.readUInt64();
            entry.media_time = static_cast<std::int64_t>(bitstr.readUInt64());
            entry.media_rate_integer = static_cast<std::int16_t>(bitstr.readUInt16());
            entry.media_rate_fraction = static_cast<std::int16_t>(bitstr.readUInt16());
            entryVersion1.push_back(entry);
        }
    }
}
