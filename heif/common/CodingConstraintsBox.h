#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>

// 'ccst': how the samples of an image sequence may be predicted.
class CodingConstraintsBox : public FullBox
{
public:
    CodingConstraintsBox();

    void setAllRefPicsIntra(bool value);
    bool getAllRefPicsIntra() const;
    void setIntraPredUsed(bool value);
    bool getIntraPredUsed() const;
    // A 4-bit field: values above 15 are stored as 15.
    void setMaxRefPerPic(std::uint8_t value);
    std::uint8_t getMaxRefPerPic() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    bool allRefPicsIntra = false;
    bool intraPredUsed = false;
    std::uint8_t maxRefPerPic = 0;
};
