/*
 * Tracks H.264 decoded reference pictures for the parser. derivePictureOrderCount computes a
 * picture's order count from its slice header and state left by the previous pictures.
 * buildReferenceLists returns the decode indices a predicted picture uses, built from initial
 * lists and the slice's list modifications. finishPicture applies reference marking (an IDR reset,
 * memory management operations, or the sliding window), stores the picture if it is a reference,
 * and saves the state the next picture needs. finishPicture reads the order counts, frame number
 * offset and MSB that derivePictureOrderCount set for the same picture, so it must come after that
 * call.
 */
#include "heif/parser/AvcReferencePictures.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// finishPicture removes the oldest entries before inserting a new one, so the store never holds
// more than this many pictures.
constexpr std::size_t kMaxStoredPictures = 16;

// Saturates instead of wrapping. For example, 2^31 becomes 2147483647.
std::int32_t clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool isPredicted(std::uint32_t sliceType)
{
    return sliceType == AvcSliceHeader::sliceTypeP || sliceType == AvcSliceHeader::sliceTypeSP ||
           sliceType == AvcSliceHeader::sliceTypeB;
}

// A duplicate keeps its first position, so list 0 entries come before list 1 entries.
void appendOnce(std::vector<std::uint32_t>& indices, std::uint32_t index)
{
    if (std::find(indices.begin(), indices.end(), index) == indices.end()) {
        indices.push_back(index);
    }
}

}  // namespace

// Returns the order count of a frame (the smaller of its top and bottom counts) or of a single
// field. Side effects: it sets topFieldOrderCnt, bottomFieldOrderCnt, currentMsb and
// frameNumOffset for finishPicture.
std::int32_t AvcReferencePictures::derivePictureOrderCount(const AvcSliceHeader& slice)
{
    const AvcSequenceParameterSet& sps = *slice.sps;
    const bool idr = slice.isIdr();
    const bool field = slice.field_pic_flag != 0;
    const bool bottom = slice.bottom_field_flag != 0;
    if (sps.pic_order_cnt_type == 0) {
        // Type 0 derives the MSB from how the LSB wrapped relative to the previous reference
        // picture. Example: log2_max_pic_order_cnt_lsb_minus4 = 0 gives maxLsb 16. With the
        // previous LSB at 14, MSB 0 and the current LSB at 2, the gap is 12 >= 8, so the MSB
        // becomes 16 and the POC is 18.
        const std::int64_t maxLsb = std::int64_t{1} << (sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
        // An IDR picture counts from zero, whatever came before it.
        const std::int64_t prevMsb = idr ? 0 : prevPicOrderCntMsb;
        const std::int64_t prevLsb = idr ? 0 : prevPicOrderCntLsb;
        const std::int64_t lsb = slice.pic_order_cnt_lsb;
        std::int64_t msb = prevMsb;
        if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2) {
            msb = prevMsb + maxLsb;
        } else if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2) {
            msb = prevMsb - maxLsb;
        }
        topFieldOrderCnt = msb + lsb;
        // A field picture uses msb + lsb for both counts. A frame offsets the bottom count by
        // delta_pic_order_cnt_bottom.
        bottomFieldOrderCnt = field ? msb + lsb : topFieldOrderCnt + slice.delta_pic_order_cnt_bottom;
        currentMsb = msb;
    } else {
        // For types 1 and 2, the offset grows by MaxFrameNum whenever frame_num falls below the
        // previous picture's. Example: MaxFrameNum 16, previous frame_num 15, current 0 gives
        // prevOffset + 16. After MMCO5 the previous offset counts as 0.
        const std::int64_t prevOffset = prevHadMmco5 ? 0 : prevFrameNumOffset;
        frameNumOffset = idr ? 0 : (prevFrameNum > slice.frame_num ? prevOffset + slice.MaxFrameNum : prevOffset);
        if (sps.pic_order_cnt_type == 1) {
            deriveType1(slice);
        } else {
            // Type 2 gives 2*(offset + frame_num), or one less for a non-reference picture.
            // Example: offset 16 and frame_num 1 give 34, or 33 for a non-reference picture. An
            // IDR picture gives 0.
            const std::int64_t number = 2 * (frameNumOffset + slice.frame_num);
            const std::int64_t temp = idr ? 0 : (slice.nal_ref_idc == 0 ? number - 1 : number);
            topFieldOrderCnt = temp;
            bottomFieldOrderCnt = temp;
        }
    }
    if (!field) {
        return clamp32(std::min(topFieldOrderCnt, bottomFieldOrderCnt));
    }
    return clamp32(bottom ? bottomFieldOrderCnt : topFieldOrderCnt);
}

