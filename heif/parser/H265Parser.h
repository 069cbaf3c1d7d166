#pragma once

#include "heif/parser/AnnexBReader.h"
#include "heif/parser/H265ParameterSetStore.h"
#include "heif/parser/H265ReferencePictures.h"
#include "heif/parser/H265SliceHeader.h"
#include "heif/parser/ParserInterface.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads an H.265 Annex B byte stream from a file and hands it out access unit
// by access unit with its parameter sets, slices and decoding metadata.
// Nothing below the slice segment header is decoded.
class H265Parser : public ParserInterface
{
public:
    using ParserInterface::open;
    bool open(const char* fileName) override;
    bool parseNextAccessUnit(AccessUnit& accessUnit) override;
    std::size_t getFrameCount() const override;

private:
    bool endsAccessUnit(const NalUnit& unit, bool firstOfAu, bool seenVcl) const;
    void parseNalUnit(const NalUnit& unit, std::uint32_t type);
    void addToRecord(const NalUnit& unit, std::uint32_t type, AccessUnit& accessUnit) const;
    void startPicture(const H265SliceHeader& slice, AccessUnit& accessUnit);
    void startLayeredPicture(const H265SliceHeader& slice, AccessUnit& accessUnit);
    void fillFlags(const H265SliceHeader& slice, AccessUnit& accessUnit) const;
    bool startsCodedVideoSequence(std::uint32_t type) const;
    std::vector<std::int32_t> readOutputOrder(const char* fileName);

    AnnexBReader reader;
    NalUnit buffer;
    H265ParameterSetStore parameterSets;
    H265ReferencePictures referencePictures;
    std::vector<H265SliceHeader> slices;  // of the current access unit
    std::vector<std::int32_t> outputOrder;
    std::uint32_t nextDecodeIndex = 0;
    bool firstPicture = true;
    bool afterEndOfSequence = false;
    bool skipLeadingPictures = false;  // RASL pictures of an IRAP that starts the stream cannot be decoded
    bool lastStartedSequence = false;
};
