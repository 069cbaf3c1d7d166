/*
 * Builds and reads the 'meta' box of an image file. Handler, primary item, item info, locations,
 * references, item data, properties, groups, protection and data information are held as member
 * boxes. The add methods fill several of these tables for one item at a time; for example,
 * addIdatItem stores the bytes in 'idat', adds an item info entry and points a construction method
 * 1 location at the returned offset. writeBox emits most members in a fixed order, and parseBox
 * routes each child to its member by type through memberFor.
 */
#include "heif/common/MetaBox.h"

#include "heif/common/BoxReading.h"

namespace {

// Bit 0 of an item info entry's flags marks the item as hidden.
constexpr std::uint32_t hiddenItemFlag = 1;
// These are the 'iloc' construction methods used here: 0 places extents by file offset, and 1
// places them inside this box's 'idat'.
constexpr std::uint32_t fileOffsetMethod = 0;
constexpr std::uint32_t itemDataMethod = 1;

ItemLocation makeLocation(std::uint32_t itemId, std::uint32_t constructionMethod, std::uint64_t baseOffset)
{
    ItemLocation location;
    location.setItemId(itemId);
    location.setConstructionMethod(constructionMethod);
    location.setBaseOffset(baseOffset);
    return location;
}

ItemLocationExtent makeExtent(std::uint64_t offset, std::uint64_t length)
{
    ItemLocationExtent extent;
    extent.extentOffset = offset;
    extent.extentLength = length;
    return extent;
}

}  // namespace

MetaBox::MetaBox()
    : FullBox(FourCCInt("meta"), 0, 0)
    , itemInfoBox(2)
{
}

std::string MetaBox::getHandlerType() const
{
    return handlerBox.getHandlerType();
}

void MetaBox::setHandlerType(const std::string& handlerType)
{
    handlerBox.setHandlerType(handlerType);
}

PrimaryItemBox& MetaBox::getPrimaryItemBox()
{
    return primaryItemBox;
}

const PrimaryItemBox& MetaBox::getPrimaryItemBox() const
{
    return primaryItemBox;
}

void MetaBox::setPrimaryItem(std::uint32_t itemId)
{
    primaryItemBox.setItemId(itemId);
}

ItemInfoBox& MetaBox::getItemInfoBox()
{
    return itemInfoBox;
}

const ItemInfoBox& MetaBox::getItemInfoBox() const
{
    return itemInfoBox;
}

void MetaBox::setItemInfoBox(const ItemInfoBox& newItemInfoBox)
{
    itemInfoBox = newItemInfoBox;
}

ItemLocationBox& MetaBox::getItemLocationBox()
{
    return itemLocationBox;
}

const ItemLocationBox& MetaBox::getItemLocationBox() const
{
    return itemLocationBox;
}

ItemReferenceBox& MetaBox::getItemReferenceBox()
{
    return itemReferenceBox;
}

const ItemReferenceBox& MetaBox::getItemReferenceBox() const
{
    return itemReferenceBox;
}

ItemPropertiesBox& MetaBox::getItemPropertiesBox()
{
    return itemPropertiesBox;
}

const ItemPropertiesBox& MetaBox::getItemPropertiesBox() const
{
    return itemPropertiesBox;
}

GroupsListBox& MetaBox::getGroupsListBox()
{
    return groupsListBox;
}

const GroupsListBox& MetaBox::getGroupsListBox() const
{
    return groupsListBox;
}

DataInformationBox& MetaBox::getDataInformationBox()
{
    return dataInformationBox;
}

const DataInformationBox& MetaBox::getDataInformationBox() const
{
    return dataInformationBox;
}

ItemDataBox& MetaBox::getItemDataBox()
{
    return itemDataBox;
}

const ItemDataBox& MetaBox::getItemDataBox() const
{
    return itemDataBox;
}

ProtectionSchemeInfo MetaBox::getProtectionSchemeInfo(std::uint16_t index) const
{
    return itemProtectionBox.getEntry(index);
}

void MetaBox::addItem(std::uint32_t itemId, const std::string& itemType, const std::string& itemName, bool hidden)
{
    ItemInfoEntry entry;
    // Version 2 entries carry the item type as a four-character code, which is the form set here.
    entry.setVersion(2);
    entry.setItemType(itemType);
    entry.setItemId(itemId);
    entry.setItemName(itemName);
    if (hidden) {
        entry.setFlags(hiddenItemFlag);
    }
    itemInfoBox.addItemInfoEntry(entry);
}

void MetaBox::addFileItem(std::uint32_t itemId, const std::string& itemType, const std::string& itemName,
                          std::uint64_t baseOffset)
{
    // The location gets only its base offset, with no extents; extents are added later with
    // addIlocExtent.
    addItem(itemId, itemType, itemName, false);
    itemLocationBox.addLocation(makeLocation(itemId, fileOffsetMethod, baseOffset));
}