// Type 1 sums offset_for_ref_frame over whole cycles, then over part of the last cycle. Example:
// offsets [2,2] and absFrameNum 5 give (5-1)/2 = 2 cycles of 4, then offset[0] once, so 10.
void AvcReferencePictures::deriveType1(const AvcSliceHeader& slice)
{
    const AvcSequenceParameterSet& sps = *slice.sps;
    const std::uint32_t cycleLength = sps.num_ref_frames_in_pic_order_cnt_cycle;
    std::int64_t absFrameNum = cycleLength != 0 ? frameNumOffset + slice.frame_num : 0;
    // A non-reference picture uses the previous frame's position in the cycle.
    if (slice.nal_ref_idc == 0 && absFrameNum > 0) {
        --absFrameNum;
    }
    std::int64_t expected = 0;
    if (absFrameNum > 0) {
        std::int64_t deltaPerCycle = 0;
        for (std::uint32_t i = 0; i < cycleLength; ++i) {
            deltaPerCycle += static_cast<std::int32_t>(sps.offset_for_ref_frame[i]);
        }
        // This is reached only when absFrameNum > 0, which requires cycleLength != 0, so the
        // division cannot be by zero.
        const std::int64_t cycleCount = (absFrameNum - 1) / cycleLength;
        const std::int64_t inCycle = (absFrameNum - 1) % cycleLength;
        expected = cycleCount * deltaPerCycle;
        for (std::int64_t i = 0; i <= inCycle; ++i) {
            expected += static_cast<std::int32_t>(sps.offset_for_ref_frame[static_cast<std::size_t>(i)]);
        }
    }
    if (slice.nal_ref_idc == 0) {
        expected += static_cast<std::int32_t>(sps.offset_for_non_ref_pic);
    }
    const auto topToBottom = static_cast<std::int32_t>(sps.offset_for_top_to_bottom_field);
    // A frame gets both counts. A single field sets only its own count and copies it to the other,
    // which keeps the min in derivePictureOrderCount equal to that field's count.
    if (slice.field_pic_flag == 0) {
        topFieldOrderCnt = expected + slice.delta_pic_order_cnt[0];
        bottomFieldOrderCnt = topFieldOrderCnt + topToBottom + slice.delta_pic_order_cnt[1];
    } else if (slice.bottom_field_flag == 0) {
        topFieldOrderCnt = expected + slice.delta_pic_order_cnt[0];
        bottomFieldOrderCnt = topFieldOrderCnt;
    } else {
        bottomFieldOrderCnt = expected + topToBottom + slice.delta_pic_order_cnt[0];
        topFieldOrderCnt = bottomFieldOrderCnt;
    }
}

// Must run before anything that reads frameNumWrap for the current slice. Example: with
// MaxFrameNum 16, current frame_num 2 and a stored frame_num of 14, frameNumWrap is -2.
void AvcReferencePictures::derivePicNums(const AvcSliceHeader& slice)
{
    // Field pairs are handled as frames: field pictures number like frames.
    for (Picture& picture : stored) {
        if (picture.reference == Reference::shortTerm) {
            picture.frameNumWrap = picture.frameNum > slice.frame_num
                                       ? static_cast<std::int32_t>(picture.frameNum) - static_cast<std::int32_t>(slice.MaxFrameNum)
                                       : static_cast<std::int32_t>(picture.frameNum);
        } else {
            // The long-term pic num is always the long-term frame index.
            picture.longTermPicNum = picture.longTermFrameIdx;
        }
    }
}

