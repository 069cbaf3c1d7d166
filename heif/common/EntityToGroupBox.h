#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// An entity group of a 'grpl' box; its box type is the grouping type ('altr', ...).
class EntityToGroupBox : public FullBox
{
public:
    // Draws the group ID from the process-wide ID counter.
    EntityToGroupBox();

    void setGroupId(std::uint32_t groupId);
    std::uint32_t getGroupId() const;
    void setEntityIds(const std::vector<std::uint32_t>& entityIds);
    std::vector<std::uint32_t> getEntityIds() const;

    void writeBox(BitStream& bitstr) override;
    // Takes type, version, flags and group ID from the data.
    void parseBox(BitStream& bitstr) override;

private:
    std::uint32_t groupId;
    std::vector<std::uint32_t> entityIds;
};
