/*
 * Holds one reference from an item to a list of items, written and read with 16-bit or 32-bit IDs
 * as largeIds chooses. The payload does not record that width, so largeIds must be set to the same
 * value before both writeBox and parseBox. writeBox refuses input the 16-bit layout cannot hold.
 */
#include "heif/common/SingleItemTypeReferenceBox.h"

#include "heif/common/BoxReading.h"

#include <algorithm>
#include <stdexcept>

SingleItemTypeReferenceBox::SingleItemTypeReferenceBox(bool largeIds)
    : Box(FourCCInt(0))
    , largeIds(largeIds)
{
}

void SingleItemTypeReferenceBox::setFromItemId(std::uint32_t itemId)
{
    fromItemId = itemId;
}

std::uint32_t SingleItemTypeReferenceBox::getFromItemId() const
{
    return fromItemId;
}

void SingleItemTypeReferenceBox::addToItemId(std::uint32_t itemId)
{
    toItemIds.push_back(itemId);
}

void SingleItemTypeReferenceBox::clearToItemIds()
{
    toItemIds.clear();
}

std::vector<std::uint32_t> SingleItemTypeReferenceBox::getToItemIds() const
{
    return toItemIds;
}

void SingleItemTypeReferenceBox::setLargeIds(bool large)
{
    largeIds = large;
}

bool SingleItemTypeReferenceBox::getLargeIds() const
{
    return largeIds;
}

void SingleItemTypeReferenceBox::writeBox(BitStream& bitstr)
{
    // Any ID above 0xFFFF, source or target, needs the 32-bit layout.
    const bool hasLargeId = fromItemId > 0xFFFF ||
        std::any_of(toItemIds.begin(), toItemIds.end(), [](std::uint32_t id) { return id > 0xFFFF; });
    if (!largeIds && hasLargeId) {
        throw std::runtime_error("SingleItemTypeReferenceBox: item ID does not fit 16 bits");
    }
    // The target count is written as a 16-bit field.
    if (toItemIds.size() > 0xFFFF) {
        throw std::runtime_error("SingleItemTypeReferenceBox: more than 65535 references");
    }
    const int idBits = largeIds ? 32 : 16;
    writeBoxHeader(bitstr);
    bitstr.writeBits(fromItemId, idBits);
    bitstr.writeUInt16(static_cast<std::uint16_t>(toItemIds.size()));
    for (const std::uint32_t id : toItemIds) {
        bitstr.writeBits(id, idBits);
    }
    updateSize(bitstr);
}

void SingleItemTypeReferenceBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    const int idBits = largeIds ? 32 : 16;
    fromItemId = static_cast<std::uint32_t>(bitstr.readBits(idBits));
    const std::uint16_t count = bitstr.readUInt16();
    // Each ID takes 2 or 4 bytes, so with 16-bit IDs a count of 3 needs 6 bytes left in the box.
    BoxReading::requireCount(count, idBits / 8, bitstr, "SingleItemTypeReferenceBox");
    for (std::uint16_t i = 0; i < count; ++i) {
        toItemIds.push_back(static_cast<std::uint32_t>(bitstr.readBits(idBits)));
    }
}
