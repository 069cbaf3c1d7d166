#pragma once

#include "heif/common/Box.h"
#include "heif/common/LhevcDecoderConfigurationRecord.h"

// The 'lhvC' item property: one L-HEVC decoder configuration record.
class LayeredHevcConfigurationItemProperty : public Box {
public:
    LayeredHevcConfigurationItemProperty();

    LhevcDecoderConfigurationRecord getConfiguration() const;
    void setConfiguration(const LhevcDecoderConfigurationRecord& config);

    void writeBox(BitStream& bitstr) override;
    // Bytes after the record inside the box are left unread.
    void parseBox(BitStream& bitstr) override;

private:
    LhevcDecoderConfigurationRecord mLhevcConfig;
};
