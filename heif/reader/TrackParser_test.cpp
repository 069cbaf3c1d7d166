// Movie and track parsing, seen through the reader's queries on hand-built
// image sequence files.
#include "heif/common/MetaBox.h"
#include "heif/reader/HevcImageFileReader.h"
#include "testing/SequenceFileBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace testing_support;
using box_bytes::Bytes;
using Exception = ImageFileReaderInterface::FileReaderException;

namespace {

// A reader over bytes held as long as the reader.
struct OpenFile
{
    // The stream is declared before the reader, so it is built first and destroyed after the
    // reader. Any exception from initialize leaves the constructor, which is how the refusal tests
    // catch a failed open by building an OpenFile inside statusOf.
    explicit OpenFile(const Bytes& bytes)
        : stream(std::string(bytes.begin(), bytes.end()))
    {
        reader.initialize(stream);
    }

    std::istringstream stream;
    HevcImageFileReader reader;
};

// One NAL unit of `size` bytes behind a 4-byte length; the first payload byte marks the sample.
Bytes sample(std::uint8_t mark, std::uint32_t size = 3)
{
    // The two fixed bytes come first and resize pads with the mark up to size, so size 3 gives
    // {0x26, 0x01, mark}. size 10 gives 2 fixed bytes and 8 marks after the length field 10, 14
    // bytes in all.
    Bytes unit = {0x26, 0x01};
    unit.resize(size, mark);
    return box_bytes::cat({box_bytes::u32(size), unit});
}

// Three samples 100 ticks apart in a 1000-tick movie of 300 ticks.
TrackSpec plainTrack(std::uint32_t trackId = 1)
{
    // Every test starts from this track and changes only the fields it is about. With the
    // builder's movie scale the 300-tick duration matches the three 100-tick deltas, so there is
    // exactly one pass.
    TrackSpec track;
    track.trackId = trackId;
    track.duration = 300;
    track.sampleEntries = {SequenceFileBuilder::hvc1Entry(64, 48)};
    track.timeToSample = {{3, 100}};
    track.samples = {sample(0xA0), sample(0xA1), sample(0xA2)};
    return track;
}

// Only the track list is set; movie time scale, matrix, brands and root meta keep the builder's
// defaults unless a test overrides them.
SequenceSpec sequence(std::vector<TrackSpec> tracks)
{
    SequenceSpec spec;
    spec.tracks = std::move(tracks);
    return spec;
}

// This gives what the reader should return for a sample holding a single NAL unit with a 4-byte
// length. Only the first four bytes change, so it does not fit samples with several units or
// shorter length fields.
std::vector<std::uint8_t> startCoded(const Bytes& storedSample)
{
    // The length field becomes a start code in place.
    Bytes data = storedSample;
    const Bytes startCode = {0, 0, 0, 1};
    std::copy(startCode.begin(), startCode.end(), data.begin());
    return data;
}

using Times = std::vector<ImageFileReaderInterface::Timestamp>;

// A sample shown in several loop passes has one time per pass, so the result may hold more than
// one value or none.
Times timesOf(const HevcImageFileReader& reader, ContextId track, ItemId sampleIndex)
{
    Times times;
    reader.getTimestampsOfItem(track, sampleIndex, times);
    return times;
}

const std::vector<std::uint8_t>& exifBlock()
{
    // This is a function-local static, so the meta box and the expected data compare against the
    // same bytes.
    static const std::vector<std::uint8_t> exif = {0, 0, 0, 0, 'M', 'M', 0, 42};
    return exif;
}

// A root 'meta' with item 1 an Exif block, for files that hold a photo beside the tracks.
Bytes exifMeta()
{
    // The item data is stored in the meta box's 'idat', so reading item 1 back needs no other part
    // of the file.
    MetaBox meta;
    meta.setHandlerType("pict");
    meta.addIdatItem(1, "Exif", "", exifBlock());
    BitStream metaBytes;
    meta.writeBox(metaBytes);
    return metaBytes.getStorage();
}

// Only FileReaderException is caught. Any other exception propagates, and -1 means the call
// returned normally, which no expected status in these tests uses.
std::int32_t statusOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& error) {
        return error.getStatusCode();
    }
    return -1;
}

}  // namespace

