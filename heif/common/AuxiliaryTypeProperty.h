#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <string>
#include <vector>

// 'auxC': the kind of an auxiliary image (a URN such as alpha or depth) and its subtype bytes.
class AuxiliaryTypeProperty : public FullBox
{
public:
    AuxiliaryTypeProperty();

    void setAuxType(const std::string& auxType);
    std::string getAuxType() const;
    void setAuxSubType(const std::vector<std::uint8_t>& subType);
    std::vector<std::uint8_t> getAuxSubType() const;

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::string auxType;
    std::vector<std::uint8_t> auxSubType;
};
