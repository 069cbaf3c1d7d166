#pragma once

#include "heif/common/FullBox.h"

#include <cstdint>

// 'cslg': the composition-to-decode shift and the bounds of a track's
// composition times. Carried through parse and write; nothing computes with it.
class CompositionToDecodeBox : public FullBox
{
public:
    CompositionToDecodeBox();

    void setCompositionToDTSShift(std::int32_t value);
    std::int32_t getCompositionToDTSShift() const;
    void setLeastDecodeToDisplayDelta(std::int32_t value);
    std::int32_t getLeastDecodeToDisplayDelta() const;
    void setGreatestDecodeToDisplayDelta(std::int32_t value);
    std::int32_t getGreatestDecodeToDisplayDelta() const;
    void setCompositionStartTime(std::int32_t value);
    std::int32_t getCompositionStartTime() const;
    void setCompositionEndTime(std::int32_t value);
    std::int32_t getCompositionEndTime() const;

    void writeBox(BitStream& bitstr) override;
    // Five 32-bit fields whatever the version.
    void parseBox(BitStream& bitstr) override;

private:
    std::int32_t compositionToDTSShift = 0;
    std::int32_t leastDecodeToDisplayDelta = 0;
    std::int32_t greatestDecodeToDisplayDelta = 0;
    std::int32_t compositionStartTime = 0;
    std::int32_t compositionEndTime = 0;
};
