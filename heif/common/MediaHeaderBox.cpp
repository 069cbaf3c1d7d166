/*
 * Reads and writes 'mdhd': creation and modification times, time scale and duration. The times and
 * duration take 32-bit fields under version 0 and 64-bit fields under version 1.
 */
#include "heif/common/MediaHeaderBox.h"

#include "heif/common/HeaderTimes.h"

#include <stdexcept>

MediaHeaderBox::MediaHeaderBox()
    : FullBox(FourCCInt("mdhd"), 0, 0)
{
}

void MediaHeaderBox::setCreationTime(std::uint64_t time)
{
    creationTime = time;
}

std::uint64_t MediaHeaderBox::getCreationTime() const
{
    return creationTime;
}

void MediaHeaderBox::setModificationTime(std::uint64_t time)
{
    modificationTime = time;
}

std::uint64_t MediaHeaderBox::getModificationTime() const
{
    return modificationTime;
}

void MediaHeaderBox::setTimeScale(std::uint32_t newTimeScale)
{
    timeScale = newTimeScale;
}

std::uint32_t MediaHeaderBox::getTimeScale() const
{
    return timeScale;
}

void MediaHeaderBox::setDuration(std::uint64_t newDuration)
{
    duration = newDuration;
}

std::uint64_t MediaHeaderBox::getDuration() const
{
    return duration;
}

void MediaHeaderBox::writeBox(BitStream& bitstr)
{
    // Moves to version 1 when HeaderTimes reports that a time or the duration needs it. The
    // version is never lowered here, so a box parsed as version 1 keeps that layout.
    if (HeaderTimes::needsVersion1({creationTime, modificationTime, duration})) {
        setVersion(1);
    }
    // The version is read after the possible switch, so the header and the field widths agree.
    const std::uint8_t version = getVersion();
    writeFullBoxHeader(bitstr);
    HeaderTimes::write(bitstr, version, creationTime);
    HeaderTimes::write(bitstr, version, modificationTime);
    bitstr.writeUInt32(timeScale);
    HeaderTimes::write(bitstr, version, duration);
    bitstr.writeUInt16(0);  // pad and language
    bitstr.writeUInt16(0);  // pre_defined
    updateSize(bitstr);
}

void MediaHeaderBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint8_t version = getVersion();
    creationTime = HeaderTimes::read(bitstr, version);
    modificationTime = HeaderTimes::read(bitstr, version);
    timeScale = bitstr.readUInt32();
    // Checked at once, before the duration is read, so a box with a zero scale is never accepted.
    if (timeScale == 0) {
        throw std::runtime_error("MediaHeaderBox::parseBox() time scale 0");
    }
    duration = HeaderTimes::read(bitstr, version);
    // Skips the 16-bit pad and language field and the 16-bit pre_defined field; their values are
    // not kept, and writeBox writes them as zeros.
    bitstr.skipBytes(2 + 2);
}
