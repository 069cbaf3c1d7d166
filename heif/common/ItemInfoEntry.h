#pragma once

#include "heif/common/FullBox.h"
#include "heif/common/ItemInfoExtension.h"

#include <cstdint>
#include <memory>
#include <string>

// 'infe': what one item is (ID, type, name, content type); the wire form
// depends on the entry's version.
class ItemInfoEntry : public FullBox
{
public:
    ItemInfoEntry();
    ItemInfoEntry(const ItemInfoEntry& other);
    ItemInfoEntry& operator=(const ItemInfoEntry& other);
    ItemInfoEntry(ItemInfoEntry&&) = default;
    ItemInfoEntry& operator=(ItemInfoEntry&&) = default;
    ~ItemInfoEntry() override;

    void setItemId(std::uint32_t itemId);
    std::uint32_t getItemId() const;
    void setItemProtectionIndex(std::uint16_t index);
    std::uint16_t getItemProtectionIndex() const;
    void setItemName(const std::string& name);
    std::string getItemName() const;
    void setContentType(const std::string& contentType);
    std::string getContentType() const;
    void setContentEncoding(const std::string& contentEncoding);
    std::string getContentEncoding() const;
    void setExtensionType(const std::string& extensionType);
    std::string getExtensionType() const;
    void setItemType(const std::string& itemType);
    std::string getItemType() const;
    void setItemUriType(const std::string& uriType);
    std::string getItemUriType() const;
    // The extension of a version 1 entry; none otherwise.
    void setItemInfoExtension(std::unique_ptr<ItemInfoExtension> extension);
    const ItemInfoExtension* getItemInfoExtension() const;

    // Throws std::runtime_error for a type that is not four characters or an
    // ID that the version cannot hold (a version 2 entry with an ID above
    // 0xFFFF is written as version 3). A version 1 entry without an extension
    // is written without the optional extension fields.
    void writeBox(BitStream& bitstr) override;
    // Reads within the stream it is given: one whole entry.
    void parseBox(BitStream& bitstr) override;

private:
    void writeFields(BitStream& bitstr);
    void writeTypedFields(BitStream& bitstr);
    void parseFields(BitStream& bitstr);
    void parseTypedFields(BitStream& bitstr);
    void chooseVersionForId();

    std::uint32_t itemId = 0;
    std::uint16_t itemProtectionIndex = 0;
    std::string itemName;
    std::string contentType;
    std::string contentEncoding;
    std::string extensionType;
    std::unique_ptr<ItemInfoExtension> itemInfoExtension;
    std::string itemType;
    std::string itemUriType;
};
