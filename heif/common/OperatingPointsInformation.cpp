/*
 * Models an 'oinf' box: a 16-bit scalability mask plus three lists (profile tier levels, operating
 * points and layers). The lists are filled by the add calls, by makeFromVps from an HEVC VPS NAL
 * unit, or by parseBox. writeBox checks every count and size first, then writes the mask, profile
 * tier levels, operating points and layers in that order through private helpers, and parseBox
 * reads the same order back. The mask must be read before the layers, because it sets how many
 * dimension identifiers each layer carries.
 */
#include "heif/common/OperatingPointsInformation.h"

#include "heif/common/OperatingPointsVpsReader.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>

namespace {

// Each limit is the largest value that the field storing the count can hold: 6 bits for profile
// tier levels, 16 bits for operating points, and 8 bits for the per-layer and per-point counts.
constexpr std::size_t constraintByteCount = 6;
constexpr std::size_t maxProfileTierLevels = 63;  // 6-bit count
constexpr std::size_t maxOperatingPoints = 0xFFFF;
constexpr std::size_t maxEightBitCount = 0xFF;
constexpr int scalabilityMaskBits = 16;

void checkCount(std::size_t count, std::size_t limit, const char* what)
{
    if (count > limit) {
        throw std::out_of_range(std::string("OperatingPointsInformation: too many ") + what + " for the box");
    }
}

// Shifts each flag into the low bit in order, so the first flag ends up highest. For example,
// flags 0, 1, 1 give 0b011 = 3. Only the last 16 flags survive the cast.
std::uint16_t scalabilityMaskFromVps(const OperatingPointsVpsRecord& vps)
{
    std::uint32_t mask = 0;
    for (const std::uint32_t flag : vps.scalability_mask_flag) {
        mask = (mask << 1) | (flag & 1u);
    }
    return static_cast<std::uint16_t>(mask);
}

// Narrows each VPS field to the byte-sized fields of the box.
OinfProfileTierLevel profileTierLevelFromVps(const VpsProfileTierLevel& source)
{
    OinfProfileTierLevel ptl;
    ptl.general_profile_space = static_cast<std::uint8_t>(source.general_profile_space);
    ptl.general_tier_flag = static_cast<std::uint8_t>(source.general_tier_flag);
    ptl.general_profile_idc = static_cast<std::uint8_t>(source.general_profile_idc);
    ptl.general_profile_compatibility_flags = source.general_profile_compatibility_flags;
    ptl.general_constraint_indicator_flags = source.general_constraint_indicator_flags;
    // A structure read without its profile still needs six bytes in the box.
    ptl.general_constraint_indicator_flags.resize(constraintByteCount, 0);
    ptl.general_level_idc = static_cast<std::uint8_t>(source.general_level_idc);
    return ptl;
}

// The first entry comes from the VPS's base profile tier level, and later ones come from
// extensionProfileTierLevels in order, with k reading entry k-1 there. at() throws
// std::out_of_range if the extension list is shorter than the loop needs.
std::vector<OinfProfileTierLevel> profileTierLevelsFromVps(const OperatingPointsVpsRecord& vps)
{
    std::vector<OinfProfileTierLevel> result{profileTierLevelFromVps(vps.vpsProfileTierLevel)};
    for (std::uint64_t k = 1; k + 1 <= vps.vps_num_profile_tier_level_minus1; ++k) {
        result.push_back(profileTierLevelFromVps(vps.extensionProfileTierLevels.at(k - 1)));
    }
    return result;
}

// Keeps first-seen order and drops repeats, so a layer used by several operating points is listed
// once.
void rememberLayerId(std::vector<std::uint32_t>& met, std::uint32_t id)
{
    if (std::find(met.begin(), met.end(), id) == met.end()) {
        met.push_back(id);
    }
}

// Minima start at 0xFFFF and maxima at 0. For example, layers of 1920x1080 and 960x540 give a
// minimum of 960x540 and a maximum of 1920x1080. With no layer IDs the minima stay at 0xFFFF. The
// bit depth is the largest luma or chroma value across all layers.
void applyExtents(const OperatingPointsVpsRecord& vps, const std::vector<std::uint32_t>& ids, OinfOperatingPoint& op)
{
    std::uint32_t minWidth = 0xFFFF;
    std::uint32_t minHeight = 0xFFFF;
    std::uint32_t maxWidth = 0;
    std::uint32_t maxHeight = 0;
    std::uint32_t maxChroma = 0;
    std::uint32_t maxBitDepth = 0;
    for (const std::uint32_t id : ids) {
        const auto& format = vps.repFormats.at(vps.vps_rep_format_idx.at(id));
        minWidth = std::min(minWidth, format.pic_width_vps_in_luma_samples);
        minHeight = std::min(minHeight, format.pic_height_vps_in_luma_samples);
        maxWidth = std::max(maxWidth, format.pic_width_vps_in_luma_samples);
        maxHeight = std::max(maxHeight, format.pic_height_vps_in_luma_samples);
        maxChroma = std::max(maxChroma, format.chroma_format_vps_idc);
        maxBitDepth = std::max({maxBitDepth, format.bit_depth_vps_luma_minus8, format.bit_depth_vps_chroma_minus8});
    }
    op.minPicWidth = static_cast<std::uint16_t>(minWidth);
    op.minPicHeight = static_cast<std::uint16_t>(minHeight);
    op.maxPicWidth = static_cast<std::uint16_t>(maxWidth);
    op.maxPicHeight = static_cast<std::uint16_t>(maxHeight);
    op.maxChromaFormat = static_cast<std::uint8_t>(maxChroma);
    op.maxBitDepthMinus8 = static_cast<std::uint8_t>(maxBitDepth);
}

// Output layer set o maps to layer set OlsIdxToLsIdx[o], and that layer set's IDs become the
// point's layers. The stored index is that layer set index, which getExtents and getLayerIds later
// search for. The profile tier level index and output flag are looked up per position j. The
// alternate output flag is per output layer set, so it is the same for every layer of the point.
OinfOperatingPoint operatingPointFromVps(
    const OperatingPointsVpsRecord& vps, std::uint32_t o, std::vector<std::uint32_t>& metLayerIds)
{
    OinfOperatingPoint op;
    const std::uint32_t layerSet = vps.OlsIdxToLsIdx.at(o);
    op.output_layer_set_idx = static_cast<std::uint16_t>(layerSet);
    const auto& ids = vps.LayerSetLayerIdList.at(layerSet);
    for (std::size_t j = 0; j < ids.size(); ++j) {
        OinfOperatingPointLayer layer;
        layer.layer_id = static_cast<std::uint8_t>(ids[j]);
        layer.ptl_idx = static_cast<std::uint8_t>(vps.profile_tier_level_idx.at(o).at(j));
        layer.is_outputlayer = vps.OutputLayerFlag.at(o).at(j) != 0;
        layer.is_alternate_outputlayer = vps.alt_output_layer_flag.at(o) != 0;
        op.layers.push_back(layer);
        rememberLayerId(metLayerIds, ids[j]);
    }
    applyExtents(vps, ids, op);
    return op;
}

// Layer ID 0 gets no entry. Every other layer met in an operating point gets its direct reference
// layer IDs, plus its dimension IDs looked up through LayerIdxInVps.
std::vector<OinfLayer> layersFromVps(const OperatingPointsVpsRecord& vps, const std::vector<std::uint32_t>& metLayerIds)
{
    std::vector<OinfLayer> result;
    for (const std::uint32_t id : metLayerIds) {
        if (id == 0) {
            continue;
        }
        OinfLayer layer;
        layer.layerID = static_cast<std::uint8_t>(id);
        for (const std::uint32_t reference : vps.IdDirectRefLayer.at(id)) {
            layer.direct_ref_layerIDs.push_back(static_cast<std::uint8_t>(reference));
        }
        for (const std::uint32_t identifier : vps.dimension_id.at(vps.LayerIdxInVps.at(id))) {
            layer.dimension_identifiers.push_back(static_cast<std::uint8_t>(identifier));
        }
        result.push_back(layer);
    }
    return result;
}

}  // namespace

