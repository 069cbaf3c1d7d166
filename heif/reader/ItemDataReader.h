#pragma once

#include "heif/common/ItemLocation.h"
#include "heif/common/Limits.h"
#include "heif/common/MetaBox.h"
#include "heif/reader/ReaderIds.h"

#include <cstdint>
#include <istream>
#include <map>
#include <vector>

// Reads an item's bytes where its 'iloc' entry puts them: in the input
// (construction method 0), in 'idat' (1) or in other items (2). Every extent
// is checked against the bytes that exist before anything is allocated, and
// items built from items are bounded in depth and may not refer to themselves.
class ItemDataReader
{
public:
    // Offsets in 'iloc' are stream positions; `inputEnd` is the position one past the last byte.
    // `byteBudget` bounds what one read holds at once, the items it is built from included.
    ItemDataReader(std::istream& input, std::uint64_t inputEnd, std::uint64_t byteBudget = Limits::maxAllocationBytes);

    // Replaces `data` with the item's bytes. Code 2 for unreadable locations;
    // the 'iloc' lookup's own error for an item without an entry.
    void read(const MetaBox& metaBox, ItemId itemId, std::vector<std::uint8_t>& data);

private:
    struct Walk
    {
        std::vector<ItemId> path;  // items being read, outermost first
        std::map<ItemId, std::vector<std::uint8_t>> finished;
        std::uint64_t heldBytes = 0;  // in `finished`
    };

    void readItem(const MetaBox& metaBox, ItemId itemId, std::vector<std::uint8_t>& data, Walk& walk);
    void readFromInput(const ItemLocation& location, std::vector<std::uint8_t>& data);
    void readFromItemData(const MetaBox& metaBox, const ItemLocation& location, std::vector<std::uint8_t>& data);
    void readFromItems(const MetaBox& metaBox, const ItemLocation& location, std::uint8_t indexSize,
                       std::vector<std::uint8_t>& data, Walk& walk);
    const std::vector<std::uint8_t>& itemBytes(const MetaBox& metaBox, ItemId itemId, Walk& walk);

    std::istream& input;
    std::uint64_t inputEnd;
    std::uint64_t byteBudget;
};
