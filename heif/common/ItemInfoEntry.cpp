/*
 * Reads and writes one 'infe' entry whose layout depends on its version. Versions 0 and 1 carry a
 * 16-bit ID and content type and encoding strings, and version 1 may add an extension type plus an
 * FDItemInfoExtension. Versions 2 and 3 carry a 16- or 32-bit ID, a four-character item type and a
 * name, followed by extra strings only for "mime" and "uri " types. writeBox first settles and
 * checks the version and then writes the fields, and parseBox reads them back in the same order.
 * The extension is owned through a unique_ptr and cloned when the entry is copied.
 */
#include "heif/common/ItemInfoEntry.h"

#include "heif/common/BoxReading.h"
#include "heif/common/FDItemInfoExtension.h"

#include <stdexcept>

namespace {

// Compared with itemType to pick the typed fields. The "uri " type carries a trailing space to
// make four characters.
const std::string mimeType = "mime";
const std::string uriType = "uri ";

}  // namespace

ItemInfoEntry::ItemInfoEntry()
    : FullBox(FourCCInt("infe"), 0, 0)
{
}

// A deep copy: clone gives the new entry its own extension, so removing or changing the extension
// on one entry leaves the other intact.
ItemInfoEntry::ItemInfoEntry(const ItemInfoEntry& other)
    : FullBox(other)
    , itemId(other.itemId)
    , itemProtectionIndex(other.itemProtectionIndex)
    , itemName(other.itemName)
    , contentType(other.contentType)
    , contentEncoding(other.contentEncoding)
    , extensionType(other.extensionType)
    , itemInfoExtension(other.itemInfoExtension ? other.itemInfoExtension->clone() : nullptr)
    , itemType(other.itemType)
    , itemUriType(other.itemUriType)
{
}

