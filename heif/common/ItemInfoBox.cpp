/*
 * Holds the 'infe' entries in a map keyed by item ID. Lookups, type queries and writing therefore
 * all run in ascending ID order, and a repeated ID keeps the entry that came first. The type
 * queries walk the whole map and count positions only among entries of the requested type.
 * writeBox takes the count width from the version, and parseBox reads each entry from its own
 * bounded sub-stream, charging a memory budget per entry.
 */
#include "heif/common/ItemInfoBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/MemoryBudget.h"

#include <stdexcept>

namespace {

// Box header plus version and flags: the least an 'infe' entry takes.
constexpr std::uint64_t minEntryBytes = 12;

}  // namespace

ItemInfoBox::ItemInfoBox(std::uint8_t version)
    : FullBox(FourCCInt("iinf"), version, 0)
{
}

std::uint32_t ItemInfoBox::getEntryCount() const
{
    return static_cast<std::uint32_t>(entries.size());
}

std::vector<std::uint32_t> ItemInfoBox::getItemIds() const
{
    std::vector<std::uint32_t> ids;
    ids.reserve(entries.size());
    for (const auto& [id, entry] : entries) {
        ids.push_back(id);
    }
    return ids;
}

void ItemInfoBox::addItemInfoEntry(const ItemInfoEntry& entry)
{
    // emplace leaves an existing key untouched, which is why a second entry with the same ID is
    // ignored.
    entries.emplace(entry.getItemId(), entry);
}

ItemInfoEntry ItemInfoBox::getItemById(std::uint32_t itemId) const
{
    const auto found = entries.find(itemId);
    if (found == entries.end()) {
        throw std::runtime_error("Requested ItemInfoEntry not found.");
    }
    return found->second;
}

ItemInfoEntry& ItemInfoBox::getItemById(std::uint32_t itemId)
{
    // map::at throws std::out_of_range here, unlike the std::runtime_error of the const overload.
    return entries.at(itemId);
}

void ItemInfoBox::clear()
{
    entries.clear();
}

std::uint32_t ItemInfoBox::getItemCountOfType(const std::string& itemType) const
{
    std::uint32_t count = 0;
    for (const auto& [id, entry] : entries) {
        if (entry.getItemType() == itemType) {
            ++count;
        }
    }
    return count;
}

std::optional<ItemInfoEntry> ItemInfoBox::getItemOfTypeById(const std::string& itemType, std::uint32_t itemId,
                                                            std::uint32_t& index) const
{
    // The position counts only entries of the requested type that come before the match. For types
    // grid, hvc1, hvc1, hvc1 under IDs 1, 2, 3, 9, ID 9 gives index 2. index is left untouched
    // when nothing matches.
    std::uint32_t position = 0;
    for (const auto& [id, entry] : entries) {
        if (entry.getItemType() != itemType) {
            continue;
        }
        if (id == itemId) {
            index = position;
            return entry;
        }
        ++position;
    }
    return std::nullopt;
}

std::optional<ItemInfoEntry> ItemInfoBox::getItemOfTypeByIndex(const std::string& itemType,
                                                               std::uint32_t index) const
{
    std::uint32_t position = 0;
    for (const auto& [id, entry] : entries) {
        if (entry.getItemType() != itemType) {
            continue;
        }
        if (position == index) {
            return entry;
        }
        ++position;
    }
    return std::nullopt;
}

std::vector<ItemInfoEntry> ItemInfoBox::getItemsByType(const std::string& itemType) const
{
    std::vector<ItemInfoEntry> found;
    for (const auto& [id, entry] : entries) {
        if (entry.getItemType() == itemType) {
            found.push_back(entry);
        }
    }
    return found;
}

void ItemInfoBox::writeBox(BitStream& bitstr)
{
    // The version is raised before the header is written, so the header's version agrees with the
    // 32-bit count width used below.
    if (getVersion() == 0 && entries.size() > 0xFFFF) {
        setVersion(1);
    }
    writeFullBoxHeader(bitstr);
    if (getVersion() == 0) {
        bitstr.writeUInt16(static_cast<std::uint16_t>(entries.size()));
    } else {
        bitstr.writeUInt32(static_cast<std::uint32_t>(entries.size()));
    }
    for (auto& [id, entry] : entries) {
        entry.writeBox(bitstr);
    }
    updateSize(bitstr);
}

void ItemInfoBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    // Version 0 stores a 16-bit entry count; every other version stores a 32-bit one.
    const std::uint32_t count = getVersion() == 0 ? bitstr.readUInt16() : bitstr.readUInt32();
    MemoryBudget budget(bitstr.getSize(), "ItemInfoBox");
    // A count above what the bytes can hold keeps the entries that are there,
    // like any entry that runs past the data.
    for (std::uint32_t i = 0; i < count && bitstr.getBytesLeft() > 0; ++i) {
        // The charge comes before the entry is parsed and is one map node plus block overhead,
        // measured against the size of the whole stream.
        budget.spend(1, sizeof(decltype(entries)::value_type) + MemoryBudget::blockOverhead);
        // Each entry is read within its own bytes, so a short entry cannot
        // shift the ones after it. An entry whose size or fields run past the
        // data is dropped; the others still count.
        ItemInfoEntry entry;
        try {
            FourCCInt entryType;
            BitStream entryStream = bitstr.readBox(entryType);
            entry.parseBox(entryStream);
        } catch (const std::out_of_range&) {
            // A skipped entry still uses up one iteration of the declared count.
            continue;
        }
        // A duplicate ID found in the input keeps the first entry parsed.
        addItemInfoEntry(entry);
    }
}
