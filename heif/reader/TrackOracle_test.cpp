// The reader's tracks held against ffprobe's packets for ffmpeg-made files
// (testdata/make_sequences.py): per track the sample count, and per sample in
// decoding order its size, file offset and presentation time in milliseconds;
// a sample ffprobe discards (it lies before the edit list's start) has no time.
#include "heif/reader/HevcImageFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Test files are looked up under a source root taken from the environment, or under the working
// directory when that variable is unset.
std::string testdata(const std::string& name)
{
    const char* root = std::getenv("PHOTOVEER_SOURCE_DIR");
    return std::string(root ? root : ".") + "/testdata/" + name;
}

// Runs a shell command and returns everything it wrote to standard output. The result is an empty
// string when the pipe cannot be opened, so the probe then finds no streams. The deleter runs
// pclose on every return path.
std::string run(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    if (!pipe) {
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        output.append(buffer.data(), count);
    }
    return output;
}

// "section|key=value|key=value" lines of ffprobe's compact output.
std::vector<std::map<std::string, std::string>> compactRecords(const std::string& text, const std::string& section)
{
    // Keeps only the lines whose first field equals section, in input order. Each later field maps
    // its text before the first '=' to the text after it. A field without '=' becomes both key and
    // value, whole.
    std::vector<std::map<std::string, std::string>> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string field;
        std::getline(fields, field, '|');
        if (field != section) {
            continue;
        }
        std::map<std::string, std::string>& record = records.emplace_back();
        while (std::getline(fields, field, '|')) {
            const auto equals = field.find('=');
            record[field.substr(0, equals)] = field.substr(equals + 1);
        }
    }
    return records;
}

// pts counts ticks of the stream's time base, and pos is the byte offset in the file. discarded
// comes from a 'D' in ffprobe's packet flags.
struct Packet
{
    std::int64_t pts = 0;
    std::uint64_t pos = 0;
    std::uint32_t size = 0;
    bool discarded = false;
};

struct ProbedTrack
{
    // 1/1 until the stream's record sets the real time base.
    std::int64_t timeBaseNum = 1;
    std::int64_t timeBaseDen = 1;
    std::vector<Packet> packets;  // in file order, which is decoding order
};

// Track ID to its packets.
std::map<std::uint32_t, ProbedTrack> probe(const std::string& path)
{
    // A single run prints both stream and packet records. The path is wrapped in single quotes for
    // the shell.
    const std::string output = run("ffprobe -v error -show_entries stream=index,id,time_base"
                                   ":packet=stream_index,pts,pos,size,flags -of compact '" + path + "'");
    std::map<std::uint32_t, std::uint32_t> trackOfStream;
    std::map<std::uint32_t, ProbedTrack> tracks;
    for (const auto& stream : compactRecords(output, "stream")) {
        // The stream id is read as hexadecimal and used as the track ID. Packets name only the
        // stream index, hence the trackOfStream map.
        const auto trackId = static_cast<std::uint32_t>(std::stoul(stream.at("id"), nullptr, 16));
        trackOfStream[static_cast<std::uint32_t>(std::stoul(stream.at("index")))] = trackId;
        const std::string& timeBase = stream.at("time_base");
        // A time base such as "1/15360" is split at the slash into 1 and 15360.
        tracks[trackId].timeBaseNum = std::stoll(timeBase.substr(0, timeBase.find('/')));
        tracks[trackId].timeBaseDen = std::stoll(timeBase.substr(timeBase.find('/') + 1));
    }
    for (const auto& packet : compactRecords(output, "packet")) {
        // at() throws for a stream index that no stream record listed.
        ProbedTrack& track = tracks[trackOfStream.at(static_cast<std::uint32_t>(std::stoul(packet.at("stream_index"))))];
        track.packets.push_back({std::stoll(packet.at("pts")), std::stoull(packet.at("pos")),
                                 static_cast<std::uint32_t>(std::stoul(packet.at("size"))),
                                 packet.at("flags").find('D') != std::string::npos});
    }
    // An edit past the media makes ffprobe list the last sample once more,
    // discarded: a sample is a packet position, so the extra copy goes.
    for (auto& [trackId, track] : tracks) {
        // Counts the packets at each file position.
        std::map<std::uint64_t, int> packetsAt;
        for (const Packet& packet : track.packets) {
            ++packetsAt[packet.pos];
        }
        // A discarded packet goes only when another packet shares its position. A discarded packet
        // that has a position to itself stays, as a sample with no time.
        std::erase_if(track.packets, [&](const Packet& packet) { return packet.discarded && packetsAt[packet.pos] > 1; });
    }
    return tracks;
}

// The NAL unit bytes of a sample as stored: each unit behind a 4-byte length.
std::vector<std::uint8_t> unitsOfStoredSample(const std::string& path, const Packet& packet)
{
    // Reads the packet's size bytes starting at its file offset.
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(packet.pos));
    std::vector<std::uint8_t> raw(packet.size);
    in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    std::vector<std::uint8_t> units;
    // Walks the 4-byte big-endian length prefixes and keeps only the unit bytes. A length that
    // runs past the packet is cut at the packet's end. Fewer than 4 trailing bytes are dropped.
    for (std::size_t at = 0; at + 4 <= raw.size();) {
        const std::size_t length = (std::size_t{raw[at]} << 24) | (std::size_t{raw[at + 1]} << 16)
                                   | (std::size_t{raw[at + 2]} << 8) | raw[at + 3];
        const std::size_t end = std::min(raw.size(), at + 4 + length);
        units.insert(units.end(), raw.begin() + static_cast<std::ptrdiff_t>(at + 4),
                     raw.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return units;
}

// The NAL unit bytes of a byte stream, as a decoder splits it at its start codes.
std::vector<std::uint8_t> unitsOfByteStream(const std::vector<std::uint8_t>& stream)
{
    std::vector<std::uint8_t> units;
    for (std::size_t k = 0; k < stream.size();) {
        // Drops 3- and 4-byte start codes and keeps every other byte, so the result matches the
        // stored units whichever start code the reader writes. For 00 00 00 01 the 3-byte test
        // fails at the third byte, so the 4-byte branch takes it.
        if (k + 3 <= stream.size() && stream[k] == 0 && stream[k + 1] == 0 && stream[k + 2] == 1) {
            k += 3;
        } else if (k + 4 <= stream.size() && stream[k] == 0 && stream[k + 1] == 0 && stream[k + 2] == 0
                   && stream[k + 3] == 1) {
            k += 4;
        } else {
            units.push_back(stream[k++]);
        }
    }
    return units;
}

}  // namespace

