/*
 * Reads and writes the 'dref' box: a 32-bit entry count followed by that many 'url ' or 'urn '
 * child boxes, held as shared pointers in the order they were added or parsed. Parsing checks the
 * count against the bytes left, charges each entry to a memory budget sized from the stream, and
 * builds each entry through makeEntry from its box type before letting it parse itself.
 */
#include "heif/common/DataReferenceBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/DataEntryUrlBox.h"
#include "heif/common/DataEntryUrnBox.h"
#include "heif/common/MemoryBudget.h"

#include <stdexcept>

namespace {

// Smallest entry on the wire, an 8-byte box header plus 4 bytes of version and flags; used to
// reject counts the stream could not hold.
constexpr std::uint64_t minEntryBytes = 12;

// Maps a child box type to an empty entry for parseBox to fill; any type other than 'url ' and
// 'urn ' throws, which ends the whole parse.
std::shared_ptr<DataEntryBox> makeEntry(FourCCInt entryType)
{
    if (entryType == FourCCInt("url ")) {
        return std::make_shared<DataEntryUrlBox>();
    }
    if (entryType == FourCCInt("urn ")) {
        return std::make_shared<DataEntryUrnBox>();
    }
    throw std::runtime_error("An unknown box inside dref");
}

}  // namespace

DataReferenceBox::DataReferenceBox()
    : FullBox(FourCCInt("dref"), 0, 0)
{
}

std::uint32_t DataReferenceBox::addEntry(const std::shared_ptr<DataEntryBox>& entry)
{
    entries.push_back(entry);
    return static_cast<std::uint32_t>(entries.size());
}

const std::vector<std::shared_ptr<DataEntryBox>>& DataReferenceBox::getEntries() const
{
    return entries;
}

void DataReferenceBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    // The count is taken from the vector, so it always matches the number of child boxes written
    // after it.
    bitstr.writeUInt32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& entry : entries) {
        entry->writeBox(bitstr);
    }
    updateSize(bitstr);
}

void DataReferenceBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint32_t count = bitstr.readUInt32();
    BoxReading::requireCount(count, minEntryBytes, bitstr, "DataReferenceBox");
    MemoryBudget budget(bitstr.getSize(), "DataReferenceBox");
    for (std::uint32_t i = 0; i < count; ++i) {
        FourCCInt entryType;
        BitStream entryStream = bitstr.readBox(entryType);
        // The entry object, with the text it keeps of its bytes.
        budget.spend(1, sizeof(DataEntryUrnBox) + MemoryBudget::blockOverhead + entryStream.getSize());
        auto entry = makeEntry(entryType);
        // The entry parses the sub-stream that readBox returned for it, not the outer stream.
        entry->parseBox(entryStream);
        entries.push_back(entry);
    }
}
