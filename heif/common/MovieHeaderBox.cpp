/*
 * Holds the movie header fields and converts them to and from the 'mvhd' layout. The creation
 * time, modification time and duration are 32 bits in version 0 and 64 bits in version 1.
 * HeaderTimes reads and writes those three fields at the width the version selects, and every
 * other field has a fixed size.
 */
#include "heif/common/MovieHeaderBox.h"

#include "heif/common/HeaderTimes.h"
#include "heif/common/UnityMatrix.h"

#include <stdexcept>

namespace {

// Rate, volume, reserved and predefined words are written as these fixed values on every write.
// Parsing skips them, so values read from a file are not kept.
constexpr std::uint32_t rateOne = 0x00010000;
constexpr std::uint16_t volumeFull = 0x0100;
constexpr std::uint32_t matrixSize = 9;
constexpr std::uint32_t preDefinedWords = 6;

}  // namespace

// The matrix starts as the unity matrix, so a header that is never set or parsed still writes a
// full matrix.
MovieHeaderBox::MovieHeaderBox()
    : FullBox(FourCCInt("mvhd"), 0, 0)
    , matrix(unityMatrix())
{
}

void MovieHeaderBox::setCreationTime(std::uint64_t time)
{
    creationTime = time;
}

std::uint64_t MovieHeaderBox::getCreationTime() const
{
    return creationTime;
}

void MovieHeaderBox::setModificationTime(std::uint64_t time)
{
    modificationTime = time;
}

std::uint64_t MovieHeaderBox::getModificationTime() const
{
    return modificationTime;
}

void MovieHeaderBox::setTimeScale(std::uint32_t newTimeScale)
{
    timeScale = newTimeScale;
}

std::uint32_t MovieHeaderBox::getTimeScale() const
{
    return timeScale;
}

void MovieHeaderBox::setDuration(std::uint64_t newDuration)
{
    duration = newDuration;
}

std::uint64_t MovieHeaderBox::getDuration() const
{
    return duration;
}

void MovieHeaderBox::setNextTrackId(std::uint32_t id)
{
    nextTrackId = id;
}

std::uint32_t MovieHeaderBox::getNextTrackId() const
{
    return nextTrackId;
}

void MovieHeaderBox::setMatrix(const std::vector<std::int32_t>& newMatrix)
{
    // Any other length is rejected, since the writer emits one word per element.
    if (newMatrix.size() != matrixSize) {
        throw std::runtime_error("MovieHeaderBox::setMatrix: a matrix has nine values");
    }
    matrix = newMatrix;
}

std::vector<std::int32_t> MovieHeaderBox::getMatrix() const
{
    return matrix;
}

void MovieHeaderBox::writeBox(BitStream& bitstr)
{
    // Promotion happens before the version is read and before the header is written, so the header
    // and all three time fields agree. For example, a duration of 0x100000000 gives 8-byte time
    // fields and a box of 120 bytes instead of 108.
    if (HeaderTimes::needsVersion1({creationTime, modificationTime, duration})) {
        setVersion(1);
    }
    const std::uint8_t version = getVersion();
    writeFullBoxHeader(bitstr);
    HeaderTimes::write(bitstr, version, creationTime);
    HeaderTimes::write(bitstr, version, modificationTime);
    bitstr.writeUInt32(timeScale);
    HeaderTimes::write(bitstr, version, duration);
    bitstr.writeUInt32(rateOne);
    bitstr.writeUInt16(volumeFull);
    bitstr.writeUInt16(0);
    bitstr.writeUInt32(0);
    bitstr.writeUInt32(0);
    // Signed values go out as their 32-bit two's-complement pattern, so -65536 is written as
    // 0xFFFF0000.
    for (const std::int32_t value : matrix) {
        bitstr.writeUInt32(static_cast<std::uint32_t>(value));
    }
    for (std::uint32_t i = 0; i < preDefinedWords; ++i) {
        bitstr.writeUInt32(0);
    }
    bitstr.writeUInt32(nextTrackId);
    updateSize(bitstr);
}

void MovieHeaderBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    // Version 1 (64-bit times) is as valid as 0; refusing it would make the
    // whole file unreadable, its still images and their Exif too.
    const std::uint8_t version = getVersion();
    if (version > 1) {
        throw std::runtime_error("MovieHeaderBox::parseBox() supports only 'mvhd' version 0");
    }
    creationTime = HeaderTimes::read(bitstr, version);
    modificationTime = HeaderTimes::read(bitstr, version);
    timeScale = bitstr.readUInt32();
    // Checked right after the scale is read, before the duration or any later field.
    if (timeScale == 0) {
        throw std::runtime_error("MovieHeaderBox::parseBox() time scale 0");
    }
    duration = HeaderTimes::read(bitstr, version);
    // Skips 16 bytes, the same bytes writeBox emits as rate, volume and three reserved fields.
    bitstr.skipBytes(4 + 2 + 2 + 4 + 4);  // rate, volume, reserved
    // Fills the existing entries in place, so the number of values read equals the matrix's
    // current length.
    for (std::int32_t& value : matrix) {
        value = static_cast<std::int32_t>(bitstr.readUInt32());
    }
    bitstr.skipBytes(4 * preDefinedWords);
    nextTrackId = bitstr.readUInt32();
}
