/*
 * Reads and writes the H.264 decoder configuration record. The record has four header bytes, a
 * 2-bit length size, an SPS list and a PPS list. Each list holds a count followed by units, and
 * each unit has a 16-bit length prefix. Profiles 100, 110, 122 and 144 add a trailing block with
 * chroma format, bit depths and SPS-extension units. Units are grouped by NAL unit type in
 * nalArrays: addNalUnit fills them, getNalArray finds the first array of a type for writing and
 * for appendParameterSets, and writeDecConfigRecord checks every count and length before its first
 * write. parseConfig and makeConfigFromSPS both empty the arrays before filling fields.
 */
#include "heif/common/AvcDecoderConfigurationRecord.h"

#include "heif/common/AvcSpsHelpers.h"
#include "heif/common/BitStream.h"
#include "heif/common/H265NalUnitHelpers.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace {

// H.264 nal_unit_type values that select which array a unit goes into and in which list it is
// written.
constexpr std::uint8_t kSps = 7;
constexpr std::uint8_t kPps = 8;
constexpr std::uint8_t kSpsExtension = 13;
// Largest unit that fits the 16-bit length prefix written by writeUnits.
constexpr std::size_t kMaxUnitLength = 0xFFFF;

} // namespace

// The writer and the parser both use this test, so they agree on whether the trailing block
// exists; for example, profile 77 has no block.
bool AvcDecoderConfigurationRecord::hasExtensionBlock() const
{
    return AVCProfileIndication == 100 || AVCProfileIndication == 110 || AVCProfileIndication == 122 ||
           AVCProfileIndication == 144;
}

// A type with no array passes, because it is written as count 0. maxCount is the largest value of
// the count field: 31 for 5 bits, 255 for 8 bits.
void AvcDecoderConfigurationRecord::checkUnitsFit(std::uint8_t nalUnitType, std::size_t maxCount) const
{
    const AvcNalArray* array = getNalArray(nalUnitType);
    if (array == nullptr) {
        return;
    }
    if (array->nalUnits.size() > maxCount) {
        throw std::runtime_error("AvcDecoderConfigurationRecord::writeDecConfigRecord: too many NAL units of type " +
                                 std::to_string(nalUnitType) + ".");
    }
    for (const auto& unit : array->nalUnits) {
        if (unit.size() > kMaxUnitLength) {
            throw std::runtime_error("AvcDecoderConfigurationRecord::writeDecConfigRecord: NAL unit longer than "
                                     "65535 bytes.");
        }
    }
}

// The count passed in must already have passed checkUnitsFit for the same countBits. An absent
// type still writes its count field as 0, so the list stays present.
void AvcDecoderConfigurationRecord::writeUnits(BitStream& bitstr, std::uint8_t nalUnitType, int countBits) const
{
    const AvcNalArray* array = getNalArray(nalUnitType);
    if (array == nullptr) {
        bitstr.writeBits(0, countBits);
        return;
    }
    bitstr.writeBits(array->nalUnits.size(), countBits);
    for (const auto& unit : array->nalUnits) {
        bitstr.writeBits(unit.size(), 16);
        bitstr.writeBytes(unit, static_cast<std::uint32_t>(unit.size()));
    }
}

// All checks run before the first write, so a throw leaves the stream as it was. The extension
// types are checked only when they will be written.
void AvcDecoderConfigurationRecord::writeDecConfigRecord(BitStream& bitstr) const
{
    checkUnitsFit(kSps, 31);
    checkUnitsFit(kPps, 255);
    if (hasExtensionBlock()) {
        checkUnitsFit(kSpsExtension, 255);
    }
    bitstr.writeBits(configurationVersion, 8);
    bitstr.writeBits(AVCProfileIndication, 8);
    bitstr.writeBits(profile_compatibility, 8);
    bitstr.writeBits(AVCLevelIndication, 8);
    // Six reserved one bits plus the 2-bit length size; with the default lengthSizeMinusOne of 3
    // this is the byte 0xFF.
    bitstr.writeBits(0x3F, 6);
    bitstr.writeBits(lengthSizeMinusOne, 2);
    // Three reserved one bits followed by the 5-bit SPS count; with no SPS the byte is 0xE0.
    bitstr.writeBits(0x7, 3);
    writeUnits(bitstr, kSps, 5);
    writeUnits(bitstr, kPps, 8);
    // With chroma_format 1 and zero bit depths, this block writes FD F8 F8 and then the extension
    // count.
    if (hasExtensionBlock()) {
        bitstr.writeBits(0x3F, 6);
        bitstr.writeBits(chroma_format, 2);
        bitstr.writeBits(0x1F, 5);
        bitstr.writeBits(bit_depth_luma_minus8, 3);
        bitstr.writeBits(0x1F, 5);
        bitstr.writeBits(bit_depth_chroma_minus8, 3);
        writeUnits(bitstr, kSpsExtension, 8);
    }
}

// Each unit is read as a 16-bit length followed by that many bytes. Every unit gets array
// completeness 0. addNalUnit also drops a leading start code, so a stored unit 00 00 00 01 67
// becomes 67. A count of 0 creates no array.
void AvcDecoderConfigurationRecord::readUnits(BitStream& bitstr, std::uint32_t count, std::uint8_t nalUnitType)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto length = static_cast<std::uint32_t>(bitstr.readBits(16));
        std::vector<std::uint8_t> unit;
        bitstr.readBytes(unit, length); // throws std::out_of_range past the end
        addNalUnit(unit, nalUnitType, 0);
    }
}

