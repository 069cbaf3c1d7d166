/*
 * Reads and writes the 'pitm' full box, whose primary item ID is a 16-bit field in version 0 and a
 * 32-bit field in any other version.
 */
#include "heif/common/PrimaryItemBox.h"

PrimaryItemBox::PrimaryItemBox()
    : FullBox(FourCCInt("pitm"), 0, 0)
{
}

void PrimaryItemBox::setItemId(std::uint32_t newItemId)
{
    itemId = newItemId;
}

std::uint32_t PrimaryItemBox::getItemId() const
{
    return itemId;
}

void PrimaryItemBox::writeBox(BitStream& bitstr)
{
    // The version only ever grows here, so a box already at version 1 keeps writing 32 bits even
    // for a small ID.
    if (getVersion() == 0 && itemId > 0xFFFF) {
        setVersion(1);
    }
    writeFullBoxHeader(bitstr);
    if (getVersion() == 0) {
        bitstr.writeUInt16(static_cast<std::uint16_t>(itemId));
    } else {
        bitstr.writeUInt32(itemId);
    }
    updateSize(bitstr);
}

void PrimaryItemBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    itemId = getVersion() == 0 ? bitstr.readUInt16() : bitstr.readUInt32();
}
