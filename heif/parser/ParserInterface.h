#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Common interface of the Annex B byte-stream parsers: open a file, hand out
// its access units one by one with their decoding metadata, and tell how
// many frames the file holds.
class ParserInterface
{
public:
    using NalUnit = std::vector<std::uint8_t>;  // with its start code

    // Filled by parseNextAccessUnit; every field is reset at the start of a call.
    struct AccessUnit {
        std::vector<NalUnit> vpsNalUnits;
        std::vector<NalUnit> spsNalUnits;
        std::vector<NalUnit> ppsNalUnits;
        std::vector<NalUnit> otherNalUnits;  // slices, SEI and every other kind, in stream order
        std::vector<std::uint32_t> refPicIndices;  // decode indices of the referenced pictures
        std::uint32_t decodeIndex = 0;
        std::int32_t outputIndex = 0;
        std::int32_t pictureOrderCount = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool multiLayer = false;
        bool allIntra = false;
        bool isIdr = false;
        bool isCra = false;
        bool isBla = false;
        bool picOutputFlag = false;
    };

    virtual ~ParserInterface() = default;

    virtual bool open(const char* fileName) = 0;
    virtual bool open(const std::string& fileName) { return open(fileName.c_str()); }
    // False at the end of the stream. Malformed input throws std::runtime_error
    // or std::out_of_range.
    virtual bool parseNextAccessUnit(AccessUnit& accessUnit) = 0;
    virtual std::size_t getFrameCount() const = 0;
};
