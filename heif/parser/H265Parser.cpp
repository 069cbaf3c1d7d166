/*
 * Splits an Annex B stream into access units. open() first runs a throwaway parser over the whole
 * file to learn each access unit's output position, and only then opens the reader the caller will
 * use. Each parseNextAccessUnit call gathers NAL units until one belongs to the next access unit,
 * and leaves that unit in buffer for the following call. Parameter sets go into the store as they
 * arrive, and slice headers are read against them. The first slice of a picture then drives order
 * count and reference set derivation, or in layered streams only the basic flags.
 */
#include "heif/parser/H265Parser.h"

#include "heif/common/H265NalUnitHelpers.h"
#include "heif/parser/H265ParameterSetReader.h"
#include "heif/parser/H265SliceHeaderReader.h"
#include "heif/parser/OutputOrder.h"

#include <algorithm>
#include <memory>

namespace {

// Types 16 to 23 form the IRAP range, which the code checks as kBlaWLp through kRsvIrapVcl23;
// kBlaNLp closes the BLA sub-range.
constexpr std::uint32_t kBlaWLp = 16;
constexpr std::uint32_t kBlaNLp = 18;
constexpr std::uint32_t kIdrWRadl = 19;
constexpr std::uint32_t kIdrNLp = 20;
constexpr std::uint32_t kCraNut = 21;
constexpr std::uint32_t kRsvIrapVcl23 = 23;
constexpr std::uint32_t kRaslN = 8;
constexpr std::uint32_t kRaslR = 9;
constexpr std::uint32_t kFirstNonVcl = 32;
constexpr std::uint32_t kVpsNut = 32;
constexpr std::uint32_t kSpsNut = 33;
constexpr std::uint32_t kPpsNut = 34;
constexpr std::uint32_t kAudNut = 35;
constexpr std::uint32_t kEosNut = 36;
constexpr std::uint32_t kPrefixSeiNut = 39;

// Inclusive at both ends.
bool inRange(std::uint32_t value, std::uint32_t low, std::uint32_t high)
{
    return value >= low && value <= high;
}

// Units that, after the slices of a picture, open the next access unit.
bool startsNextAccessUnit(std::uint32_t type, bool multiLayer)
{
    // Besides VPS, AUD and prefix SEI, types 41 to 44 and 48 to 55 are the further types the
    // standard counts as able to open an access unit.
    if (type == kVpsNut || type == kAudNut || type == kPrefixSeiNut || inRange(type, 41, 44) || inRange(type, 48, 55)) {
        return true;
    }
    // In a layered stream, SPS and PPS for other layers may follow the slices inside the same
    // access unit, so there they do not split it.
    return !multiLayer && (type == kSpsNut || type == kPpsNut);
}

bool isIdr(std::uint32_t type)
{
    return type == kIdrWRadl || type == kIdrNLp;
}

bool isBla(std::uint32_t type)
{
    return inRange(type, kBlaWLp, kBlaNLp);
}

}  // namespace

bool H265Parser::open(const char* fileName)
{
    if (fileName == nullptr) {
        return false;
    }
    // A parser opened again starts afresh.
    H265Parser fresh;
    fresh.outputOrder = readOutputOrder(fileName);
    const bool opened = fresh.reader.open(fileName);
    *this = std::move(fresh);
    return opened;
}

std::vector<std::int32_t> H265Parser::readOutputOrder(const char* fileName)
{
    H265Parser pass;
    if (!pass.reader.open(fileName)) {
        return {};
    }
    OutputOrder order;
    AccessUnit accessUnit;
    while (pass.parseNextAccessUnit(accessUnit)) {
        // Order counts restart with every coded video sequence.
        order.add(accessUnit.decodeIndex, accessUnit.pictureOrderCount, pass.lastStartedSequence);
    }
    return order.finish();
}

std::size_t H265Parser::getFrameCount() const
{
    return outputOrder.size();
}

