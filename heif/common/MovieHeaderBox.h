#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// 'mvhd': the movie's time scale, duration, matrix and next track ID.
class MovieHeaderBox : public FullBox
{
public:
    MovieHeaderBox();

    void setCreationTime(std::uint64_t time);
    std::uint64_t getCreationTime() const;
    void setModificationTime(std::uint64_t time);
    std::uint64_t getModificationTime() const;
    void setTimeScale(std::uint32_t timeScale);
    std::uint32_t getTimeScale() const;
    void setDuration(std::uint64_t duration);
    std::uint64_t getDuration() const;
    void setNextTrackId(std::uint32_t id);
    std::uint32_t getNextTrackId() const;
    void setMatrix(const std::vector<std::int32_t>& matrix);
    std::vector<std::int32_t> getMatrix() const;

    // Times that need 64 bits move the box to version 1 instead of being cut.
    void writeBox(BitStream& bitstr) override;
    // Version 1 carries 64-bit times. Throws std::runtime_error for a version
    // above 1 and for a time scale of 0 (every time of the movie is divided by it).
    void parseBox(BitStream& bitstr) override;

private:
    std::uint64_t creationTime = 0;
    std::uint64_t modificationTime = 0;
    std::uint32_t timeScale = 0;
    std::uint64_t duration = 0;
    std::vector<std::int32_t> matrix;
    std::uint32_t nextTrackId = 0;
};