void AvcDecoderConfigurationRecord::parseConfig(BitStream& bitstr)
{
    configurationVersion = static_cast<std::uint8_t>(bitstr.readBits(8));
    AVCProfileIndication = static_cast<std::uint8_t>(bitstr.readBits(8));
    profile_compatibility = static_cast<std::uint8_t>(bitstr.readBits(8));
    AVCLevelIndication = static_cast<std::uint8_t>(bitstr.readBits(8));
    // Reserved bits are read and discarded without checking their value.
    bitstr.readBits(6);
    lengthSizeMinusOne = static_cast<std::uint8_t>(bitstr.readBits(2));
    bitstr.readBits(3);
    // A record parsed twice must not carry the units of the first parse.
    nalArrays.clear();
    // Reset together with the clear, so the count matches nalArrays.size() after parsing.
    numOfArrays = 0;
    readUnits(bitstr, static_cast<std::uint32_t>(bitstr.readBits(5)), kSps);
    readUnits(bitstr, static_cast<std::uint32_t>(bitstr.readBits(8)), kPps);
    // Stops when the data ends right after the PPS list, or when the profile has no trailing
    // block. Extra bytes then stay unread, and chroma_format and the bit depths keep their
    // previous values.
    if (bitstr.getByteOffset() == bitstr.getSize() || !hasExtensionBlock()) {
        return;
    }
    bitstr.readBits(6);
    chroma_format = static_cast<std::uint8_t>(bitstr.readBits(2));
    bitstr.readBits(5);
    bit_depth_luma_minus8 = static_cast<std::uint8_t>(bitstr.readBits(3));
    bitstr.readBits(5);
    bit_depth_chroma_minus8 = static_cast<std::uint8_t>(bitstr.readBits(3));
    readUnits(bitstr, static_cast<std::uint32_t>(bitstr.readBits(8)), kSpsExtension);
}

// arrayCompleteness is used only when the array is created; later units of the same type join the
// existing array whatever value they pass.
void AvcDecoderConfigurationRecord::addNalUnit(const std::vector<std::uint8_t>& nalUnit, std::uint8_t nalUnitType,
                                               std::uint8_t arrayCompleteness)
{
    auto array = std::find_if(nalArrays.begin(), nalArrays.end(),
                              [nalUnitType](const AvcNalArray& a) { return a.nal_unit_type == nalUnitType; });
    if (array == nalArrays.end()) {
        nalArrays.push_back(AvcNalArray{arrayCompleteness, nalUnitType, {}});
        ++numOfArrays;
        array = std::prev(nalArrays.end());
    }
    // A 4- or 3-byte start code is skipped, as the tests show. A unit that starts with 00 67 or 00
    // 01 67 is kept whole.
    const auto skip = static_cast<std::ptrdiff_t>(startCodeLength(nalUnit));
    array->nalUnits.emplace_back(nalUnit.begin() + skip, nalUnit.end());
}

// Linear search that returns the first match. The pointer becomes invalid after addNalUnit pushes
// a new array, or after parseConfig or makeConfigFromSPS clears the arrays.
const AvcNalArray* AvcDecoderConfigurationRecord::getNalArray(std::uint8_t nalUnitType) const
{
    const auto array = std::find_if(nalArrays.begin(), nalArrays.end(),
                                    [nalUnitType](const AvcNalArray& a) { return a.nal_unit_type == nalUnitType; });
    return array == nalArrays.end() ? nullptr : &*array;
}

// Only the first unit is appended, always with a 4-byte start code. An absent or empty array
// leaves out unchanged.
void AvcDecoderConfigurationRecord::appendParameterSets(std::vector<std::uint8_t>& out,
                                                        std::uint8_t nalUnitType) const
{
    static constexpr std::array<std::uint8_t, 4> startCode{0x00, 0x00, 0x00, 0x01};
    const AvcNalArray* array = getNalArray(nalUnitType);
    if (array == nullptr || array->nalUnits.empty()) {
        return;
    }
    out.insert(out.end(), startCode.begin(), startCode.end());
    out.insert(out.end(), array->nalUnits.front().begin(), array->nalUnits.front().end());
}

void AvcDecoderConfigurationRecord::makeConfigFromSPS(const std::vector<std::uint8_t>& spsNalUnit)
{
    // Fields are reset before the SPS is parsed, so if the parse throws, the arrays are already
    // empty and the length size is already 4 bytes. Profile, level and version are left as they
    // were.
    lengthSizeMinusOne = 3;
    numOfArrays = 0;
    nalArrays.clear();
    AvcSpsConfigValues values;
    parseSPSConfigValues(spsNalUnit, values);
    chroma_format = values.chroma_format_idc;
    bit_depth_luma_minus8 = values.bit_depth_luma_minus8;
    bit_depth_chroma_minus8 = values.bit_depth_chroma_minus8;
    picWidth = values.picWidth;
    picHeight = values.picHeight;
}

// Set only by makeConfigFromSPS; parseConfig leaves the size unchanged.
std::uint16_t AvcDecoderConfigurationRecord::getPicWidth() const
{
    return picWidth;
}

std::uint16_t AvcDecoderConfigurationRecord::getPicHeight() const
{
    return picHeight;
}
