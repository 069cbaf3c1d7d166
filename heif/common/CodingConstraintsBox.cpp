/*
 * Packs the 'ccst' fields into one 32-bit word after the full box header: one bit for each of the
 * two flags, four bits for the reference count, then 26 reserved zero bits. parseBox reads the
 * same bit layout back.
 */
#include "heif/common/CodingConstraintsBox.h"

#include <algorithm>

namespace {

// The largest value a 4-bit field can hold.
constexpr std::uint8_t maxRefPerPicLimit = 15;

}  // namespace

CodingConstraintsBox::CodingConstraintsBox()
    : FullBox(FourCCInt("ccst"), 0, 0)
{
}

void CodingConstraintsBox::setAllRefPicsIntra(bool value)
{
    allRefPicsIntra = value;
}

bool CodingConstraintsBox::getAllRefPicsIntra() const
{
    return allRefPicsIntra;
}

void CodingConstraintsBox::setIntraPredUsed(bool value)
{
    intraPredUsed = value;
}

bool CodingConstraintsBox::getIntraPredUsed() const
{
    return intraPredUsed;
}

void CodingConstraintsBox::setMaxRefPerPic(std::uint8_t value)
{
    // Clamps, for example 20 to 15, so that writeBits never gets more than 4 bits of value.
    maxRefPerPic = std::min(value, maxRefPerPicLimit);
}

std::uint8_t CodingConstraintsBox::getMaxRefPerPic() const
{
    return maxRefPerPic;
}

void CodingConstraintsBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeBits(allRefPicsIntra ? 1 : 0, 1);
    bitstr.writeBits(intraPredUsed ? 1 : 0, 1);
    bitstr.writeBits(maxRefPerPic, 4);
    // 1 + 1 + 4 + 26 = 32 bits, so the payload ends on a byte boundary.
    bitstr.writeBits(0, 26);
    updateSize(bitstr);
}

void CodingConstraintsBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    allRefPicsIntra = bitstr.readBits(1) != 0;
    intraPredUsed = bitstr.readBits(1) != 0;
    maxRefPerPic = static_cast<std::uint8_t>(bitstr.readBits(4));
    // The reserved bits are read and dropped so the stream moves past the whole word.
    bitstr.readBits(26);
}