void MetaBox::addIloc(std::uint32_t itemId, std::uint64_t offset, std::uint64_t length, std::uint64_t baseOffset)
{
    // Unlike addFileItem, this records no item info entry, only a location with one extent at the
    // given offset and length.
    ItemLocation location = makeLocation(itemId, fileOffsetMethod, baseOffset);
    location.addExtent(makeExtent(offset, length));
    itemLocationBox.addLocation(location);
}

void MetaBox::addIlocExtent(std::uint32_t itemId, std::uint64_t offset, std::uint64_t length)
{
    // Appends an extent to the location of itemId inside itemLocationBox.
    itemLocationBox.addExtent(itemId, makeExtent(offset, length));
}

void MetaBox::addIdatItem(std::uint32_t itemId, const std::string& itemType, const std::string& itemName,
                          const std::vector<std::uint8_t>& data)
{
    // The bytes are stored first, so the offset that addData returns becomes the extent's offset,
    // with data.size() as its length.
    const std::uint32_t offset = itemDataBox.addData(data);
    addItem(itemId, itemType, itemName, false);
    ItemLocation location = makeLocation(itemId, itemDataMethod, 0);
    location.addExtent(makeExtent(offset, data.size()));
    itemLocationBox.addLocation(location);
}

void MetaBox::addIdatExtent(std::uint32_t itemId, const std::vector<std::uint8_t>& data)
{
    // Adds more 'idat' bytes to an item's location; that location must use method 1 for this
    // offset to point into 'idat'.
    const std::uint32_t offset = itemDataBox.addData(data);
    itemLocationBox.addExtent(itemId, makeExtent(offset, data.size()));
}

void MetaBox::addItemReference(FourCCInt referenceType, std::uint32_t fromId, std::uint32_t toId)
{
    itemReferenceBox.add(referenceType, fromId, toId);
}

void MetaBox::addProperty(const std::shared_ptr<Box>& property, const std::vector<std::uint32_t>& itemIds,
                          bool essential)
{
    itemPropertiesBox.addProperty(property, itemIds, essential);
}

// This overload associates a property already in the container, by index, instead of adding a new
// one.
void MetaBox::addProperty(std::uint16_t index, const std::vector<std::uint32_t>& itemIds, bool essential)
{
    itemPropertiesBox.associateProperty(index, itemIds, essential);
}

void MetaBox::addEntityGroup(FourCCInt groupingType, const std::vector<std::uint32_t>& entityIds)
{
    EntityToGroupBox group;
    group.setType(groupingType);
    group.setEntityIds(entityIds);
    groupsListBox.addEntityToGroupBox(group);
}

void MetaBox::writeBox(BitStream& bitstr)
{
    // Each member writes its own header and bytes, and updateSize patches the meta box's size once
    // they all follow.
    writeFullBoxHeader(bitstr);
    handlerBox.writeBox(bitstr);
    primaryItemBox.writeBox(bitstr);
    itemLocationBox.writeBox(bitstr);
    itemProtectionBox.writeBox(bitstr);
    itemInfoBox.writeBox(bitstr);
    itemReferenceBox.writeBox(bitstr);
    itemDataBox.writeBox(bitstr);
    itemPropertiesBox.writeBox(bitstr);
    groupsListBox.writeBox(bitstr);
    updateSize(bitstr);
}

void MetaBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    BoxReading::requireWholeBox(*this, bitstr);
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        // Children may come in any order. A repeated type is parsed into the same member again,
        // and children of other types are read past and dropped.
        BitStream childStream = bitstr.readBox(childType);
        if (Box* member = memberFor(childType)) {
            member->parseBox(childStream);
        }  // other children are not used
    }
}

Box* MetaBox::memberFor(FourCCInt childType)
{
    // Maps each of the ten four-character codes to the member that parses it; a linear scan is
    // enough at this size.
    const std::pair<const char*, Box*> members[] = {
        {"dinf", &dataInformationBox}, {"grpl", &groupsListBox},   {"hdlr", &handlerBox},
        {"idat", &itemDataBox},        {"iinf", &itemInfoBox},     {"iloc", &itemLocationBox},
        {"ipro", &itemProtectionBox},  {"iprp", &itemPropertiesBox}, {"iref", &itemReferenceBox},
        {"pitm", &primaryItemBox},
    };
    for (const auto& [name, member] : members) {
        if (FourCCInt(name) == childType) {
            return member;
        }
    }
    // parseBox skips any child whose type gets nullptr here.
    return nullptr;
}
