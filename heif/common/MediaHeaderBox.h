#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>

// 'mdhd': the media's time scale and duration. Version 1 carries 64-bit times
// and duration.
class MediaHeaderBox : public FullBox
{
public:
    MediaHeaderBox();

    void setCreationTime(std::uint64_t time);
    std::uint64_t getCreationTime() const;
    void setModificationTime(std::uint64_t time);
    std::uint64_t getModificationTime() const;
    void setTimeScale(std::uint32_t timeScale);
    std::uint32_t getTimeScale() const;
    void setDuration(std::uint64_t duration);
    std::uint64_t getDuration() const;

    // The version 1 layout for version 1 or for times that need more than 32 bits.
    void writeBox(BitStream& bitstr) override;
    // Throws std::runtime_error for a time scale of 0 (the media's times are divided by it).
    void parseBox(BitStream& bitstr) override;

private:
    std::uint64_t creationTime = 0;
    std::uint64_t modificationTime = 0;
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;
};
