/*
 * Writes and parses the 'iloc' box. It begins with four field widths in bytes, packed as 4-bit
 * values, followed by per-item records: ID, construction method, data reference index, base offset
 * and extents. Items stay in insertion order in a vector and are found by a linear search on ID,
 * so a duplicate ID leaves lookups returning the first match. writeBox raises the version as the
 * items require before writing the header. parseBox reads the same layout, appends to the items
 * already held, checks counts against the remaining bytes and bounds memory.
 */
#include "heif/common/ItemLocationBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/Limits.h"
#include "heif/common/MemoryBudget.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The widest field allowed is 8 bytes, or 64 bits.
constexpr std::uint8_t maxFieldBytes = 8;

void writeSized(BitStream& bitstr, std::uint64_t value, std::uint8_t sizeInBytes)
{
    if (sizeInBytes > maxFieldBytes) {
        throw std::runtime_error("ItemLocationBox: field size above 8 bytes");
    }
    // The size < 8 guard avoids a 64-bit shift. With size 2 the value 0x10000 shifts to 1 and is
    // rejected. Size 0 accepts only 0.
    if (sizeInBytes < maxFieldBytes && (value >> (8u * sizeInBytes)) != 0) {
        throw std::runtime_error("ItemLocationBox: value does not fit its field size");
    }
    // A width of 0 writes no bits, leaving the field absent.
    bitstr.writeBits(value, 8 * sizeInBytes);
}

std::uint64_t readSized(BitStream& bitstr, std::uint8_t sizeInBytes)
{
    if (sizeInBytes > maxFieldBytes) {
        throw std::runtime_error("ItemLocationBox: field size above 8 bytes");
    }
    return bitstr.readBits(8 * sizeInBytes);
}

}  // namespace

ItemLocationBox::ItemLocationBox()
    : FullBox(FourCCInt("iloc"), 0, 0)
{
}

void ItemLocationBox::setOffsetSize(std::uint8_t size)
{
    offsetSize = size;
}

std::uint8_t ItemLocationBox::getOffsetSize() const
{
    return offsetSize;
}

void ItemLocationBox::setLengthSize(std::uint8_t size)
{
    lengthSize = size;
}

std::uint8_t ItemLocationBox::getLengthSize() const
{
    return lengthSize;
}

void ItemLocationBox::setBaseOffsetSize(std::uint8_t size)
{
    baseOffsetSize = size;
}

std::uint8_t ItemLocationBox::getBaseOffsetSize() const
{
    return baseOffsetSize;
}

void ItemLocationBox::setIndexSize(std::uint8_t size)
{
    indexSize = size;
}

std::uint8_t ItemLocationBox::getIndexSize() const
{
    return indexSize;
}

std::uint32_t ItemLocationBox::getItemCount() const
{
    return static_cast<std::uint32_t>(items.size());
}

void ItemLocationBox::addLocation(const ItemLocation& location)
{
    // The construction method field exists only from version 1, so a non-zero method raises a
    // version 0 box. The version is never lowered here.
    if (location.getConstructionMethod() != 0 && getVersion() == 0) {
        setVersion(1);
    }
    items.push_back(location);
}

ItemLocationBox::ItemLocationList::iterator ItemLocationBox::findMutableItem(std::uint32_t itemId)
{
    return std::find_if(items.begin(), items.end(),
                        [itemId](const ItemLocation& item) { return item.getItemId() == itemId; });
}

void ItemLocationBox::addExtent(std::uint32_t itemId, const ItemLocationExtent& extent)
{
    const auto found = findMutableItem(itemId);
    if (found == items.end()) {
        // An unknown ID throws here, whereas setItemDataReferenceIndex returns false.
        throw std::runtime_error("ItemLocationBox::addExtent() invalid item id");
    }
    found->addExtent(extent);
}

ItemLocationBox::ItemLocationList::const_iterator ItemLocationBox::findItem(std::uint32_t itemId) const
{
    return std::find_if(items.begin(), items.end(),
                        [itemId](const ItemLocation& item) { return item.getItemId() == itemId; });
}

bool ItemLocationBox::hasItemIdEntry(std::uint32_t itemId) const
{
    return findItem(itemId) != items.end();
}

