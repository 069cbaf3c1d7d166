#pragma once

#include "heif/common/Box.h"

// 'irot': anti-clockwise rotation of an image item in steps of 90 degrees.
class ImageRotation : public Box
{
public:
    ImageRotation();

    // Degrees: 0, 90, 180 or 270.
    void setAngle(int angle);
    int getAngle() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    int angle = 0;
};
