// Movie boxes of files made by ffmpeg, held against ffprobe's reading of the
// same files: sample sizes and offsets, sync samples, decoding deltas and
// presentation times through the edit list.
#include "heif/common/LogStream.h"
#include "heif/common/MovieBox.h"
#include "heif/reader/DecodePts.h"
#include "heif/reader/TrackParser.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Fields = std::map<std::string, std::string>;

// Holds ffprobe's output as key-value maps: stream lines in the order printed, and packet lines
// grouped by their stream_index.
struct Probe
{
    std::vector<Fields> streams;
    std::vector<std::vector<Fields>> packets;  // per stream, in decoding order
};

// Reads the whole file as bytes. Binary mode keeps the stream from translating line endings, and a
// file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True only when the shell command exits with status 0; going through the shell lets callers use
// redirection, quoting and &&.
bool run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Splits one compact ffprobe line at each '|' and then at the first '=' of each piece, so
// "size=120|pos=48" gives size 120 and pos 48. Pieces without '=' are dropped, and a repeated key
// keeps its last value.
Fields splitFields(const std::string& line)
{
    Fields fields;
    std::stringstream parts(line);
    std::string part;
    while (std::getline(parts, part, '|')) {
        const auto equals = part.find('=');
        if (equals != std::string::npos) {
            fields[part.substr(0, equals)] = part.substr(equals + 1);
        }
    }
    return fields;
}

Probe probe(const std::string& file, const std::string& output)
{
    // Writes one line per packet and per stream to the output file, holding only the fields the
    // checks read; paths are wrapped in single quotes for the shell.
    const bool ok = run("ffprobe -v error -show_packets -show_streams -of compact=p=0 -show_entries "
                        "packet=stream_index,pts,dts,size,pos,flags:stream=index,nb_frames,duration_ts,start_pts,time_base '" +
                        file + "' > '" + output + "'");
    // A failed run is reported but is not fatal, so whatever the output file holds is still
    // parsed.
    EXPECT_TRUE(ok) << "ffprobe failed on " << file;
    Probe result;
    std::stringstream lines(readText(output));
    std::string line;
    while (std::getline(lines, line)) {
        Fields fields = splitFields(line);
        // Packet lines carry stream_index and stream lines carry index, which is how the two kinds
        // are told apart.
        if (fields.count("stream_index") != 0) {
            const auto stream = std::stoul(fields["stream_index"]);
            // Grows the per-stream lists to cover this stream number and never shrinks them, so a
            // packet of stream 1 met first still lands at position 1.
            result.packets.resize(std::max<std::size_t>(result.packets.size(), stream + 1));
            result.packets[stream].push_back(fields);
        } else if (fields.count("index") != 0) {
            result.streams.push_back(fields);
        }
    }
    return result;
}

// The 'moov' box of a file, with every media handler made "pict" so that the
// movie box keeps the tracks (ffmpeg writes "vide").
BitStream movieBoxOf(const std::vector<std::uint8_t>& file)
{
    // Walks the top-level boxes in file order and returns at the first 'moov'.
    BitStream all(file);
    while (all.getBytesLeft() > 0) {
        FourCCInt type;
        BitStream box = all.readBox(type);
        if (type != FourCCInt("moov")) {
            continue;
        }
        // Patches the box's bytes in place, before the model parses them.
        std::vector<std::uint8_t>& bytes = box.getStorage();
        const std::string hdlr = "hdlr";
        for (auto at = std::search(bytes.begin(), bytes.end(), hdlr.begin(), hdlr.end()); at != bytes.end();
             at = std::search(at + 1, bytes.end(), hdlr.begin(), hdlr.end())) {
            // The handler type follows the four-byte 'hdlr' type, four bytes of version and flags
            // and four of pre_defined, so it starts 12 bytes past the match; each search resumes
            // one byte after the last hit.
            if (std::string(at + 12, at + 16) == "vide") {
                std::copy_n(std::string("pict").begin(), 4, at + 12);
            }
        }
        return box;
    }
    // This failure is not fatal, so the caller's later assertions still run against an empty
    // stream.
    ADD_FAILURE() << "no moov box";
    return {};
}

