/*
 * Holds the entity groups of a 'grpl' box as copies, writing each one as a child box and parsing
 * every child as an entity group whatever its box type.
 */
#include "heif/common/GroupsListBox.h"

#include "heif/common/MemoryBudget.h"

GroupsListBox::GroupsListBox()
    : Box(FourCCInt("grpl"))
{
}

void GroupsListBox::addEntityToGroupBox(const EntityToGroupBox& group)
{
    groups.push_back(group);
}

const std::vector<EntityToGroupBox>& GroupsListBox::getEntityToGroupBoxes() const
{
    return groups;
}

void GroupsListBox::writeBox(BitStream& bitstr)
{
    if (groups.empty()) {
        // With no groups not even the header is written, so the box is absent from the output.
        return;
    }
    writeBoxHeader(bitstr);
    for (EntityToGroupBox& group : groups) {
        group.writeBox(bitstr);
    }
    updateSize(bitstr);
}

void GroupsListBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    MemoryBudget budget(bitstr.getSize(), "GroupsListBox");
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt groupType;
        BitStream groupStream = bitstr.readBox(groupType);
        EntityToGroupBox group;
        group.parseBox(groupStream);
        // Charged after parsing, once the number of entity IDs is known: each group costs its
        // object size plus a block overhead, and each ID 4 bytes.
        budget.spend(1, sizeof(EntityToGroupBox) + MemoryBudget::blockOverhead);
        budget.spend(group.getEntityIds().size(), sizeof(std::uint32_t));
        groups.push_back(group);
    }
}
