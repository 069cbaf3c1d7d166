#pragma once

#include "heif/common/ItemLocationExtent.h"

#include <cstdint>
#include <vector>

// The location of one item's data: construction method, base offset and extents.
class ItemLocation
{
public:
    void setItemId(std::uint32_t itemId);
    std::uint32_t getItemId() const;
    // 0 = file offset, 1 = 'idat', 2 = item.
    void setConstructionMethod(std::uint32_t method);
    std::uint32_t getConstructionMethod() const;
    void setDataReferenceIndex(std::uint16_t index);
    std::uint16_t getDataReferenceIndex() const;
    void setBaseOffset(std::uint64_t offset);
    std::uint64_t getBaseOffset() const;

    std::uint16_t getExtentCount() const;
    void addExtent(const ItemLocationExtent& extent);
    const std::vector<ItemLocationExtent>& getExtentList() const;
    // std::runtime_error "ItemLocationBox::getExtent: invalid extent ID" past the end.
    const ItemLocationExtent& getExtent(std::uint32_t index) const;

private:
    std::uint32_t itemId = 0;
    std::uint32_t constructionMethod = 0;
    std::uint16_t dataReferenceIndex = 0;
    std::uint64_t baseOffset = 0;
    std::vector<ItemLocationExtent> extents;
};