// Compares each file with ffprobe's view: the track count, each track's sample count, and every
// sample's presentation time and bytes.
TEST(TrackOracle, SamplesMatchFfprobePackets)
{
    const char* const files[] = {"sequence-hevc.heics", "tracks.mp4", "negative-cts.mp4", "sequence.mov",
                                 "timelapse.mp4", "cut.mp4", "cut-gop7.mp4", "cut-2fps.mp4", "edit-past-media.mp4"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::map<std::uint32_t, ProbedTrack> probed = probe(testdata(file));
        ASSERT_FALSE(probed.empty()) << "ffprobe gave no streams";

        HevcImageFileReader reader;
        reader.initialize(testdata(file));
        // One reader track per stream ffprobe reports.
        ASSERT_EQ(reader.getFileProperties().trackProperties.size(), probed.size());

        for (const auto& [trackId, track] : probed) {
            SCOPED_TRACE("track " + std::to_string(trackId));
            IdVector samples;
            reader.listItemsOfType(trackId, "samples", samples);
            ASSERT_EQ(samples.size(), track.packets.size());

            ImageFileReaderInterface::TimestampMap timeline;
            reader.getItemTimestamps(trackId, timeline);
            // The timeline should hold one entry per packet ffprobe shows, so each shown sample
            // appears once and discarded ones never appear.
            const auto shown = std::count_if(track.packets.begin(), track.packets.end(),
                                             [](const Packet& packet) { return !packet.discarded; });
            EXPECT_EQ(timeline.size(), static_cast<std::size_t>(shown)) << "every sample shown once";

            for (std::uint32_t i = 0; i < samples.size(); ++i) {
                SCOPED_TRACE("sample " + std::to_string(i));
                const Packet& packet = track.packets[i];
                std::vector<ImageFileReaderInterface::Timestamp> times;
                reader.getTimestampsOfItem(trackId, i, times);
                if (packet.discarded) {
                    EXPECT_TRUE(times.empty());
                } else {
                    ASSERT_EQ(times.size(), 1u);
                    // Ticks become milliseconds, multiplied before dividing and truncated. pts
                    // 1024 in 1/15360 gives 1024000 / 15360 = 66.
                    const std::int64_t ms = packet.pts * 1000 * track.timeBaseNum / track.timeBaseDen;
                    EXPECT_EQ(times[0], static_cast<ImageFileReaderInterface::Timestamp>(ms));
                    // The timeline must map that time back to this sample's index.
                    EXPECT_EQ(timeline[times[0]], i);
                }

                // Offset and size: the bytes read are the packet's NAL units.
                std::vector<std::uint8_t> data;
                reader.readItemData(trackId, i, data);
                // Both sides are stripped of start codes and length fields. Equal units mean the
                // reader used the packet's offset and size.
                EXPECT_EQ(unitsOfByteStream(data), unitsOfStoredSample(testdata(file), packet));
            }
        }
    }
}

TEST(TrackOracle, LoopedTrackRepeatsFfprobeTimes)
{
    // loop.mp4 has no edit list and a track header of eleven passes: pass k
    // shows each packet k spans later, a span being where ffprobe's stream ends.
    constexpr std::int64_t passes = 11;
    const std::string file = testdata("loop.mp4");
    const std::map<std::uint32_t, ProbedTrack> probed = probe(file);
    ASSERT_EQ(probed.size(), 1u);
    const auto& [trackId, track] = *probed.begin();
    const auto streams = compactRecords(
        run("ffprobe -v error -show_entries stream=start_pts,duration_ts -of compact '" + file + "'"), "stream");
    ASSERT_EQ(streams.size(), 1u);
    // span is where ffprobe's stream ends, in ticks. With start 0 and duration 15360, pass 2 shows
    // a packet at pts 512 at 512 + 30720 ticks.
    const std::int64_t span = std::stoll(streams[0].at("start_pts")) + std::stoll(streams[0].at("duration_ts"));

    HevcImageFileReader reader;
    reader.initialize(file);
    for (std::uint32_t i = 0; i < track.packets.size(); ++i) {
        SCOPED_TRACE("sample " + std::to_string(i));
        std::vector<ImageFileReaderInterface::Timestamp> expected;
        // Eleven times are expected for every sample, one per pass, in pass order.
        for (std::int64_t pass = 0; pass < passes; ++pass) {
            const std::int64_t ticks = track.packets[i].pts + pass * span;
            expected.push_back(static_cast<ImageFileReaderInterface::Timestamp>(ticks * 1000 * track.timeBaseNum / track.timeBaseDen));
        }
        std::vector<ImageFileReaderInterface::Timestamp> times;
        reader.getTimestampsOfItem(trackId, i, times);
        EXPECT_EQ(times, expected);
    }
}
