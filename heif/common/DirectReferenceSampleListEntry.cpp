/*
 * Holds one 'refs' sample group entry and reads and writes it as a 32-bit sample id, an 8-bit
 * count and that many 32-bit referenced ids. The setter caps the list at 255 ids so the count byte
 * can always hold its size.
 */
#include "heif/common/DirectReferenceSampleListEntry.h"

#include "heif/common/BitStream.h"

#include <stdexcept>

namespace {

constexpr std::size_t maxReferences = 255;

}  // namespace

void DirectReferenceSampleListEntry::setSampleId(std::uint32_t newSampleId)
{
    sampleId = newSampleId;
}

std::uint32_t DirectReferenceSampleListEntry::getSampleId() const
{
    return sampleId;
}

void DirectReferenceSampleListEntry::setReferenceSampleIds(const std::vector<std::uint32_t>& ids)
{
    if (ids.size() > maxReferences) {
        throw std::runtime_error("Too many entries in referenceSampleIds");
    }
    referenceSampleIds = ids;
}

std::vector<std::uint32_t> DirectReferenceSampleListEntry::getReferenceSampleIds() const
{
    return referenceSampleIds;
}

// Byte size matching writeEntry: 4 for the sample id, 1 for the count and 4 per id, so three ids
// give 5 + 12 = 17.
std::uint32_t DirectReferenceSampleListEntry::getSize() const
{
    return 5 + 4 * static_cast<std::uint32_t>(referenceSampleIds.size());
}

void DirectReferenceSampleListEntry::writeEntry(BitStream& bitstr) const
{
    bitstr.writeUInt32(sampleId);
    bitstr.writeUInt8(static_cast<std::uint8_t>(referenceSampleIds.size()));
    for (const std::uint32_t id : referenceSampleIds) {
        bitstr.writeUInt32(id);
    }
}

void DirectReferenceSampleListEntry::parseEntry(BitStream& bitstr)
{
    sampleId = bitstr.readUInt32();
    const std::uint8_t count = bitstr.readUInt8();
    // Cleared first so a second parse replaces the earlier list; the one-byte count limits the
    // loop to 255 ids.
    referenceSampleIds.clear();
    for (std::uint8_t i = 0; i < count; ++i) {
        referenceSampleIds.push_back(bitstr.readUInt32());
    }
}
