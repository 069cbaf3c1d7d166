#pragma once

#include "heif/common/DataInformationBox.h"
#include "heif/common/FullBox.h"
#include "heif/common/GroupsListBox.h"
#include "heif/common/HandlerBox.h"
#include "heif/common/ItemDataBox.h"
#include "heif/common/ItemInfoBox.h"
#include "heif/common/ItemLocationBox.h"
#include "heif/common/ItemPropertiesBox.h"
#include "heif/common/ItemProtectionBox.h"
#include "heif/common/ItemReferenceBox.h"
#include "heif/common/PrimaryItemBox.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// 'meta': the container of an item-based image collection. It owns one box of
// each item-level kind and offers a small builder API on top of them.
class MetaBox : public FullBox
{
public:
    MetaBox();

    std::string getHandlerType() const;
    void setHandlerType(const std::string& handlerType);

    PrimaryItemBox& getPrimaryItemBox();
    const PrimaryItemBox& getPrimaryItemBox() const;
    void setPrimaryItem(std::uint32_t itemId);
    ItemInfoBox& getItemInfoBox();
    const ItemInfoBox& getItemInfoBox() const;
    void setItemInfoBox(const ItemInfoBox& itemInfoBox);
    ItemLocationBox& getItemLocationBox();
    const ItemLocationBox& getItemLocationBox() const;
    ItemReferenceBox& getItemReferenceBox();
    const ItemReferenceBox& getItemReferenceBox() const;
    ItemPropertiesBox& getItemPropertiesBox();
    const ItemPropertiesBox& getItemPropertiesBox() const;
    GroupsListBox& getGroupsListBox();
    const GroupsListBox& getGroupsListBox() const;
    DataInformationBox& getDataInformationBox();
    const DataInformationBox& getDataInformationBox() const;
    ItemDataBox& getItemDataBox();
    const ItemDataBox& getItemDataBox() const;
    // The 'ipro' entry at a 0-based index; std::out_of_range past the end.
    ProtectionSchemeInfo getProtectionSchemeInfo(std::uint16_t index) const;

    void addItem(std::uint32_t itemId, const std::string& itemType, const std::string& itemName, bool hidden);
    void addFileItem(std::uint32_t itemId, const std::string& itemType, const std::string& itemName,
                     std::uint64_t baseOffset);
    void addIloc(std::uint32_t itemId, std::uint64_t offset, std::uint64_t length, std::uint64_t baseOffset);
    void addIlocExtent(std::uint32_t itemId, std::uint64_t offset, std::uint64_t length);
    void addIdatItem(std::uint32_t itemId, const std::string& itemType, const std::string& itemName,
                     const std::vector<std::uint8_t>& data);
    void addIdatExtent(std::uint32_t itemId, const std::vector<std::uint8_t>& data);
    void addItemReference(FourCCInt referenceType, std::uint32_t fromId, std::uint32_t toId);
    void addProperty(const std::shared_ptr<Box>& property, const std::vector<std::uint32_t>& itemIds, bool essential);
    void addProperty(std::uint16_t index, const std::vector<std::uint32_t>& itemIds, bool essential);
    void addEntityGroup(FourCCInt groupingType, const std::vector<std::uint32_t>& entityIds);

    // Writes every member but 'dinf'; empty 'iref', 'idat', 'ipro' and 'grpl' leave no trace.
    void writeBox(BitStream& bitstr) override;
    // Children of other types are skipped; std::out_of_range when the box is cut short.
    void parseBox(BitStream& bitstr) override;

private:
    // The member that parses a child of that type, or none.
    Box* memberFor(FourCCInt childType);

    HandlerBox handlerBox;
    PrimaryItemBox primaryItemBox;
    DataInformationBox dataInformationBox;
    ItemLocationBox itemLocationBox;
    ItemProtectionBox itemProtectionBox;
    ItemInfoBox itemInfoBox;
    ItemReferenceBox itemReferenceBox;
    ItemDataBox itemDataBox;
    ItemPropertiesBox itemPropertiesBox;
    GroupsListBox groupsListBox;
};
