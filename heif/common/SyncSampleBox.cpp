/*
 * Keeps sync sample numbers in the order they were added or read, with no sorting or duplicate
 * check. The payload is a 32-bit count followed by one 32-bit number for each sample.
 */
#include "heif/common/SyncSampleBox.h"

#include "heif/common/BoxReading.h"

SyncSampleBox::SyncSampleBox()
    : FullBox(FourCCInt("stss"), 0, 0)
{
}

void SyncSampleBox::addSampleNumber(std::uint32_t sampleNumber)
{
    sampleNumbers.push_back(sampleNumber);
}

const std::vector<std::uint32_t>& SyncSampleBox::getSampleNumbers() const
{
    return sampleNumbers;
}

void SyncSampleBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(static_cast<std::uint32_t>(sampleNumbers.size()));
    for (const std::uint32_t number : sampleNumbers) {
        bitstr.writeUInt32(number);
    }
    updateSize(bitstr);
}

void SyncSampleBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint32_t count = bitstr.readUInt32();
    // Four bytes per number; an impossible count fails here, before reserve allocates.
    BoxReading::requireCount(count, 4, bitstr, "SyncSampleBox");
    sampleNumbers.clear();
    sampleNumbers.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        sampleNumbers.push_back(bitstr.readUInt32());
    }
}
