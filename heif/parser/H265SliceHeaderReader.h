#pragma once

#include "heif/common/BitStream.h"
#include "heif/parser/H265ParameterSetStore.h"
#include "heif/parser/H265SliceHeader.h"

#include <cstdint>
#include <vector>

// Reads the slice segment header of one VCL NAL unit (with start code).
// A slice whose PPS, SPS or VPS is not stored throws std::runtime_error; a
// unit that ends early throws std::out_of_range.
class H265SliceHeaderReader
{
public:
    // The whole header. A dependent slice segment takes the fields it does not
    // send from `previous`, the slice segment before it in the picture.
    static H265SliceHeader read(const std::vector<std::uint8_t>& nalUnit, const H265ParameterSetStore& store,
                                const H265SliceHeader* previous);
    // The start of the header of a layered stream, up to the parameter sets.
    static H265SliceHeader readLayered(const std::vector<std::uint8_t>& nalUnit, const H265ParameterSetStore& store);

private:
    H265SliceHeaderReader(const std::vector<std::uint8_t>& nalUnit, H265SliceHeader& slice);

    std::uint32_t u(int bitCount);
    std::uint32_t ue();
    std::int32_t se();

    void readStart(const H265ParameterSetStore& store);
    void readIndependentFields();
    void readReferencePictureSets();
    void readLongTermPictures();
    void readInterFields();
    void readRefPicListsModification();
    void readPredWeightTable();
    void readPredWeights(std::uint32_t count, std::vector<std::uint32_t>& lumaFlags,
                         std::vector<std::uint32_t>& chromaFlags, std::vector<std::int32_t>& lumaWeights,
                         std::vector<std::int32_t>& lumaOffsets, std::vector<std::vector<std::int32_t>>& chromaWeights,
                         std::vector<std::vector<std::int32_t>>& chromaOffsets);
    void readQpAndFilterFields();
    void readEntryPointsAndExtension();
    std::uint32_t chromaArrayType() const;

    BitStream bits;
    H265SliceHeader& s;
};
