#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>
#include <vector>

// 'mvhd': the movie's time scale, duration, matrix and next track ID.
class MovieHeaderBox : public FullBox
{
public:
    MovieHeaderBox();

    void setCreationTime(std::uint32_t time);
    std::uint32_t getCreationTime() const;
    void setModificationTime(std::uint32_t time);
    std::uint32_t getModificationTime() const;
    void setTimeScale(std::uint32_t timeScale);
    std::uint32_t getTimeScale() const;
    void setDuration(std::uint32_t duration);
    std::uint32_t getDuration() const;
    void setNextTrackId(std::uint32_t id);
    std::uint32_t getNextTrackId() const;
    void setMatrix(const std::vector<std::int32_t>& matrix);
    std::vector<std::int32_t> getMatrix() const;

    void writeBox(BitStream& bitstr) override;
    // Throws std::runtime_error for a version other than 0 and for a time
    // scale of 0 (every time of the movie is divided by it).
    void parseBox(BitStream& bitstr) override;

private:
    std::uint32_t creationTime = 0;
    std::uint32_t modificationTime = 0;
    std::uint32_t timeScale = 0;
    std::uint32_t duration = 0;
    std::vector<std::int32_t> matrix;
    std::uint32_t nextTrackId = 0;
};
