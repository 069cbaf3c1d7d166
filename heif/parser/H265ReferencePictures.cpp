/*
 * Tracks the H.265 decoding state a parser needs to work out which earlier pictures a picture
 * references. derivePictureOrderCount turns each picture's slice LSBs into a full count, using an
 * anchor from earlier pictures that it updates itself. applyReferencePictureSet takes that count
 * and splits the slice's reference picture set into short- and long-term count lists. It matches
 * them against the buffer, builds RefPicList0/1 and returns their decode indices, then keeps only
 * the matched pictures. addPicture appends a picture to that same buffer, where it stays until a
 * later set no longer names it.
 */
#include "heif/parser/H265ReferencePictures.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Types 6 through 9 form the leading-picture range tested below.
constexpr std::uint32_t kRadlN = 6;
constexpr std::uint32_t kRaslR = 9;
constexpr std::uint32_t kRsvVclN14 = 14;

std::int32_t maxPicOrderCntLsb(const H265SliceHeader& slice)
{
    // MaxPicOrderCntLsb is a power of two: log2_max_pic_order_cnt_lsb_minus4 = 4 gives 1 << 8 =
    // 256, so masking with maxLsb - 1 extracts the LSBs.
    return std::int32_t{1} << (slice.mSps->log2_max_pic_order_cnt_lsb_minus4 + 4);
}

bool isSubLayerNonReference(std::uint32_t type)
{
    // Even types up to 14 count as sub-layer non-reference, so 0 and 14 match while 1 and 16 do
    // not.
    return type <= kRsvVclN14 && type % 2 == 0;
}

std::int32_t checkedPoc(std::int64_t poc)
{
    if (poc < INT32_MIN || poc > INT32_MAX) {
        throw std::runtime_error("H.265 picture order count out of range");
    }
    return static_cast<std::int32_t>(poc);
}

void appendOnce(std::vector<std::uint32_t>& indices, std::uint32_t index)
{
    // The linear search keeps each index once while preserving the order in which it was first
    // seen.
    if (std::find(indices.begin(), indices.end(), index) == indices.end()) {
        indices.push_back(index);
    }
}

}  // namespace

std::int32_t H265ReferencePictures::derivePictureOrderCount(const H265SliceHeader& slice, bool noRaslOutputFlag)
{
    const std::int64_t maxLsb = maxPicOrderCntLsb(slice);
    const std::int64_t lsb = slice.slice_pic_order_cnt_lsb;
    // With maxLsb 256, prevLsb 250 and lsb 3, the gap of 247 is at least 128, so the LSBs wrapped
    // forward and msb gains 256. With prevLsb 3 and lsb 250, the gap of 247 exceeds 128, so msb
    // loses 256.
    std::int64_t msb = prevPicOrderCntMsb;
    if (noRaslOutputFlag) {
        msb = 0;
    } else if (lsb < prevPicOrderCntLsb && prevPicOrderCntLsb - lsb >= maxLsb / 2) {
        msb = prevPicOrderCntMsb + maxLsb;
    } else if (lsb > prevPicOrderCntLsb && lsb - prevPicOrderCntLsb > maxLsb / 2) {
        msb = prevPicOrderCntMsb - maxLsb;
    }
    // A stream that wraps the LSBs in one direction for ever would overflow.
    const std::int32_t poc = checkedPoc(msb + lsb);
    const bool leading = slice.nal_unit_type >= kRadlN && slice.nal_unit_type <= kRaslR;
    // Only reference pictures in temporal layer 0 that are not leading pictures become the anchor,
    // so every picture between two such pictures is measured from the same one.
    if (slice.nuh_temporal_id_plus1 == 1 && !leading && !isSubLayerNonReference(slice.nal_unit_type)) {
        prevPicOrderCntLsb = static_cast<std::int32_t>(lsb);
        prevPicOrderCntMsb = static_cast<std::int32_t>(msb);
    }
    return poc;
}

