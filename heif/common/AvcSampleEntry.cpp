/*
 * Sample entry of type 'avc1'. It holds an 'avcC' configuration box, an optional 'ccst'
 * coding-constraints box, and clean-aperture data handled by the base class. writeBox emits the
 * base fields, then avcC, then ccst (only when flagged), then the clean aperture, and updates the
 * size last. parseBox walks the child boxes until the data is used up.
 */
#include "heif/common/AvcSampleEntry.h"

#include "heif/common/LogStream.h"

AvcSampleEntry::AvcSampleEntry()
    : VisualSampleEntryBox(FourCCInt("avc1"), "AVC Coding")
{
}

AvcConfigurationBox& AvcSampleEntry::getAvcConfigurationBox()
{
    return avcConfigurationBox;
}

const AvcConfigurationBox& AvcSampleEntry::getAvcConfigurationBox() const
{
    return avcConfigurationBox;
}

void AvcSampleEntry::setHasCodingConstraints(bool present)
{
    hasCodingConstraints = present;
}

CodingConstraintsBox& AvcSampleEntry::getCodingConstraintsBoxForEdit()
{
    return codingConstraintsBox;
}

const CodingConstraintsBox* AvcSampleEntry::getCodingConstraintsBox() const
{
    // Returns nullptr unless setHasCodingConstraints(true) was called or a 'ccst' child was
    // parsed.
    return hasCodingConstraints ? &codingConstraintsBox : nullptr;
}

void AvcSampleEntry::writeBox(BitStream& bitstr)
{
    VisualSampleEntryBox::writeBox(bitstr);
    avcConfigurationBox.writeBox(bitstr);
    if (hasCodingConstraints) {
        codingConstraintsBox.writeBox(bitstr);
    }
    writeCleanAperture(bitstr);
    // Runs after every child has been written.
    updateSize(bitstr);
}

void AvcSampleEntry::parseBox(BitStream& bitstr)
{
    VisualSampleEntryBox::parseBox(bitstr);
    // readBox takes one whole child on each pass, so unknown children are skipped by the loop. A
    // missing 'ccst' does not clear an earlier flag.
    while (bitstr.getBytesLeft() > 0) {
        FourCCInt childType;
        BitStream child = bitstr.readBox(childType);
        if (childType == FourCCInt("avcC")) {
            avcConfigurationBox.parseBox(child);
        } else if (childType == FourCCInt("ccst")) {
            codingConstraintsBox.parseBox(child);
            hasCodingConstraints = true;
        } else if (!parseCleanApertureChild(childType, child)) {
            logWarning() << "Skipping unknown box of type '" << childType << "' inside AvcSampleEntry" << std::endl;
        }
    }
}
