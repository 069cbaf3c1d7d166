#pragma once

#include "heif/common/Box.h"
#include "heif/common/DataInformationBox.h"
#include "heif/common/SampleTableBox.h"
#include "heif/common/VideoMediaHeaderBox.h"

// 'minf': the media header, data references and sample table of a track.
class MediaInformationBox : public Box
{
public:
    MediaInformationBox();

    VideoMediaHeaderBox& getVideoMediaHeaderBox();
    const VideoMediaHeaderBox& getVideoMediaHeaderBox() const;
    DataInformationBox& getDataInformationBox();
    const DataInformationBox& getDataInformationBox() const;
    SampleTableBox& getSampleTableBox();
    const SampleTableBox& getSampleTableBox() const;

    void writeBox(BitStream& bitstr) override;
    // Other children are passed over.
    void parseBox(BitStream& bitstr) override;

private:
    VideoMediaHeaderBox videoMediaHeaderBox;
    DataInformationBox dataInformationBox;
    SampleTableBox sampleTableBox;
};