ItemInfoEntry& ItemInfoEntry::operator=(const ItemInfoEntry& other)
{
    if (this != &other) {
        // Building the full copy first means that a throwing clone leaves *this unchanged.
        ItemInfoEntry copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ItemInfoEntry::~ItemInfoEntry() = default;

void ItemInfoEntry::setItemId(std::uint32_t newItemId)
{
    itemId = newItemId;
}

std::uint32_t ItemInfoEntry::getItemId() const
{
    return itemId;
}

void ItemInfoEntry::setItemProtectionIndex(std::uint16_t index)
{
    itemProtectionIndex = index;
}

std::uint16_t ItemInfoEntry::getItemProtectionIndex() const
{
    return itemProtectionIndex;
}

void ItemInfoEntry::setItemName(const std::string& name)
{
    itemName = name;
}

std::string ItemInfoEntry::getItemName() const
{
    return itemName;
}

void ItemInfoEntry::setContentType(const std::string& newContentType)
{
    contentType = newContentType;
}

std::string ItemInfoEntry::getContentType() const
{
    return contentType;
}

void ItemInfoEntry::setContentEncoding(const std::string& newContentEncoding)
{
    contentEncoding = newContentEncoding;
}

std::string ItemInfoEntry::getContentEncoding() const
{
    return contentEncoding;
}

void ItemInfoEntry::setExtensionType(const std::string& newExtensionType)
{
    extensionType = newExtensionType;
}

std::string ItemInfoEntry::getExtensionType() const
{
    return extensionType;
}

void ItemInfoEntry::setItemType(const std::string& newItemType)
{
    itemType = newItemType;
}

std::string ItemInfoEntry::getItemType() const
{
    return itemType;
}

void ItemInfoEntry::setItemUriType(const std::string& uriTypeText)
{
    itemUriType = uriTypeText;
}

std::string ItemInfoEntry::getItemUriType() const
{
    return itemUriType;
}

void ItemInfoEntry::setItemInfoExtension(std::unique_ptr<ItemInfoExtension> extension)
{
    itemInfoExtension = std::move(extension);
}

const ItemInfoExtension* ItemInfoEntry::getItemInfoExtension() const
{
    return itemInfoExtension.get();
}

void ItemInfoEntry::chooseVersionForId()
{
    // An ID that fits 16 bits needs no change at any version.
    if (itemId <= 0xFFFF) {
        return;
    }
    // Versions 0 and 1 have only a 16-bit ID field, so an ID such as 0x10001 cannot be written.
    if (getVersion() < 2) {
        throw std::runtime_error("ItemInfoEntry: item ID above 0xFFFF needs version 3");
    }
    // Version 3 already has 32 bits. Versions 4 and above keep their version and write no ID.
    if (getVersion() == 2) {
        setVersion(3);
    }
}

void ItemInfoEntry::writeBox(BitStream& bitstr)
{
    chooseVersionForId();
    // writeString writes no terminator, while the reader takes exactly four characters. Any other
    // length would misalign the extension fields.
    if (getVersion() == 1 && itemInfoExtension && extensionType.size() != 4) {
        throw std::runtime_error("ItemInfoEntry: extension type is not four characters");
    }
    // parseFields reads the item type back as exactly four bytes.
    if (getVersion() >= 2 && itemType.size() != 4) {
        throw std::runtime_error("ItemInfoEntry: item type is not four characters");
    }
    // The version must be final before the header, because the header carries it.
    writeFullBoxHeader(bitstr);
    writeFields(bitstr);
    updateSize(bitstr);
}

void ItemInfoEntry::writeFields(BitStream& bitstr)
{
    const std::uint8_t version = getVersion();
    if (version < 2) {
        // When called through writeBox, chooseVersionForId has already rejected IDs above 0xFFFF
        // here, so the cast loses nothing.
        bitstr.writeUInt16(static_cast<std::uint16_t>(itemId));
        bitstr.writeUInt16(itemProtectionIndex);
        bitstr.writeNullTerminatedString(itemName);
        bitstr.writeNullTerminatedString(contentType);
        // Versions 0 and 1 always write the encoding, even when empty (a single zero byte).
        // Version 2 mime entries leave an empty one out.
        bitstr.writeNullTerminatedString(contentEncoding);
        // The extension of a version 1 entry is optional.
        if (version == 1 && itemInfoExtension) {
            bitstr.writeString(extensionType);
            itemInfoExtension->write(bitstr);
        }
        return;
    }
    // Versions 4 and above write no ID field at all.
    if (version == 2) {
        bitstr.writeUInt16(static_cast<std::uint16_t>(itemId));
    } else if (version == 3) {
        bitstr.writeUInt32(itemId);
    }
    bitstr.writeUInt16(itemProtectionIndex);
    bitstr.writeString(itemType);
    bitstr.writeNullTerminatedString(itemName);
    writeTypedFields(bitstr);
}

void ItemInfoEntry::writeTypedFields(BitStream& bitstr)
{
    if (itemType == mimeType) {
        bitstr.writeNullTerminatedString(contentType);
        // Optional: left out when empty, as most writers do.
        if (!contentEncoding.empty()) {
            bitstr.writeNullTerminatedString(contentEncoding);
        }
    } else if (itemType == uriType) {
        bitstr.writeNullTerminatedString(itemUriType);
    }
}

void ItemInfoEntry::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    parseFields(bitstr);
}

void ItemInfoEntry::parseFields(BitStream& bitstr)
{
    const std::uint8_t version = getVersion();
    if (version < 2) {
        itemId = bitstr.readUInt16();
        itemProtectionIndex = bitstr.readUInt16();
        bitstr.readNullTerminatedString(itemName);
        bitstr.readNullTerminatedString(contentType);
        // Versions 0 and 1 read the encoding in the same optional way as mime entries.
        contentEncoding = BoxReading::readOptionalString(bitstr);
        // Any bytes left after the encoding are taken as the extension: a four-character type,
        // then an FDItemInfoExtension, whatever that type says.
        if (version == 1 && bitstr.getBytesLeft() > 0) {
            bitstr.readString(extensionType, 4);
            auto extension = std::make_unique<FDItemInfoExtension>();
            extension->parse(bitstr);
            itemInfoExtension = std::move(extension);
        }
        return;
    }
    if (version == 2) {
        itemId = bitstr.readUInt16();
    } else if (version == 3) {
        itemId = bitstr.readUInt32();
    }
    itemProtectionIndex = bitstr.readUInt16();
    // A fixed four bytes with no terminator.
    bitstr.readString(itemType, 4);
    bitstr.readNullTerminatedString(itemName);
    parseTypedFields(bitstr);
}

void ItemInfoEntry::parseTypedFields(BitStream& bitstr)
{
    if (itemType == mimeType) {
        bitstr.readNullTerminatedString(contentType);
        // content_encoding is optional: read it only when this entry still has bytes.
        contentEncoding = BoxReading::readOptionalString(bitstr);
    } else if (itemType == uriType) {
        // Other types have no trailing fields, and any bytes still left in the entry are not read.
        bitstr.readNullTerminatedString(itemUriType);
    }
}
