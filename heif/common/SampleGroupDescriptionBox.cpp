/*
 * Reads and writes the 'sgpd' box: a grouping type, a default length in version 1 only, an entry
 * count, then the entries. An entry's length is the default length or, in version 1 with a default
 * length of 0, a 32-bit length written before that entry. Each entry is cut into its own stream.
 * Only 'refs' entries are kept and the rest are dropped with a warning, so the stored count can be
 * smaller than the count read.
 */
#include "heif/common/SampleGroupDescriptionBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/DirectReferenceSampleListEntry.h"
#include "heif/common/Limits.h"
#include "heif/common/LogStream.h"

#include <stdexcept>

SampleGroupDescriptionBox::SampleGroupDescriptionBox()
    : FullBox(FourCCInt("sgpd"), 0, 0)
{
}

void SampleGroupDescriptionBox::setDefaultLength(std::uint32_t length)
{
    defaultLength = length;
}

std::uint32_t SampleGroupDescriptionBox::getDefaultLength() const
{
    return defaultLength;
}

void SampleGroupDescriptionBox::setGroupingType(const std::string& newGroupingType)
{
    if (newGroupingType.size() != 4) {
        throw std::runtime_error(
            "SampleGroupDescriptionBox::setGroupingType: invalid grouping type length, must be 4 characters");
    }
    groupingType = newGroupingType;
}

std::string SampleGroupDescriptionBox::getGroupingType() const
{
    return groupingType;
}

void SampleGroupDescriptionBox::addEntry(std::unique_ptr<SampleGroupEntry> entry)
{
    entries.push_back(std::move(entry));
}

std::uint32_t SampleGroupDescriptionBox::getEntryCount() const
{
    return static_cast<std::uint32_t>(entries.size());
}

const SampleGroupEntry* SampleGroupDescriptionBox::getEntry(std::uint32_t index) const
{
    // Indexes are 1-based, so both 0 and anything past the last entry throw.
    if (index == 0 || index > entries.size()) {
        throw std::out_of_range("SampleGroupDescriptionBox::getEntry: invalid entry index");
    }
    return entries[index - 1].get();
}

std::uint32_t SampleGroupDescriptionBox::getEntryIndexOfSampleId(std::uint32_t sampleId) const
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries of other classes are passed over and the first match wins; matches at positions
        // 0 and 2 return 1.
        const auto* refs = dynamic_cast<const DirectReferenceSampleListEntry*>(entries[i].get());
        if (refs != nullptr && refs->getSampleId() == sampleId) {
            return static_cast<std::uint32_t>(i + 1);
        }
    }
    throw std::runtime_error("SampleGroupDescriptionBox::getEntryIndexOfSampleId: no entry for sampleId found.");
}

void SampleGroupDescriptionBox::writeBox(BitStream& bitstr)
{
    if (entries.empty()) {
        throw std::runtime_error("SampleGroupDescriptionBox::writeBox: not writing an invalid box without entries");
    }
    if (groupingType.size() != 4) {
        throw std::runtime_error("SampleGroupDescriptionBox::writeBox: Invalid grouping_type length");
    }
    // Entries of another size than the default length would be read back wrongly.
    if (getVersion() == 1 && defaultLength != 0) {
        for (const auto& entry : entries) {
            if (entry->getSize() != defaultLength) {
                throw std::runtime_error("SampleGroupDescriptionBox::writeBox: entry size differs from the default length");
            }
        }
    }
    writeFullBoxHeader(bitstr);
    bitstr.writeString(groupingType);
    if (getVersion() == 1) {
        bitstr.writeUInt32(defaultLength);
    }
    bitstr.writeUInt32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        // This per-entry size field is what parseBox reads as lengthPerEntry.
        if (getVersion() == 1 && defaultLength == 0) {
            bitstr.writeUInt32(entry->getSize());
        }
        entry->writeEntry(bitstr);
    }
    updateSize(bitstr);
}

void SampleGroupDescriptionBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    bitstr.readString(groupingType, 4);
    if (getVersion() == 1) {
        defaultLength = bitstr.readUInt32();
    }
    const std::uint32_t count = bitstr.readUInt32();
    const bool lengthPerEntry = getVersion() == 1 && defaultLength == 0;
    // With per-entry lengths each entry needs at least its 4-byte length field; otherwise it needs
    // the default length, which can be 0.
    const std::uint32_t minEntryBytes = lengthPerEntry ? 4 : defaultLength;
    BoxReading::requireCount(count, minEntryBytes, bitstr, "SampleGroupDescriptionBox");
    // Entries without bytes cannot be checked against the box: a count in the
    // billions would only log warnings for hours.
    if (minEntryBytes == 0 && count > Limits::maxChildBoxes) {
        throw std::runtime_error("SampleGroupDescriptionBox: entry count above the limit");
    }
    // Old entries are cleared so that parsing again does not append to them.
    entries.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        // A per-entry length is read here, before parseEntry, because its field comes ahead of the
        // entry's bytes.
        parseEntry(bitstr, lengthPerEntry ? bitstr.readUInt32() : defaultLength);
    }
}

void SampleGroupDescriptionBox::parseEntry(BitStream& bitstr, std::uint32_t length)
{
    // The length is checked against the bytes left before extracting; a length of 12 with 8 bytes
    // left throws.
    if (length > bitstr.getBytesLeft()) {
        throw std::out_of_range("SampleGroupDescriptionBox: entry runs past the box");
    }
    BitStream entryStream;
    const std::uint32_t begin = bitstr.getByteOffset();
    bitstr.extract(begin, begin + length, entryStream);
    // Skipping the full length puts the next entry right after this one, however much the entry's
    // own parser reads.
    bitstr.skipBytes(length);
    // An entry of another grouping type still has its bytes skipped above, but it is not stored.
    if (groupingType == "refs") {
        auto entry = std::make_unique<DirectReferenceSampleListEntry>();
        entry->parseEntry(entryStream);
        entries.push_back(std::move(entry));
    } else {
        logWarning() << "Skipping an entry of SampleGroupDescriptionBox of an unknown grouping type '" << groupingType
                     << "'.";
    }
}
