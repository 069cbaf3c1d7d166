#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>

// 'tkhd': a track's ID, duration, size and alternate group. Version 1 carries
// 64-bit times and duration.
class TrackHeaderBox : public FullBox
{
public:
    TrackHeaderBox();

    void setCreationTime(std::uint64_t time);
    std::uint64_t getCreationTime() const;
    void setModificationTime(std::uint64_t time);
    std::uint64_t getModificationTime() const;
    void setTrackId(std::uint32_t id);
    std::uint32_t getTrackId() const;
    void setDuration(std::uint64_t duration);
    // Whole, as in version 1: cut to 32 bits a long duration would read as a
    // short one. All ones in the field's width means unknown.
    std::uint64_t getDuration() const;
    // 16.16 fixed point, as stored.
    void setWidth(std::uint32_t width);
    std::uint32_t getWidth() const;
    void setHeight(std::uint32_t height);
    std::uint32_t getHeight() const;
    void setAlternateGroup(std::uint16_t group);
    std::uint16_t getAlternateGroup() const;

    // Writes the unity matrix, layer and volume 0; the version 1 layout for
    // version 1 or for times that need more than 32 bits.
    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;

private:
    std::uint64_t creationTime = 0;
    std::uint64_t modificationTime = 0;
    std::uint32_t trackId = 0;
    std::uint64_t duration = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t alternateGroup = 0;
};
