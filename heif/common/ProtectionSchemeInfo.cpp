/*
 * Keeps one protection scheme box as raw bytes, taken whole from the stream on parse and appended
 * unchanged on write.
 */
#include "heif/common/ProtectionSchemeInfo.h"

std::vector<std::uint8_t> ProtectionSchemeInfo::getData() const
{
    return data;
}

void ProtectionSchemeInfo::setData(const std::vector<std::uint8_t>& bytes)
{
    data = bytes;
}

void ProtectionSchemeInfo::write(BitStream& bitstr) const
{
    bitstr.writeBytes(data, static_cast<std::uint32_t>(data.size()));
}

void ProtectionSchemeInfo::parse(BitStream& bitstr)
{
    data = bitstr.getStorage();
    // Moving the offset to the end marks the whole stream as consumed.
    bitstr.setByteOffset(bitstr.getSize());
}
