#pragma once

#include "heif/common/FullBox.h"
#include "heif/common/ItemInfoEntry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// 'iinf': the 'infe' entries of a meta box, one per item ID, in ascending ID order.
class ItemInfoBox : public FullBox
{
public:
    explicit ItemInfoBox(std::uint8_t version = 0);

    std::uint32_t getEntryCount() const;
    std::vector<std::uint32_t> getItemIds() const;
    // An ID already present keeps its first entry.
    void addItemInfoEntry(const ItemInfoEntry& entry);
    // A copy of the entry; std::runtime_error "Requested ItemInfoEntry not found." when absent.
    ItemInfoEntry getItemById(std::uint32_t itemId) const;
    // The stored entry itself; std::out_of_range when absent.
    ItemInfoEntry& getItemById(std::uint32_t itemId);
    void clear();

    std::uint32_t getItemCountOfType(const std::string& itemType) const;
    // The entry of that type and ID, with its 0-based position among the entries of that type.
    std::optional<ItemInfoEntry> getItemOfTypeById(const std::string& itemType, std::uint32_t itemId,
                                                   std::uint32_t& index) const;
    // The n-th entry of that type in ID order.
    std::optional<ItemInfoEntry> getItemOfTypeByIndex(const std::string& itemType, std::uint32_t index) const;
    std::vector<ItemInfoEntry> getItemsByType(const std::string& itemType) const;

    // More than 0xFFFF entries move a version 0 box to version 1.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::map<std::uint32_t, ItemInfoEntry> entries;
};