// Finds each sample's file offset. The first sample of a chunk sits at that chunk's offset (chunk
// indices count from 1, hence chunk - 1), and each later sample of the same chunk follows the one
// before it. For example, a chunk at 48 holding sizes 100 and 20 gives offsets 48 and 148.
std::vector<std::uint64_t> sampleOffsets(const SampleTableBox& table)
{
    const SampleToChunkBox& chunks = table.getSampleToChunkBox();
    const std::vector<std::uint64_t> chunkOffsets = table.getChunkOffsetBox().getChunkOffsets();
    const std::vector<std::uint32_t> sizes = table.getSampleSizeBox().getEntrySizes();
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t i = 0; i < sizes.size(); ++i) {
        const std::uint32_t chunk = chunks.getSampleChunkIndex(i);
        const bool sameChunk = i > 0 && chunks.getSampleChunkIndex(i - 1) == chunk;
        offsets.push_back(sameChunk ? offsets.back() + sizes[i - 1] : chunkOffsets.at(chunk - 1));
    }
    return offsets;
}

// Presentation times in ms keyed by sample index, plus the span DecodePts reports, which is
// compared with ffprobe's start_pts plus duration_ts.
struct Timing
{
    std::map<std::uint32_t, std::int64_t> msOfSample;
    std::uint64_t span = 0;
};

// Feeds DecodePts the sample table's decoding deltas, its composition offsets and, when the track
// has an edit box, the edit list, and reads results only after unravel has run.
Timing timingOf(const TrackBox& track)
{
    const SampleTableBox& table = track.getMediaBox().getMediaInformationBox().getSampleTableBox();
    DecodePts pts;
    pts.setTimeToSampleBox(&table.getTimeToSampleBox());
    pts.setCompositionOffsetBox(table.getCompositionOffsetBox().get());
    if (track.getEditBox()) {
        pts.setEditListBox(track.getEditBox()->getEditListBox());
    }
    pts.unravel();
    Timing timing;
    // Times are asked for in the media time scale, so they can be set against ffprobe's pts in
    // that same scale.
    for (const auto& [ms, sample] : pts.getTime(track.getMediaBox().getMediaHeaderBox().getTimeScale())) {
        // Plain assignment keeps the last entry met for a sample, while checkReaderTiming's
        // emplace keeps the first.
        timing.msOfSample[sample] = ms;
    }
    timing.span = pts.getSpan();
    return timing;
}

// Presentation times as the reader makes them: edit durations brought from the
// movie's time scale into the track's before the timeline is built.
void checkReaderTiming(const TrackBox& track, std::uint32_t movieTimeScale, const Fields& stream,
                       const std::vector<Fields>& packets)
{
    // A time base of 1/timeScale means ffprobe's pts values are media ticks, so both sides turn
    // into ms the same way.
    const std::uint32_t timeScale = track.getMediaBox().getMediaHeaderBox().getTimeScale();
    ASSERT_EQ(stream.at("time_base"), "1/" + std::to_string(timeScale));
    // The movie time scale is passed so the parser can bring edit durations into the track's
    // scale.
    const TrackRecords records = TrackParser(track, movieTimeScale).parse();
    std::map<std::uint32_t, std::int64_t> msOfSample;
    for (const auto& [ms, sample] : records.contextInfo.pMap) {
        msOfSample.emplace(sample, ms);  // the first pass
    }
    // The sizes must match before the loop below looks up each sample index with at().
    ASSERT_EQ(msOfSample.size(), packets.size());
    // The track lasts from the movie's start (before any empty edit) to the media's end.
    const double seconds = static_cast<double>(std::stoll(stream.at("duration_ts")) + std::stoll(stream.at("start_pts"))) /
                           timeScale;
    // For example, start_pts 200 and duration_ts 480 at 1000 ticks a second give 0.68 s, which
    // must match within 1 ms.
    EXPECT_NEAR(records.contextInfo.duration, seconds, 0.001);
    for (std::uint32_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        // Integer division truncates: pts 1 at 30 ticks a second is expected as 33 ms, not 33.3.
        EXPECT_EQ(msOfSample.at(i), std::stoll(packets[i].at("pts")) * 1000 / timeScale);
    }
}