// Sample sizes of 10, 20 and 30 bytes make each sample's position depend on the ones before it in
// its chunk. A reader that ignored the chunk offsets or the samples-per-chunk run would read the
// wrong bytes.
TEST(TrackParser, SampleDataIsReadFromItsChunk)
{
    struct Case
    {
        // Each sampleToChunk triple is first chunk, samples per chunk and sample description
        // index, and chunkGap is the number of bytes the builder leaves between chunks.
        const char* name;
        std::vector<std::array<std::uint32_t, 3>> sampleToChunk;
        std::uint32_t chunkGap;
    };
    // In the second case chunk 1 holds samples 0 and 1 and chunk 2 holds sample 2 after a 17-byte
    // gap. In the third case every sample is its own chunk, so each offset skips 5 more bytes.
    const Case cases[] = {
        {"one chunk: each sample follows the one before", {{1, 3, 1}}, 0},
        {"two chunks apart: the second starts at its own offset", {{1, 2, 1}, {2, 1, 1}}, 17},
        {"a chunk per sample, with gaps", {{1, 1, 1}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackSpec track = plainTrack();
        track.samples = {sample(0xB0, 10), sample(0xB1, 20), sample(0xB2, 30)};
        track.sampleToChunk = c.sampleToChunk;
        track.chunkGap = c.chunkGap;
        OpenFile file(SequenceFileBuilder::build(sequence({track})));
        for (std::uint32_t i = 0; i < 3; ++i) {
            std::vector<std::uint8_t> data;
            file.reader.readItemData(1, i, data);
            EXPECT_EQ(data, startCoded(track.samples[i])) << "sample " << i;
        }
    }
}

// The track header's width and height are 16.16 fixed point: 0x01400000 is 320.0, and 240.5 comes
// out as 240, so the fraction is dropped. The sample sizes, 64 by 48, come from the sample entry
// instead.
TEST(TrackParser, SizesTimesAndMatrix)
{
    TrackSpec track = plainTrack(7);
    track.width = 0x01400000;
    track.height = 0x00F08000;  // 240.5
    // Ten samples of 100 ticks form one 1000-tick edit, and the 3000-tick duration fills three
    // passes of it. Sample 9 is therefore shown at 900, 1900 and 2900.
    track.duration = 3000;
    track.timeToSample = {{10, 100}};
    track.samples.assign(10, sample(0xC0));
    track.edits = std::vector<EditSpec>{{1000, 0, 1}};
    SequenceSpec spec = sequence({track});
    spec.matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    OpenFile file(SequenceFileBuilder::build(spec));
    HevcImageFileReader& reader = file.reader;

    EXPECT_EQ(reader.getDisplayWidth(7), 320u);
    EXPECT_EQ(reader.getDisplayHeight(7), 240u);
    EXPECT_EQ(reader.getWidth(7, 9), 64u);
    EXPECT_EQ(reader.getHeight(7, 9), 48u);
    EXPECT_FLOAT_EQ(reader.getPlaybackDurationInSecs(7), 3.0f);
    EXPECT_EQ(reader.getMatrix(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The one-second edit is played three times to fill the three seconds.
    EXPECT_EQ(timesOf(reader, 7, 0), (Times{0, 1000, 2000}));
    EXPECT_EQ(timesOf(reader, 7, 9), (Times{900, 1900, 2900}));
    ImageFileReaderInterface::TimestampMap timeline;
    reader.getItemTimestamps(7, timeline);
    // Ten samples shown three times give 30 entries, and the map is keyed by time, so the last key
    // is the final pass's 2900.
    EXPECT_EQ(timeline.size(), 30u);
    EXPECT_EQ(timeline.rbegin()->first, 2900u);
    // Shown three times, listed three times, in time order.
    IdVector display;
    reader.listItemsOfType(7, "display", display);
    ASSERT_EQ(display.size(), 30u);
    // Positions 8 to 11 straddle the end of the first pass, where sample 9 at 900 is followed by
    // sample 0 again at 1000.
    EXPECT_EQ(IdVector(display.begin() + 8, display.begin() + 12), (IdVector{8, 9, 0, 1}));

    // Forced frame rates are for image collections: a track keeps its own timing.
    ::testing::internal::CaptureStdout();
    // The refusal is only printed to stdout, not thrown, so the test captures stdout to find the
    // message. It then checks that duration and times are unchanged.
    reader.setForcedTimedPlayback(7, 50.0f);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("setForcedTimedPlayback call for non-meta context ID"),
              std::string::npos);
    EXPECT_FLOAT_EQ(reader.getPlaybackDurationInSecs(7), 3.0f);
    EXPECT_EQ(timesOf(reader, 7, 0), (Times{0, 1000, 2000}));
}

TEST(TrackParser, TimesCountInTheTracksOwnTimeScale)
{
    // A 600-tick media in a 1000-tick movie: edit durations are movie time,
    // media times and sample deltas media time. Half a second of nothing, then
    // the three samples, 200 ticks (a third of a second) apart.
    TrackSpec track = plainTrack();
    // Edit entries here are duration, media time and rate. A media time of -1 makes an empty edit,
    // which only delays what follows.
    track.mediaTimeScale = 600;
    track.timeToSample = {{3, 200}};
    track.duration = 1500;
    track.edits = std::vector<EditSpec>{{500, -1, 1}, {1000, 0, 1}};
    OpenFile file(SequenceFileBuilder::build(sequence({track})));
    // Sample 1 is 200/600 s after the 500 ms delay, 833.3 ms, and sample 2 is 400/600 s after it,
    // 1166.7 ms. Both are cut to whole milliseconds, not rounded.
    EXPECT_EQ(timesOf(file.reader, 1, 0), (Times{500}));
    EXPECT_EQ(timesOf(file.reader, 1, 1), (Times{833}));
    EXPECT_EQ(timesOf(file.reader, 1, 2), (Times{1166}));
    EXPECT_FLOAT_EQ(file.reader.getPlaybackDurationInSecs(1), 1.5f);
}

// Each case builds one edit of edit movie ticks and a track duration of duration ticks. The
// expected times of sample 0 show whether a second pass begins.
TEST(TrackParser, APassBeginningWithinAMovieTickOfTheEndIsNoLoop)
{
    // The track header's duration and the edit are rounded to movie ticks
    // apart: a duration one tick past the edit makes no second pass, two do.
    struct Case
    {
        const char* name;
        std::uint32_t movieTimeScale;
        std::uint32_t mediaTimeScale;
        std::uint32_t delta;  // media ticks between the three samples
        std::uint32_t edit;   // movie ticks
        std::uint64_t duration;
        Times timesOfFirstSample;
    };
    // In the plain cases a pass is 300 ms; a duration of 302 ms leaves 2 ms after it, enough for
    // the second pass to begin at 300. In the loop case 901 ms hold three full passes, and the
    // single extra tick does not add a fourth.
    const Case cases[] = {
        {"duration equal to the edit", 1000, 1000, 100, 300, 300, {0}},
        {"one tick more: rounding", 1000, 1000, 100, 300, 301, {0}},
        {"two ticks more: a pass 2 ms before the end", 1000, 1000, 100, 300, 302, {0, 300}},
        // 4700 ms are 77004.8 media ticks: the pass lasts 77005, still 4700 ms.
        {"a finer media scale, one tick more", 1000, 16384, 8192, 4700, 4701, {0}},
        {"a finer media scale, two ticks more", 1000, 16384, 8192, 4700, 4702, {0, 4700}},
        // A tick is 1.67 ms, taken as 2: 181 ticks are 301 ms, 182 are 303.
        {"a coarser movie scale, one tick more", 600, 600, 60, 181, 182, {0}},
        {"a coarser movie scale, two ticks more", 600, 600, 60, 181, 183, {0, 301}},
        {"a loop asked for: three passes, no fourth from rounding", 1000, 1000, 100, 300, 901, {0, 300, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackSpec track = plainTrack();
        track.mediaTimeScale = c.mediaTimeScale;
        track.timeToSample = {{3, c.delta}};
        track.edits = std::vector<EditSpec>{{c.edit, 0, 1}};
        track.duration = c.duration;
        SequenceSpec spec = sequence({track});
        spec.movieTimeScale = c.movieTimeScale;
        OpenFile file(SequenceFileBuilder::build(spec));
        EXPECT_EQ(timesOf(file.reader, 1, 0), c.timesOfFirstSample);
    }
}

// Each case's expected list holds one start time per pass, since the first sample begins every
// pass.
TEST(TrackParser, LoopPassesBeginAtTheirOwnTimeWithoutDrift)
{
    // A pass lasting a fraction of a millisecond more than whole ones: each
    // pass begins at its tick count made milliseconds, not at whole
    // milliseconds added up, which would fall behind and squeeze in a pass.
    struct Case
    {
        const char* name;
        std::uint32_t mediaTimeScale;
        std::uint32_t delta;  // media ticks between the three samples
        std::optional<std::vector<EditSpec>> edits;
        std::uint64_t duration;
        Times timesOfFirstSample;
    };
    // Without an edit list the pass is the media's 3 × 1001 = 3003 ticks. Pass k begins at k ×
    // 3003 / 30 ms, so pass 10 starts at 1001.0 and not at 10 × 100.
    const Case cases[] = {
        // Three samples at 29.97 fps: a pass of 3003 ticks is 100.1 ms; eleven
        // passes are 1101.1 ms.
        {"no edit list", 30000, 1001, std::nullopt, 1102, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1001}},
        // 1002 ms are 601.2 media ticks, rounded up to 602 (1003.3 ms): the
        // passes follow the edit's 1002 ms.
        {"an edit rounded up in media ticks", 600, 200, std::vector<EditSpec>{{1002, 0, 1}}, 3006, {0, 1002, 2004}},
    };
    // Edits left as nullopt produce a track without an edit list, unlike an empty vector, which
    // the refusal test uses for nothing shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackSpec track = plainTrack();
        track.mediaTimeScale = c.mediaTimeScale;
        track.timeToSample = {{3, c.delta}};
        track.edits = c.edits;
        track.duration = c.duration;
        OpenFile file(SequenceFileBuilder::build(sequence({track})));
        EXPECT_EQ(timesOf(file.reader, 1, 0), c.timesOfFirstSample);
    }
}

// 60 days are 5 184 000 000 ms, which is more than 2^32 = 4 294 967 296. A 32-bit millisecond
// count would wrap and put the third sample about 10 days in.
TEST(TrackParser, TimesPastFiftyDaysKeepEveryMillisecond)
{
    // One frame a month, counted in seconds: the third is shown after 60 days,
    // 5184000000 ms, past the 32 bits of milliseconds.
    TrackSpec track = plainTrack();
    // With one media tick per second, each delta of 2 592 000 is 30 days.
    track.mediaTimeScale = 1;
    track.timeToSample = {{3, 30 * 86400}};
    track.duration = 90ull * 86400 * 1000;
    OpenFile file(SequenceFileBuilder::build(sequence({track})));
    constexpr ImageFileReaderInterface::Timestamp sixtyDays = 60ull * 86400 * 1000;
    EXPECT_EQ(timesOf(file.reader, 1, 2), (Times{sixtyDays}));
    ImageFileReaderInterface::TimestampMap timeline;
    file.reader.getItemTimestamps(1, timeline);
    // The timeline maps time to sample index, while decoding order lists index then time. Both
    // must keep the full 64-bit value.
    EXPECT_EQ(timeline, (ImageFileReaderInterface::TimestampMap{{0, 0}, {sixtyDays / 2, 1}, {sixtyDays, 2}}));
    ImageFileReaderInterface::IdTimePairs order;
    file.reader.getItemsInDecodingOrder(1, order);
    EXPECT_EQ(order, (ImageFileReaderInterface::IdTimePairs{{0, 0}, {1, sixtyDays / 2}, {2, sixtyDays}}));
}

// Three files are read in turn by one reader: the same file again, then a one-track file, then a
// file with no tracks. Each initialize has to drop what the last one left.
TEST(TrackParser, ASecondInitializeReadsTheTracksAgain)
{
    TrackSpec other = plainTrack(1);
    other.timeToSample = {{3, 50}};
    other.duration = 150;
    const Bytes otherBytes = SequenceFileBuilder::build(sequence({other}));
    std::istringstream otherFile(std::string(otherBytes.begin(), otherBytes.end()));
    const Bytes noTrackBytes = SequenceFileBuilder::build(sequence({}));
    std::istringstream noTrackFile(std::string(noTrackBytes.begin(), noTrackBytes.end()));
    SequenceSpec spec = sequence({plainTrack(1), plainTrack(2)});
    spec.rootMeta = exifMeta();
    OpenFile file(SequenceFileBuilder::build(spec));
    HevcImageFileReader& reader = file.reader;

    // The same file again: the tracks are read anew, not taken for a clash
    // with themselves, and the root meta box gets a new context.
    const ContextId firstRoot = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    // The first initialize may leave the stream at its end with eof or fail set. clear() resets
    // those bits so seekg(0) and the second read can work.
    file.stream.clear();
    file.stream.seekg(0);
    reader.initialize(file.stream);
    EXPECT_EQ(reader.getState(), HevcImageFileReader::State::Ready);
    const ContextId root = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    // A new initialize gives the root meta box a new context ID, so IDs kept from the first read
    // do not carry over.
    EXPECT_NE(root, firstRoot);
    std::vector<std::uint8_t> data;
    reader.readItemData(root, 1, data);
    EXPECT_EQ(data, exifBlock());
    ImageFileReaderInterface::TimestampMap timeline;
    reader.getItemTimestamps(2, timeline);
    EXPECT_EQ(timeline, (ImageFileReaderInterface::TimestampMap{{0, 0}, {100, 1}, {200, 2}}));
    reader.readItemData(2, 1, data);
    EXPECT_EQ(data, startCoded(sample(0xA1)));
    EXPECT_TRUE(reader.getFileProperties().fileFeatures.count(FileFeature::HasImageSequence));

    // Another file: its one track replaces both.
    reader.initialize(otherFile);
    EXPECT_EQ(timesOf(reader, 1, 2), (Times{100}));
    EXPECT_EQ(reader.getFileProperties().trackProperties.size(), 1u);
    EXPECT_EQ(statusOf([&] { reader.getItemTimestamps(2, timeline); }), ImageFileReaderInterface::INVALID_CONTEXT_ID);
    ParameterSetMap sets;
    // For a context that no longer exists, parameter sets are reported by std::out_of_range, not
    // by a FileReaderException status.
    EXPECT_THROW(reader.getDecoderParameterSets(2, 0, sets), std::out_of_range);

    // A movie without tracks: none is left, nor the file feature of a sequence.
    reader.initialize(noTrackFile);
    EXPECT_TRUE(reader.getFileProperties().trackProperties.empty());
    EXPECT_FALSE(reader.getFileProperties().fileFeatures.count(FileFeature::HasImageSequence));
    EXPECT_EQ(statusOf([&] { reader.getItemTimestamps(1, timeline); }), ImageFileReaderInterface::INVALID_CONTEXT_ID);
}

TEST(TrackParser, UnknownDurationTakesTheMeanSampleInterval)
{
    // 0xFFFFFFFF in a version 0 track header marks the duration as unknown. The duration is then
    // taken from the last sample time plus one mean interval.
    TrackSpec track = plainTrack();
    track.duration = 0xFFFFFFFF;
    track.timeToSample = {{3, 500}};
    track.edits = std::vector<EditSpec>{{1500, 0, 1}};
    // Edit flags of 1 make the edit list repeat, which shows up as the infinite-loop track
    // feature.
    track.editFlags = 1;
    OpenFile file(SequenceFileBuilder::build(sequence({track})));
    // Last time 1 s, three samples: 1 + 1/2 seconds.
    EXPECT_FLOAT_EQ(file.reader.getPlaybackDurationInSecs(1), 1.5f);
    const TrackFeatureSet& features = file.reader.getFileProperties().trackProperties.at(1).trackFeatures;
    EXPECT_TRUE(features.count(TrackFeature::HasEditList));
    EXPECT_TRUE(features.count(TrackFeature::HasInfiniteLoopPlayback));
}

TEST(TrackParser, DurationsOfVersionOneTrackHeaders)
{
    struct Case
    {
        const char* name;
        std::uint32_t movieTimeScale;
        std::uint64_t duration;
        float seconds;
        Times timesOfLastSample;
    };
    // With a 2 000 000 000-tick movie scale, 6 000 000 000 ticks are 3 s. The low 32 bits alone, 1
    // 705 032 704, would give about 0.85 s.
    const Case cases[] = {
        // Cut to its low 32 bits this would be about 0.85 s.
        {"past 32 bits", 2000000000, 6000000000ull, 3.0f, {200}},
        {"all ones: unknown, one interval past the last sample", 1000, ~0ull, 0.3f, {200}},
        // Milliseconds past 64 bits: the timeline loops until the entry limit, without overflow.
        {"longest known", 1, ~0ull - 1, 1.8446744e19f, {200, 500, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackSpec track = plainTrack();
        track.duration = c.duration;
        SequenceSpec spec = sequence({track});
        spec.movieTimeScale = c.movieTimeScale;
        OpenFile file(SequenceFileBuilder::build(spec));
        EXPECT_FLOAT_EQ(file.reader.getPlaybackDurationInSecs(1), c.seconds);
        Times times = timesOf(file.reader, 1, 2);
        // Only the first few times are compared, because the longest case yields as many as the
        // entry limit allows.
        times.resize(std::min<std::size_t>(times.size(), c.timesOfLastSample.size()));
        EXPECT_EQ(times, c.timesOfLastSample);
    }
}

TEST(TrackParser, CodingConstraintsGiveSampleAndTrackFeatures)
{
    struct Case
    {
        const char* name;
        // The pair feeds the sample entry's 'ccst' box; nullopt leaves the box out. The cases show
        // the first flag giving IsAllReferencePicturesIntra and the second IsIntraPredictionUsed.
        std::optional<std::pair<bool, bool>> constraints;
        SampleFeatureSet sampleFeatures;
        bool trackFeature;
    };
    const Case cases[] = {
        {"intra prediction used", std::pair{false, true}, {SampleFeature::IsIntraPredictionUsed}, true},
        {"both flags",
         std::pair{true, true},
         {SampleFeature::IsAllReferencePicturesIntra, SampleFeature::IsIntraPredictionUsed},
         true},
        {"no flags", std::pair{false, false}, {}, true},
        {"no 'ccst' at all", std::nullopt, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackSpec track = plainTrack();
        track.sampleEntries = {SequenceFileBuilder::hvc1Entry(64, 48, 3, c.constraints)};
        ::testing::internal::CaptureStdout();
        OpenFile file(SequenceFileBuilder::build(sequence({track})));
        const std::string warnings = ::testing::internal::GetCapturedStdout();
        const TrackProperties& properties = file.reader.getFileProperties().trackProperties.at(1);
        EXPECT_EQ(properties.sampleProperties.at(2).sampleFeatures, c.sampleFeatures);
        EXPECT_EQ(properties.trackFeatures.count(TrackFeature::HasCodingConstraints) == 1, c.trackFeature);
        const bool warned = warnings.find("Failed to read coding constraints from 'hvc1'") != std::string::npos;
        EXPECT_EQ(warned, !c.constraints) << warnings;
    }
}

// A missing 'ccst' is only a printed warning, so the root meta box and the track's own samples
// must both stay readable afterwards.
TEST(TrackParser, MissingCodingConstraintsLeaveTheRootMetaReadable)
{

    TrackSpec track = plainTrack();
    track.sampleEntries = {SequenceFileBuilder::hvc1Entry(64, 48, 3, std::nullopt)};
    SequenceSpec spec = sequence({track});
    spec.brands = {"msf1", "hevc", "mif1", "heic"};
    spec.rootMeta = exifMeta();
    ::testing::internal::CaptureStdout();
    OpenFile file(SequenceFileBuilder::build(spec));
    ::testing::internal::GetCapturedStdout();

    const ContextId root = file.reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    EXPECT_EQ(file.reader.getMetadataItemTypes(root), (std::map<ItemId, std::string>{{1, "Exif"}}));
    std::vector<std::uint8_t> data;
    file.reader.readItemData(root, 1, data);
    EXPECT_EQ(data, exifBlock());
    file.reader.readItemData(1, 0, data);
    EXPECT_EQ(data, startCoded(track.samples[0]));
}

// The movie time scale of 600 makes the 300-tick empty edit 500 ms. If the 64-bit times were read
// as 32-bit ones, the scale would come from the wrong bytes and the delay would differ.
TEST(TrackParser, VersionOneMovieHeaderLeavesTheFileReadable)
{

    // The movie's time scale stands after the 64-bit times: misread, the
    // half-second empty edit would not last half a second.
    TrackSpec track = plainTrack();
    track.duration = 800;
    track.edits = std::vector<EditSpec>{{300, -1, 1}, {500, 0, 1}};
    SequenceSpec spec = sequence({track});
    spec.brands = {"msf1", "hevc", "mif1", "heic"};
    spec.rootMeta = exifMeta();
    spec.movieHeaderVersion = 1;
    spec.movieTimeScale = 600;
    OpenFile file(SequenceFileBuilder::build(spec));

    const ContextId root = file.reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    std::vector<std::uint8_t> data;
    file.reader.readItemData(root, 1, data);
    EXPECT_EQ(data, exifBlock());
    // After the 500 ms empty edit, sample 2 follows 200 ms of media time later, at 700.
    EXPECT_EQ(timesOf(file.reader, 1, 0), (Times{500}));
    EXPECT_EQ(timesOf(file.reader, 1, 2), (Times{700}));
}

// Four tracks in one movie: a master, a thumbnail referring to it with 'thmb', and an auxiliary
// track referring with 'auxl' and 'cdsc'. A 'vide' track shares the master's alternate group.
TEST(TrackParser, TrackFeaturesReferencesAndAlternates)
{
    TrackSpec master = plainTrack(1);
    master.alternateGroup = 2;
    TrackSpec thumbnail = plainTrack(2);
    thumbnail.references = {{"thmb", {1}}};
    // Header flags of 1 keep only the enabled bit, so the thumbnail track lacks IsInMovie and
    // IsInPreview, which the other tracks get.
    thumbnail.flags = 1;
    TrackSpec auxiliary = plainTrack(3);
    auxiliary.references = {{"auxl", {1}}, {"cdsc", {2, 1}}};
    auxiliary.alternateGroup = 2;
    TrackSpec other = plainTrack(4);
    other.alternateGroup = 2;
    other.handler = "vide";  // not an image sequence: left out
    OpenFile file(SequenceFileBuilder::build(sequence({master, thumbnail, auxiliary, other})));
    const FileProperties& properties = file.reader.getFileProperties();

    using F = TrackFeature;
    // The 'vide' track is not kept, so only three of the four tracks are listed and
    // getDisplayWidth(4) fails.
    ASSERT_EQ(properties.trackProperties.size(), 3u);
    EXPECT_EQ(properties.trackProperties.at(1).trackFeatures,
              (TrackFeatureSet{F::IsMasterImageSequence, F::IsEnabled, F::IsInMovie, F::IsInPreview, F::HasAlternatives,
                               F::HasCodingConstraints, F::HasLinkedAuxiliaryImageSequence,
                               F::HasLinkedThumbnailImageSequence}));
    EXPECT_EQ(properties.trackProperties.at(2).trackFeatures,
              (TrackFeatureSet{F::IsThumbnailImageSequence, F::IsEnabled, F::HasCodingConstraints}));
    EXPECT_EQ(properties.trackProperties.at(3).trackFeatures,
              (TrackFeatureSet{F::IsAuxiliaryImageSequence, F::IsEnabled, F::IsInMovie, F::IsInPreview,
                               F::HasAlternatives, F::HasCodingConstraints}));
    // Tracks 1 and 3 share alternate group 2 and list each other. Track 4 is in that group too but
    // is left out, and track 2 is in no group.
    EXPECT_EQ(properties.trackProperties.at(1).alternateTrackIds, (IdVector{3}));
    EXPECT_EQ(properties.trackProperties.at(3).alternateTrackIds, (IdVector{1}));
    EXPECT_TRUE(properties.trackProperties.at(2).alternateTrackIds.empty());
    EXPECT_EQ(properties.trackProperties.at(3).referenceTrackIds,
              (std::map<std::string, IdVector>{{"auxl", {1}}, {"cdsc", {2, 1}}}));
    EXPECT_EQ(properties.fileFeatures.count(FileFeature::HasImageSequence), 1u);
    EXPECT_EQ(properties.fileFeatures.count(FileFeature::HasAlternateTracks), 1u);
    EXPECT_THROW(file.reader.getDisplayWidth(4), Exception);
}

// The 'sbgp' runs are sample count and 1-based description entry: sample 0 uses entry 1, sample 1
// entry 2, samples 2 and 3 entry 3. Each description entry is a picture ID and the picture IDs it
// refers to.
TEST(TrackParser, ReferenceSampleGroupsGiveTypesAndDependencies)
{
    TrackSpec track = plainTrack();
    track.timeToSample = {{4, 100}};
    track.duration = 400;
    track.samples = {sample(0xD0), sample(0xD1), sample(0xD2), sample(0xD3)};
    // Sample 0 is picture 1, sample 1 picture 2 referring to 1, samples 2 and 3
    // refer to 2 and are never referred to (picture id 0).
    track.sampleTableExtras = {SequenceFileBuilder::sampleToGroup("refs", {{1, 1}, {1, 2}, {2, 3}}),
                               SequenceFileBuilder::refsDescription({{1, {}}, {2, {1}}, {0, {2}}})};
    OpenFile file(SequenceFileBuilder::build(sequence({track})));
    HevcImageFileReader& reader = file.reader;

    IdVector list;
    reader.listItemsOfType(1, "out_ref", list);
    // Samples 0 and 1 have nonzero picture IDs and so are reference pictures. Samples 2 and 3 are
    // in the entry with picture ID 0, which the listing counts as non-reference.
    EXPECT_EQ(list, (IdVector{0, 1}));
    reader.listItemsOfType(1, "out_non_ref", list);
    EXPECT_EQ(list, (IdVector{2, 3}));
    reader.listItemsOfType(1, "non_out_ref", list);
    EXPECT_TRUE(list.empty());
    reader.listItemsOfType(1, "display", list);
    EXPECT_EQ(list, (IdVector{0, 1, 2, 3}));

    IdVector dependencies;
    reader.listItemDependencies(1, 0, dependencies);
    // Sample 0 refers to nothing and is listed as depending on itself. Sample 3 refers to picture
    // 2, which is sample 1.
    EXPECT_EQ(dependencies, (IdVector{0}));
    dependencies.clear();
    reader.listItemDependencies(1, 3, dependencies);
    EXPECT_EQ(dependencies, (IdVector{1}));

    ImageFileReaderInterface::IdTimePairs order;
    reader.getItemsInDecodingOrder(1, order);
    constexpr auto none = ImageFileReaderInterface::noTime;
    // Each timed entry is preceded by noTime entries for the samples it refers to. Sample 1 needs
    // sample 0, and samples 2 and 3 each need sample 1; sample 0 needs none.
    const ImageFileReaderInterface::IdTimePairs expected = {{0, 0}, {0, none}, {1, 100}, {1, none},
                                                            {2, 200}, {1, none}, {3, 300}};
    EXPECT_EQ(order, expected);

    const TrackProperties& properties = reader.getFileProperties().trackProperties.at(1);
    EXPECT_EQ(properties.groupedSamples.at("refs"), (IdVector{0, 1, 2, 3}));
    // The group index is the 1-based description entry, so sample 3 in the run for entry 3 reads
    // 3.
    EXPECT_EQ(properties.sampleProperties.at(3).sampleGroupsIndices.at("refs"), 3u);
    EXPECT_TRUE(properties.trackFeatures.count(TrackFeature::HasSampleGroups));
}

// Sample 0 is picture 7 in 'refs' entry 9999 of 10000; every other sample is
// in the last entry, which refers 250 times to picture 7.
TrackSpec manyReferencesTrack(std::uint32_t samples)
{
    // Deltas of 1 with a duration equal to the sample count give one pass over all samples. Only
    // the reference lookups make this track costly.
    TrackSpec track = plainTrack();
    track.timeToSample = {{samples, 1}};
    track.duration = samples;
    track.samples.assign(samples, sample(0xE0));
    constexpr std::uint32_t entries = 10000;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> description;
    // Entries 1 to 9998 get picture IDs 101 upward and are never used. They make a linear search
    // for picture 7 walk nearly the whole table.
    for (std::uint32_t i = 1; i < entries - 1; ++i) {
        description.push_back({100 + i, {}});
    }
    description.push_back({7, {}});
    description.push_back({0, std::vector<std::uint32_t>(250, 7)});
    // The run for the last entry covers samples - 1 samples, so every sample after the first
    // refers 250 times to sample 0.
    track.sampleTableExtras = {SequenceFileBuilder::sampleToGroup("refs", {{1, entries - 1}, {samples - 1, entries}}),
                               SequenceFileBuilder::refsDescription(description)};
    return track;
}

TEST(TrackParser, SampleReferencesAreResolvedOnceAndBounded)
{
    // Looked up sample by sample, this took 10^10 steps.
    const auto start = std::chrono::steady_clock::now();
    // 10 000 entries times 10^6 lookups would be about 10^10 steps. The ten-second bound holds
    // only if picture IDs are resolved once through an index.
    OpenFile file(SequenceFileBuilder::build(sequence({manyReferencesTrack(4000)})));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    IdVector dependencies;
    file.reader.listItemDependencies(1, 3999, dependencies);
    EXPECT_EQ(dependencies, IdVector(250, 0));

    // 250 references for each of 4299 samples pass the timeline limit.
    const Bytes tooMany = SequenceFileBuilder::build(sequence({manyReferencesTrack(4300)}));
    EXPECT_EQ(statusOf([&] { OpenFile refused(tooMany); }), 2);
}

TEST(TrackParser, GroupingsTimesSamplesAreBounded)
{
    // 4097 groupings of 4096 samples: 16.8 million group look-ups and
    // records, from 115 KB of 'sbgp'.
    constexpr std::uint32_t count = 4096;
    TrackSpec track = plainTrack();
    track.timeToSample = {{count, 1}};
    track.duration = count;
    // One-byte samples in a single chunk keep the file small, so the cost comes only from the
    // grouping boxes.
    track.samples.assign(count, Bytes{0});
    track.sampleToChunk = {{1, count, 1}};
    // The loop runs count + 1 times, giving 4097 groupings. Each type is the byte 'g' followed by
    // the three low bytes of i, so every grouping type is distinct.
    for (std::uint32_t i = 0; i <= count; ++i) {
        const Bytes type = box_bytes::u32(0x67000000u + i);  // 'g' and three bytes
        track.sampleTableExtras.push_back(
            SequenceFileBuilder::sampleToGroup(std::string(type.begin(), type.end()), {{count, 1}}));
    }
    const Bytes file = SequenceFileBuilder::build(sequence({track}));
    // 4097 × 4096 is 16 781 312 sample-group records, which the parser refuses with status 2
    // instead of building.
    EXPECT_EQ(statusOf([&] { OpenFile refused(file); }), 2);
}

TEST(TrackParser, DecoderConfigurationsPerSampleEntry)
{
    TrackSpec track = plainTrack();
    // The third argument sets the length field size: 1 gives 2-byte lengths for HEVC and 0 gives
    // 1-byte lengths for AVC, as the sample bytes show. The trailing true gives the HEVC entry the
    // clean aperture seen below.
    track.sampleEntries = {SequenceFileBuilder::hvc1Entry(64, 48, 1, std::pair{false, true}, true),
                           SequenceFileBuilder::avc1Entry(32, 16, 0)};
    // Chunk 1 holds sample 0 with entry 1; from chunk 2 on each chunk holds one sample with entry
    // 2, so samples 1 and 2 are AVC.
    track.sampleToChunk = {{1, 1, 1}, {2, 1, 2}};
    // Sample 0: HEVC with 2-byte lengths; samples 1 and 2: AVC with 1-byte lengths.
    track.samples = {{0, 3, 0x26, 0x01, 0xAA, 0, 2, 0x02, 0x01}, {2, 0x65, 0x88, 1, 0x41}, {1, 0x65}};
    OpenFile file(SequenceFileBuilder::build(sequence({track})));
    HevcImageFileReader& reader = file.reader;

    std::vector<std::uint8_t> data;
    reader.readItemData(1, 0, data);
    // The first unit of the sample gets a 4-byte start code and each later unit a 3-byte one,
    // whatever the size of the length field it replaces.
    EXPECT_EQ(data, (Bytes{0, 0, 0, 1, 0x26, 0x01, 0xAA, 0, 0, 1, 0x02, 0x01}));
    reader.readItemData(1, 1, data);
    EXPECT_EQ(data, (Bytes{0, 0, 0, 1, 0x65, 0x88, 0, 0, 1, 0x41}));
    EXPECT_EQ(reader.getCodecType(1, 0), "hvc1");
    EXPECT_EQ(reader.getCodecType(1, 2), "avc1");
    // The item type of a track sample is the codec four-character code of its sample entry.
    EXPECT_EQ(reader.getTypeOfItem(1, 2), "avc1");
    EXPECT_EQ(reader.getWidth(1, 2), 32u);

    reader.getItemDataWithDecoderParameters(1, 0, data);
    // With parameter sets in front, each set takes a 4-byte start code. The sample's first unit
    // then takes only the 3-byte one.
    const Bytes hevcExpected = box_bytes::cat({{0, 0, 0, 1}, SequenceFileBuilder::vps(), {0, 0, 0, 1},
                                               SequenceFileBuilder::sps(), {0, 0, 0, 1}, SequenceFileBuilder::pps(),
                                               {0, 0, 1, 0x26, 0x01, 0xAA, 0, 0, 1, 0x02, 0x01}});
    EXPECT_EQ(data, hevcExpected);
    reader.getItemDataWithDecoderParameters(1, 2, data);
    const Bytes avcExpected = box_bytes::cat({{0, 0, 0, 1}, SequenceFileBuilder::avcSps(), {0, 0, 0, 1},
                                              SequenceFileBuilder::avcPps(), {0, 0, 1, 0x65}});
    EXPECT_EQ(data, avcExpected);

    // Index 1 yields the HEVC entry's clean aperture, index 2 fails with status 8, and the
    // per-sample flags show that only sample 0 has one.
    EXPECT_EQ(reader.getClapProperty(1, 1), (CleanApertureRecord{62, 1, 46, 1, 0, 1, 0, 1}));
    EXPECT_EQ(statusOf([&] { reader.getClapProperty(1, 2); }), 8);
    EXPECT_TRUE(reader.getFileProperties().trackProperties.at(1).sampleProperties.at(0).hasClap);
    EXPECT_FALSE(reader.getFileProperties().trackProperties.at(1).sampleProperties.at(1).hasClap);
}

TEST(TrackParser, SampleQueriesRefuseWhatTheTrackDoesNotHave)
{
    TrackSpec track = plainTrack();
    // Sample 1's length of 9 runs past its 3 bytes of payload, and sample 2's 4-byte sample has no
    // room for the second length field. Both are refused with status 2 when read.
    track.samples[1] = {0, 0, 0, 9, 0x26, 0x01, 0xAA};  // a unit longer than the sample
    track.samples[2] = {0, 0, 0, 1, 0x26, 0, 0};         // a length field cut short
    OpenFile file(SequenceFileBuilder::build(sequence({track})));
    HevcImageFileReader& reader = file.reader;
    std::vector<std::uint8_t> data;

    try {
        // The track has three samples, so index 3 is past the end and gives status 4 with this
        // message.
        reader.readItemData(1, 3, data);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.getStatusCode(), 4);
        EXPECT_STREQ(error.what(), "Requested frame out of index");
    }
    EXPECT_EQ(statusOf([&] { reader.readItemData(1, 1, data); }), 2);
    EXPECT_EQ(statusOf([&] { reader.readItemData(1, 2, data); }), 2);
    IdVector ids;
    // An unknown item type string is refused with the same status 4.
    EXPECT_EQ(statusOf([&] { reader.listItemsOfType(1, "frames", ids); }), 4);
    EXPECT_EQ(statusOf([&] { reader.getDisplayWidth(99); }), 5);
    // Unlike readItemData, width and item type look up a missing sample by throwing
    // std::out_of_range, and the codec type query throws status 6 instead.
    EXPECT_THROW(reader.getWidth(1, 3), std::out_of_range);
    EXPECT_THROW(reader.getTypeOfItem(1, 3), std::out_of_range);
    EXPECT_EQ(statusOf([&] { reader.getCodecType(1, 3); }), 6);
    // These three meta-box queries on a track context fail with status 5, the same as the unknown
    // context 99.
    EXPECT_EQ(statusOf([&] { reader.listReferencesTo(1, 0, "thmb", ids); }), 5);
    EXPECT_EQ(statusOf([&] { reader.getPrimaryItemId(1); }), 5);
    EXPECT_EQ(statusOf([&] { reader.getProtectionSchemeInfo(1, 0); }), 5);
    // The sample whose data is sound still reads after the refusals.
    reader.readItemData(1, 0, data);
    EXPECT_EQ(data, startCoded(track.samples[0]));
}

TEST(TrackParser, TablesThatDoNotFitTogetherAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(SequenceSpec&)> change;
        std::int32_t status;  // -1: an error of the box classes
    };
    // Zero time scales are refused by the box classes themselves with a std::runtime_error. The
    // remaining cases pass box parsing but do not fit together, and give status 2.
    const Case cases[] = {
        {"movie time scale 0", [](SequenceSpec& s) { s.movieTimeScale = 0; }, -1},
        {"media time scale 0", [](SequenceSpec& s) { s.tracks[0].mediaTimeScale = 0; }, -1},
        {"more decoding times than samples", [](SequenceSpec& s) { s.tracks[0].timeToSample = {{4, 100}}; }, 2},
        {"chunks place fewer samples",
         [](SequenceSpec& s) {
             // Two chunks of one sample each place only 2 of the 3 samples.
             s.tracks[0].sampleToChunk = {{1, 1, 1}};
             s.tracks[0].chunkOffsets = {100, 200};
         },
         2},
        {"unknown duration and nothing shown",
         [](SequenceSpec& s) {
             s.tracks[0].duration = 0xFFFFFFFF;
             // An unknown duration needs a last shown time, and an empty edit list shows no
             // sample.
             s.tracks[0].edits = std::vector<EditSpec>{};
         },
         2},
        {"two tracks with one ID", [](SequenceSpec& s) { s.tracks.push_back(s.tracks[0]); }, 2},
        {"sample description index past the entries",
         [](SequenceSpec& s) { s.tracks[0].sampleToChunk = {{1, 1, 2}}; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceSpec spec = sequence({plainTrack()});
        c.change(spec);
        const Bytes bytes = SequenceFileBuilder::build(spec);
        std::istringstream stream(std::string(bytes.begin(), bytes.end()));
        HevcImageFileReader reader;
        // Negative statuses stand for std::runtime_error; FileReaderException is expected to
        // derive from it, since EXPECT_THROW would otherwise fail.
        if (c.status >= 0) {
            EXPECT_EQ(statusOf([&] { reader.initialize(stream); }), c.status);
        } else {
            EXPECT_THROW(reader.initialize(stream), std::runtime_error);
        }
    }
}

TEST(TrackParser, SamplesWithoutDecodingTimesAreNeverShown)
{
    TrackSpec track = plainTrack();
    // Only two of the three samples get decoding times.
    track.timeToSample = {{2, 100}};
    track.duration = 200;
    OpenFile file(SequenceFileBuilder::build(sequence({track})));
    EXPECT_EQ(timesOf(file.reader, 1, 1), (Times{100}));
    // Sample 2 has no time and so no presentation time, yet its data still reads.
    EXPECT_TRUE(timesOf(file.reader, 1, 2).empty());
    std::vector<std::uint8_t> data;
    file.reader.readItemData(1, 2, data);
    EXPECT_EQ(data, startCoded(track.samples[2]));
}

TEST(TrackParser, HevcSamplesOfAnHev1EntryConvertLikeHvc1)
{
    TrackSpec track = plainTrack();
    // The last argument sets the entry type to 'hev1'; the samples and configuration otherwise
    // match the plain hvc1 track.
    track.sampleEntries = {SequenceFileBuilder::hvc1Entry(64, 48, 3, std::pair{false, true}, false, "hev1")};
    OpenFile file(SequenceFileBuilder::build(sequence({track})));
    EXPECT_EQ(file.reader.getCodecType(1, 0), "hev1");
    std::vector<std::uint8_t> data;
    file.reader.readItemData(1, 1, data);
    EXPECT_EQ(data, startCoded(track.samples[1]));
    file.reader.getItemDataWithDecoderParameters(1, 1, data);
    // Each of the three parameter sets takes 4 start-code bytes. The 7-byte stored sample loses
    // one byte when its 4-byte length becomes a 3-byte start code.
    EXPECT_EQ(data.size(), 3 * 4 + SequenceFileBuilder::vps().size() + SequenceFileBuilder::sps().size()
                               + SequenceFileBuilder::pps().size() + track.samples[1].size() - 1);
}
