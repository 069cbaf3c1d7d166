#pragma once

#include "heif/common/Box.h"

#include <cstdint>

// Base of the entries of 'stsd': the reserved bytes and the data reference
// index every sample entry begins with.
class SampleEntryBox : public Box
{
public:
    explicit SampleEntryBox(FourCCInt boxType);

    void setDataReferenceIndex(std::uint16_t index);
    std::uint16_t getDataReferenceIndex() const;

    // Writes the box header and the sample entry fields; the entry class that
    // adds its own fields and children ends the box with updateSize.
    void writeBox(BitStream& bitstr) override;
    // Reads the box header and the sample entry fields.
    void parseBox(BitStream& bitstr) override;

private:
    std::uint16_t dataReferenceIndex = 0;
};
