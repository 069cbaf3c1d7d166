#pragma once

#include "heif/common/AssociationEntry.h"
#include "heif/common/FullBox.h"

#include <cstdint>
#include <map>
#include <vector>

// 'ipma': for each item, the list of its properties (1-based 'ipco' indexes).
class ItemPropertyAssociation : public FullBox
{
public:
    using AssociationEntries = std::vector<AssociationEntry>;

    ItemPropertyAssociation();

    void addAssociation(std::uint32_t itemId, std::uint16_t propertyIndex, bool essential);
    // A copy of the item's list; empty when the item has none.
    AssociationEntries getAssociationEntries(std::uint32_t itemId) const;
    std::vector<std::uint32_t> getItemIds() const;

    // Chooses version (32-bit IDs) and flags (15-bit indexes) from the content.
    // Throws std::runtime_error for an index above 0x7FFF or more than 255
    // associations of one item.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    void chooseVersionAndFlags();

    std::map<std::uint32_t, AssociationEntries> associations;
};
