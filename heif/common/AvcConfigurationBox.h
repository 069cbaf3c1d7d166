#pragma once

#include "heif/common/AvcDecoderConfigurationRecord.h"
#include "heif/common/Box.h"

// The 'avcC' box: one AVC decoder configuration record.
class AvcConfigurationBox : public Box {
public:
    AvcConfigurationBox();

    AvcDecoderConfigurationRecord& getConfiguration();
    const AvcDecoderConfigurationRecord& getConfiguration() const;
    void setConfiguration(const AvcDecoderConfigurationRecord& config);

    void writeBox(BitStream& bitstr) override;
    // The stream holds exactly this box.
    void parseBox(BitStream& bitstr) override;

private:
    AvcDecoderConfigurationRecord mAvcConfig;
};
