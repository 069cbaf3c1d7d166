/*
 * Holds the H.265 sample entry's 'hvcC' configuration and an optional 'ccst' coding constraints
 * box, both placed after the base visual sample entry fields. The hasCodingConstraints flag
 * controls both whether 'ccst' is written and whether the const getter returns it. parseBox sets
 * the flag when it meets a 'ccst' child. Editing the box through getCodingConstraintsBoxForEdit
 * does not set the flag.
 */
#include "heif/common/HevcSampleEntry.h"

#include "heif/common/LogStream.h"

HevcSampleEntry::HevcSampleEntry()
    : VisualSampleEntryBox(FourCCInt("hvc1"), "HEVC Coding")
{
}

HevcConfigurationBox& HevcSampleEntry::getHevcConfigurationBox()
{
    return hevcConfigurationBox;
}

const HevcConfigurationBox& HevcSampleEntry::getHevcConfigurationBox() const
{
    return hevcConfigurationBox;
}

void HevcSampleEntry::setHasCodingConstraints(bool present)
{
    hasCodingConstraints = present;
}

CodingConstraintsBox& HevcSampleEntry::getCodingConstraintsBoxForEdit()
{
    return codingConstraintsBox;
}

const CodingConstraintsBox* HevcSampleEntry::getCodingConstraintsBox() const
{
    // Returns null while the flag is false, even if the box has been edited.
    return hasCodingConstraints ? &codingConstraintsBox : nullptr;
}

void HevcSampleEntry::writeBox(BitStream& bitstr)
{
    VisualSampleEntryBox::writeBox(bitstr);
    // Children are written in a fixed order: 'hvcC', then the optional 'ccst', then the clean
    // aperture part.
    hevcConfigurationBox.writeBox(bitstr);
    if (hasCodingConstraints) {
        codingConstraintsBox.writeBox(bitstr);
    }
    writeCleanAperture(bitstr);
    // Runs last so the recorded size covers every child written above.
    updateSize(bitstr);
}

void HevcSampleEntry::parseBox(BitStream& bitstr)
{
    VisualSampleEntryBox::parseBox(bitstr);
    // Children are read until the box's bytes run out, so their order in the input does not
    // matter.
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        BitStream child = bitstr.readBox(childType);
        if (childType == FourCCInt("hvcC")) {
            hevcConfigurationBox.parseBox(child);
        } else if (childType == FourCCInt("ccst")) {
            codingConstraintsBox.parseBox(child);
            hasCodingConstraints = true;
        } else if (!parseCleanApertureChild(childType, child)) {
            logWarning() << "Skipping unknown box of type '" << childType << "' inside HevcSampleEntry" << std::endl;
        }
    }
}