bool ItemLocationBox::setItemDataReferenceIndex(std::uint32_t itemId, std::uint16_t dataReferenceIndex)
{
    const auto found = findMutableItem(itemId);
    if (found == items.end()) {
        return false;
    }
    found->setDataReferenceIndex(dataReferenceIndex);
    return true;
}

const ItemLocationBox::ItemLocationList& ItemLocationBox::getItemLocations() const
{
    return items;
}

const ItemLocation& ItemLocationBox::getItemLocationForID(std::uint32_t itemId) const
{
    const auto found = findItem(itemId);
    if (found == items.end()) {
        throw std::runtime_error("ItemLocationBox::getItemLocationForID: invalid item ID");
    }
    return *found;
}

void ItemLocationBox::chooseVersion()
{
    const bool needsMethod = std::any_of(items.begin(), items.end(), [](const ItemLocation& item) {
        return item.getConstructionMethod() != 0;
    });
    // Versions 0 and 1 hold the item count and the IDs in 16 bits. 65536 items, or any ID of
    // 0x10000 or more, needs version 2.
    const bool needsLargeIds = items.size() > 0xFFFF || std::any_of(items.begin(), items.end(), [](const ItemLocation& item) {
        return item.getItemId() > 0xFFFF;
    });
    if (getVersion() == 0 && needsMethod) {
        setVersion(1);
    }
    if (getVersion() < 2 && needsLargeIds) {
        setVersion(2);
    }
    // Above version 2 only the header and the four widths are written, so such a version is
    // allowed only for an empty box.
    if (getVersion() > 2 && !items.empty()) {
        throw std::runtime_error("ItemLocationBox: items cannot be written above version 2");
    }
}

void ItemLocationBox::writeBox(BitStream& bitstr)
{
    chooseVersion();
    const std::uint8_t version = getVersion();
    writeFullBoxHeader(bitstr);
    bitstr.writeBits(offsetSize, 4);
    bitstr.writeBits(lengthSize, 4);
    bitstr.writeBits(baseOffsetSize, 4);
    // The fourth width exists only in versions 1 and 2; other versions write zero there.
    bitstr.writeBits((version == 1 || version == 2) ? indexSize : 0, 4);
    if (version <= 2) {
        bitstr.writeBits(items.size(), version == 2 ? 32 : 16);
        for (const ItemLocation& location : items) {
            writeItem(bitstr, location);
        }
    }
    updateSize(bitstr);
}

void ItemLocationBox::writeItem(BitStream& bitstr, const ItemLocation& location) const
{
    const std::uint8_t version = getVersion();
    // A per-extent index is written only in versions 1 and 2 and only when its width is non-zero.
    const bool hasIndex = (version == 1 || version == 2) && indexSize > 0;
    if (location.getExtentList().size() > 0xFFFF) {
        throw std::runtime_error("ItemLocationBox: more than 65535 extents for an item");
    }
    bitstr.writeBits(location.getItemId(), version == 2 ? 32 : 16);
    if (version == 1 || version == 2) {
        if (location.getConstructionMethod() > 0xF) {
            throw std::runtime_error("ItemLocationBox: construction method does not fit 4 bits");
        }
        // 12 zero bits then the 4-bit method, together filling 16 bits.
        bitstr.writeBits(0, 12);
        bitstr.writeBits(location.getConstructionMethod(), 4);
    }
    bitstr.writeUInt16(location.getDataReferenceIndex());
    // A base offset wider than baseOffsetSize throws. Size 4 with offset 0x100000000 is one
    // example.
    writeSized(bitstr, location.getBaseOffset(), baseOffsetSize);
    bitstr.writeUInt16(location.getExtentCount());
    for (const ItemLocationExtent& extent : location.getExtentList()) {
        if (hasIndex) {
            writeSized(bitstr, extent.extentIndex, indexSize);
        }
        writeSized(bitstr, extent.extentOffset, offsetSize);
        writeSized(bitstr, extent.extentLength, lengthSize);
    }
}

void ItemLocationBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint8_t version = getVersion();
    // The four 4-bit widths together fill two bytes.
    offsetSize = static_cast<std::uint8_t>(bitstr.readBits(4));
    lengthSize = static_cast<std::uint8_t>(bitstr.readBits(4));
    baseOffsetSize = static_cast<std::uint8_t>(bitstr.readBits(4));
    const auto fourth = static_cast<std::uint8_t>(bitstr.readBits(4));
    // Version 0 ignores the fourth value.
    indexSize = (version == 1 || version == 2) ? fourth : 0;
    // For versions above 2 only the widths are read. No items are parsed and the rest of the box
    // is left unread.
    if (version > 2) {
        return;
    }
    const std::uint32_t count = version == 2 ? bitstr.readUInt32() : bitstr.readUInt16();
    const std::uint64_t idBytes = version == 2 ? 4 : 2;
    const std::uint64_t methodBytes = version == 0 ? 0 : 2;
    // The smallest item that can appear is an ID, an optional method, the data reference index,
    // the base offset and the extent count. Version 1 with a base offset size of 4 gives 2 + 2 + 2
    // + 4 + 2 = 12 bytes per item.
    BoxReading::requireCount(count, idBytes + methodBytes + 2 + baseOffsetSize + 2, bitstr, "ItemLocationBox");
    // The bound covers extents held from an earlier parse into this box too,
    // so that whatever this box holds can be written and read again.
    std::uint64_t zeroWidthExtents = 0;
    for (const ItemLocation& item : items) {
        zeroWidthExtents += item.getExtentList().size();
    }
    // Extents without bytes on the wire have their own bound above.
    const bool extentsHaveBytes = offsetSize + lengthSize + indexSize > 0;
    MemoryBudget budget(bitstr.getSize(), "ItemLocationBox");
    for (std::uint32_t i = 0; i < count; ++i) {
        ItemLocation location = parseItem(bitstr, zeroWidthExtents);
        // The charge follows parseItem, so an item is fully read before its memory is counted.
        budget.spend(1, sizeof(ItemLocation) + MemoryBudget::blockOverhead);
        budget.spend(extentsHaveBytes ? location.getExtentList().size() : 0, sizeof(ItemLocationExtent));
        addLocation(location);
    }
}

ItemLocation ItemLocationBox::parseItem(BitStream& bitstr, std::uint64_t& zeroWidthExtents) const
{
    const std::uint8_t version = getVersion();
    ItemLocation location;
    // The ID is 32 bits in version 2 and 16 bits otherwise.
    location.setItemId(static_cast<std::uint32_t>(bitstr.readBits(version == 2 ? 32 : 16)));
    if (version == 1 || version == 2) {
        bitstr.readBits(12);
        location.setConstructionMethod(static_cast<std::uint32_t>(bitstr.readBits(4)));
    }
    location.setDataReferenceIndex(bitstr.readUInt16());
    location.setBaseOffset(readSized(bitstr, baseOffsetSize));
    const std::uint16_t extentCount = bitstr.readUInt16();
    const bool hasIndex = (version == 1 || version == 2) && indexSize > 0;
    // With no index, offsetSize 4 and lengthSize 4, each extent takes 8 bytes, so 3 extents need
    // 24 bytes.
    const std::uint64_t extentBytes = (hasIndex ? indexSize : 0) + std::uint64_t{offsetSize} + lengthSize;
    if (extentBytes == 0) {
        // Extents without bytes on the wire cost memory but no input: bound them.
        zeroWidthExtents += extentCount;
        // This is a running total across every item in the box, including extents from an earlier
        // parse.
        if (zeroWidthExtents > Limits::maxChildBoxes) {
            throw std::runtime_error("ItemLocationBox: too many extents");
        }
    }
    BoxReading::requireCount(extentCount, extentBytes, bitstr, "ItemLocationBox");
    for (std::uint16_t e = 0; e < extentCount; ++e) {
        ItemLocationExtent extent;
        // Without an index field the extent index is 0.
        extent.extentIndex = hasIndex ? readSized(bitstr, indexSize) : 0;
        extent.extentOffset = readSized(bitstr, offsetSize);
        extent.extentLength = readSized(bitstr, lengthSize);
        location.addExtent(extent);
    }
    return location;
}