// Compares a track's sample table with ffprobe packet by packet (sizes, file offsets, sync flags,
// decoding deltas and presentation times), after checking counts and durations up front.
void checkTrack(const TrackBox& track, const Fields& stream, const std::vector<Fields>& packets)
{
    const SampleTableBox& table = track.getMediaBox().getMediaInformationBox().getSampleTableBox();
    const std::uint32_t timeScale = track.getMediaBox().getMediaHeaderBox().getTimeScale();
    ASSERT_EQ(stream.at("time_base"), "1/" + std::to_string(timeScale));

    const std::vector<std::uint32_t> sizes = table.getSampleSizeBox().getEntrySizes();
    // nb_frames comes as text, so the count is turned into a string before the comparison.
    ASSERT_EQ(std::to_string(sizes.size()), stream.at("nb_frames"));
    // These ASSERTs stop the check when the counts differ, since the loop indexes packets by
    // sample.
    ASSERT_EQ(packets.size(), sizes.size());
    EXPECT_EQ(std::to_string(track.getMediaBox().getMediaHeaderBox().getDuration()), stream.at("duration_ts"));

    const std::vector<std::uint64_t> offsets = sampleOffsets(table);
    const std::vector<std::uint64_t> decodingTimes = table.getTimeToSampleBox().getDecodingTimes();
    ASSERT_EQ(decodingTimes.size(), sizes.size());
    std::vector<std::uint32_t> syncSamples;
    // Without a sync sample box, every sample counts as sync, as the check below assumes.
    if (table.getSyncSampleBox()) {
        syncSamples = table.getSyncSampleBox()->getSampleNumbers();
    }
    const Timing timing = timingOf(track);
    // The edit list makes one pass last from the first presentation time to the track's end.
    EXPECT_EQ(std::to_string(timing.span),
              std::to_string(std::stoll(stream.at("duration_ts")) + std::stoll(stream.at("start_pts"))));

    for (std::uint32_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        const Fields& packet = packets[i];
        EXPECT_EQ(std::to_string(sizes[i]), packet.at("size"));
        // Offsets worked out from the chunk tables must equal ffprobe's byte positions in the
        // file.
        EXPECT_EQ(std::to_string(offsets[i]), packet.at("pos"));
        const bool sync = !table.getSyncSampleBox() ||
                          std::find(syncSamples.begin(), syncSamples.end(), i + 1) != syncSamples.end();
        // ffprobe marks a keyframe with 'K' as the first character of its flags.
        EXPECT_EQ(sync, packet.at("flags")[0] == 'K');
        if (i > 0) {
            // Only differences between neighbours are compared, so a constant shift between the
            // model's decoding times and ffprobe's dts does not matter.
            EXPECT_EQ(static_cast<std::int64_t>(decodingTimes[i] - decodingTimes[i - 1]),
                      std::stoll(packet.at("dts")) - std::stoll(packets[i - 1].at("dts")));
        }
        // There must be exactly one time per sample; a sample with none would make the lookup
        // below throw.
        ASSERT_EQ(timing.msOfSample.count(i), 1u);
        EXPECT_EQ(timing.msOfSample.at(i), std::stoll(packet.at("pts")) * 1000 / timeScale);
    }
}

// A synthetic 64x48 test pattern from lavfi at the given frame rate, so no input file is needed.
std::string source(int rate)
{
    return "-f lavfi -i testsrc=size=64x48:rate=" + std::to_string(rate);
}

