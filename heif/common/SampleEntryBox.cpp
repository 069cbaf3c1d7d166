/*
 * Writes and reads the fields that every sample entry starts with: after the plain box header come
 * six zero bytes and then the 16-bit data reference index.
 */
#include "heif/common/SampleEntryBox.h"

namespace {

constexpr int reservedBytes = 6;

}  // namespace

SampleEntryBox::SampleEntryBox(FourCCInt boxType)
    : Box(boxType)
{
}

void SampleEntryBox::setDataReferenceIndex(std::uint16_t index)
{
    dataReferenceIndex = index;
}

std::uint16_t SampleEntryBox::getDataReferenceIndex() const
{
    return dataReferenceIndex;
}

void SampleEntryBox::writeBox(BitStream& bitstr)
{
    writeBoxHeader(bitstr);
    for (int i = 0; i < reservedBytes; ++i) {
        bitstr.writeUInt8(0);
    }
    bitstr.writeUInt16(dataReferenceIndex);
}

void SampleEntryBox::parseBox(BitStream& bitstr)
{
    parseBoxHeader(bitstr);
    // Reserved bytes are skipped on read and always written back as zeros, whatever the file held.
    bitstr.skipBytes(reservedBytes);
    dataReferenceIndex = bitstr.readUInt16();
}
