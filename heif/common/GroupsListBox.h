#pragma once

#include "heif/common/Box.h"
#include "heif/common/EntityToGroupBox.h"

#include <vector>

// 'grpl': the entity groups of a meta box.
class GroupsListBox : public Box
{
public:
    GroupsListBox();

    void addEntityToGroupBox(const EntityToGroupBox& group);
    const std::vector<EntityToGroupBox>& getEntityToGroupBoxes() const;

    // Writes nothing without groups.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<EntityToGroupBox> groups;
};
