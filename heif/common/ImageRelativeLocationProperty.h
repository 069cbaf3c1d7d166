#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>

// 'rloc': the position of an image item relative to the image it belongs to.
class ImageRelativeLocationProperty : public FullBox
{
public:
    ImageRelativeLocationProperty();

    void setHorizontalOffset(std::uint32_t offset);
    std::uint32_t getHorizontalOffset() const;
    void setVerticalOffset(std::uint32_t offset);
    std::uint32_t getVerticalOffset() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::uint32_t horizontalOffset = 0;
    std::uint32_t verticalOffset = 0;
};
