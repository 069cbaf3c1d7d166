/*
 * Writes and reads the fixed visual fields of a sample entry after the base sample entry fields.
 * Derived entry classes add their own children and finish the box, so writeBox leaves the size
 * alone. parseBox stops after one optional leading 'clap' child and rewinds when the first child
 * is of another type. The clean aperture is shared through a pointer.
 */
#include "heif/common/VisualSampleEntryBox.h"

#include <stdexcept>

namespace {

// 72.0 in 16.16 fixed point, used for both the horizontal and the vertical resolution.
constexpr std::uint32_t resolution72Dpi = 0x00480000;
constexpr std::uint16_t frameCount = 1;
constexpr std::uint16_t depth = 0x0018;
constexpr std::uint16_t preDefinedMinusOne = 0xFFFF;
constexpr std::uint32_t preDefinedWords = 3;

}  // namespace

VisualSampleEntryBox::VisualSampleEntryBox(FourCCInt boxType, const std::string& compressorName)
    : SampleEntryBox(boxType)
    , compressorName(compressorName)
{
}

void VisualSampleEntryBox::setWidth(std::uint16_t newWidth)
{
    width = newWidth;
}

std::uint16_t VisualSampleEntryBox::getWidth() const
{
    return width;
}

void VisualSampleEntryBox::setHeight(std::uint16_t newHeight)
{
    height = newHeight;
}

std::uint16_t VisualSampleEntryBox::getHeight() const
{
    return height;
}

const std::string& VisualSampleEntryBox::getCompressorName() const
{
    return compressorName;
}

std::shared_ptr<const CleanAperture> VisualSampleEntryBox::getCleanAperture() const
{
    return cleanAperture;
}

void VisualSampleEntryBox::setCleanAperture(const CleanAperture& newCleanAperture)
{
    // Stored as a new object, so a pointer handed out earlier by getCleanAperture keeps the old
    // value.
    cleanAperture = std::make_shared<CleanAperture>(newCleanAperture);
}

const CodingConstraintsBox* VisualSampleEntryBox::getCodingConstraintsBox() const
{
    // The base entry has no constraints box; entry classes that have one override this.
    return nullptr;
}

void VisualSampleEntryBox::writeBox(BitStream& bitstr)
{
    // Checked before anything is written, so a throw leaves the stream untouched.
    if (compressorName.size() > COMPRESSORNAME_STRING_LENGTH) {
        throw std::runtime_error("VisualSampleEntryBox::writeBox: compressor name longer than 31 bytes");
    }
    SampleEntryBox::writeBox(bitstr);
    bitstr.writeUInt16(0);  // pre_defined
    bitstr.writeUInt16(0);  // reserved
    // Three zero words; together with the two 16-bit fields above they make the 16 bytes that
    // parseBox skips.
    for (std::uint32_t i = 0; i < preDefinedWords; ++i) {
        bitstr.writeUInt32(0);
    }
    bitstr.writeUInt16(width);
    bitstr.writeUInt16(height);
    bitstr.writeUInt32(resolution72Dpi);
    bitstr.writeUInt32(resolution72Dpi);
    bitstr.writeUInt32(0);  // reserved
    bitstr.writeUInt16(frameCount);
    // For example, a 5-byte name gives a length byte of 5, then the name and 26 zero bytes, 32
    // bytes in all.
    bitstr.writeUInt8(static_cast<std::uint8_t>(compressorName.size()));
    // Padded in the output only: writing leaves the entry as it was.
    std::string padded = compressorName;
    padded.resize(COMPRESSORNAME_STRING_LENGTH, '\0');
    bitstr.writeString(padded);
    bitstr.writeUInt16(depth);
    bitstr.writeUInt16(preDefinedMinusOne);
}

void VisualSampleEntryBox::parseBox(BitStream& bitstr)
{
    SampleEntryBox::parseBox(bitstr);
    // Skips pre_defined, reserved and the three pre_defined words: 2 + 2 + 12 = 16 bytes.
    bitstr.skipBytes(2 + 2 + 4 * preDefinedWords);
    width = bitstr.readUInt16();
    height = bitstr.readUInt16();
    bitstr.skipBytes(4 + 4 + 4 + 2);  // resolutions, reserved, frame_count
    const std::uint8_t nameLength = bitstr.readUInt8();
    if (nameLength > COMPRESSORNAME_STRING_LENGTH) {
        throw std::runtime_error("Too long compressorname string length read from VisualSampleEntry (>31 bytes).");
    }
    // Only the length is checked. The name bytes are skipped, so compressorName keeps the value
    // given to the constructor.
    bitstr.skipBytes(COMPRESSORNAME_STRING_LENGTH);
    bitstr.skipBytes(2 + 2);  // depth, pre_defined

    // Reads the first child only to see whether it is 'clap'.
    if (bitstr.getBytesLeft() > 0) {
        const std::uint32_t childStart = bitstr.getByteOffset();
        FourCCInt childType;
        BitStream child = bitstr.readBox(childType);
        if (!parseCleanApertureChild(childType, child)) {
            bitstr.setByteOffset(childStart);  // the entry class reads it
        }
    }
}

bool VisualSampleEntryBox::parseCleanApertureChild(FourCCInt childType, BitStream& child)
{
    if (childType != FourCCInt("clap")) {
        return false;
    }
    // Parsed into a new object first, so a throw leaves the current aperture as it was.
    auto parsed = std::make_shared<CleanAperture>();
    parsed->parseBox(child);
    cleanAperture = std::move(parsed);
    return true;
}

void VisualSampleEntryBox::writeCleanAperture(BitStream& bitstr) const
{
    if (cleanAperture) {
        CleanAperture copy = *cleanAperture;  // writing updates the size it holds
        copy.writeBox(bitstr);
    }
}
