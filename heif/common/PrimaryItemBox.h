#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>

// 'pitm': the ID of the primary item of a meta box.
class PrimaryItemBox : public FullBox
{
public:
    PrimaryItemBox();

    void setItemId(std::uint32_t itemId);
    std::uint32_t getItemId() const;

    // An ID above 0xFFFF moves a version 0 box to version 1 (32-bit ID).
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::uint32_t itemId = 0;
};
