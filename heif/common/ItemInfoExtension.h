#pragma once

#include "heif/common/BitStream.h"

#include <memory>

// Base of the extensions a version 1 'infe' entry carries after its extension type.
class ItemInfoExtension
{
public:
    ItemInfoExtension() = default;
    virtual ~ItemInfoExtension() = default;

    virtual void write(BitStream& bitstr) const = 0;
    virtual void parse(BitStream& bitstr) = 0;
    // Entries are values; their extension is copied with them.
    virtual std::unique_ptr<ItemInfoExtension> clone() const = 0;

protected:
    ItemInfoExtension(const ItemInfoExtension&) = default;
    ItemInfoExtension& operator=(const ItemInfoExtension&) = default;
};
