#pragma once

#include "heif/common/PropertyType.h"

#include <cstdint>

// One association of an item with a property, as the reader gets it.
struct ItemPropertyInfo
{
    PropertyType type = PropertyType::Unknown;
    std::uint32_t index = 0;  // 0-based position in 'ipco'
    bool essential = false;

    friend bool operator==(const ItemPropertyInfo&, const ItemPropertyInfo&) = default;
};
