#pragma once

#include "heif/common/Box.h"

// 'imir': mirroring of an image item about a vertical or horizontal axis.
class ImageMirror : public Box
{
public:
    ImageMirror();

    // True: axis bit 1, the horizontal axis.
    void setHorizontalAxis(bool horizontal);
    bool getHorizontalAxis() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    bool horizontalAxis = true;
};