H265ReferencePictures::PocSets H265ReferencePictures::derivePocSets(const H265SliceHeader& slice,
                                                                    std::int32_t pictureOrderCount)
{
    PocSets sets;
    const ShortTermRefPicSetValues& st = slice.shortTermRefPicSetValues;
    // Each delta is added to the current count. With count 8 and DeltaPocS0 -1, entry 7 goes to
    // stCurrBefore if used by this picture, otherwise to stFoll.
    for (std::size_t i = 0; i < st.DeltaPocS0.size(); ++i) {
        (st.UsedByCurrPicS0[i] != 0 ? sets.stCurrBefore : sets.stFoll)
            .push_back(checkedPoc(std::int64_t{pictureOrderCount} + st.DeltaPocS0[i]));
    }
    for (std::size_t i = 0; i < st.DeltaPocS1.size(); ++i) {
        (st.UsedByCurrPicS1[i] != 0 ? sets.stCurrAfter : sets.stFoll)
            .push_back(checkedPoc(std::int64_t{pictureOrderCount} + st.DeltaPocS1[i]));
    }
    const std::int64_t maxLsb = maxPicOrderCntLsb(slice);
    std::int64_t cycle = 0;
    for (std::size_t i = 0; i < slice.poc_lsb_lt.size(); ++i) {
        // Cycles accumulate within the SPS candidates and within the slice's own entries.
        if (i == 0 || i == slice.num_long_term_sps) {
            cycle = slice.delta_poc_msb_cycle_lt[i];
        } else {
            cycle += slice.delta_poc_msb_cycle_lt[i];
        }
        std::int64_t poc = slice.poc_lsb_lt[i];
        const bool fullPoc = slice.delta_poc_msb_present_flag[i] != 0;
        if (fullPoc) {
            // Replaces the current picture's LSBs and subtracts whole cycles. With count 300,
            // maxLsb 256, cycle 1 and lsb 10: 300 - 256 - 44 + 10 = 10.
            poc += pictureOrderCount - cycle * maxLsb - (pictureOrderCount & (maxLsb - 1));
        }
        // Long-term values are clamped to 32 bits here rather than rejected as checkedPoc does.
        const auto value = static_cast<std::int32_t>(std::clamp<std::int64_t>(poc, INT32_MIN, INT32_MAX));
        if (slice.used_by_curr_pic_lt_flag[i] != 0) {
            sets.ltCurr.push_back(value);
            sets.ltCurrFullPoc.push_back(fullPoc);
        } else {
            sets.ltFoll.push_back(value);
            sets.ltFollFullPoc.push_back(fullPoc);
        }
    }
    return sets;
}

std::int32_t H265ReferencePictures::findLongTerm(std::int32_t poc, bool fullPoc, std::int32_t maxLsb,
                                                 const std::vector<bool>& taken) const
{
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        // Without the MSB part, only the LSBs are compared. Candidates are not filtered by their
        // long-term marking.
        const std::int32_t candidate = fullPoc ? buffer[i].pictureOrderCount : (buffer[i].pictureOrderCount & (maxLsb - 1));
        // The taken flags stop two set entries from claiming the same buffer slot.
        if (!taken[i] && candidate == poc) {
            return static_cast<std::int32_t>(i);
        }
    }
    return kNoPicture;
}

std::int32_t H265ReferencePictures::findShortTerm(std::int32_t poc, const std::vector<bool>& taken) const
{
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        // It is passed the long-term flags, so pictures already claimed as long-term by this set
        // cannot be picked again as short-term.
        if (!taken[i] && !buffer[i].longTerm && buffer[i].pictureOrderCount == poc) {
            return static_cast<std::int32_t>(i);
        }
    }
    return kNoPicture;
}

std::vector<std::int32_t> H265ReferencePictures::buildList(const H265SliceHeader& slice, int list,
                                                           const std::vector<std::int32_t>& before,
                                                           const std::vector<std::int32_t>& after,
                                                           const std::vector<std::int32_t>& longTerm) const
{
    const std::uint32_t active = (list == 0 ? slice.num_ref_idx_l0_active_minus1 : slice.num_ref_idx_l1_active_minus1) + 1;
    const std::size_t total = before.size() + after.size() + longTerm.size();
    if (total == 0) {
        // Nothing to cycle through: the list stays empty.
        return {};
    }
    // The candidates repeat in order until the list is full. With before {A}, after {B}, no
    // long-term and 3 active: A, B, A.
    const std::size_t tempSize = std::max<std::size_t>(active, total);
    std::vector<std::int32_t> temp;
    while (temp.size() < tempSize) {
        for (const auto* part : {&before, &after, &longTerm}) {
            for (std::size_t i = 0; i < part->size() && temp.size() < tempSize; ++i) {
                temp.push_back((*part)[i]);
            }
        }
    }
    const bool modified = slice.mPps->lists_modification_present_flag != 0 &&
                          (list == 0 ? slice.ref_pic_list_modification_flag_l0 : slice.ref_pic_list_modification_flag_l1) != 0;
    const std::vector<std::uint32_t>& entries = list == 0 ? slice.list_entry_l0 : slice.list_entry_l1;
    std::vector<std::int32_t> result;
    for (std::uint32_t i = 0; i < active; ++i) {
        // When modification is on, list_entry indexes into temp; positions beyond the signalled
        // entries fall back to their own index.
        const std::size_t at = modified && i < entries.size() ? entries[i] : i;
        if (at >= temp.size()) {
            throw std::runtime_error("H.265 list_entry beyond the reference pictures");
        }
        result.push_back(temp[at]);
    }
    return result;
}

