/*
 * Groups NAL units into per-type arrays and moves them to and from the bit layout of an HEVC
 * decoder configuration record array. addNalUnitToArrays builds the arrays in memory.
 * writeNalArray serialises one array, but only after checkNalArrayFits has confirmed that every
 * count and length fits 16 bits. readNalArray reads the same layout back and passes each unit to a
 * callback instead of building an HevcNalArray.
 */
#include "heif/common/HevcNalArray.h"

#include "heif/common/BitStream.h"
#include "heif/common/H265NalUnitHelpers.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Largest value a 16-bit count or length field can hold; checkNalArrayFits uses it for both
// limits.
constexpr std::size_t kMaxField16 = 0xFFFF;

} // namespace

bool addNalUnitToArrays(std::vector<HevcNalArray>& arrays, const std::vector<std::uint8_t>& nalUnit,
                        std::uint8_t nalUnitType, std::uint8_t arrayCompleteness)
{
    // The first array with a matching type wins, so any later array of the same type is never
    // filled here.
    auto array = std::find_if(arrays.begin(), arrays.end(),
                              [nalUnitType](const HevcNalArray& a) { return a.NAL_unit_type == nalUnitType; });
    const bool created = array == arrays.end();
    if (created) {
        // A new array takes the completeness given with its first unit; later units of that type
        // leave it unchanged.
        arrays.push_back(HevcNalArray{arrayCompleteness, nalUnitType, {}});
        array = std::prev(arrays.end());
    }
    // The start code is dropped before storing, e.g. a 20-byte unit with a 4-byte start code is
    // stored as 16 bytes.
    const auto skip = static_cast<std::ptrdiff_t>(startCodeLength(nalUnit));
    array->nalUnits.emplace_back(nalUnit.begin() + skip, nalUnit.end());
    return created;
}

void checkNalArrayFits(const HevcNalArray& array)
{
    if (array.nalUnits.size() > kMaxField16) {
        throw std::runtime_error("NAL array holds more than 65535 NAL units.");
    }
    for (const auto& unit : array.nalUnits) {
        if (unit.size() > kMaxField16) {
            throw std::runtime_error("NAL unit longer than 65535 bytes.");
        }
    }
}

void writeNalArray(BitStream& bitstr, const HevcNalArray& array)
{
    // Checking first means an oversized array throws before any bits are written, so no partial
    // header is left in the stream.
    checkNalArrayFits(array);
    bitstr.writeBits(array.array_completeness, 1);
    // Reserved bit, always zero.
    bitstr.writeBits(0, 1);
    bitstr.writeBits(array.NAL_unit_type, 6);
    bitstr.writeBits(array.nalUnits.size(), 16);
    for (const auto& unit : array.nalUnits) {
        bitstr.writeBits(unit.size(), 16);
        bitstr.writeBytes(unit, static_cast<std::uint32_t>(unit.size()));
    }
}

void readNalArray(BitStream& bitstr, const NalUnitSink& sink)
{
    const auto completeness = static_cast<std::uint8_t>(bitstr.readBits(1));
    bitstr.readBits(1); // reserved
    const auto type = static_cast<std::uint8_t>(bitstr.readBits(6));
    const auto numNalus = static_cast<std::uint32_t>(bitstr.readBits(16));
    // Each unit reaches sink as soon as it is read, so units before a truncated one have already
    // been delivered when readBytes throws.
    for (std::uint32_t i = 0; i < numNalus; ++i) {
        const auto length = static_cast<std::uint32_t>(bitstr.readBits(16));
        std::vector<std::uint8_t> unit;
        bitstr.readBytes(unit, length); // throws std::out_of_range past the end
        sink(unit, type, completeness);
    }
}
