#pragma once

#include "heif/common/CleanAperture.h"
#include "heif/common/CodingConstraintsBox.h"
#include "heif/common/SampleEntryBox.h"

#include <cstdint>
#include <memory>
#include <string>

// The largest compressor name of a visual sample entry, in bytes.
inline constexpr std::uint32_t COMPRESSORNAME_STRING_LENGTH = 31;

// A visual sample entry: picture size, compressor name and an optional clean
// aperture, before the codec-specific children.
class VisualSampleEntryBox : public SampleEntryBox
{
public:
    VisualSampleEntryBox(FourCCInt boxType, const std::string& compressorName);

    void setWidth(std::uint16_t width);
    std::uint16_t getWidth() const;
    void setHeight(std::uint16_t height);
    std::uint16_t getHeight() const;
    const std::string& getCompressorName() const;
    // The clean aperture, or null.
    std::shared_ptr<const CleanAperture> getCleanAperture() const;
    void setCleanAperture(const CleanAperture& cleanAperture);

    // Writes the header and the visual fields, the compressor name padded to
    // 31 bytes in the output; the entry class adds its children and ends the
    // box. Throws std::runtime_error for a compressor name above 31 bytes.
    void writeBox(BitStream& bitstr) override;
    // Reads the header and the visual fields, and a 'clap' that comes first
    // among the children; the entry class reads the other children. Throws
    // std::runtime_error for a compressor name length above 31.
    void parseBox(BitStream& bitstr) override;
    // The coding constraints box when the entry has one, else null.
    virtual const CodingConstraintsBox* getCodingConstraintsBox() const;

protected:
    // Takes a 'clap' child; false for children of other types.
    bool parseCleanApertureChild(FourCCInt childType, BitStream& child);
    // Writes the clean aperture when the entry has one.
    void writeCleanAperture(BitStream& bitstr) const;

private:
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::string compressorName;
    std::shared_ptr<CleanAperture> cleanAperture;
};
