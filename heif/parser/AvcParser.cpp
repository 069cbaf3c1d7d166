/*
 * Splits an H.264 Annex B stream into access units and works out each picture's size, picture
 * order count and reference lists. open first runs a complete pass with a separate parser to find
 * the output order, then reopens the file for the real pass. parseNextAccessUnit pulls NAL units
 * into a one-unit lookahead buffer. The unit that opens the next access unit is left there for the
 * next call, and any slice header read to test a boundary is cached in bufferedSlice so it is
 * parsed only once. SPS and PPS records are stored by ID as shared const pointers, and a newer set
 * with the same ID replaces the older one.
 */
#include "heif/parser/AvcParser.h"

#include "heif/parser/AvcParameterSetReader.h"
#include "heif/parser/AvcSliceHeaderReader.h"
#include "heif/parser/OutputOrder.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::uint32_t kSliceNonIdr = 1;
constexpr std::uint32_t kSlicePartitionA = 2;
constexpr std::uint32_t kSliceIdr = 5;
constexpr std::uint32_t kSei = 6;
constexpr std::uint32_t kSps = 7;
constexpr std::uint32_t kPps = 8;
constexpr std::uint32_t kAud = 9;

bool hasSliceHeader(std::uint32_t type)
{
    return type == kSliceNonIdr || type == kSlicePartitionA || type == kSliceIdr;
}

bool isVcl(std::uint32_t type)
{
    // Types 1 to 5, which includes the slice data partitions 3 and 4 that have no slice header of
    // their own.
    return type >= kSliceNonIdr && type <= kSliceIdr;
}

// Units that, after the slices of a picture, open the next access unit.
bool startsAccessUnit(std::uint32_t type)
{
    return type == kSei || type == kSps || type == kPps || type == kAud || (type >= 14 && type <= 18);
}

// Whether a slice starts a new primary picture after the one before it.
bool firstSliceOfNewPicture(const AvcSliceHeader& previous, const AvcSliceHeader& slice)
{
    // Redundant slices never start a picture; the access unit goes on.
    if (slice.redundant_pic_cnt > 0) {
        return false;
    }
    const std::uint32_t pocType = slice.sps->pic_order_cnt_type;
    // Any difference means a new picture. For example, frame_num 4 followed by 5, or one slice
    // with nal_ref_idc 0 and the other with a nonzero value, both start a new picture.
    return previous.frame_num != slice.frame_num || previous.pic_parameter_set_id != slice.pic_parameter_set_id ||
           previous.field_pic_flag != slice.field_pic_flag || previous.bottom_field_flag != slice.bottom_field_flag ||
           ((previous.nal_ref_idc == 0) != (slice.nal_ref_idc == 0)) ||
           (pocType == 0 && previous.sps->pic_order_cnt_type == 0 &&
            (previous.pic_order_cnt_lsb != slice.pic_order_cnt_lsb ||
             previous.delta_pic_order_cnt_bottom != slice.delta_pic_order_cnt_bottom)) ||
           (pocType == 1 && previous.sps->pic_order_cnt_type == 1 &&
            (previous.delta_pic_order_cnt[0] != slice.delta_pic_order_cnt[0] ||
             previous.delta_pic_order_cnt[1] != slice.delta_pic_order_cnt[1])) ||
           previous.isIdr() != slice.isIdr() || (previous.isIdr() && slice.isIdr() && previous.idr_pic_id != slice.idr_pic_id);
}

// A crop that leaves nothing, or a size beyond the record's fields, is refused.
std::pair<std::int32_t, std::int32_t> croppedSize(const AvcSequenceParameterSet& sps)
{
    const AvcLumaSize size = avcCroppedLumaSize(sps);
    if (size.width == 0 || size.height == 0 || size.width > INT32_MAX || size.height > INT32_MAX) {
        throw std::runtime_error("H.264 SPS crop window is larger than the picture");
    }
    return {static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height)};
}

// Drops any stored record with the same ID and appends the new one, so each ID keeps only its
// newest record. Holders of the old pointer still see the old record.
template <typename Record, typename Id>
void replace(std::vector<std::shared_ptr<const Record>>& list, Record record, Id id)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& stored) { return id(*stored) == id(record); }),
               list.end());
    list.push_back(std::make_shared<const Record>(std::move(record)));
}

}  // namespace

