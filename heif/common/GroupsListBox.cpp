#include "heif/common/GroupsListBox.h"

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
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt groupType;
        BitStream groupStream = bitstr.readBox(groupType);
        EntityToGroupBox group;
        group.parseBox(groupStream);
        groups.push_back(group);
    }
}