OperatingPointsInformation::OperatingPointsInformation()
    : FullBox(FourCCInt("oinf"), 0, 0)
{
}

std::uint16_t OperatingPointsInformation::getScalabilityMask() const
{
    return scalabilityMask;
}

void OperatingPointsInformation::setScalabilityMask(std::uint16_t mask)
{
    scalabilityMask = mask;
}

const std::vector<OinfProfileTierLevel>& OperatingPointsInformation::getProfileTierLevels() const
{
    return profileTierLevels;
}

const std::vector<OinfOperatingPoint>& OperatingPointsInformation::getOperatingPoints() const
{
    return operatingPoints;
}

const std::vector<OinfLayer>& OperatingPointsInformation::getLayers() const
{
    return layers;
}

void OperatingPointsInformation::addProfileTierLevel(const OinfProfileTierLevel& profileTierLevel)
{
    profileTierLevels.push_back(profileTierLevel);
}

void OperatingPointsInformation::addOperatingPoint(const OinfOperatingPoint& operatingPoint)
{
    operatingPoints.push_back(operatingPoint);
}

void OperatingPointsInformation::addLayer(const OinfLayer& layer)
{
    layers.push_back(layer);
}

// Returns the first operating point with the index and throws std::runtime_error with the caller's
// message if none matches.
const OinfOperatingPoint& OperatingPointsInformation::findOperatingPoint(
    std::uint32_t outputLayerSetIndex, const char* errorMessage) const
{
    for (const auto& operatingPoint : operatingPoints) {
        if (operatingPoint.output_layer_set_idx == outputLayerSetIndex) {
            return operatingPoint;
        }
    }
    throw std::runtime_error(errorMessage);
}

