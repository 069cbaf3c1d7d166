#pragma once

#include "heif/common/AvcSpsHelpers.h"
#include "heif/parser/AnnexBReader.h"
#include "heif/parser/AvcParameterSets.h"
#include "heif/parser/AvcReferencePictures.h"
#include "heif/parser/AvcSliceHeader.h"
#include "heif/parser/ParserInterface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reads an H.264 Annex B byte stream from a file and hands it out access unit
// by access unit with its parameter sets, slices and decoding metadata.
// Access units end where H.264 starts a new one: at an access unit delimiter,
// SPS, PPS, SEI or prefix unit after the slices of a picture, or at the first
// slice of the next primary picture.
class AvcParser : public ParserInterface
{
public:
    using ParserInterface::open;
    bool open(const char* fileName) override;
    bool parseNextAccessUnit(AccessUnit& accessUnit) override;
    std::size_t getFrameCount() const override;

    // nal_unit_type of a unit with start code. Throws std::invalid_argument
    // when the unit does not start with one.
    static std::uint32_t getAVCNalUnitType(const NalUnit& nalUnit);

private:
    struct Picture {
        AvcSliceHeader firstSlice;
        std::int32_t pictureOrderCount = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    bool endsAccessUnit(std::uint32_t type, bool seenVcl);
    AvcSliceHeader readSlice(const NalUnit& unit) const;
    void parseNalUnit(const NalUnit& unit, std::uint32_t type, AccessUnit& accessUnit);
    void startPicture(const AvcSliceHeader& slice, AccessUnit& accessUnit);
    std::shared_ptr<const AvcSequenceParameterSet> findSps(std::uint32_t id) const;
    std::shared_ptr<const AvcPictureParameterSet> findPps(std::uint32_t id) const;
    std::vector<std::int32_t> readFrameOrder(const char* fileName);

    AnnexBReader reader;
    NalUnit buffer;
    std::optional<AvcSliceHeader> bufferedSlice;  // header of the buffered unit, read to find the boundary
    std::vector<std::shared_ptr<const AvcSequenceParameterSet>> spsList;
    std::vector<std::shared_ptr<const AvcPictureParameterSet>> ppsList;
    std::vector<AvcSliceHeader> slices;  // of the current access unit
    std::optional<Picture> picture;      // the current access unit's primary picture
    AvcReferencePictures referencePictures;
    std::vector<std::int32_t> frameOrder;
    std::uint32_t accessUnitCounter = 0;
    bool lastStartedGroup = false;
    bool previousHadMmco5 = false;
};
