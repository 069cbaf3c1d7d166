#pragma once

#include "heif/common/FullBox.h"
#include "heif/common/SingleItemTypeReferenceBox.h"

#include <cstdint>
#include <vector>

// 'iref': the typed references between items.
class ItemReferenceBox : public FullBox
{
public:
    ItemReferenceBox();

    // Appends the target to the reference of that type and source, or adds one.
    // std::runtime_error for an ID above 0xFFFF while the box is version 0.
    void add(FourCCInt referenceType, std::uint32_t fromId, std::uint32_t toId);
    void addReference(const SingleItemTypeReferenceBox& reference);
    std::vector<SingleItemTypeReferenceBox> getReferencesByType(FourCCInt referenceType) const;

    // Writes nothing without references. IDs above 0xFFFF (from added
    // references) move a version 0 box to version 1.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    bool hasLargeIds() const;

    std::vector<SingleItemTypeReferenceBox> references;
};
