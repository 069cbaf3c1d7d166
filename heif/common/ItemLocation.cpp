/*
 * A value holder for one item's location record: its ID, construction method, data reference index
 * and base offset, plus an ordered list of extents. addExtent appends to that list, and getExtent
 * checks its index against it.
 */
#include "heif/common/ItemLocation.h"

#include <stdexcept>

void ItemLocation::setItemId(std::uint32_t newItemId)
{
    itemId = newItemId;
}

std::uint32_t ItemLocation::getItemId() const
{
    return itemId;
}

void ItemLocation::setConstructionMethod(std::uint32_t method)
{
    constructionMethod = method;
}

std::uint32_t ItemLocation::getConstructionMethod() const
{
    return constructionMethod;
}

void ItemLocation::setDataReferenceIndex(std::uint16_t index)
{
    dataReferenceIndex = index;
}

std::uint16_t ItemLocation::getDataReferenceIndex() const
{
    return dataReferenceIndex;
}

void ItemLocation::setBaseOffset(std::uint64_t offset)
{
    baseOffset = offset;
}

std::uint64_t ItemLocation::getBaseOffset() const
{
    return baseOffset;
}

std::uint16_t ItemLocation::getExtentCount() const
{
    // Counts above 65535 would be truncated here. ItemLocationBox::writeItem rejects such lists
    // before it writes this count.
    return static_cast<std::uint16_t>(extents.size());
}

void ItemLocation::addExtent(const ItemLocationExtent& extent)
{
    extents.push_back(extent);
}

const std::vector<ItemLocationExtent>& ItemLocation::getExtentList() const
{
    return extents;
}

const ItemLocationExtent& ItemLocation::getExtent(std::uint32_t index) const
{
    // An index equal to the size is rejected, so 3 extents accept indices 0 to 2.
    if (index >= extents.size()) {
        throw std::runtime_error("ItemLocationBox::getExtent: invalid extent ID");
    }
    return extents[index];
}