std::pair<std::uint16_t, std::uint16_t> OperatingPointsInformation::getExtents(std::uint32_t outputLayerSetIndex) const
{
    const auto& operatingPoint = findOperatingPoint(
        outputLayerSetIndex, "OperatingPointsInformation::getExtents() requested output layer set index not found.");
    // Returns the maximum picture extents, not the minimum.
    return {operatingPoint.maxPicWidth, operatingPoint.maxPicHeight};
}

std::vector<std::uint8_t> OperatingPointsInformation::getLayerIds(std::uint32_t outputLayerSetIndex) const
{
    const auto& operatingPoint = findOperatingPoint(
        outputLayerSetIndex, "OperatingPointsInformation::getLayerIds() requested output layer set index not found.");
    std::vector<std::uint8_t> ids;
    ids.reserve(operatingPoint.layers.size());
    for (const auto& layer : operatingPoint.layers) {
        ids.push_back(layer.layer_id);
    }
    return ids;
}

// Reads the VPS through OperatingPointsVpsReader, then builds one operating point per output layer
// set and the layer list from the layer IDs those points use.
void OperatingPointsInformation::makeFromVps(const std::vector<std::uint8_t>& vpsNalUnit)
{
    const OperatingPointsVpsRecord vps = OperatingPointsVpsReader::read(vpsNalUnit);
    if (vps.vps_extension_flag == 0) {
        // The scalability mask comes from the extension: without one it is empty.
        scalabilityMask = 0;
        throw std::out_of_range("OperatingPointsInformation::makeFromVps: VPS without vps_extension()");
    }
    // Everything is built before the record changes, so a failure leaves it as it was.
    const auto newProfileTierLevels = profileTierLevelsFromVps(vps);
    std::vector<std::uint32_t> metLayerIds;
    std::vector<OinfOperatingPoint> newOperatingPoints;
    for (std::uint32_t o = 0; o < vps.NumOutputLayerSets; ++o) {
        newOperatingPoints.push_back(operatingPointFromVps(vps, o, metLayerIds));
    }
    const auto newLayers = layersFromVps(vps, metLayerIds);

    scalabilityMask = scalabilityMaskFromVps(vps);
    // New entries are appended to what is already held rather than replacing it, so a second call
    // adds a second set.
    profileTierLevels.insert(profileTierLevels.end(), newProfileTierLevels.begin(), newProfileTierLevels.end());
    operatingPoints.insert(operatingPoints.end(), newOperatingPoints.begin(), newOperatingPoints.end());
    layers.insert(layers.end(), newLayers.begin(), newLayers.end());
}

