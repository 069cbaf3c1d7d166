/*
 * Keeps a property box it does not interpret as raw bytes and writes them back as they are.
 */
#include "heif/common/UnknownProperty.h"

UnknownProperty::UnknownProperty(FourCCInt boxType)
    : Box(boxType)
{
}

const std::vector<std::uint8_t>& UnknownProperty::getBytes() const
{
    return bytes;
}

void UnknownProperty::writeBox(BitStream& bitstr)
{
    bitstr.writeBytes(bytes, static_cast<std::uint32_t>(bytes.size()));
}

void UnknownProperty::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    bytes = bitstr.getStorage();
    // Leaves the stream at its end so that the caller sees the whole box as read.
    bitstr.setByteOffset(bitstr.getSize());
}
