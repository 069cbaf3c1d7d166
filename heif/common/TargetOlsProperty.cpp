/*
 * Stores one 16-bit output layer set index, 0 when built by the default constructor, and writes it
 * as the only payload field after the full box header.
 */
#include "heif/common/TargetOlsProperty.h"

TargetOlsProperty::TargetOlsProperty()
    : TargetOlsProperty(0)
{
}

TargetOlsProperty::TargetOlsProperty(std::uint16_t targetOlsIndex)
    : FullBox(FourCCInt("tols"), 0, 0)
    , targetOlsIndex(targetOlsIndex)
{
}

std::uint16_t TargetOlsProperty::getTargetOlsIndex() const
{
    return targetOlsIndex;
}

void TargetOlsProperty::setTargetOlsIndex(std::uint16_t index)
{
    targetOlsIndex = index;
}

void TargetOlsProperty::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt16(targetOlsIndex);
    updateSize(bitstr);
}

void TargetOlsProperty::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    targetOlsIndex = bitstr.readUInt16();
}