std::uint32_t AvcParser::getAVCNalUnitType(const NalUnit& nalUnit)
{
    // Skips the zero bytes of the start code. For {0, 0, 1, 0x67}, i ends at 2 and the type is
    // 0x67 & 0x1F = 7.
    std::size_t i = 0;
    while (i < nalUnit.size() && nalUnit[i] == 0) {
        ++i;
    }
    if (i == nalUnit.size() || nalUnit[i] != 0x01) {
        throw std::invalid_argument("nalUnit[i] == 0x01");
    }
    // A start code with no header byte after it.
    if (i + 1 >= nalUnit.size()) {
        throw std::out_of_range("NAL unit too short");
    }
    return nalUnit[i + 1] & 0x1F;
}

bool AvcParser::open(const char* fileName)
{
    if (fileName == nullptr) {
        return false;
    }
    // A parser opened again starts afresh.
    AvcParser fresh;
    // The first pass runs in its own parser, so this parser's state is untouched by it.
    fresh.frameOrder = readFrameOrder(fileName);
    const bool opened = fresh.reader.open(fileName);
    *this = std::move(fresh);
    // When opening fails, the frame order is also empty, because the first pass could not open the
    // file either.
    return opened;
}

std::vector<std::int32_t> AvcParser::readFrameOrder(const char* fileName)
{
    AvcParser pass;
    if (!pass.reader.open(fileName)) {
        return {};
    }
    OutputOrder order;
    AccessUnit accessUnit;
    while (pass.parseNextAccessUnit(accessUnit)) {
        // lastStartedGroup has been set by the parseNextAccessUnit call just made, so it describes
        // this access unit's picture.
        order.add(accessUnit.decodeIndex, accessUnit.pictureOrderCount, pass.lastStartedGroup);
    }
    return order.finish();
}

std::size_t AvcParser::getFrameCount() const
{
    // The number of entries the first pass produced, which can differ from what a later failing
    // pass reaches.
    return frameOrder.size();
}

std::shared_ptr<const AvcSequenceParameterSet> AvcParser::findSps(std::uint32_t id) const
{
    // A linear search; replace leaves at most one record per ID.
    for (const auto& sps : spsList) {
        if (sps->seq_parameter_set_id == id) {
            return sps;
        }
    }
    return nullptr;
}

std::shared_ptr<const AvcPictureParameterSet> AvcParser::findPps(std::uint32_t id) const
{
    for (const auto& pps : ppsList) {
        if (pps->pic_parameter_set_id == id) {
            return pps;
        }
    }
    return nullptr;
}

AvcSliceHeader AvcParser::readSlice(const NalUnit& unit) const
{
    // Gives the slice header reader a way to resolve its PPS and, through it, its SPS.
    return AvcSliceHeaderReader::read(
        unit, [this](std::uint32_t id) { return findPps(id); }, [this](std::uint32_t id) { return findSps(id); });
}

bool AvcParser::endsAccessUnit(std::uint32_t type, bool seenVcl)
{
    // Before the first slice, nothing ends the unit, so leading SEI, SPS and PPS units belong to
    // it.
    if (!seenVcl) {
        return false;
    }
    if (startsAccessUnit(type)) {
        return true;
    }
    if (!hasSliceHeader(type)) {
        return false;
    }
    if (!bufferedSlice) {
        // Cached here so that parseNalUnit uses this header instead of reading the unit again.
        bufferedSlice = readSlice(buffer);
    }
    // Compared with the last non-redundant slice; when there is none, the unit is not split.
    const auto previous = std::find_if(slices.rbegin(), slices.rend(),
                                       [](const AvcSliceHeader& s) { return s.redundant_pic_cnt == 0; });
    return previous != slices.rend() && firstSliceOfNewPicture(*previous, *bufferedSlice);
}

