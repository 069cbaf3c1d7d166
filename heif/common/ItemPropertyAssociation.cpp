/*
 * Maps each item ID to its list of property associations and turns that map into the 'ipma' byte
 * layout and back. Items live in a std::map, so writeBox and getItemIds go in ascending ID order,
 * whatever order the items were added in. writeBox first derives the version and flags from the
 * held data, so the output depends only on content. parseBox uses the version and flags it reads
 * to size the ID and index fields, and it adds to whatever the map already holds.
 */
#include "heif/common/ItemPropertyAssociation.h"

#include "heif/common/BoxReading.h"
#include "heif/common/MemoryBudget.h"

#include <stdexcept>

namespace {

// Flag bit that widens every property index from 7 to 15 bits.
constexpr std::uint32_t wideIndexFlag = 1;
constexpr std::uint16_t maxNarrowIndex = 0x7F;
constexpr std::uint16_t maxWideIndex = 0x7FFF;
constexpr std::size_t maxAssociations = 0xFF;

}  // namespace

ItemPropertyAssociation::ItemPropertyAssociation()
    : FullBox(FourCCInt("ipma"), 0, 0)
{
}

void ItemPropertyAssociation::addAssociation(std::uint32_t itemId, std::uint16_t propertyIndex, bool essential)
{
    // Entries are appended without any duplicate or range check; limits are enforced only when
    // writing.
    associations[itemId].push_back(AssociationEntry{essential, propertyIndex});
}

ItemPropertyAssociation::AssociationEntries ItemPropertyAssociation::getAssociationEntries(std::uint32_t itemId) const
{
    const auto found = associations.find(itemId);
    // Returns a copy, so callers cannot change the stored list through it.
    return found == associations.end() ? AssociationEntries{} : found->second;
}

std::vector<std::uint32_t> ItemPropertyAssociation::getItemIds() const
{
    std::vector<std::uint32_t> ids;
    for (const auto& [id, entries] : associations) {
        ids.push_back(id);
    }
    return ids;
}

void ItemPropertyAssociation::chooseVersionAndFlags()
{
    bool largeIds = false;
    bool wideIndexes = false;
    for (const auto& [id, entries] : associations) {
        // One ID past 16 bits forces 32-bit IDs for every item; for example, item 70000 makes the
        // whole box version 1.
        largeIds = largeIds || id > 0xFFFF;
        // The per-item association count is written in one byte.
        if (entries.size() > maxAssociations) {
            throw std::runtime_error("ItemPropertyAssociation: more than 255 associations for an item");
        }
        for (const AssociationEntry& entry : entries) {
            if (entry.propertyIndex > maxWideIndex) {
                throw std::runtime_error("ItemPropertyAssociation: property index above 0x7FFF");
            }
            // A single index of 200 makes every index in the box 15 bits wide, so each entry takes
            // 2 bytes instead of 1.
            wideIndexes = wideIndexes || entry.propertyIndex > maxNarrowIndex;
        }
    }
    setVersion(largeIds ? 1 : 0);
    setFlags(wideIndexes ? wideIndexFlag : 0);
}

void ItemPropertyAssociation::writeBox(BitStream& bitstr)
{
    // Runs before the header is written, so a throw leaves the stream untouched.
    chooseVersionAndFlags();
    const int idBits = getVersion() == 0 ? 16 : 32;
    const int indexBits = (getFlags() & wideIndexFlag) ? 15 : 7;
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(static_cast<std::uint32_t>(associations.size()));
    for (const auto& [id, entries] : associations) {
        bitstr.writeBits(id, idBits);
        bitstr.writeUInt8(static_cast<std::uint8_t>(entries.size()));
        for (const AssociationEntry& entry : entries) {
            bitstr.writeBits(entry.essential ? 1 : 0, 1);
            bitstr.writeBits(entry.propertyIndex, indexBits);
        }
    }
    updateSize(bitstr);
}

void ItemPropertyAssociation::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const int idBits = getVersion() == 0 ? 16 : 32;
    const bool wide = (getFlags() & wideIndexFlag) != 0;
    const std::uint32_t count = bitstr.readUInt32();
    // The smallest item record is its ID plus the one-byte association count: 3 bytes at version 0
    // and 5 at version 1.
    BoxReading::requireCount(count, idBits / 8 + 1, bitstr, "ItemPropertyAssociation");
    MemoryBudget budget(bitstr.getSize(), "ItemPropertyAssociation");
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto itemId = static_cast<std::uint32_t>(bitstr.readBits(idBits));
        const std::uint8_t associationCount = bitstr.readUInt8();
        // Each association takes 1 byte with 7-bit indexes and 2 bytes with 15-bit ones.
        BoxReading::requireCount(associationCount, wide ? 2 : 1, bitstr, "ItemPropertyAssociation");
        // Charges one map node per item and one slot per association before any entry is read.
        budget.spend(1, sizeof(decltype(associations)::value_type) + MemoryBudget::blockOverhead);
        budget.spend(associationCount, sizeof(AssociationEntry));
        AssociationEntries entries;
        for (std::uint8_t a = 0; a < associationCount; ++a) {
            AssociationEntry entry;
            entry.essential = bitstr.readBits(1) != 0;
            entry.propertyIndex = static_cast<std::uint16_t>(bitstr.readBits(wide ? 15 : 7));
            entries.push_back(entry);
        }
        // emplace keeps the first list for an ID that occurs twice, and later lists for that ID
        // are dropped.
        associations.emplace(itemId, entries);
    }
}