// -bf 2 allows B-frames, so samples get composition offsets and decoding order differs from
// presentation order.
const std::string x264 = "-c:v libx264 -threads 1 -pix_fmt yuv420p -bf 2";
// keyint=5 keeps sync samples at most five frames apart, so twelve frames hold several of them.
const std::string x265 = "-c:v libx265 -tag:v hvc1 -pix_fmt yuv420p "
                         "-x265-params log-level=error:pools=none:frame-threads=1:bframes=2:keyint=5";
// +bitexact keeps encoder version strings out of the output, and -map_metadata -1 drops the
// input's metadata.
const std::string common = "-fflags +bitexact -map_metadata -1";

// For example, 1000 gives "-video_track_timescale 1000 -movie_timescale 1000".
std::string timeScales(int scale)
{
    // One scale for movie and media: the edit list's durations and the media
    // times are added as plain numbers.
    return "-video_track_timescale " + std::to_string(scale) + " -movie_timescale " + std::to_string(scale);
}

// Each test gets its own temporary folder, and SetUp fails the test at once when ffmpeg or ffprobe
// cannot run.
class MovieFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setLogLevel(0);  // the files carry boxes the model passes over with a warning
        ASSERT_TRUE(run("ffmpeg -version > /dev/null 2>&1 && ffprobe -version > /dev/null 2>&1"))
            << "ffmpeg and ffprobe are needed (scripts/install-deps.sh installs them)";
    }
    // gtest calls TearDown even when SetUp fails, so the log level is put back either way.
    void TearDown() override { setLogLevel(1); }

    // Runs ffmpeg with the given arguments into a file in the temporary folder and returns the
    // path even when the run failed; -y overwrites a file of the same name.
    std::string ffmpeg(const std::string& arguments, const std::string& name)
    {
        const std::string file = folder.file(name);
        EXPECT_TRUE(run("ffmpeg -hide_banner -loglevel error -y " + arguments + " '" + file + "'")) << arguments;
        return file;
    }

    // Probes the file, parses its patched 'moov', checks each track against the stream at the same
    // position, and then checks that writing is stable.
    void checkFile(const std::string& file, std::size_t trackCount)
    {
        // The probe output always uses one name, and each call overwrites it.
        const Probe probed = probe(file, folder.file("probe.txt"));
        BitStream moov = movieBoxOf(readFile(file));
        MovieBox movie;
        movie.parseBox(moov);
        const std::vector<TrackBox*> tracks = movie.getTrackBoxes();
        // All three counts must agree before tracks and streams are paired by position.
        ASSERT_EQ(tracks.size(), trackCount);
        ASSERT_EQ(probed.streams.size(), trackCount);
        ASSERT_EQ(probed.packets.size(), trackCount);
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            checkTrack(*tracks[t], probed.streams[t], probed.packets[t]);
        }

        // Round trip: what is written parses back and writes the same bytes.
        BitStream first;
        movie.writeBox(first);
        MovieBox again;
        BitStream firstCopy(first.getStorage());
        again.parseBox(firstCopy);
        BitStream second;
        again.writeBox(second);
        // Write, parse that result, and write again: both writes must give the same bytes.
        EXPECT_EQ(first.getStorage(), second.getStorage());
    }

    testing_support::TempDir folder;
};

}  // namespace

