#include "heif/parser/AvcReferencePictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Frames of a stream with MaxFrameNum 16, four reference frames and order
// counts of type 2 (two per frame), decoded one after the other.
class Stream {
public:
    Stream()
    {
        auto sps = std::make_shared<AvcSequenceParameterSet>();
        sps->max_num_ref_frames = 4;
        sps->pic_order_cnt_type = 2;
        sps->frame_mbs_only_flag = 1;
        spsRecord = sps;
        ppsRecord = std::make_shared<AvcPictureParameterSet>();
    }

    AvcSliceHeader slice(std::uint32_t frameNum, std::uint32_t sliceType, std::uint32_t refIdxMinus1 = 3) const
    {
        AvcSliceHeader s;
        s.nal_unit_type = 1;
        s.nal_ref_idc = 1;
        s.slice_type = sliceType;
        s.frame_num = frameNum;
        s.MaxFrameNum = 16;
        s.num_ref_idx_l0_active_minus1 = refIdxMinus1;
        s.sps = spsRecord;
        s.pps = ppsRecord;
        return s;
    }

    AvcSliceHeader idr() const
    {
        AvcSliceHeader s = slice(0, AvcSliceHeader::sliceTypeI);
        s.nal_unit_type = 5;
        return s;
    }

    // Decodes one picture; returns its references.
    std::vector<std::uint32_t> decode(const AvcSliceHeader& s)
    {
        lastPoc = pictures.derivePictureOrderCount(s);
        std::vector<std::uint32_t> refs = pictures.buildReferenceLists(s, lastPoc, 64, 48);
        pictures.finishPicture(s, lastPoc, next++, 64, 48);
        return refs;
    }

    AvcReferencePictures pictures;
    std::int32_t lastPoc = 0;
    std::uint32_t next = 0;

private:
    std::shared_ptr<const AvcSequenceParameterSet> spsRecord;
    std::shared_ptr<const AvcPictureParameterSet> ppsRecord;
};

TEST(AvcReferencePictures, PredictedListsFollowPicNumAndTheSlidingWindow)
{
    Stream stream;
    stream.decode(stream.idr());
    for (std::uint32_t fn = 1; fn <= 3; ++fn) {
        stream.decode(stream.slice(fn, AvcSliceHeader::sliceTypeP));
    }
    EXPECT_EQ(stream.lastPoc, 6);
    // Highest PicNum first.
    EXPECT_EQ(stream.decode(stream.slice(4, AvcSliceHeader::sliceTypeP)), (std::vector<std::uint32_t>{3, 2, 1, 0}));
    // Four frames are kept: the oldest left when frame 4 came in.
    EXPECT_EQ(stream.decode(stream.slice(5, AvcSliceHeader::sliceTypeP)), (std::vector<std::uint32_t>{4, 3, 2, 1}));
}

TEST(AvcReferencePictures, FrameNumbersWrapAroundMaxFrameNum)
{
    Stream stream;
    stream.decode(stream.idr());
    for (std::uint32_t fn = 1; fn <= 15; ++fn) {
        stream.decode(stream.slice(fn, AvcSliceHeader::sliceTypeP));
    }
    // Frame 0 after frame 15: frames 13, 14, 15 wrap below it and come in that order, newest first.
    EXPECT_EQ(stream.decode(stream.slice(0, AvcSliceHeader::sliceTypeP, 2)), (std::vector<std::uint32_t>{15, 14, 13}));
    EXPECT_EQ(stream.lastPoc, 32);
}

TEST(AvcReferencePictures, ModificationMovesAPictureToTheFront)
{
    Stream stream;
    stream.decode(stream.idr());
    for (std::uint32_t fn = 1; fn <= 3; ++fn) {
        stream.decode(stream.slice(fn, AvcSliceHeader::sliceTypeP));
    }
    AvcSliceHeader modified = stream.slice(4, AvcSliceHeader::sliceTypeP, 1);
    modified.ref_pic_list_modification_flag_l0 = 1;
    modified.refPicListModificationL0.push_back({0, 2, 0});  // PicNum 4 - 3 = 1
    EXPECT_EQ(stream.decode(modified), (std::vector<std::uint32_t>{1, 3}));

    AvcSliceHeader missing = stream.slice(5, AvcSliceHeader::sliceTypeP, 1);
    missing.ref_pic_list_modification_flag_l0 = 1;
    missing.refPicListModificationL0.push_back({0, 8, 0});  // PicNum -4: not stored
    EXPECT_THROW(stream.decode(missing), std::runtime_error);
}

TEST(AvcReferencePictures, MemoryManagementOperations)
{
    Stream stream;
    stream.decode(stream.idr());
    stream.decode(stream.slice(1, AvcSliceHeader::sliceTypeP));
    stream.decode(stream.slice(2, AvcSliceHeader::sliceTypeP));
    // Frame 3 drops frame 2 (PicNum 3 - 1) and makes itself long-term.
    AvcSliceHeader marking = stream.slice(3, AvcSliceHeader::sliceTypeP);
    marking.adaptive_ref_pic_marking_mode_flag = 1;
    marking.decRefPicMarking.push_back({1, 0, 0, 0, 0});
    marking.decRefPicMarking.push_back({4, 0, 0, 0, 1});
    marking.decRefPicMarking.push_back({6, 0, 0, 0, 0});
    stream.decode(marking);
    // Short-term frames by PicNum, then the long-term one.
    EXPECT_EQ(stream.decode(stream.slice(4, AvcSliceHeader::sliceTypeP)), (std::vector<std::uint32_t>{1, 0, 3}));

    // Operation 5 forgets every reference and restarts frame numbers and order counts.
    AvcSliceHeader reset = stream.slice(5, AvcSliceHeader::sliceTypeP);
    reset.adaptive_ref_pic_marking_mode_flag = 1;
    reset.decRefPicMarking.push_back({5, 0, 0, 0, 0});
    reset.hasMmco5 = true;
    stream.decode(reset);
    EXPECT_EQ(stream.decode(stream.slice(1, AvcSliceHeader::sliceTypeP)), (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(stream.lastPoc, 2);
}

}  // namespace
