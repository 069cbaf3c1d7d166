/*
 * Holds an entity group: after the full box header, a 32-bit group ID, a 32-bit count and that
 * many 32-bit entity IDs. A new box starts as 'altr' version 0 with a group ID drawn in the
 * constructor; parsing replaces the ID and the ID list with the values in the data.
 */
#include "heif/common/EntityToGroupBox.h"

#include "heif/common/BoxReading.h"
#include "heif/common/IdCounter.h"

EntityToGroupBox::EntityToGroupBox()
    : FullBox(FourCCInt("altr"), 0, 0)
    , groupId(static_cast<std::uint32_t>(getNextId(0)))
{
}

void EntityToGroupBox::setGroupId(std::uint32_t newGroupId)
{
    groupId = newGroupId;
}

std::uint32_t EntityToGroupBox::getGroupId() const
{
    return groupId;
}

void EntityToGroupBox::setEntityIds(const std::vector<std::uint32_t>& newEntityIds)
{
    entityIds = newEntityIds;
}

std::vector<std::uint32_t> EntityToGroupBox::getEntityIds() const
{
    return entityIds;
}

void EntityToGroupBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(groupId);
    bitstr.writeUInt32(static_cast<std::uint32_t>(entityIds.size()));
    for (const std::uint32_t id : entityIds) {
        bitstr.writeUInt32(id);
    }
    updateSize(bitstr);
}

void EntityToGroupBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    groupId = bitstr.readUInt32();
    const std::uint32_t count = bitstr.readUInt32();
    // Each entity ID takes 4 bytes, so the count is checked against 4 bytes per ID before any are
    // read.
    BoxReading::requireCount(count, 4, bitstr, "EntityToGroupBox");
    // Cleared so a second parse does not keep IDs from an earlier one.
    entityIds.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        entityIds.push_back(bitstr.readUInt32());
    }
}
