#pragma once

#include <cstdint>

// One extent of an item's data: where it starts (relative to the item's base
// offset) and how long it is.
struct ItemLocationExtent
{
    std::uint64_t extentIndex = 0;
    std::uint64_t extentOffset = 0;
    std::uint64_t extentLength = 0;

    friend bool operator==(const ItemLocationExtent&, const ItemLocationExtent&) = default;
};
