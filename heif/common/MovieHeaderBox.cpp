#include "heif/common/MovieHeaderBox.h"

#include "heif/common/UnityMatrix.h"

#include <stdexcept>

namespace {

constexpr std::uint32_t rateOne = 0x00010000;
constexpr std::uint16_t volumeFull = 0x0100;
constexpr std::uint32_t matrixSize = 9;
constexpr std::uint32_t preDefinedWords = 6;

}  // namespace

MovieHeaderBox::MovieHeaderBox()
    : FullBox(FourCCInt("mvhd"), 0, 0)
    , matrix(unityMatrix())
{
}

void MovieHeaderBox::setCreationTime(std::uint32_t time)
{
    creationTime = time;
}

std::uint32_t MovieHeaderBox::getCreationTime() const
{
    return creationTime;
}

void MovieHeaderBox::setModificationTime(std::uint32_t time)
{
    modificationTime = time;
}

std::uint32_t MovieHeaderBox::getModificationTime() const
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

void MovieHeaderBox::setDuration(std::uint32_t newDuration)
{
    duration = newDuration;
}

std::uint32_t MovieHeaderBox::getDuration() const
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
    writeFullBoxHeader(bitstr);
    bitstr.writeUInt32(creationTime);
    bitstr.writeUInt32(modificationTime);
    bitstr.writeUInt32(timeScale);
    bitstr.writeUInt32(duration);
    bitstr.writeUInt32(rateOne);
    bitstr.writeUInt16(volumeFull);
    bitstr.writeUInt16(0);
    bitstr.writeUInt32(0);
    bitstr.writeUInt32(0);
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
    if (getVersion() != 0) {
        throw std::runtime_error("MovieHeaderBox::parseBox() supports only 'mvhd' version 0");
    }
    creationTime = bitstr.readUInt32();
    modificationTime = bitstr.readUInt32();
    timeScale = bitstr.readUInt32();
    if (timeScale == 0) {
        throw std::runtime_error("MovieHeaderBox::parseBox() time scale 0");
    }
    duration = bitstr.readUInt32();
    bitstr.skipBytes(4 + 2 + 2 + 4 + 4);  // rate, volume, reserved
    for (std::int32_t& value : matrix) {
        value = static_cast<std::int32_t>(bitstr.readUInt32());
    }
    bitstr.skipBytes(4 * preDefinedWords);
    nextTrackId = bitstr.readUInt32();
}
