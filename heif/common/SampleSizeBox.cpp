/*
 * Keeps the 'stsz' sizes as a shared size, a sample count and a per-sample list, each set on its
 * own through the accessors. Parsing always fills the list with one size per sample. Writing emits
 * the list only when the shared size is 0, so a shared-size box round-trips with no per-sample
 * bytes.
 */
#include "heif/common/SampleSizeBox.h"

#include "heif/common/BoxReading.h"

#include <stdexcept>

SampleSizeBox::SampleSizeBox()
    : FullBox(FourCCInt("stsz"), 0, 0)
{
}

void SampleSizeBox::setSampleSize(std::uint32_t size)
{
    sampleSize = size;
}

std::uint32_t SampleSizeBox::getSampleSize() const
{
    return sampleSize;
}

void SampleSizeBox::setSampleCount(std::uint32_t count)
{
    sampleCount = count;
}

std::uint32_t SampleSizeBox::getSampleCount() const
{
    return sampleCount;
}

void SampleSizeBox::setEntrySizes(const std::vector<std::uint32_t>& sizes)
{
    entrySizes = sizes;
}

std::vector<std::uint32_t> SampleSizeBox::getEntrySizes() const
{
    return entrySizes;
}

void SampleSizeBox::writeBox(BitStream& bitstr)
{
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(sampleSize);
    bitstr.writeUInt32(sampleCount);
    // A nonzero shared size stands for every sample, so the list is not written; sizes past the
    // sample count are dropped too.
    if (sampleSize == 0) {
        if (entrySizes.size() < sampleCount) {
            throw std::out_of_range("SampleSizeBox::writeBox: fewer entry sizes than samples");
        }
        for (std::uint32_t i = 0; i < sampleCount; ++i) {
            bitstr.writeUInt32(entrySizes[i]);
        }
    }
    updateSize(bitstr);
}

void SampleSizeBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    sampleSize = bitstr.readUInt32();
    sampleCount = bitstr.readUInt32();
    // A shared size needs no bytes per sample, so only the limit bounds the count.
    BoxReading::requireCount(sampleCount, sampleSize == 0 ? 4 : 0, bitstr, "SampleSizeBox");
    entrySizes.clear();
    entrySizes.reserve(sampleCount);
    for (std::uint32_t i = 0; i < sampleCount; ++i) {
        // Example: shared size 500 and count 3 give {500, 500, 500} and read nothing more from the
        // stream.
        entrySizes.push_back(sampleSize != 0 ? sampleSize : bitstr.readUInt32());
    }
}
