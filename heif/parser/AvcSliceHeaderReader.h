#pragma once

#include "heif/parser/AvcSliceHeader.h"
#include "heif/parser/AvcSyntaxReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Reads slice_header() of an H.264 slice NAL unit (types 1, 2 and 5, with
// start code). A slice whose PPS or SPS is not stored throws
// std::runtime_error; a unit that ends early throws std::out_of_range.
class AvcSliceHeaderReader
{
public:
    using PpsLookup = std::function<std::shared_ptr<const AvcPictureParameterSet>(std::uint32_t id)>;
    using SpsLookup = std::function<std::shared_ptr<const AvcSequenceParameterSet>(std::uint32_t id)>;

    static AvcSliceHeader read(const std::vector<std::uint8_t>& nalUnit, const PpsLookup& findPps,
                               const SpsLookup& findSps);

private:
    AvcSliceHeaderReader(const std::vector<std::uint8_t>& nalUnit, AvcSliceHeader& slice);

    void readStart(const PpsLookup& findPps, const SpsLookup& findSps);
    void readOrderCountFields();
    void readInterFields();
    void readModifications(std::vector<RefPicListModificationEntry>& entries);
    void readPredWeightTable();
    void readPredWeights(std::uint32_t count, std::vector<PredWeightTableEntry>& entries);
    void readDecRefPicMarking();
    void readTail();

    AvcSyntaxReader r;
    AvcSliceHeader& s;
};
