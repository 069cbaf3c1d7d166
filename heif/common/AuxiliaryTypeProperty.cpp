/*
 * Holds an 'auxC' property's type string and subtype bytes and moves them to and from a bit stream
 * as a full box with version 0 and flags 0.
 */
#include "heif/common/AuxiliaryTypeProperty.h"

AuxiliaryTypeProperty::AuxiliaryTypeProperty()
    : FullBox(FourCCInt("auxC"), 0, 0)
{
}

void AuxiliaryTypeProperty::setAuxType(const std::string& newAuxType)
{
    auxType = newAuxType;
}

std::string AuxiliaryTypeProperty::getAuxType() const
{
    return auxType;
}

void AuxiliaryTypeProperty::setAuxSubType(const std::vector<std::uint8_t>& subType)
{
    auxSubType = subType;
}

std::vector<std::uint8_t> AuxiliaryTypeProperty::getAuxSubType() const
{
    return auxSubType;
}

void AuxiliaryTypeProperty::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeNullTerminatedString(auxType);
    bitstr.writeBytes(auxSubType, static_cast<std::uint32_t>(auxSubType.size()));
    updateSize(bitstr);
}

void AuxiliaryTypeProperty::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    bitstr.readNullTerminatedString(auxType);
    auxSubType.clear();
    // The subtype is whatever the stream holds after the string's terminator, so an empty
    // remainder gives an empty subtype. The vector is cleared first so that bytes from an earlier
    // parse do not stay.
    bitstr.readBytes(auxSubType, bitstr.getBytesLeft());
}