bool H265Parser::endsAccessUnit(const NalUnit& unit, bool firstOfAu, bool seenVcl) const
{
    // A first slice ends the unit only in layer 0 and only after slices were seen, so a layer 1
    // picture joins the current unit; any other type ends it only once slices were seen and it is
    // not the unit's first.
    const std::uint32_t type = getH265NalUnitType(unit);
    if (type < kFirstNonVcl && isFirstVclNaluInPic(unit)) {
        return seenVcl && getLayerId(unit) == 0;
    }
    if (firstOfAu || !seenVcl) {
        return false;
    }
    return startsNextAccessUnit(type, parameterSets.anyVpsExtension());
}

bool H265Parser::parseNextAccessUnit(AccessUnit& accessUnit)
{
    // Reset first, so that lists from the previous call do not carry over.
    accessUnit = AccessUnit{};
    // Every access unit returned counts, pictureless ones (a lone SEI at the end) too.
    accessUnit.decodeIndex = nextDecodeIndex;
    // During the readOutputOrder pass outputOrder is still empty, so every index reads 0 there.
    accessUnit.outputIndex = nextDecodeIndex < outputOrder.size() ? outputOrder[nextDecodeIndex] : 0;
    slices.clear();
    bool firstOfAu = true;
    bool seenVcl = false;
    while (true) {
        // buffer holds the unit that ended the previous access unit, if any, and that unit opens
        // this one.
        if (buffer.empty() && !reader.readNalUnit(buffer)) {
            break;
        }
        bool ends = false;
        try {
            ends = endsAccessUnit(buffer, firstOfAu, seenVcl);
        } catch (...) {
            // Dropped, so that a caller that goes on does not meet it again.
            buffer.clear();
            throw;
        }
        if (ends) {
            break;
        }
        // Taken out of the buffer first, so a unit that fails to parse is not met again.
        const NalUnit unit = std::move(buffer);
        buffer.clear();
        const std::uint32_t type = getH265NalUnitType(unit);
        parseNalUnit(unit, type);
        addToRecord(unit, type, accessUnit);
        // Refreshed after each unit, because a VPS inside this access unit can switch on layered
        // handling.
        accessUnit.multiLayer = parameterSets.anyVpsExtension();
        // slices.back() is the header parseNalUnit has just appended for this unit.
        if (type < kFirstNonVcl && !seenVcl) {
            if (accessUnit.multiLayer) {
                startLayeredPicture(slices.back(), accessUnit);
            } else {
                startPicture(slices.back(), accessUnit);
            }
            seenVcl = true;
        }
        firstOfAu = false;
    }
    // A layered unit counts as intra whenever it has a slice; with no slices at all, allIntra is
    // false.
    accessUnit.allIntra = !slices.empty() && (accessUnit.multiLayer ||
                                              std::all_of(slices.begin(), slices.end(), [](const H265SliceHeader& s) {
                                                  return s.slice_type == H265SliceHeader::sliceTypeI;
                                              }));
    slices.clear();
    // Only otherNalUnits decides this: parameter sets alone at the end of the stream make no
    // access unit, and the decode index does not advance.
    if (accessUnit.otherNalUnits.empty()) {
        return false;
    }
    ++nextDecodeIndex;
    return true;
}

void H265Parser::parseNalUnit(const NalUnit& unit, std::uint32_t type)
{
    if (type == kVpsNut) {
        parameterSets.store(std::make_shared<const VideoParameterSet>(H265ParameterSetReader::readVps(unit)));
    } else if (type == kSpsNut) {
        // The SPS reader gets the VPS as a raw pointer, null for an unknown identifier, while the
        // store keeps ownership.
        auto findVps = [this](std::uint32_t id) { return parameterSets.findVps(id).get(); };
        parameterSets.store(std::make_shared<const SequenceParameterSet>(H265ParameterSetReader::readSps(unit, findVps)));
    } else if (type == kPpsNut) {
        parameterSets.store(std::make_shared<const PictureParameterSet>(H265ParameterSetReader::readPps(unit)));
    } else if (type < kFirstNonVcl) {
        if (parameterSets.anyVpsExtension()) {
            slices.push_back(H265SliceHeaderReader::readLayered(unit, parameterSets));
        } else {
            // Each slice gets the previous slice of this access unit, or null when it is the
            // first.
            slices.push_back(H265SliceHeaderReader::read(unit, parameterSets, slices.empty() ? nullptr : &slices.back()));
        }
    } else if (type == kEosNut) {
        // Read by the next startPicture, where it lets a CRA start a new coded video sequence.
        afterEndOfSequence = true;
    }
}

