#pragma once

#include <cstdint>

// One 'ipma' association: a 1-based 'ipco' index (0 means no property) and its essential flag.
struct AssociationEntry
{
    bool essential = false;
    std::uint16_t propertyIndex = 0;

    friend bool operator==(const AssociationEntry&, const AssociationEntry&) = default;
};
