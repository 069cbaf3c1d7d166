/*
 * Builds a two-track file with SequenceFileBuilder, writes it to a temporary folder and checks
 * through ffprobe that the streams, time stamps and sample sizes come out as specified.
 */
#include "testing/SequenceFileBuilder.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

using namespace testing_support;

namespace {

std::string run(const std::string& command)
{
    // The command's output is read to end of file; if popen fails the pipe is null, output stays
    // empty and the expectations fail, and pclose runs only for a non-null pipe.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    std::array<char, 4096> buffer{};
    std::size_t count = 0;
    while (pipe && (count = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
        output.append(buffer.data(), count);
    }
    return output;
}

}  // namespace

// ffprobe reads what the builder writes as the tracks and packets it meant.
TEST(SequenceFileBuilder, FfprobeSeesTheTracksAndSamples)
{
    TrackSpec first;
    first.trackId = 3;
    first.sampleEntries = {SequenceFileBuilder::hvc1Entry(64, 48)};
    first.timeToSample = {{3, 40}};
    first.mediaTimeScale = 1000;
    first.samples = {box_bytes::Bytes(10, 1), box_bytes::Bytes(20, 2), box_bytes::Bytes(30, 3)};
    // Two samples go in chunk 1 and one in chunk 2, with 7 filler bytes between them, so ffprobe
    // must follow the 'stco' offsets rather than read the data back to back.
    first.sampleToChunk = {{1, 2, 1}, {2, 1, 1}};
    first.chunkGap = 7;
    TrackSpec second;
    second.trackId = 5;
    second.sampleEntries = {SequenceFileBuilder::avc1Entry(32, 16)};
    second.timeToSample = {{2, 100}};
    // Composition offsets of 100 and 0 on decode times 0 and 100 give both samples a pts of 100.
    second.compositionOffsets = {{1, 100}, {1, 0}};
    second.samples = {box_bytes::Bytes(4, 4), box_bytes::Bytes(5, 5)};
    SequenceSpec spec;
    spec.tracks = {first, second};
    const box_bytes::Bytes bytes = SequenceFileBuilder::build(spec);

    TempDir dir;
    const std::string path = dir.file("built.mp4");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    const std::string streams =
        run("ffprobe -v error -show_entries stream=id,codec_name,width,height -of csv=p=0 '" + path + "' 2>/dev/null");
    // Stream ids are the track IDs 3 and 5, and the dimensions come from the sample entries.
    EXPECT_EQ(streams, "hevc,64,48,0x3\nh264,32,16,0x5\n");
    const std::string packets =
        run("ffprobe -v error -show_entries packet=stream_index,pts,size -of csv=p=0 '" + path + "' 2>/dev/null");
    // Sizes in file order; the second track's second sample is shown first.
    EXPECT_EQ(packets, "0,0,10\n0,40,20\n0,80,30\n1,100,4\n1,100,5\n");
}