void OperatingPointsInformation::writeBox(BitStream& bitstr)
{
    // Validate every count before the first byte goes out.
    checkCount(profileTierLevels.size(), maxProfileTierLevels, "profile tier levels");
    checkCount(operatingPoints.size(), maxOperatingPoints, "operating points");
    checkCount(layers.size(), maxEightBitCount, "layers");
    for (const auto& ptl : profileTierLevels) {
        // Fewer bytes would leave writeProfileTierLevels reading past the vector. More bytes are
        // allowed, but only the first six are written.
        if (ptl.general_constraint_indicator_flags.size() < constraintByteCount) {
            throw std::out_of_range("OperatingPointsInformation: fewer than six constraint indicator bytes");
        }
    }
    for (const auto& operatingPoint : operatingPoints) {
        checkCount(operatingPoint.layers.size(), maxEightBitCount, "layers in an operating point");
    }
    // popcount gives the number of identifiers a reader expects per layer; for example, mask
    // 0x0005 needs two.
    const auto dimensionCount = static_cast<std::size_t>(std::popcount(scalabilityMask));
    for (const auto& layer : layers) {
        checkCount(layer.direct_ref_layerIDs.size(), maxEightBitCount, "direct reference layers");
        if (layer.dimension_identifiers.size() != dimensionCount) {
            // A reader takes one identifier per set mask bit; any other count corrupts the rest of the box.
            throw std::out_of_range("OperatingPointsInformation: dimension identifiers do not match the scalability mask");
        }
    }

    writeFullBoxHeader(bitstr);
    bitstr.writeUInt16(scalabilityMask);
    writeProfileTierLevels(bitstr);
    writeOperatingPoints(bitstr);
    writeLayers(bitstr);
    updateSize(bitstr);
}

void OperatingPointsInformation::writeProfileTierLevels(BitStream& bitstr) const
{
    // Two zero bits pad the 6-bit count to a byte. Each entry then takes 12 bytes: one byte for
    // space, tier and profile, 4 compatibility bytes, 6 constraint bytes and the level.
    bitstr.writeBits(0, 2);
    bitstr.writeBits(profileTierLevels.size(), 6);
    for (const auto& ptl : profileTierLevels) {
        bitstr.writeBits(ptl.general_profile_space, 2);
        bitstr.writeBits(ptl.general_tier_flag, 1);
        bitstr.writeBits(ptl.general_profile_idc, 5);
        bitstr.writeUInt32(ptl.general_profile_compatibility_flags);
        for (std::size_t i = 0; i < constraintByteCount; ++i) {
            bitstr.writeUInt8(ptl.general_constraint_indicator_flags[i]);
        }
        bitstr.writeUInt8(ptl.general_level_idc);
    }
}

void OperatingPointsInformation::writeOperatingPoints(BitStream& bitstr) const
{
    // The count was checked against 0xFFFF in writeBox, so the cast keeps it whole.
    bitstr.writeUInt16(static_cast<std::uint16_t>(operatingPoints.size()));
    for (const auto& operatingPoint : operatingPoints) {
        bitstr.writeUInt16(operatingPoint.output_layer_set_idx);
        bitstr.writeUInt8(0);  // max_temporal_id
        bitstr.writeUInt8(static_cast<std::uint8_t>(operatingPoint.layers.size()));
        for (const auto& layer : operatingPoint.layers) {
            // Each layer takes two bytes: ptl_idx, then the 6-bit layer ID and the two flags.
            bitstr.writeUInt8(layer.ptl_idx);
            bitstr.writeBits(layer.layer_id, 6);
            bitstr.writeBits(layer.is_outputlayer ? 1 : 0, 1);
            bitstr.writeBits(layer.is_alternate_outputlayer ? 1 : 0, 1);
        }
        bitstr.writeUInt16(operatingPoint.minPicWidth);
        bitstr.writeUInt16(operatingPoint.minPicHeight);
        bitstr.writeUInt16(operatingPoint.maxPicWidth);
        bitstr.writeUInt16(operatingPoint.maxPicHeight);
        // The chroma format in 2 bits and the bit depth in 3 bits share one byte with three zero
        // bits.
        bitstr.writeBits(operatingPoint.maxChromaFormat, 2);
        bitstr.writeBits(operatingPoint.maxBitDepthMinus8, 3);
        bitstr.writeBits(0, 3);
    }
}

void OperatingPointsInformation::writeLayers(BitStream& bitstr) const
{
    // Checked in writeBox to fit 8 bits, like the reference count below.
    bitstr.writeUInt8(static_cast<std::uint8_t>(layers.size()));
    for (const auto& layer : layers) {
        bitstr.writeUInt8(layer.layerID);
        bitstr.writeUInt8(static_cast<std::uint8_t>(layer.direct_ref_layerIDs.size()));
        for (const std::uint8_t reference : layer.direct_ref_layerIDs) {
            bitstr.writeUInt8(reference);
        }
        // No count precedes the identifiers. A reader takes their number from the mask, which
        // writeBox matched against each layer.
        for (const std::uint8_t identifier : layer.dimension_identifiers) {
            bitstr.writeUInt8(identifier);
        }
    }
}

