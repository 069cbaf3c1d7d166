/*
 * Declares the 'clap' box with four fraction fields and whole-fraction getters and setters; parse
 * and write keep a fixed field order.
 */
#pragma once

#include "heif/common/Box.h"

#include <cstdint>

// 'clap': the clean aperture (crop) of an image item, as four fractions.
class CleanAperture : public Box
{
public:
    // An unsigned ratio kept as read, with no reduction.
    struct Fraction
    {
        std::uint32_t numerator = 0;
        // Defaults to 1 so that a default fraction is 0/1.
        std::uint32_t denominator = 1;

        // Compares the two members, so 1/2 and 2/4 are unequal.
        friend bool operator==(const Fraction&, const Fraction&) = default;
    };

    CleanAperture();

    void setWidth(const Fraction& width);
    Fraction getWidth() const;
    void setHeight(const Fraction& height);
    Fraction getHeight() const;
    void setHorizOffset(const Fraction& offset);
    Fraction getHorizOffset() const;
    void setVertOffset(const Fraction& offset);
    Fraction getVertOffset() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    Fraction width;
    Fraction height;
    Fraction horizOffset;
    Fraction vertOffset;
};
