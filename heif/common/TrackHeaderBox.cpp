/*
 * Holds the track header fields and writes times as 32 or 64 bits according to the version,
 * raising it to 1 when a time needs more than 32 bits. Parsing reads times at the width the stored
 * version gives. Layer, volume and matrix are written as constants and skipped on read, so only
 * the stored fields survive a round trip.
 */
#include "heif/common/TrackHeaderBox.h"

#include "heif/common/HeaderTimes.h"
#include "heif/common/UnityMatrix.h"

TrackHeaderBox::TrackHeaderBox()
    : FullBox(FourCCInt("tkhd"), 0, 0)
{
}

void TrackHeaderBox::setCreationTime(std::uint64_t time)
{
    creationTime = time;
}

std::uint64_t TrackHeaderBox::getCreationTime() const
{
    return creationTime;
}

void TrackHeaderBox::setModificationTime(std::uint64_t time)
{
    modificationTime = time;
}

std::uint64_t TrackHeaderBox::getModificationTime() const
{
    return modificationTime;
}

void TrackHeaderBox::setTrackId(std::uint32_t id)
{
    trackId = id;
}

std::uint32_t TrackHeaderBox::getTrackId() const
{
    return trackId;
}

void TrackHeaderBox::setDuration(std::uint64_t newDuration)
{
    duration = newDuration;
}

std::uint64_t TrackHeaderBox::getDuration() const
{
    return duration;
}

void TrackHeaderBox::setWidth(std::uint32_t newWidth)
{
    width = newWidth;
}

std::uint32_t TrackHeaderBox::getWidth() const
{
    return width;
}

void TrackHeaderBox::setHeight(std::uint32_t newHeight)
{
    height = newHeight;
}

std::uint32_t TrackHeaderBox::getHeight() const
{
    return height;
}

void TrackHeaderBox::setAlternateGroup(std::uint16_t group)
{
    alternateGroup = group;
}

std::uint16_t TrackHeaderBox::getAlternateGroup() const
{
    return alternateGroup;
}

void TrackHeaderBox::writeBox(BitStream& bitstr)
{
    // Cutting a time to 32 bits would corrupt it.
    if (HeaderTimes::needsVersion1({creationTime, modificationTime, duration})) {
        // The version is only raised here, never lowered: a box already at version 1 stays there
        // even with small times.
        setVersion(1);
    }
    // The version is read after any raise, so the header and the time widths agree.
    const std::uint8_t version = getVersion();
    writeFullBoxHeader(bitstr);
    HeaderTimes::write(bitstr, version, creationTime);
    HeaderTimes::write(bitstr, version, modificationTime);
    bitstr.writeUInt32(trackId);
    bitstr.writeUInt32(0);  // reserved
    HeaderTimes::write(bitstr, version, duration);
    // Together with the next word, this is an 8-byte reserved field.
    bitstr.writeUInt32(0);  // reserved
    bitstr.writeUInt32(0);
    bitstr.writeUInt16(0);  // layer
    bitstr.writeUInt16(alternateGroup);
    bitstr.writeUInt16(0);  // volume
    bitstr.writeUInt16(0);  // reserved
    // The matrix must be nine 32-bit values to match the 36 bytes that parseBox skips.
    for (const std::int32_t value : unityMatrix()) {
        bitstr.writeUInt32(static_cast<std::uint32_t>(value));
    }
    // Width and height are written as the raw 32-bit values held, with no conversion here.
    bitstr.writeUInt32(width);
    bitstr.writeUInt32(height);
    updateSize(bitstr);
}

void TrackHeaderBox::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    const std::uint8_t version = getVersion();
    // Version 1 reads each time as 8 bytes; any other version reads 4.
    creationTime = HeaderTimes::read(bitstr, version);
    modificationTime = HeaderTimes::read(bitstr, version);
    trackId = bitstr.readUInt32();
    bitstr.skipBytes(4);  // reserved
    duration = HeaderTimes::read(bitstr, version);
    // The 8 reserved bytes and the 2-byte layer come before the alternate group.
    bitstr.skipBytes(4 + 4 + 2);  // reserved, layer
    alternateGroup = bitstr.readUInt16();
    // 2 + 2 + 36 bytes, so width and height are read at their fixed position.
    bitstr.skipBytes(2 + 2 + 4 * 9);  // volume, reserved, matrix
    width = bitstr.readUInt32();
    height = bitstr.readUInt32();
}
