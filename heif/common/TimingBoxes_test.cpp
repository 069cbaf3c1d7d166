/*
 * Tests for the timing boxes. Each test parses hand-built bytes, compares the decoded values, and
 * writes them back to check the bytes match. They also check that oversized or inconsistent counts
 * are refused with the exact error message.
 */
#include "heif/common/CompositionOffsetBox.h"
#include "heif/common/CompositionToDecodeBox.h"
#include "heif/common/EditBox.h"
#include "heif/common/EditListBox.h"
#include "heif/common/TimeToSampleBox.h"
#include "testing/BoxBytes.h"
#include "testing/RuntimeErrorOf.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace testing_support::box_bytes;
using testing_support::runtimeErrorOf;

namespace {

// Builds a version 0 stts box: the run count, then a count and a delta for each run.
Bytes stts(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> runs)
{
    Bytes payload = u32(static_cast<std::uint32_t>(runs.size()));
    for (const auto& [count, delta] : runs) {
        payload = cat({payload, u32(count), u32(delta)});
    }
    return fullBox("stts", 0, 0, payload);
}

}  // namespace

TEST(TimeToSampleBox, DecodingTimes)
{
    struct Case
    {
        const char* name;
        Bytes box;
        std::vector<std::uint64_t> times;
    };
    const Case cases[] = {
        {"two runs", stts({{3, 10}, {2, 5}}), {0, 10, 20, 30, 35}},
        {"a run of no samples adds no time", stts({{2, 7}, {0, 1000}, {1, 3}}), {0, 7, 14}},
        // A time-lapse at 90 kHz passes 2^32 ticks within hours.
        {"times past 32 bits", stts({{3, 0x80000000u}}), {0, 0x80000000u, 0x100000000u}},
        {"no runs", stts({}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeToSampleBox box = parsed<TimeToSampleBox>(c.box);
        EXPECT_EQ(box.getDecodingTimes(), c.times);
        // Writing back must reproduce the parsed bytes exactly.
        EXPECT_EQ(written(box), c.box);
    }
}

TEST(TimeToSampleBox, HugeCountsAreRefusedBeforeAllocating)
{
    // One run of 0xFFFFFFFF samples would need 16 GiB of decoding times.
    TimeToSampleBox huge = parsed<TimeToSampleBox>(stts({{0xFFFFFFFFu, 1}}));
    EXPECT_EQ(runtimeErrorOf([&] { huge.getDecodingTimes(); }), "TimeToSampleBox: sample count above the limit");
    // Many runs whose sum passes the limit are refused the same way.
    TimeToSampleBox many = parsed<TimeToSampleBox>(stts({{0x900000u, 1}, {0x900000u, 1}}));
    EXPECT_EQ(runtimeErrorOf([&] { many.getDecodingTimes(); }), "TimeToSampleBox: sample count above the limit");

    // An entry count larger than the box holds fails before the entries are read.
    const Bytes claimsMore = fullBox("stts", 0, 0, cat({u32(0x100000u), u32(1), u32(1)}));
    EXPECT_EQ(runtimeErrorOf([&] { parsed<TimeToSampleBox>(claimsMore); }),
              "TimeToSampleBox: entry count exceeds the box size");
}

TEST(CompositionOffsetBox, OffsetsByVersion)
{
    struct Case
    {
        const char* name;
        Bytes box;
        std::vector<std::int32_t> offsets;
    };
    const Case cases[] = {
        {"version 0", fullBox("ctts", 0, 0, cat({u32(2), u32(2), u32(20), u32(1), u32(0)})), {20, 20, 0}},
        {"version 1 negative", fullBox("ctts", 1, 0, cat({u32(1), u32(2), u32(0xFFFFFFFFu)})), {-1, -1}},
        {"version 2 reads only its count", fullBox("ctts", 2, 0, cat({u32(1), u32(2), u32(7)})), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositionOffsetBox box = parsed<CompositionOffsetBox>(c.box);
        EXPECT_EQ(box.getSampleCompositionOffsets(), c.offsets);
        if (!c.offsets.empty()) {
            EXPECT_EQ(written(box), c.box);
        }
    }
}

TEST(CompositionOffsetBox, AddAndWriteRefusals)
{
    CompositionOffsetBox empty;
    BitStream out;
    // An empty box is refused on write.
    EXPECT_EQ(runtimeErrorOf([&] { empty.writeBox(out); }), "Can not write an empty CompositionOffsetBox.");

    CompositionOffsetBox zero;
    EXPECT_EQ(runtimeErrorOf([&] { zero.addEntryVersion1({1, -2}); }),
              "Invalid attempt to add version1 CompositionOffsetBox entries.");
    // A version 0 entry added first keeps version 1 entries out, even after the version changes to
    // 1.
    zero.addEntryVersion0({4, 9});
    zero.setVersion(1);
    EXPECT_EQ(runtimeErrorOf([&] { zero.addEntryVersion1({1, -2}); }),
              "Invalid attempt to add version1 CompositionOffsetBox entries.");

    CompositionOffsetBox one;
    one.setVersion(1);
    EXPECT_EQ(runtimeErrorOf([&] { one.addEntryVersion0({1, 2}); }),
              "Invalid attempt to add version0 CompositionOffsetBox entries.");
    one.addEntryVersion1({3, -7});
    one.addEntryVersion1({1, 5});
    // -7 is written in two's complement as 0xFFFFFFF9.
    const Bytes expected = fullBox("ctts", 1, 0, cat({u32(2), u32(3), u32(0xFFFFFFF9u), u32(1), u32(5)}));
    EXPECT_EQ(written(one), expected);
    EXPECT_EQ(parsed<CompositionOffsetBox>(expected).getSampleCompositionOffsets(),
              (std::vector<std::int32_t>{-7, -7, -7, 5}));

    // One run of 0xFFFFFFFF samples parses, but expanding it is refused.
    CompositionOffsetBox huge = parsed<CompositionOffsetBox>(fullBox("ctts", 0, 0, cat({u32(1), u32(0xFFFFFFFFu), u32(1)})));
    EXPECT_EQ(runtimeErrorOf([&] { huge.getSampleCompositionOffsets(); }),
              "CompositionOffsetBox: sample count above the limit");
}

TEST(CompositionToDecodeBox, FiveSignedFieldsWhateverTheVersion)
{
    // 0xFFFFFFFE reads back as -2 and 0x80000000 as INT32_MIN.
    const Bytes fields = cat({u32(0xFFFFFFFEu), u32(1), u32(2), u32(3), u32(0x80000000u)});
    // A field after the five is ignored: the write below holds only the five, even for version 1.
    const Bytes version1 = fullBox("cslg", 1, 0, cat({fields, u32(99)}));
    CompositionToDecodeBox box = parsed<CompositionToDecodeBox>(version1);
    EXPECT_EQ(box.getCompositionToDTSShift(), -2);
    EXPECT_EQ(box.getLeastDecodeToDisplayDelta(), 1);
    EXPECT_EQ(box.getGreatestDecodeToDisplayDelta(), 2);
    EXPECT_EQ(box.getCompositionStartTime(), 3);
    EXPECT_EQ(box.getCompositionEndTime(), INT32_MIN);
    EXPECT_EQ(written(box), fullBox("cslg", 1, 0, fields));
}

TEST(EditListBox, EntriesOfBothVersions)
{
    // 0xFFFFFFFF as media time is -1, an empty edit; the second entry has rate 0, a dwell.
    const Bytes version0 =
        fullBox("elst", 0, 0, cat({u32(2), u32(5), u32(0xFFFFFFFFu), u16(1), u16(0), u32(10), u32(3), u16(0), u16(0)}));
    EditListBox v0 = parsed<EditListBox>(version0);
    ASSERT_EQ(v0.getEntryCount(), 2u);
    EXPECT_EQ(v0.getEntryVersion0(0).media_time, -1);  // empty edit
    EXPECT_EQ(v0.getEntryVersion0(1).media_rate_integer, 0);  // dwell
    EXPECT_EQ(v0.getEntryVersion0(1).segment_duration, 10u);
    EXPECT_THROW(v0.getEntryVersion0(2), std::out_of_range);
    EXPECT_EQ(written(v0), version0);

    EditListBox v1;
    v1.setVersion(1);
    v1.addEntryVersion1({0x123456789ull, -1, 1, 0});
    // A rate of -1 is written as the 16-bit value 0xFFFF.
    v1.addEntryVersion1({7, 0x100000000ll, -1, 2});
    const Bytes bytes = written(v1);
    EXPECT_EQ(bytes, fullBox("elst", 1, 0,
                             cat({u32(2), u64(0x123456789ull), u64(~0ull), u16(1), u16(0), u64(7), u64(0x100000000ull),
                                  u16(0xFFFF), u16(2)})));
    EditListBox back = parsed<EditListBox>(bytes);
    ASSERT_EQ(back.getEntryCount(), 2u);
    EXPECT_EQ(back.getEntryVersion1(0).segment_duration, 0x123456789ull);
    EXPECT_EQ(back.getEntryVersion1(1).media_time, 0x100000000ll);
    EXPECT_EQ(back.getEntryVersion1(1).media_rate_integer, -1);
    EXPECT_EQ(back.getEntryVersion1(1).media_rate_fraction, 2);
}

TEST(EditListBox, EmptyListIsWrittenWithItsCount)
{
    EditListBox empty;
    const Bytes bytes = written(empty);
    // An empty list is still written with its count of 0.
    EXPECT_EQ(bytes, fullBox("elst", 0, 0, u32(0)));
    EXPECT_EQ(parsed<EditListBox>(bytes).getEntryCount(), 0u);
}

TEST(EditListBox, Refusals)
{
    EditListBox v0;
    EXPECT_EQ(runtimeErrorOf([&] { v0.addEntryVersion1({}); }), "Invalid attempt to add version1 EditList entries.");
    EditListBox v1;
    v1.setVersion(1);
    EXPECT_EQ(runtimeErrorOf([&] { v1.addEntryVersion0({}); }), "Invalid attempt to add version0 EditListBox entries.");

    // Version 2 parses but is refused when its entries are read.
    EditListBox v2 = parsed<EditListBox>(fullBox("elst", 2, 0, u32(1)));
    EXPECT_EQ(runtimeErrorOf([&] { v2.getEntryCount(); }),
              "Not supported EditListBox entry version (only 0 and 1 are supported).");

    // 20-byte entries: a count of 2 with one entry's bytes is refused up front.
    const Bytes shortBox = fullBox("elst", 1, 0, cat({u32(2), u64(1), u64(0), u16(1), u16(0)}));
    EXPECT_EQ(runtimeErrorOf([&] { parsed<EditListBox>(shortBox); }), "EditListBox: entry count exceeds the box size");
}

TEST(EditBox, KeepsTheLastEditList)
{
    const Bytes first = fullBox("elst", 0, 0, cat({u32(1), u32(1), u32(0), u16(1), u16(0)}));
    const Bytes second = fullBox("elst", 0, 0, cat({u32(1), u32(2), u32(0), u16(1), u16(0)}));
    struct Case
    {
        const char* name;
        Bytes box;
        std::uint32_t duration;  // 0: no edit list
    };
    const Case cases[] = {
        {"two lists", box("edts", cat({first, second})), 2},
        {"no list", box("edts", {}), 0},
        {"other child first", box("edts", cat({box("free", u32(0)), first})), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBox edts = parsed<EditBox>(c.box);
        if (c.duration == 0) {
            EXPECT_EQ(edts.getEditListBox(), nullptr);
            continue;
        }
        ASSERT_NE(edts.getEditListBox(), nullptr);
        EXPECT_EQ(edts.getEditListBox()->getEntryVersion0(0).segment_duration, c.duration);
    }

    EditBox edts = parsed<EditBox>(box("edts", cat({first, second})));
    // Only the kept list is written.
    EXPECT_EQ(written(edts), box("edts", second));
    // A copy holds its own list.
    EditBox copy = edts;
    edts.setEditListBox(nullptr);
    ASSERT_NE(copy.getEditListBox(), nullptr);
    EXPECT_EQ(written(copy), box("edts", second));
}
