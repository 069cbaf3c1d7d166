/*
 * Holds the 'ftyp' brands and minor version: writing emits the major brand, the 32-bit minor
 * version and each compatible brand as four raw characters, and parsing reads them back, taking
 * compatible brands while at least four bytes remain. Every brand is checked before the header is
 * written, so a bad brand leaves the stream untouched.
 */
#include "heif/common/FileTypeBox.h"

#include "heif/common/BoxReading.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::size_t brandLength = 4;

void requireBrand(const std::string& brand)
{
    // A shorter or longer brand would shift every brand after it.
    if (brand.size() != brandLength) {
        throw std::runtime_error("FileTypeBox: brand '" + brand + "' is not four characters");
    }
}

}  // namespace

FileTypeBox::FileTypeBox()
    : Box(FourCCInt("ftyp"))
{
}

void FileTypeBox::setMajorBrand(const std::string& brand)
{
    majorBrand = brand;
}

const std::string& FileTypeBox::getMajorBrand() const
{
    return majorBrand;
}

void FileTypeBox::setMinorVersion(std::uint32_t version)
{
    minorVersion = version;
}

std::uint32_t FileTypeBox::getMinorVersion() const
{
    return minorVersion;
}

void FileTypeBox::addCompatibleBrand(const std::string& brand)
{
    compatibleBrands.push_back(brand);
}

std::vector<std::string> FileTypeBox::getCompatibleBrands() const
{
    return compatibleBrands;
}

bool FileTypeBox::hasCompatibleBrand(const std::string& brand) const
{
    // Linear search over the list; duplicates are allowed and any one of them matches.
    return std::find(compatibleBrands.begin(), compatibleBrands.end(), brand) != compatibleBrands.end();
}

void FileTypeBox::writeBox(BitStream& bitstr)
{
    requireBrand(majorBrand);
    std::for_each(compatibleBrands.begin(), compatibleBrands.end(), requireBrand);
    writeBoxHeader(bitstr);
    bitstr.writeString(majorBrand);
    bitstr.writeUInt32(minorVersion);
    for (const std::string& brand : compatibleBrands) {
        bitstr.writeString(brand);
    }
    updateSize(bitstr);
}

void FileTypeBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    BoxReading::requireWholeBox(*this, bitstr);
    bitstr.readString(majorBrand, brandLength);
    minorVersion = bitstr.readUInt32();
    // Stops once fewer than four bytes remain, so 1 to 3 trailing bytes are ignored: 'mif1'
    // followed by 'abc' yields only 'mif1'.
    while (bitstr.getBytesLeft() >= brandLength) {
        std::string brand;
        bitstr.readString(brand, brandLength);
        compatibleBrands.push_back(brand);
    }
}
