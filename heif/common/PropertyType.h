#pragma once

#include "heif/common/Box.h"

#include <cstdint>
#include <memory>

// Small type codes of the properties the reader interprets.
enum class PropertyType : std::uint32_t
{
    Unknown = 0,
    AuxC = 1,
    AvcC = 2,
    Clap = 3,
    HvcC = 4,
    Imir = 5,
    Irot = 6,
    Ispe = 7,
    LhvC = 8,
    Lsel = 9,
    Oinf = 10,
    Rloc = 11,
    Tols = 12,
};

// The type code of a property box by its four-character code; none gives Unknown.
PropertyType getPropertyType(const Box* property);
PropertyType getPropertyType(const std::shared_ptr<Box>& property);
