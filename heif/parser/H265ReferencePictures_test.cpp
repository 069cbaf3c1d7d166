#include "heif/parser/H265ReferencePictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

struct Stream {
    std::shared_ptr<SequenceParameterSet> sps = std::make_shared<SequenceParameterSet>();
    std::shared_ptr<PictureParameterSet> pps = std::make_shared<PictureParameterSet>();

    // A slice whose short-term set names the given deltas, all used by the picture.
    H265SliceHeader slice(std::uint32_t type, std::uint32_t sliceType, std::uint32_t lsb,
                          const std::vector<std::int32_t>& deltas) const
    {
        H265SliceHeader s;
        s.nal_unit_type = type;
        s.nuh_temporal_id_plus1 = 1;
        s.slice_type = sliceType;
        s.slice_pic_order_cnt_lsb = lsb;
        s.mSps = sps;
        s.mPps = pps;
        for (const std::int32_t delta : deltas) {
            auto& list = delta < 0 ? s.shortTermRefPicSetValues.DeltaPocS0 : s.shortTermRefPicSetValues.DeltaPocS1;
            auto& used = delta < 0 ? s.shortTermRefPicSetValues.UsedByCurrPicS0 : s.shortTermRefPicSetValues.UsedByCurrPicS1;
            list.push_back(delta);
            used.push_back(1);
        }
        return s;
    }
};

std::vector<std::uint32_t> decode(H265ReferencePictures& pictures, const H265SliceHeader& slice, std::uint32_t index,
                                  bool startsSequence = false)
{
    const std::int32_t poc = pictures.derivePictureOrderCount(slice, startsSequence);
    std::vector<std::uint32_t> refs = pictures.applyReferencePictureSet(slice, poc, startsSequence);
    H265ReferencePictures::Picture picture;
    picture.decodeIndex = index;
    picture.pictureOrderCount = poc;
    pictures.addPicture(picture);
    return refs;
}

TEST(H265ReferencePictures, PredictedSliceWithoutCurrentReferencesGetsEmptyLists)
{
    Stream stream;
    H265ReferencePictures pictures;
    decode(pictures, stream.slice(19, 2, 0, {}), 0, true);
    // A P slice whose set uses nothing: the list fill must end, with empty lists.
    H265SliceHeader empty = stream.slice(1, 1, 1, {});
    empty.num_ref_idx_l0_active_minus1 = 2;
    EXPECT_TRUE(decode(pictures, empty, 1).empty());
}

TEST(H265ReferencePictures, ListsCycleThroughTheSetAndTheBufferIsPruned)
{
    Stream stream;
    H265ReferencePictures pictures;
    decode(pictures, stream.slice(19, 2, 0, {}), 0, true);
    decode(pictures, stream.slice(1, 1, 4, {-4}), 1);
    H265SliceHeader b = stream.slice(0, 0, 2, {-2, 2});
    b.num_ref_idx_l0_active_minus1 = 2;  // longer than the set: entries repeat
    b.num_ref_idx_l1_active_minus1 = 0;
    EXPECT_EQ(decode(pictures, b, 2), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(pictures.pictures().size(), 3u);
    // A picture keeping only POC 4 drops the others from the buffer.
    decode(pictures, stream.slice(1, 1, 8, {-4}), 3);
    ASSERT_EQ(pictures.pictures().size(), 2u);
    EXPECT_EQ(pictures.pictures()[0].pictureOrderCount, 4);
    // A new IDR picture empties it.
    decode(pictures, stream.slice(20, 2, 0, {}), 4, true);
    EXPECT_EQ(pictures.pictures().size(), 1u);
}

TEST(H265ReferencePictures, MissingReferenceInAListIsAnError)
{
    Stream stream;
    H265ReferencePictures pictures;
    decode(pictures, stream.slice(19, 2, 0, {}), 0, true);
    EXPECT_THROW(decode(pictures, stream.slice(1, 1, 4, {-3}), 1), std::runtime_error);
}

TEST(H265ReferencePictures, OrderCountWrapsAndRestartsWithASequence)
{
    Stream stream;  // MaxPicOrderCntLsb 16
    H265ReferencePictures pictures;
    struct Step {
        std::uint32_t type;
        std::uint32_t lsb;
        bool startsSequence;
        std::int32_t poc;
    };
    const Step steps[] = {
        {19, 0, true, 0}, {1, 6, false, 6}, {1, 12, false, 12}, {1, 2, false, 18},
        {1, 14, false, 14},  // backwards across the wrap
        {19, 0, true, 0},    // an IDR restarts although the last LSB was in the upper half
        {0, 15, false, -1},  // a sub-layer non-reference picture does not move the reference point
        {1, 3, false, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.poc);
        EXPECT_EQ(pictures.derivePictureOrderCount(stream.slice(step.type, 2, step.lsb, {}), step.startsSequence),
                  step.poc);
    }
}

// LSBs that step down by half the range again and again move the MSB up each
// time; the count must be refused when it leaves 32 bits, not wrap around.
TEST(H265ReferencePictures, OrderCountBeyond32BitsIsRefused)
{
    Stream stream;
    stream.sps->log2_max_pic_order_cnt_lsb_minus4 = 12;  // MaxPicOrderCntLsb 65536
    H265ReferencePictures pictures;
    pictures.derivePictureOrderCount(stream.slice(19, 2, 0, {}), true);
    std::int64_t expected = 0;
    for (int step = 0; step < 32767; ++step) {
        ASSERT_EQ(pictures.derivePictureOrderCount(stream.slice(1, 2, 32768, {}), false), expected + 32768);
        expected += 65536;
        ASSERT_EQ(pictures.derivePictureOrderCount(stream.slice(1, 2, 0, {}), false), expected);
    }
    EXPECT_EQ(pictures.derivePictureOrderCount(stream.slice(1, 2, 32768, {}), false), INT32_MAX - 32767);
    EXPECT_THROW(pictures.derivePictureOrderCount(stream.slice(1, 2, 0, {}), false), std::runtime_error);
}

// A reference delta from a count near the top of the range must not wrap to a
// small count that could match an unrelated picture.
TEST(H265ReferencePictures, ReferenceOrderCountBeyond32BitsIsRefused)
{
    Stream stream;
    stream.sps->log2_max_pic_order_cnt_lsb_minus4 = 12;
    H265ReferencePictures pictures;
    pictures.derivePictureOrderCount(stream.slice(19, 2, 0, {}), true);
    for (int step = 0; step < 32767; ++step) {
        pictures.derivePictureOrderCount(stream.slice(1, 2, 32768, {}), false);
        pictures.derivePictureOrderCount(stream.slice(1, 2, 0, {}), false);
    }
    const H265SliceHeader slice = stream.slice(1, 1, 32768, {40000});
    const std::int32_t poc = pictures.derivePictureOrderCount(slice, false);
    ASSERT_EQ(poc, INT32_MAX - 32767);
    // The picture a wrapped count would find.
    H265ReferencePictures::Picture wrapped;
    wrapped.pictureOrderCount = static_cast<std::int32_t>(std::int64_t{poc} + 40000 - (std::int64_t{1} << 32));
    pictures.addPicture(wrapped);
    EXPECT_THROW(pictures.applyReferencePictureSet(slice, poc, false), std::runtime_error);
}

}  // namespace
