#pragma once

#include "heif/common/FullBox.h"

// 'vmhd': the video media header; its graphics mode and colour are not kept.
class VideoMediaHeaderBox : public FullBox
{
public:
    VideoMediaHeaderBox();

    void writeBox(BitStream& bitstr) override;
    void parseBox(BitStream& bitstr) override;
};