// Each case encodes twelve frames into a single-track file that uses one time scale for movie and
// media, and checks it in full.
TEST_F(MovieFiles, SingleTracksMatchFfprobe)
{
    struct Case
    {
        const char* name;
        std::string arguments;
        std::string file;
    };
    const Case cases[] = {
        {"H.264 with B-frames", source(25) + " -frames:v 12 " + x264 + " " + common + " " + timeScales(1000), "avc.mp4"},
        {"H.265 with B-frames", source(25) + " -frames:v 12 " + x265 + " " + common + " " + timeScales(1000),
         "hevc.mp4"},
        {"empty edit before the media", source(25) + " -frames:v 12 " + x264 + " " + common + " " + timeScales(1000) +
                                            " -output_ts_offset 0.2",
         "offset.mp4"},
        {"negative composition offsets", source(25) + " -frames:v 12 " + x264 + " " + common + " " + timeScales(1000) +
                                             " -movflags +negative_cts_offsets",
         "negative.mp4"},
        {"QuickTime at 600 ticks a second", source(30) + " -frames:v 12 " + x264 + " " + common + " " + timeScales(600) +
                                                " -f mov",
         "movie.mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checkFile(ffmpeg(c.arguments, c.file), 1);
    }
}

TEST_F(MovieFiles, InterleavedTracksMatchFfprobe)
{
    // Encoded apart and muxed together, so the samples of each track lie in several chunks.
    const std::string first = ffmpeg(source(25) + " -t 2 " + x264 + " " + common, "first.mp4");
    const std::string second = ffmpeg(source(10) + " -t 2 " + x265 + " " + common, "second.mp4");
    // -c copy remuxes without re-encoding, and the samples of the two inputs end up interleaved in
    // one output.
    const std::string both = ffmpeg("-i '" + first + "' -i '" + second + "' -map 0:v -map 1:v -c copy " + common + " " +
                                        timeScales(1000),
                                    "both.mp4");
    checkFile(both, 2);
}

// In these cases the movie and track time scales may differ, so only checkReaderTiming is run, not
// the full sample table comparison.
TEST_F(MovieFiles, ReaderTimingMatchesFfprobeAcrossTimeScales)
{
    struct Case
    {
        const char* name;
        std::string arguments;
        std::string file;
    };
    const Case cases[] = {
        {"H.264 with B-frames, ffmpeg's own scales", source(25) + " -frames:v 12 " + x264 + " " + common, "avc.mp4"},
        {"empty edit then media edit, movie 1000 and track 12800",
         source(25) + " -frames:v 12 " + x264 + " " + common + " -output_ts_offset 0.2", "offset.mp4"},
        {"empty edit then media edit, movie 600 and track 90000",
         source(30) + " -frames:v 12 " + x264 + " " + common +
             " -movie_timescale 600 -video_track_timescale 90000 -output_ts_offset 0.1",
         "offset90k.mp4"},
        {"H.265, movie 90000 and track 600",
         source(30) + " -frames:v 12 " + x265 + " " + common +
             " -movie_timescale 90000 -video_track_timescale 600 -output_ts_offset 0.05",
         "hevc600.mp4"},
        {"empty edit of 33 ms, not a whole number of 30 Hz ticks",
         source(30) + " -frames:v 6 " + x264 + " " + common + " -video_track_timescale 30 -output_ts_offset 0.04",
         "fraction.mp4"},
        // A duration past 32 bits: 64-bit movie header, track header and edit list.
        {"movie at 2e9 ticks a second", source(5) + " -frames:v 15 " + x264 + " " + common +
                                            " -movie_timescale 2000000000",
         "long.mp4"},
        {"QuickTime, movie 1000 and track 600", source(30) + " -frames:v 12 " + x264 + " " + common +
                                                     " -video_track_timescale 600 -f mov",
         "movie.mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = ffmpeg(c.arguments, c.file);
        const Probe probed = probe(file, folder.file("probe.txt"));
        BitStream moov = movieBoxOf(readFile(file));
        MovieBox movie;
        movie.parseBox(moov);
        ASSERT_EQ(movie.getTrackBoxes().size(), 1u);
        ASSERT_EQ(probed.packets.size(), 1u);
        // The movie header's time scale is passed along, just as the reader gets it.
        checkReaderTiming(*movie.getTrackBoxes()[0], movie.getMovieHeaderBox().getTimeScale(), probed.streams[0],
                          probed.packets[0]);
    }
}
