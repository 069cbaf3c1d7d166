#pragma once

#include "heif/common/Box.h"
#include "heif/common/ItemPropertyAssociation.h"
#include "heif/common/ItemPropertyContainer.h"
#include "heif/common/ItemPropertyInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

// 'iprp': the property container and the item-to-property associations.
class ItemPropertiesBox : public Box
{
public:
    ItemPropertiesBox();

    // The 1-based index of the item's first associated property of that type; 0 when none.
    std::uint16_t findPropertyIndex(PropertyType type, std::uint32_t itemId) const;
    // One record per association of the item, in association order. An
    // association with index 0 names no property and is left out.
    std::vector<ItemPropertyInfo> getItemProperties(std::uint32_t itemId) const;
    void addProperty(const std::shared_ptr<Box>& property, const std::vector<std::uint32_t>& itemIds, bool essential);
    void associateProperty(std::uint16_t index, const std::vector<std::uint32_t>& itemIds, bool essential);

    const ItemPropertyContainer& getItemPropertyContainer() const;
    const ItemPropertyAssociation& getItemPropertyAssociation() const;

    void writeBox(BitStream& bitstr) override;
    // std::runtime_error "ItemPropertiesBox includes a box which is not ipma"
    // when the second child is not 'ipma'.
    void parseBox(BitStream& bitstr) override;

private:
    ItemPropertyContainer container;
    ItemPropertyAssociation association;
};
