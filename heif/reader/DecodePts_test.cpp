#include "heif/reader/DecodePts.h"

#include "heif/common/Limits.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using PMap = DecodePts::PMap;
using SttsRun = std::pair<std::uint32_t, std::uint32_t>;

TimeToSampleBox makeStts(const std::vector<SttsRun>& runs)
{
    TimeToSampleBox box;
    for (const auto& [count, delta] : runs) {
        TimeToSampleBox::Entry& entry = box.addEntry();
        entry.sample_count = count;
        entry.sample_delta = delta;
    }
    return box;
}

// One sample per delta entry, so composition times equal decoding times (the first is 0).
TimeToSampleBox sttsAt(const std::vector<std::uint32_t>& times)
{
    std::vector<SttsRun> runs;
    for (std::size_t i = 0; i < times.size(); ++i) {
        runs.push_back({1, i + 1 < times.size() ? times[i + 1] - times[i] : 1});
    }
    return makeStts(runs);
}

EditListBox makeElst(const std::vector<EditListBox::EntryVersion0>& entries)
{
    EditListBox box;
    for (const auto& entry : entries) {
        box.addEntryVersion0(entry);
    }
    return box;
}

struct Timeline
{
    PMap ms;
    std::uint64_t span = 0;
};

Timeline run(const TimeToSampleBox& stts, const CompositionOffsetBox* ctts, const EditListBox* elst,
             std::uint32_t timeScale = 1000)
{
    DecodePts pts;
    pts.setTimeToSampleBox(&stts);
    pts.setCompositionOffsetBox(ctts);
    if (elst != nullptr) {
        pts.setEditListBox(elst);
    }
    pts.unravel();
    return {pts.getTime(timeScale), pts.getSpan()};
}

}  // namespace

TEST(DecodePts, WithoutEditList)
{
    const TimeToSampleBox threeSamples = makeStts({{3, 10}});
    DecodePts pts;
    pts.setTimeToSampleBox(&threeSamples);
    pts.setCompositionOffsetBox(nullptr);
    pts.unravel();
    EXPECT_EQ(pts.getSpan(), 30u);
    EXPECT_EQ(pts.getTime(1000), (PMap{{0, 0}, {10, 1}, {20, 2}}));
    PMap looped;
    for (std::int64_t t = 0; t <= 80; t += 10) {
        looped[t] = static_cast<std::uint32_t>((t / 10) % 3);
    }
    EXPECT_EQ(pts.getTimeLooped(1000, 70), looped);

    const TimeToSampleBox oneSample = makeStts({{1, 40}});
    DecodePts single;
    single.setTimeToSampleBox(&oneSample);
    single.unravel();
    EXPECT_EQ(single.getSpan(), 0u);
    EXPECT_EQ(single.getTimeLooped(1000, 100000), (PMap{{0, 0}}));
}