// Returns indices into stored, not decode indices. P and SP slices order short-term pictures by
// descending frameNumWrap. B slices order by POC: for current POC 6 and stored POCs 2,4,8,10, list
// 0 is [4,2,8,10] and list 1 is [8,10,4,2]. Long-term pictures follow, in ascending long-term pic
// num.
std::vector<std::size_t> AvcReferencePictures::initialList(const AvcSliceHeader& slice, int list,
                                                           std::int32_t pictureOrderCount) const
{
    std::vector<std::size_t> shortTerm;
    std::vector<std::size_t> longTerm;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        (stored[i].reference == Reference::longTerm ? longTerm : shortTerm).push_back(i);
    }
    std::sort(longTerm.begin(), longTerm.end(),
              [this](std::size_t a, std::size_t b) { return stored[a].longTermPicNum < stored[b].longTermPicNum; });
    std::vector<std::size_t> result;
    if (slice.slice_type != AvcSliceHeader::sliceTypeB) {
        std::sort(shortTerm.begin(), shortTerm.end(),
                  [this](std::size_t a, std::size_t b) { return stored[a].frameNumWrap > stored[b].frameNumWrap; });
        result = shortTerm;
    } else {
        std::vector<std::size_t> before;
        std::vector<std::size_t> after;
        for (const std::size_t i : shortTerm) {
            (stored[i].pictureOrderCount < pictureOrderCount ? before : after).push_back(i);
        }
        auto poc = [this](std::size_t i) { return stored[i].pictureOrderCount; };
        std::sort(before.begin(), before.end(), [&](std::size_t a, std::size_t b) { return poc(a) > poc(b); });
        std::sort(after.begin(), after.end(), [&](std::size_t a, std::size_t b) { return poc(a) < poc(b); });
        result = list == 0 ? before : after;
        const auto& second = list == 0 ? after : before;
        result.insert(result.end(), second.begin(), second.end());
    }
    result.insert(result.end(), longTerm.begin(), longTerm.end());
    return result;
}

// Applies the slice's modifications in order, each one placing a picture at the next index.
// Example: MaxFrameNum 16, frame_num 3, idc 0 and abs_diff_pic_num_minus1 4 give 3 - 5 = -2, which
// wraps to 14. Since 14 > 3, the pic num is -2, which selects the stored frame with frame_num 14.
void AvcReferencePictures::modifyList(const AvcSliceHeader& slice, int list, std::vector<std::size_t>& entries) const
{
    const auto& modifications = list == 0 ? slice.refPicListModificationL0 : slice.refPicListModificationL1;
    const std::size_t active =
        std::size_t{list == 0 ? slice.num_ref_idx_l0_active_minus1 : slice.num_ref_idx_l1_active_minus1} + 1;
    const std::int64_t maxPicNum = slice.MaxFrameNum;
    const std::int64_t currPicNum = slice.frame_num;
    std::int64_t picNumPred = currPicNum;
    std::size_t refIdx = 0;
    for (const RefPicListModificationEntry& entry : modifications) {
        // There can be no more modifications than active entries.
        if (refIdx >= active) {
            throw std::runtime_error("H.264 reference list modification longer than the list");
        }
        std::size_t found = stored.size();
        if (entry.modification_of_pic_nums_idc < 2) {
            const std::int64_t absDiff = std::int64_t{entry.abs_diff_pic_num_minus1} + 1;
            if (absDiff > maxPicNum) {
                throw std::runtime_error("H.264 abs_diff_pic_num_minus1 out of range");
            }
            std::int64_t noWrap = entry.modification_of_pic_nums_idc == 0 ? picNumPred - absDiff : picNumPred + absDiff;
            // The predictor stays within [0, MaxPicNum) and carries over to the next entry.
            noWrap += noWrap < 0 ? maxPicNum : (noWrap >= maxPicNum ? -maxPicNum : 0);
            picNumPred = noWrap;
            const std::int64_t picNum = noWrap > currPicNum ? noWrap - maxPicNum : noWrap;
            // The search does not stop at the first match, so the last matching picture wins.
            for (std::size_t i = 0; i < stored.size(); ++i) {
                if (stored[i].reference == Reference::shortTerm && stored[i].frameNumWrap == picNum) {
                    found = i;
                }
            }
        } else {
            for (std::size_t i = 0; i < stored.size(); ++i) {
                if (stored[i].reference == Reference::longTerm &&
                    stored[i].longTermPicNum == static_cast<std::int64_t>(entry.long_term_pic_num)) {
                    found = i;
                }
            }
        }
        if (found == stored.size()) {
            throw std::runtime_error("H.264 reference list modification names a picture that is not stored");
        }
        // Insert at refIdx and drop the later copy of the same picture.
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(refIdx), found);
        ++refIdx;
        for (std::size_t i = refIdx; i < entries.size(); ++i) {
            if (entries[i] == found) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        // Entries pushed past the active count are cut off.
        if (entries.size() > active) {
            entries.resize(active);
        }
    }
}

