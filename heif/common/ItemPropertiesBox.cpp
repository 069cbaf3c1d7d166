/*
 * Implements the 'iprp' box as two children: a property container, and an association table that
 * refers to container entries by 1-based index, where 0 names no property. Adding a property
 * stores it in the container and records its index for each listed item. Lookups walk an item's
 * associations and turn each index back into a 0-based container position. Writing emits the
 * header, the container and then the associations before patching the size; parsing reads the
 * container first and requires 'ipma' second.
 */
#include "heif/common/ItemPropertiesBox.h"

#include "heif/common/LogStream.h"

#include <stdexcept>

namespace {

// The largest association index addProperty accepts. In a wide 'ipma' entry the top bit of the 16
// is the essential flag, leaving 15 bits, whose maximum is 0x7FFF.
constexpr std::uint32_t maxPropertyIndex = 0x7FFF;

}  // namespace

ItemPropertiesBox::ItemPropertiesBox()
    : Box(FourCCInt("iprp"))
{
}

std::uint16_t ItemPropertiesBox::findPropertyIndex(PropertyType type, std::uint32_t itemId) const
{
    for (const AssociationEntry& entry : association.getAssociationEntries(itemId)) {
        if (entry.propertyIndex == 0) {
            continue;
        }
        // Container positions are 0-based, so index - 1 is looked up. The first match in
        // association order wins: with associations 1 ('ispe') and 3 ('irot'), asking for Irot
        // returns 3.
        if (getPropertyType(container.getProperty(entry.propertyIndex - 1u)) == type) {
            return entry.propertyIndex;
        }
    }
    return 0;
}

std::vector<ItemPropertyInfo> ItemPropertiesBox::getItemProperties(std::uint32_t itemId) const
{
    std::vector<ItemPropertyInfo> infos;
    for (const AssociationEntry& entry : association.getAssociationEntries(itemId)) {
        if (entry.propertyIndex == 0) {
            continue;  // index 0 means "no property"; index - 1 would wrap
        }
        const std::uint32_t index = entry.propertyIndex - 1u;
        infos.push_back(ItemPropertyInfo{getPropertyType(container.getProperty(index)), index, entry.essential});
    }
    return infos;
}

void ItemPropertiesBox::addProperty(const std::shared_ptr<Box>& property, const std::vector<std::uint32_t>& itemIds,
                                    bool essential)
{
    // The container returns a 0-based position, possibly that of an earlier equal property, since
    // same-sized extents are stored once; adding 1 makes it an association index. When the check
    // throws, the container already holds the property but no item is associated with it.
    const std::uint32_t index = container.addProperty(property) + 1;
    if (index > maxPropertyIndex) {
        throw std::runtime_error("ItemPropertiesBox: property index above 0x7FFF");
    }
    // The check above keeps the value within 16 bits for this cast.
    associateProperty(static_cast<std::uint16_t>(index), itemIds, essential);
}

void ItemPropertiesBox::associateProperty(std::uint16_t index, const std::vector<std::uint32_t>& itemIds,
                                          bool essential)
{
    // Every item gets the same index and flag; an empty ID list adds nothing.
    for (const std::uint32_t itemId : itemIds) {
        association.addAssociation(itemId, index, essential);
    }
}

const ItemPropertyContainer& ItemPropertiesBox::getItemPropertyContainer() const
{
    return container;
}

const ItemPropertyAssociation& ItemPropertiesBox::getItemPropertyAssociation() const
{
    return association;
}

void ItemPropertiesBox::writeBox(BitStream& bitstr)
{
    // The header must come first because updateSize patches the box size only after both children
    // have been written.
    writeBoxHeader(bitstr);
    container.writeBox(bitstr);
    association.writeBox(bitstr);
    updateSize(bitstr);
}

void ItemPropertiesBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    FourCCInt childType;
    // readBox gives each child's bytes as a separate stream and sets childType. The first child is
    // parsed as the container whatever its type. An 'iprp' with no second child ends in
    // std::out_of_range, as the tests expect.
    BitStream containerStream = bitstr.readBox(childType);
    container.parseBox(containerStream);
    BitStream associationStream = bitstr.readBox(childType);
    if (childType != FourCCInt("ipma")) {
        throw std::runtime_error("ItemPropertiesBox includes a box which is not ipma");
    }
    association.parseBox(associationStream);
    // Only one 'ipma' is read. Any bytes left after it, such as a second 'ipma', are skipped and
    // only reported through logWarning, which the tests capture from stdout.
    if (bitstr.getBytesLeft() > 0) {
        logWarning() << "ItemPropertiesBox::parseBox() supports currently only one ipma box, but there seems to  be more."
                     << std::endl;
    }
}