bool AvcParser::parseNextAccessUnit(AccessUnit& accessUnit)
{
    accessUnit = AccessUnit{};
    // Every access unit returned counts, pictureless ones (a lone SEI at the end) too.
    accessUnit.decodeIndex = accessUnitCounter;
    // The output position found by the first pass; 0 past its end.
    accessUnit.outputIndex = accessUnitCounter < frameOrder.size() ? frameOrder[accessUnitCounter] : 0;
    slices.clear();
    picture.reset();
    bool seenVcl = false;
    while (true) {
        // A non-empty buffer holds the unit that ended the previous access unit.
        if (buffer.empty() && !reader.readNalUnit(buffer)) {
            break;
        }
        std::uint32_t type = 0;
        try {
            type = getAVCNalUnitType(buffer);
            if (endsAccessUnit(type, seenVcl)) {
                break;
            }
        } catch (...) {
            // Dropped, so that a caller that goes on does not meet it again.
            buffer.clear();
            bufferedSlice.reset();
            throw;
        }
        // Moved out and then cleared, since a moved-from vector is left in an unspecified state.
        const NalUnit unit = std::move(buffer);
        buffer.clear();
        parseNalUnit(unit, type, accessUnit);
        seenVcl = seenVcl || isVcl(type);
    }
    if (picture) {
        referencePictures.finishPicture(picture->firstSlice, picture->pictureOrderCount, accessUnit.decodeIndex,
                                        picture->width, picture->height);
        // Order counts start again after a picture that reset them.
        lastStartedGroup = accessUnit.isIdr || previousHadMmco5;
        previousHadMmco5 = picture->firstSlice.hasMmco5;
    }
    // False when the access unit has no slices.
    accessUnit.allIntra = !slices.empty() && std::all_of(slices.begin(), slices.end(), [](const AvcSliceHeader& s) {
        return s.slice_type == AvcSliceHeader::sliceTypeI || s.slice_type == AvcSliceHeader::sliceTypeSI;
    });
    slices.clear();
    // An access unit made only of SPS and PPS units returns false without being counted, although
    // its parameter sets have still been stored.
    if (accessUnit.otherNalUnits.empty()) {
        return false;
    }
    ++accessUnitCounter;
    return true;
}

void AvcParser::parseNalUnit(const NalUnit& unit, std::uint32_t type, AccessUnit& accessUnit)
{
    if (type == kSps) {
        // The raw unit is kept for the caller, and its parsed record replaces any SPS with the
        // same ID.
        accessUnit.spsNalUnits.push_back(unit);
        replace(spsList, AvcParameterSetReader::readSps(unit),
                [](const AvcSequenceParameterSet& sps) { return sps.seq_parameter_set_id; });
        return;
    }
    if (type == kPps) {
        accessUnit.ppsNalUnits.push_back(unit);
        // The raw pointer stays valid while readPps runs, because spsList still holds the record.
        auto lookup = [this](std::uint32_t id) { return findSps(id).get(); };
        replace(ppsList, AvcParameterSetReader::readPps(unit, lookup),
                [](const AvcPictureParameterSet& pps) { return pps.pic_parameter_set_id; });
        return;
    }
    // Every unit that is not an SPS or PPS goes here, which is what makes the access unit count in
    // parseNextAccessUnit.
    accessUnit.otherNalUnits.push_back(unit);
    if (!hasSliceHeader(type)) {
        return;
    }
    // Uses the header cached by endsAccessUnit when there is one, and clears it so that the next
    // slice is read afresh.
    AvcSliceHeader slice = bufferedSlice ? std::move(*bufferedSlice) : readSlice(unit);
    bufferedSlice.reset();
    slices.push_back(std::move(slice));
    // Only the first slice of the access unit starts the picture; later slices are only recorded.
    if (!picture) {
        startPicture(slices.back(), accessUnit);
    }
}

void AvcParser::startPicture(const AvcSliceHeader& slice, AccessUnit& accessUnit)
{
    Picture current;
    current.firstSlice = slice;
    // Throws when the crop leaves nothing or when a side is above INT32_MAX.
    std::tie(current.width, current.height) = croppedSize(*slice.sps);
    // Derived before the reference lists, which need this picture's order count.
    current.pictureOrderCount = referencePictures.derivePictureOrderCount(slice);
    accessUnit.pictureOrderCount = current.pictureOrderCount;
    accessUnit.width = current.width;
    accessUnit.height = current.height;
    accessUnit.isIdr = slice.isIdr();
    // Always true for a picture found in an H.264 stream.
    accessUnit.picOutputFlag = true;
    accessUnit.refPicIndices =
        referencePictures.buildReferenceLists(slice, current.pictureOrderCount, current.width, current.height);
    picture = std::move(current);
}