std::vector<std::uint32_t> H265ReferencePictures::applyReferencePictureSet(const H265SliceHeader& slice,
                                                                           std::int32_t pictureOrderCount,
                                                                           bool noRaslOutputFlag)
{
    // When the sequence restarts, every earlier picture is dropped, so none of them can be
    // referenced.
    if (noRaslOutputFlag) {
        buffer.clear();
    }
    const PocSets sets = derivePocSets(slice, pictureOrderCount);
    const std::int32_t maxLsb = maxPicOrderCntLsb(slice);
    std::vector<bool> longTerm(buffer.size(), false);
    std::vector<bool> shortTerm(buffer.size(), false);
    auto pickLongTerm = [&](const std::vector<std::int32_t>& pocs, const std::vector<bool>& full) {
        std::vector<std::int32_t> found;
        for (std::size_t i = 0; i < pocs.size(); ++i) {
            // Misses stay as kNoPicture so each result lines up with its count list.
            found.push_back(findLongTerm(pocs[i], full[i], maxLsb, longTerm));
            if (found.back() != kNoPicture) {
                longTerm[static_cast<std::size_t>(found.back())] = true;
            }
        }
        return found;
    };
    auto pickShortTerm = [&](const std::vector<std::int32_t>& pocs) {
        std::vector<std::int32_t> found;
        for (const std::int32_t poc : pocs) {
            found.push_back(findShortTerm(poc, longTerm));
            if (found.back() != kNoPicture) {
                shortTerm[static_cast<std::size_t>(found.back())] = true;
            }
        }
        return found;
    };
    // Long-term matching must run first so short-term matching skips those slots. The Foll sets
    // are matched only to keep their pictures, and their results are discarded.
    const std::vector<std::int32_t> ltCurr = pickLongTerm(sets.ltCurr, sets.ltCurrFullPoc);
    pickLongTerm(sets.ltFoll, sets.ltFollFullPoc);
    const std::vector<std::int32_t> stCurrBefore = pickShortTerm(sets.stCurrBefore);
    const std::vector<std::int32_t> stCurrAfter = pickShortTerm(sets.stCurrAfter);
    pickShortTerm(sets.stFoll);

    std::vector<std::vector<std::int32_t>> lists;
    if (slice.slice_type != H265SliceHeader::sliceTypeI) {
        lists.push_back(buildList(slice, 0, stCurrBefore, stCurrAfter, ltCurr));
        if (slice.slice_type == H265SliceHeader::sliceTypeB) {
            // RefPicList1 starts from the pictures after the current one.
            lists.push_back(buildList(slice, 1, stCurrAfter, stCurrBefore, ltCurr));
        }
    }
    std::vector<std::uint32_t> indices;
    for (const auto& list : lists) {
        for (const std::int32_t slot : list) {
            // Only missing pictures that reach an active list slot are fatal; a missing Foll
            // picture is ignored.
            if (slot == kNoPicture) {
                throw std::runtime_error("H.265 picture " + std::to_string(pictureOrderCount) +
                                         " references a picture that is not in the stream");
            }
            appendOnce(indices, buffer[static_cast<std::size_t>(slot)].decodeIndex);
        }
    }

    // Keep what the set keeps, marked as it says; drop the rest.
    std::vector<Picture> kept;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        // A slot claimed by both searches cannot occur, because short-term matching excludes
        // long-term picks; the long-term flag is copied as found.
        if (longTerm[i] || shortTerm[i]) {
            kept.push_back(buffer[i]);
            kept.back().longTerm = longTerm[i];
            kept.back().usedForReference = true;
        }
    }
    buffer = std::move(kept);
    return indices;
}

void H265ReferencePictures::addPicture(const Picture& picture)
{
    // Nothing is checked here: the picture joins the buffer as given, and the next
    // applyReferencePictureSet call decides whether it stays.
    buffer.push_back(picture);
}
