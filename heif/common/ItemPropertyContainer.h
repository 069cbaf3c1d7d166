#pragma once

#include "heif/common/Box.h"

#include <cstdint>
#include <memory>
#include <vector>

// 'ipco': the ordered property boxes; position + 1 is the index 'ipma' uses.
class ItemPropertyContainer : public Box
{
public:
    ItemPropertyContainer();

    // The property at a 0-based index, or none past the end.
    std::shared_ptr<Box> getProperty(std::uint32_t index) const;
    std::uint32_t getPropertyCount() const;
    // Returns the 0-based index; an 'ispe' equal in size to one already held
    // is not added again and the first one's index comes back.
    std::uint32_t addProperty(const std::shared_ptr<Box>& property);

    void writeBox(BitStream& bitstr) override;
    // Properties of types it does not interpret keep their place and bytes.
    void parseBox(BitStream& bitstr) override;

private:
    std::vector<std::shared_ptr<Box>> properties;
};
