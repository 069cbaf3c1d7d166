#pragma once

#include "heif/common/Box.h"

#include <cstdint>
#include <string>
#include <vector>

// 'ftyp': the major brand, minor version and compatible brands of a file.
class FileTypeBox : public Box
{
public:
    FileTypeBox();

    void setMajorBrand(const std::string& brand);
    const std::string& getMajorBrand() const;
    void setMinorVersion(std::uint32_t version);
    std::uint32_t getMinorVersion() const;
    void addCompatibleBrand(const std::string& brand);
    std::vector<std::string> getCompatibleBrands() const;
    // Exact, case-sensitive match.
    bool hasCompatibleBrand(const std::string& brand) const;

    // Throws std::runtime_error, writing nothing, when a brand is not four characters.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::string majorBrand;
    std::uint32_t minorVersion = 0;
    std::vector<std::string> compatibleBrands;
};