// Returns an empty result for I, SI and IDR pictures. Otherwise it builds one list for P and SP
// slices or two for B slices, trims each to its active count, applies modifications, and merges
// the decode indices with list 0 first.
std::vector<std::uint32_t> AvcReferencePictures::buildReferenceLists(const AvcSliceHeader& slice,
                                                                     std::int32_t pictureOrderCount, std::int32_t width,
                                                                     std::int32_t height)
{
    std::vector<std::uint32_t> indices;
    if (!isPredicted(slice.slice_type) || slice.isIdr()) {
        return indices;
    }
    derivePicNums(slice);
    const int listCount = slice.slice_type == AvcSliceHeader::sliceTypeB ? 2 : 1;
    std::vector<std::vector<std::size_t>> lists;
    for (int list = 0; list < listCount; ++list) {
        lists.push_back(initialList(slice, list, pictureOrderCount));
    }
    // Same swap as in H.264: a list 1 identical to list 0 with more than one entry has its first
    // two entries exchanged.
    if (listCount == 2 && lists[1].size() > 1 && lists[1] == lists[0]) {
        std::swap(lists[1][0], lists[1][1]);
    }
    for (int list = 0; list < listCount; ++list) {
        std::vector<std::size_t>& entries = lists[static_cast<std::size_t>(list)];
        const std::size_t active =
            std::size_t{list == 0 ? slice.num_ref_idx_l0_active_minus1 : slice.num_ref_idx_l1_active_minus1} + 1;
        if (entries.size() > active) {
            entries.resize(active);
        }
        if (entries.empty()) {
            // A list with nothing to offer takes a stored picture of the same size.
            for (std::size_t i = 0; i < stored.size() && entries.empty(); ++i) {
                if (stored[i].width == width && stored[i].height == height) {
                    entries.push_back(i);
                }
            }
        }
        modifyList(slice, list, entries);
        for (const std::size_t entry : entries) {
            appendOnce(indices, stored[entry].decodeIndex);
        }
    }
    return indices;
}

// Long-term pictures here always carry longTermPicNum equal to longTermFrameIdx, so callers may
// pass either value for the long-term kind.
void AvcReferencePictures::drop(Reference kind, std::int32_t number)
{
    stored.erase(std::remove_if(stored.begin(), stored.end(),
                                [&](const Picture& p) {
                                    return p.reference == kind &&
                                           (kind == Reference::shortTerm ? p.frameNumWrap : p.longTermPicNum) == number;
                                }),
                 stored.end());
}

// Every operation is relative to picNumX = frame_num - (difference_of_pic_nums_minus1 + 1). For
// example, frame_num 5 with difference_of_pic_nums_minus1 1 gives 3. A dropped picture leaves the
// store entirely, because the store holds only references. Operation 6 marks the current picture
// long-term through the out-parameters. Unknown operation codes are ignored.
void AvcReferencePictures::applyMarkingOperations(const AvcSliceHeader& slice, bool& currentIsLongTerm,
                                                  std::int32_t& currentLongTermIdx)
{
    const std::int64_t currPicNum = slice.frame_num;
    for (const DecRefPicMarkingEntry& op : slice.decRefPicMarking) {
        const std::int64_t picNumX = currPicNum - (std::int64_t{op.difference_of_pic_nums_minus1} + 1);
        switch (op.memory_management_control_operation) {
        case 1:
            drop(Reference::shortTerm, clamp32(picNumX));
            break;
        case 2:
            drop(Reference::longTerm, clamp32(op.long_term_pic_num));
            break;
        case 3:
            drop(Reference::longTerm, static_cast<std::int32_t>(op.long_term_frame_idx));
            for (Picture& picture : stored) {
                if (picture.reference == Reference::shortTerm && picture.frameNumWrap == picNumX) {
                    picture.reference = Reference::longTerm;
                    picture.longTermFrameIdx = static_cast<std::int32_t>(op.long_term_frame_idx);
                    picture.longTermPicNum = picture.longTermFrameIdx;
                }
            }
            break;
        case 4:
            // max_long_term_frame_idx_plus1 of 0 gives -1, which removes every long-term picture.
            maxLongTermFrameIdx = static_cast<std::int32_t>(op.max_long_term_frame_idx_plus1) - 1;
            stored.erase(std::remove_if(stored.begin(), stored.end(),
                                        [this](const Picture& p) {
                                            return p.reference == Reference::longTerm &&
                                                   p.longTermFrameIdx > maxLongTermFrameIdx;
                                        }),
                         stored.end());
            break;
        case 5:
            stored.clear();
            maxLongTermFrameIdx = -1;
            break;
        case 6:
            drop(Reference::longTerm, static_cast<std::int32_t>(op.long_term_frame_idx));
            currentIsLongTerm = true;
            currentLongTermIdx = static_cast<std::int32_t>(op.long_term_frame_idx);
            break;
        default:
            break;
        }
    }
}