TEST(DecodePts, CompositionOffsets)
{
    struct Case
    {
        const char* name;
        std::vector<SttsRun> stts;
        std::vector<CompositionOffsetBox::EntryVersion1> ctts;
        PMap times;
    };
    const Case cases[] = {
        // Two samples at one composition time: the first keeps it, the second is never shown.
        {"same composition time", {{3, 10}}, {{1, 10}, {1, 0}, {1, 0}}, {{10, 0}, {20, 2}}},
        {"negative offset wraps and sorts last", {{2, 10}}, {{1, -5}, {1, 0}}, {{10, 1}, {4294967291ll, 0}}},
        {"B-frame reordering", {{4, 10}}, {{1, 10}, {1, 30}, {1, 0}, {1, 0}}, {{10, 0}, {20, 2}, {30, 3}, {40, 1}}},
        // Offsets for fewer samples than there are: the rest keep their decoding time.
        {"short offset list", {{3, 10}}, {{1, 5}}, {{5, 0}, {10, 1}, {20, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositionOffsetBox ctts;
        ctts.setVersion(1);
        for (const auto& entry : c.ctts) {
            ctts.addEntryVersion1(entry);
        }
        EXPECT_EQ(run(makeStts(c.stts), &ctts, nullptr).ms, c.times);
    }

    // A version the offsets cannot be read for: decoding times are used.
    CompositionOffsetBox version2;
    version2.setVersion(2);
    EXPECT_EQ(run(makeStts({{2, 10}}), &version2, nullptr).ms, (PMap{{0, 0}, {10, 1}}));
}

TEST(DecodePts, EditLists)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> compositionTimes;
        std::vector<EditListBox::EntryVersion0> edits;
        PMap presentation;
        std::uint32_t span;
    };
    const Case cases[] = {
        {"no entries", {0, 10, 20}, {}, {}, 0},
        {"empty edit then normal edit", {0, 10, 20}, {{5, -1, 1, 0}, {20, 10, 1, 0}}, {{5, 1}, {15, 2}}, 25},
        {"dwell", {0, 10, 20}, {{7, 15, 0, 0}}, {{0, 1}}, 7},
        {"dwell at a sample's own time", {0, 10, 20}, {{7, 20, 0, 0}}, {{0, 2}}, 7},
        {"dwell before every sample shows nothing", {0, 10}, {{7, -2, 0, 0}}, {}, 7},
        // An empty edit with rate 0 is both an empty edit and a dwell at -1.
        {"empty dwell", {0, 10}, {{4, -1, 0, 0}}, {}, 8},
        // A sample shown from before the media time (20 here) is left out; the
        // first one after it begins the edit and the last holds to its end.
        {"sample before the media time", {0, 10, 20, 30}, {{10, 25, 1, 0}}, {{0, 3}}, 10},
        {"first sample after the media time", {0, 10}, {{10, 5, 1, 0}}, {{0, 1}}, 10},
        {"media time below -1 plays nothing", {0, 10}, {{10, -2, 1, 0}}, {}, 0},
        {"sample before the media time, then a later edit", {0, 10, 20, 30}, {{10, 25, 1, 0}, {10, 0, 1, 0}},
         {{0, 3}, {10, 0}}, 20},
        // An edit in which no sample begins shows nothing but still lasts its duration.
        {"edit past the last sample", {0, 10, 20}, {{10, 0, 1, 0}, {5, 100, 1, 0}, {10, 10, 1, 0}},
         {{0, 0}, {15, 1}}, 25},
        {"edit between two samples", {0, 10, 20}, {{10, 0, 1, 0}, {4, 13, 1, 0}, {10, 10, 1, 0}},
         {{0, 0}, {14, 1}}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditListBox elst = makeElst(c.edits);
        const Timeline timeline = run(sttsAt(c.compositionTimes), nullptr, &elst);
        EXPECT_EQ(timeline.ms, c.presentation);
        EXPECT_EQ(timeline.span, c.span);
    }
}

TEST(DecodePts, VersionOneEditList)
{
    EditListBox elst;
    elst.setVersion(1);
    elst.addEntryVersion1({5, -1, 1, 0});
    elst.addEntryVersion1({20, 10, 1, 0});
    // An end past the 64-bit range plays nothing instead of overflowing.
    elst.addEntryVersion1({0xFFFFFFFFFFFFFFF0ull, 0x7FFFFFFFFFFFFFF0ll, 1, 0});
    const Timeline timeline = run(sttsAt({0, 10, 20}), nullptr, &elst);
    EXPECT_EQ(timeline.ms, (PMap{{5, 1}, {15, 2}}));
    EXPECT_EQ(timeline.span, 25u);

    // Presentation times at the end of the signed 64-bit range: a time whose
    // milliseconds do not fit is dropped, and looping stops, without overflow.
    EditListBox far;
    far.setVersion(1);
    far.addEntryVersion1({0x7FFFFFFFFFFFFFFFull, -1, 1, 0});
    far.addEntryVersion1({20, 0, 1, 0});
    const TimeToSampleBox twoSamples = sttsAt({0, 10});
    DecodePts edge;
    edge.setTimeToSampleBox(&twoSamples);
    edge.setEditListBox(&far);
    edge.unravel();
    const PMap last{{INT64_MAX, 0}};
    EXPECT_EQ(edge.getTime(1000), last);
    EXPECT_EQ(edge.getTimeLooped(1000, UINT64_MAX), last);
    EXPECT_TRUE(edge.getTime(1).empty());

    EditListBox version2;
    version2.setVersion(2);
    const TimeToSampleBox stts = makeStts({{1, 1}});
    DecodePts pts;
    pts.setTimeToSampleBox(&stts);
    pts.setEditListBox(&version2);
    EXPECT_THROW(pts.unravel(), std::runtime_error);
}

TEST(DecodePts, MillisecondConversion)
{
    const TimeToSampleBox stts = makeStts({{1, 1}, {1, 299}, {1, 300}});
    const Timeline timeline = run(stts, nullptr, nullptr, 600);
    EXPECT_EQ(timeline.ms, (PMap{{0, 0}, {1, 1}, {500, 2}}));  // 1/600 s is 1.67 ms, truncated

    // Two presentation times in one millisecond: the earlier sample keeps it.
    const Timeline crowded = run(makeStts({{3, 1}}), nullptr, nullptr, 90000);
    EXPECT_EQ(crowded.ms, (PMap{{0, 0}}));

    // A time scale of 0 gives nothing instead of dividing by it.
    DecodePts pts;
    pts.setTimeToSampleBox(&stts);
    pts.unravel();
    EXPECT_TRUE(pts.getTime(0).empty());
    EXPECT_TRUE(pts.getTimeLooped(0, 1000).empty());
}

TEST(DecodePts, LoopingEnds)
{
    // A one-minute sequence at 90 kHz loops every 60000 ms (its span times
    // 1000 does not fit in 32 bits).
    const TimeToSampleBox minute = makeStts({{2, 2700000}});
    DecodePts pts;
    pts.setTimeToSampleBox(&minute);
    pts.unravel();
    ASSERT_EQ(pts.getSpan(), 5400000u);
    EXPECT_EQ(pts.getTimeLooped(90000, 100000), (PMap{{0, 0}, {30000, 1}, {60000, 0}, {90000, 1}}));

    // A span of 100.1 ms: the eleventh pass begins at 1001 ms, not 1000.
    const TimeToSampleBox ntsc = makeStts({{3, 1001}});
    DecodePts fractional;
    fractional.setTimeToSampleBox(&ntsc);
    fractional.unravel();
    const PMap passes = fractional.getTimeLooped(30000, 1002);
    ASSERT_EQ(passes.size(), 33u);
    EXPECT_EQ(*passes.rbegin(), (std::pair<const std::int64_t, std::uint32_t>{1001 + 66, 2}));
    EXPECT_EQ(passes.count(1001), 1u);

    // A span shorter than a millisecond: one pass.
    const TimeToSampleBox tiny = makeStts({{2, 1}});
    DecodePts shortSpan;
    shortSpan.setTimeToSampleBox(&tiny);
    shortSpan.unravel();
    EXPECT_EQ(shortSpan.getTimeLooped(90000, UINT64_MAX), (PMap{{0, 0}}));

    // The largest limit ends too, with a bounded number of entries.
    const TimeToSampleBox fast = makeStts({{2, 1}});
    DecodePts endless;
    endless.setTimeToSampleBox(&fast);
    endless.unravel();
    const PMap looped = endless.getTimeLooped(1000, UINT64_MAX);
    EXPECT_LE(looped.size(), Limits::maxTimelineEntries);
    EXPECT_GT(looped.size(), 1000u);
}

TEST(DecodePts, OverlappingPassesStopAfterBoundedWork)
{
    // 100 samples shown over 100 ms, then an empty edit that wraps the running
    // time round to 1 tick: each pass of 100 entries starts 1 ms after the
    // previous one and adds a single new time. Counting kept entries, the loop
    // would make about a million passes (10^8 inserts) before stopping.
    const TimeToSampleBox stts = makeStts({{100, 1}});
    EditListBox elst;
    elst.setVersion(1);
    elst.addEntryVersion1({100, 0, 1, 0});
    elst.addEntryVersion1({~std::uint64_t{0} - 98, -1, 1, 0});
    DecodePts pts;
    pts.setTimeToSampleBox(&stts);
    pts.setEditListBox(&elst);
    pts.unravel();
    ASSERT_EQ(pts.getSpan(), 1u);
    const PMap looped = pts.getTimeLooped(1000, UINT64_MAX);
    ASSERT_FALSE(looped.empty());
    EXPECT_EQ(looped.begin()->second, 0u);
    EXPECT_LE(looped.rbegin()->first, static_cast<std::int64_t>(Limits::maxTimelineEntries / 100 + 100));
    EXPECT_GT(looped.rbegin()->first, 1000);  // it does loop
}

TEST(DecodePts, HugeTimelinesAreRefused)
{
    // A few bytes of 'stts' can describe millions of samples, each a map entry.
    const TimeToSampleBox manySamples = makeStts({{Limits::maxTimelineEntries + 1, 1}});
    DecodePts tooMany;
    tooMany.setTimeToSampleBox(&manySamples);
    EXPECT_THROW(tooMany.unravel(), std::runtime_error);

    // Many edits each replaying many samples would build the timeline for hours.
    const TimeToSampleBox stts = makeStts({{10000, 1}});
    EditListBox elst;
    for (int i = 0; i < 200; ++i) {
        elst.addEntryVersion0({10000, 0, 1, 0});
    }
    DecodePts pts;
    pts.setTimeToSampleBox(&stts);
    pts.setEditListBox(&elst);
    EXPECT_THROW(pts.unravel(), std::runtime_error);
}
