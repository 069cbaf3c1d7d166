#pragma once

#include "heif/common/Box.h"

#include <cstdint>
#include <vector>

// One reference of an 'iref' box: its box type is the reference type ('dimg',
// 'thmb', 'auxl', 'cdsc', ...), from one item to a list of items.
class SingleItemTypeReferenceBox : public Box
{
public:
    explicit SingleItemTypeReferenceBox(bool largeIds = false);

    void setFromItemId(std::uint32_t itemId);
    std::uint32_t getFromItemId() const;
    void addToItemId(std::uint32_t itemId);
    void clearToItemIds();
    std::vector<std::uint32_t> getToItemIds() const;
    // 32-bit IDs on the wire; the owning 'iref' sets it from its version.
    void setLargeIds(bool large);
    bool getLargeIds() const;

    // Throws std::runtime_error for an ID that does not fit 16 bits without
    // large IDs, or more than 65535 targets.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::uint32_t fromItemId = 0;
    std::vector<std::uint32_t> toItemIds;
    bool largeIds;
};