void H265Parser::addToRecord(const NalUnit& unit, std::uint32_t type, AccessUnit& accessUnit) const
{
    switch (type) {
    case kVpsNut:
        accessUnit.vpsNalUnits.push_back(unit);
        break;
    case kSpsNut:
        accessUnit.spsNalUnits.push_back(unit);
        break;
    case kPpsNut:
        accessUnit.ppsNalUnits.push_back(unit);
        break;
    default:
        // Slices, SEI, AUD, EOS and every other type end up here.
        accessUnit.otherNalUnits.push_back(unit);
        break;
    }
}

void H265Parser::fillFlags(const H265SliceHeader& slice, AccessUnit& accessUnit) const
{
    // The size comes from the SPS the slice header resolved.
    accessUnit.width = static_cast<std::int32_t>(slice.mSps->pic_width_in_luma_samples);
    accessUnit.height = static_cast<std::int32_t>(slice.mSps->pic_height_in_luma_samples);
    accessUnit.isIdr = isIdr(slice.nal_unit_type);
    accessUnit.isCra = slice.nal_unit_type == kCraNut;
    accessUnit.isBla = isBla(slice.nal_unit_type);
    accessUnit.picOutputFlag = slice.pic_output_flag != 0;
}

void H265Parser::startLayeredPicture(const H265SliceHeader& slice, AccessUnit& accessUnit)
{
    fillFlags(slice, accessUnit);
    // Layered streams get no order count derivation and no reference set, so every picture reports
    // 0.
    accessUnit.pictureOrderCount = 0;
    // Here only an IDR starts a new output group.
    lastStartedSequence = isIdr(slice.nal_unit_type);
}

bool H265Parser::startsCodedVideoSequence(std::uint32_t type) const
{
    // A CRA picture starts one at the start of the stream and after an end of sequence.
    return inRange(type, kBlaWLp, kRsvIrapVcl23) && (isIdr(type) || isBla(type) || firstPicture || afterEndOfSequence);
}

void H265Parser::startPicture(const H265SliceHeader& slice, AccessUnit& accessUnit)
{
    const std::uint32_t type = slice.nal_unit_type;
    const bool noRaslOutputFlag = startsCodedVideoSequence(type);
    // Updated only at IRAP pictures, so the value holds for the RASL pictures that follow, up to
    // the next IRAP.
    if (inRange(type, kBlaWLp, kRsvIrapVcl23)) {
        skipLeadingPictures = noRaslOutputFlag;
    }
    fillFlags(slice, accessUnit);
    // Derived before the reference set is applied, because applying the set needs the count.
    accessUnit.pictureOrderCount = referencePictures.derivePictureOrderCount(slice, noRaslOutputFlag);
    // Skipped leading pictures refer to pictures before the stream: a decoder
    // drops them, so they reference nothing and are not output.
    const bool skipped = (type == kRaslN || type == kRaslR) && skipLeadingPictures;
    if (skipped) {
        accessUnit.picOutputFlag = false;
    } else {
        accessUnit.refPicIndices =
            referencePictures.applyReferencePictureSet(slice, accessUnit.pictureOrderCount, noRaslOutputFlag);
        H265ReferencePictures::Picture picture;
        picture.nalUnitType = type;
        picture.decodeIndex = accessUnit.decodeIndex;
        picture.pictureOrderCount = accessUnit.pictureOrderCount;
        picture.width = accessUnit.width;
        picture.height = accessUnit.height;
        picture.slicePicOrderCntLsb = slice.slice_pic_order_cnt_lsb;
        picture.picOutputFlag = accessUnit.picOutputFlag;
        // Added after its own reference set is applied, so a picture never lists itself.
        referencePictures.addPicture(picture);
    }
    firstPicture = false;
    afterEndOfSequence = false;
    // The group boundary that readOutputOrder passes to OutputOrder.
    lastStartedSequence = noRaslOutputFlag;
}