// Removes short-term pictures with the smallest frameNumWrap until there is room for the current
// picture. Example: a limit of 3 with 3 stored drops one. It stops early when only long-term
// pictures remain. It relies on derivePicNums having run for this slice.
void AvcReferencePictures::slidingWindow(const AvcSliceHeader& slice)
{
    const std::size_t limit = std::max<std::size_t>(slice.sps->max_num_ref_frames, 1);
    while (stored.size() >= limit) {
        auto oldest = stored.end();
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            if (it->reference == Reference::shortTerm && (oldest == stored.end() || it->frameNumWrap < oldest->frameNumWrap)) {
                oldest = it;
            }
        }
        if (oldest == stored.end()) {
            return;
        }
        stored.erase(oldest);
    }
}

// Call once per picture, after derivePictureOrderCount. Marking runs before the current picture is
// added, so the picture cannot remove itself.
void AvcReferencePictures::finishPicture(const AvcSliceHeader& slice, std::int32_t pictureOrderCount,
                                         std::uint32_t decodeIndex, std::int32_t width, std::int32_t height)
{
    const bool reference = slice.nal_ref_idc != 0;
    bool currentIsLongTerm = false;
    std::int32_t currentLongTermIdx = 0;
    if (reference) {
        derivePicNums(slice);
        if (slice.isIdr()) {
            stored.clear();
            currentIsLongTerm = slice.long_term_reference_flag != 0;
            maxLongTermFrameIdx = currentIsLongTerm ? 0 : -1;
        } else if (slice.adaptive_ref_pic_marking_mode_flag != 0) {
            applyMarkingOperations(slice, currentIsLongTerm, currentLongTermIdx);
        } else {
            slidingWindow(slice);
        }
        // Streams that never free a picture still keep the store bounded.
        while (stored.size() >= kMaxStoredPictures) {
            stored.erase(stored.begin());
        }
    }

    std::int32_t storedOrderCount = pictureOrderCount;
    // After MMCO5, both counts are rebased on the picture's own order count. Example: POC 20 with
    // top 20 and bottom 21 becomes top 0 and bottom 1, and 0 is stored.
    if (slice.hasMmco5) {
        // The picture counts as frame 0 with its order counts taken relative to itself.
        const std::int64_t temp = pictureOrderCount;
        topFieldOrderCnt -= temp;
        bottomFieldOrderCnt -= temp;
        storedOrderCount = clamp32(slice.field_pic_flag == 0 ? std::min(topFieldOrderCnt, bottomFieldOrderCnt)
                                                             : (slice.bottom_field_flag != 0 ? bottomFieldOrderCnt
                                                                                             : topFieldOrderCnt));
    }
    if (reference) {
        Picture picture;
        picture.frameNum = slice.hasMmco5 ? 0 : slice.frame_num;
        picture.frameNumWrap = static_cast<std::int32_t>(picture.frameNum);
        picture.pictureOrderCount = storedOrderCount;
        picture.width = width;
        picture.height = height;
        picture.decodeIndex = decodeIndex;
        picture.reference = currentIsLongTerm ? Reference::longTerm : Reference::shortTerm;
        picture.longTermFrameIdx = currentLongTermIdx;
        picture.longTermPicNum = currentLongTermIdx;
        stored.push_back(picture);

        // The next type 0 derivation starts from these values. After MMCO5 the MSB is 0 and the
        // LSB is the rebased top count, or 0 for a bottom field.
        if (slice.hasMmco5) {
            prevPicOrderCntMsb = 0;
            prevPicOrderCntLsb = slice.bottom_field_flag != 0 ? 0 : topFieldOrderCnt;
        } else {
            prevPicOrderCntMsb = currentMsb;
            prevPicOrderCntLsb = slice.pic_order_cnt_lsb;
        }
    }
    // Updated for every picture, reference or not, because type 1 and type 2 order counts compare
    // against the previous picture of any kind.
    prevFrameNumOffset = frameNumOffset;
    prevFrameNum = slice.hasMmco5 ? 0 : slice.frame_num;
    prevHadMmco5 = slice.hasMmco5;
}
