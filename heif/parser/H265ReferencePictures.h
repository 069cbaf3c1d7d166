#pragma once

#include "heif/parser/H265SliceHeader.h"

#include <cstdint>
#include <vector>

// The decoding-process state a parser needs to tell which earlier pictures a
// picture references: picture order counts and the buffer of reference
// pictures, marked by each picture's reference picture set. Pictures that no
// set keeps are dropped, so the buffer stays as small as the stream's sets.
class H265ReferencePictures
{
public:
    struct Picture {
        std::uint32_t nalUnitType = 0;
        std::uint32_t decodeIndex = 0;
        std::int32_t pictureOrderCount = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint32_t slicePicOrderCntLsb = 0;
        bool usedForReference = true;
        bool longTerm = false;
        bool picOutputFlag = true;
    };

    // PicOrderCntVal of the picture whose first slice this is. An IRAP picture
    // that starts a coded video sequence (noRaslOutputFlag) restarts the count.
    // Throws std::runtime_error when the count leaves the 32-bit range.
    std::int32_t derivePictureOrderCount(const H265SliceHeader& slice, bool noRaslOutputFlag);

    // Marks the buffer by the picture's reference picture set and drops the
    // pictures it no longer keeps. Returns the decode indices of RefPicList0
    // followed by RefPicList1, each once, in first-seen order. Throws
    // std::runtime_error when a list slot names a picture that is not there.
    std::vector<std::uint32_t> applyReferencePictureSet(const H265SliceHeader& slice, std::int32_t pictureOrderCount,
                                                        bool noRaslOutputFlag);

    void addPicture(const Picture& picture);
    const std::vector<Picture>& pictures() const { return buffer; }

private:
    struct PocSets {
        std::vector<std::int32_t> stCurrBefore, stCurrAfter, stFoll, ltCurr, ltFoll;
        std::vector<bool> ltCurrFullPoc, ltFollFullPoc;
    };
    static constexpr std::int32_t kNoPicture = -1;

    static PocSets derivePocSets(const H265SliceHeader& slice, std::int32_t pictureOrderCount);
    std::int32_t findLongTerm(std::int32_t poc, bool fullPoc, std::int32_t maxLsb, const std::vector<bool>& taken) const;
    std::int32_t findShortTerm(std::int32_t poc, const std::vector<bool>& taken) const;
    std::vector<std::int32_t> buildList(const H265SliceHeader& slice, int list,
                                        const std::vector<std::int32_t>& before, const std::vector<std::int32_t>& after,
                                        const std::vector<std::int32_t>& longTerm) const;

    std::vector<Picture> buffer;
    std::int32_t prevPicOrderCntLsb = 0;
    std::int32_t prevPicOrderCntMsb = 0;
};
