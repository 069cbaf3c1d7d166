/*
 * Stores one 16-bit layer ID as the 'lsel' property and reads or writes it directly after the box
 * header.
 */
#include "heif/common/LayerSelectorProperty.h"

// The default selects layer 0.
LayerSelectorProperty::LayerSelectorProperty()
    : LayerSelectorProperty(0)
{
}

LayerSelectorProperty::LayerSelectorProperty(std::uint16_t layerId)
    : Box(FourCCInt("lsel"))
    , layerId(layerId)
{
}

std::uint16_t LayerSelectorProperty::getLayerId() const
{
    return layerId;
}

void LayerSelectorProperty::setLayerId(std::uint16_t newLayerId)
{
    layerId = newLayerId;
}

void LayerSelectorProperty::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    bitstr.writeUInt16(layerId);
    updateSize(bitstr);
}

void LayerSelectorProperty::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // Exactly two bytes are read, and anything after them in the box is left unread.
    layerId = bitstr.readUInt16();
}
