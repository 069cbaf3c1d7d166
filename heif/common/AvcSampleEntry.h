#pragma once

#include "heif/common/AvcConfigurationBox.h"
#include "heif/common/CodingConstraintsBox.h"
#include "heif/common/VisualSampleEntryBox.h"

// The H.264 sample entry: 'avcC' decoder configuration and optional
// coding constraints.
class AvcSampleEntry : public VisualSampleEntryBox
{
public:
    AvcSampleEntry();

    AvcConfigurationBox& getAvcConfigurationBox();
    const AvcConfigurationBox& getAvcConfigurationBox() const;
    // Marks the coding constraints box present (written and returned) or absent.
    void setHasCodingConstraints(bool present);
    CodingConstraintsBox& getCodingConstraintsBoxForEdit();
    const CodingConstraintsBox* getCodingConstraintsBox() const override;

    void writeBox(BitStream& bitstr) override;
    // Children of other types are passed over with a warning.
    void parseBox(BitStream& bitstr) override;

private:
    AvcConfigurationBox avcConfigurationBox;
    CodingConstraintsBox codingConstraintsBox;
    bool hasCodingConstraints = false;
};
