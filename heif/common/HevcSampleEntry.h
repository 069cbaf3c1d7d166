#pragma once

#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/CodingConstraintsBox.h"
#include "heif/common/VisualSampleEntryBox.h"

// The H.265 ('hvc1' or 'hev1') sample entry: 'hvcC' decoder configuration and optional
// coding constraints.
class HevcSampleEntry : public VisualSampleEntryBox
{
public:
    HevcSampleEntry();

    HevcConfigurationBox& getHevcConfigurationBox();
    const HevcConfigurationBox& getHevcConfigurationBox() const;
    // Marks the coding constraints box present (written and returned) or absent.
    void setHasCodingConstraints(bool present);
    CodingConstraintsBox& getCodingConstraintsBoxForEdit();
    const CodingConstraintsBox* getCodingConstraintsBox() const override;

    void writeBox(BitStream& bitstr) override;
    // Children of other types are passed over with a warning.
    void parseBox(BitStream& bitstr) override;

private:
    HevcConfigurationBox hevcConfigurationBox;
    CodingConstraintsBox codingConstraintsBox;
    bool hasCodingConstraints = false;
};
