#pragma once

#include "heif/common/Box.h"
#include "heif/common/HevcDecoderConfigurationRecord.h"

// The 'hvcC' box: one HEVC decoder configuration record.
class HevcConfigurationBox : public Box {
public:
    HevcConfigurationBox();

    HevcDecoderConfigurationRecord& getConfiguration();
    const HevcDecoderConfigurationRecord& getConfiguration() const;
    void setConfiguration(const HevcDecoderConfigurationRecord& config);

    void writeBox(BitStream& bitstr) override;
    // Bytes after the record inside the box are left unread.
    void parseBox(BitStream& bitstr) override;

private:
    HevcDecoderConfigurationRecord mHevcConfig;
};
