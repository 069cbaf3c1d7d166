#pragma once

#include "heif/common/FullBox.h"
#include "heif/common/ItemLocation.h"

#include <cstdint>
#include <vector>

// 'iloc': where each item's data lies. Field widths (in bytes, 0..8) are per
// box; 8-byte fields carry all 64 bits.
class ItemLocationBox : public FullBox
{
public:
    using ItemLocationList = std::vector<ItemLocation>;

    ItemLocationBox();

    void setOffsetSize(std::uint8_t size);
    std::uint8_t getOffsetSize() const;
    void setLengthSize(std::uint8_t size);
    std::uint8_t getLengthSize() const;
    void setBaseOffsetSize(std::uint8_t size);
    std::uint8_t getBaseOffsetSize() const;
    void setIndexSize(std::uint8_t size);
    std::uint8_t getIndexSize() const;

    std::uint32_t getItemCount() const;
    // Appended; a construction method other than 0 moves a version 0 box to version 1.
    void addLocation(const ItemLocation& location);
    // std::runtime_error "ItemLocationBox::addExtent() invalid item id" for an unknown item.
    void addExtent(std::uint32_t itemId, const ItemLocationExtent& extent);
    ItemLocationList::const_iterator findItem(std::uint32_t itemId) const;
    bool hasItemIdEntry(std::uint32_t itemId) const;
    bool setItemDataReferenceIndex(std::uint32_t itemId, std::uint16_t dataReferenceIndex);
    const ItemLocationList& getItemLocations() const;
    // std::runtime_error "ItemLocationBox::getItemLocationForID: invalid item ID" for an unknown item.
    const ItemLocation& getItemLocationForID(std::uint32_t itemId) const;

    // Item IDs or an item count above 0xFFFF move versions 0 and 1 to version 2.
    // Throws std::runtime_error when a value does not fit its field.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    ItemLocationList::iterator findMutableItem(std::uint32_t itemId);
    void chooseVersion();
    void writeItem(BitStream& bitstr, const ItemLocation& location) const;
    ItemLocation parseItem(BitStream& bitstr, std::uint64_t& zeroWidthExtents) const;

    std::uint8_t offsetSize = 4;
    std::uint8_t lengthSize = 4;
    std::uint8_t baseOffsetSize = 4;
    std::uint8_t indexSize = 0;
    ItemLocationList items;
};
