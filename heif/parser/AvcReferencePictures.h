#pragma once

#include "heif/parser/AvcSliceHeader.h"

#include <cstdint>
#include <vector>

// The H.264 decoding-process state a parser needs to tell which earlier
// pictures a picture references: picture order counts, the stored reference
// pictures with their marking, and the reference picture lists.
class AvcReferencePictures
{
public:
    enum class Reference { unused = 0, shortTerm = 1, longTerm = 2 };

    struct Picture {
        std::uint32_t frameNum = 0;
        std::int32_t frameNumWrap = 0;  // also PicNum
        std::int32_t longTermPicNum = 0;
        std::int32_t longTermFrameIdx = 0;
        std::int32_t pictureOrderCount = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        Reference reference = Reference::shortTerm;
        std::uint32_t decodeIndex = 0;
    };

    // Picture order count of the picture whose first slice this is.
    std::int32_t derivePictureOrderCount(const AvcSliceHeader& slice);

    // Decode indices of the first slice's RefPicList0, then RefPicList1,
    // each once. Throws std::runtime_error when a modification names a
    // picture that is not stored.
    std::vector<std::uint32_t> buildReferenceLists(const AvcSliceHeader& slice, std::int32_t pictureOrderCount,
                                                   std::int32_t width, std::int32_t height);

    // Marks the stored pictures after the picture is decoded, stores it when
    // it is a reference picture, and carries the state to the next picture.
    void finishPicture(const AvcSliceHeader& slice, std::int32_t pictureOrderCount, std::uint32_t decodeIndex,
                       std::int32_t width, std::int32_t height);

    const std::vector<Picture>& pictures() const { return stored; }

private:
    void deriveType1(const AvcSliceHeader& slice);
    void derivePicNums(const AvcSliceHeader& slice);
    std::vector<std::size_t> initialList(const AvcSliceHeader& slice, int list, std::int32_t pictureOrderCount) const;
    void modifyList(const AvcSliceHeader& slice, int list, std::vector<std::size_t>& entries) const;
    void applyMarkingOperations(const AvcSliceHeader& slice, bool& currentIsLongTerm, std::int32_t& currentLongTermIdx);
    void slidingWindow(const AvcSliceHeader& slice);
    void drop(Reference kind, std::int32_t number);

    std::vector<Picture> stored;  // reference pictures only
    std::int32_t maxLongTermFrameIdx = -1;  // -1: no long-term frame indices
    std::uint32_t prevFrameNum = 0;
    std::int64_t prevFrameNumOffset = 0;
    std::int64_t prevPicOrderCntMsb = 0;
    std::int64_t prevPicOrderCntLsb = 0;
    bool prevHadMmco5 = false;
    std::int64_t currentMsb = 0;
    std::int64_t frameNumOffset = 0;
    std::int64_t topFieldOrderCnt = 0;
    std::int64_t bottomFieldOrderCnt = 0;
};