void OperatingPointsInformation::parseBox(BitStream& bitstr)
{
    parseFullBoxHeader(bitstr);
    // A parse describes the box just read, not what the object held before.
    profileTierLevels.clear();
    operatingPoints.clear();
    layers.clear();
    // Read before the lists because parseLayers depends on it.
    scalabilityMask = bitstr.readUInt16();
    parseProfileTierLevels(bitstr);
    parseOperatingPoints(bitstr);
    parseLayers(bitstr);
}

void OperatingPointsInformation::parseProfileTierLevels(BitStream& bitstr)
{
    // The two padding bits are discarded; the 6-bit count allows at most 63 entries.
    bitstr.readBits(2);
    const auto count = static_cast<std::uint32_t>(bitstr.readBits(6));
    for (std::uint32_t i = 0; i < count; ++i) {
        OinfProfileTierLevel ptl;
        ptl.general_profile_space = static_cast<std::uint8_t>(bitstr.readBits(2));
        ptl.general_tier_flag = static_cast<std::uint8_t>(bitstr.readBits(1));
        ptl.general_profile_idc = static_cast<std::uint8_t>(bitstr.readBits(5));
        ptl.general_profile_compatibility_flags = bitstr.readUInt32();
        for (std::size_t j = 0; j < constraintByteCount; ++j) {
            ptl.general_constraint_indicator_flags.push_back(bitstr.readUInt8());
        }
        ptl.general_level_idc = bitstr.readUInt8();
        profileTierLevels.push_back(ptl);
    }
}

void OperatingPointsInformation::parseOperatingPoints(BitStream& bitstr)
{
    // A 16-bit count, so at most 65535 operating points.
    const std::uint16_t count = bitstr.readUInt16();
    for (std::uint32_t i = 0; i < count; ++i) {
        OinfOperatingPoint operatingPoint;
        operatingPoint.output_layer_set_idx = bitstr.readUInt16();
        bitstr.readUInt8();  // max_temporal_id
        const std::uint8_t layerCount = bitstr.readUInt8();
        for (std::uint32_t j = 0; j < layerCount; ++j) {
            OinfOperatingPointLayer layer;
            layer.ptl_idx = bitstr.readUInt8();
            layer.layer_id = static_cast<std::uint8_t>(bitstr.readBits(6));
            layer.is_outputlayer = bitstr.readBits(1) != 0;
            layer.is_alternate_outputlayer = bitstr.readBits(1) != 0;
            operatingPoint.layers.push_back(layer);
        }
        operatingPoint.minPicWidth = bitstr.readUInt16();
        operatingPoint.minPicHeight = bitstr.readUInt16();
        operatingPoint.maxPicWidth = bitstr.readUInt16();
        operatingPoint.maxPicHeight = bitstr.readUInt16();
        operatingPoint.maxChromaFormat = static_cast<std::uint8_t>(bitstr.readBits(2));
        operatingPoint.maxBitDepthMinus8 = static_cast<std::uint8_t>(bitstr.readBits(3));
        // Drops the three padding bits so the next point starts on a byte boundary.
        bitstr.readBits(3);
        operatingPoints.push_back(operatingPoint);
    }
}

void OperatingPointsInformation::parseLayers(BitStream& bitstr)
{
    const std::uint8_t count = bitstr.readUInt8();
    for (std::uint32_t i = 0; i < count; ++i) {
        OinfLayer layer;
        layer.layerID = bitstr.readUInt8();
        const std::uint8_t referenceCount = bitstr.readUInt8();
        for (std::uint32_t j = 0; j < referenceCount; ++j) {
            layer.direct_ref_layerIDs.push_back(bitstr.readUInt8());
        }
        // Walks the mask from bit 0 upward and reads one byte per set bit; for example, mask
        // 0x0005 reads two identifiers for each layer.
        for (int bit = 0; bit < scalabilityMaskBits; ++bit) {
            if ((scalabilityMask >> bit) & 1u) {
                layer.dimension_identifiers.push_back(bitstr.readUInt8());
            }
        }
        layers.push_back(layer);
    }
}
