#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// Output of a shell command (standard output and error together); throws
// std::runtime_error when the command fails.
std::string runCommand(const std::string& command);

// A raw YUV file of ffmpeg's moving test pattern.
void writeTestVideo(const std::string& path, int width, int height, int frames, const std::string& pixelFormat);

// One packet of an elementary stream as ffmpeg's trace_headers filter shows
// it: its size and the syntax elements it prints, in order.
struct TracedPacket {
    std::uint64_t size = 0;
    std::vector<std::pair<std::string, std::int64_t>> elements;

    std::vector<std::int64_t> all(const std::string& name) const;
    // The first value of the element, or -1.
    std::int64_t first(const std::string& name) const;
};

std::vector<TracedPacket> traceHeaders(const std::string& streamPath);

// Byte positions of the packets of the frames ffprobe shows, in output order.
std::vector<std::uint64_t> framePositionsInOutputOrder(const std::string& streamPath);

// Frame width and height ffprobe reports for the first frame.
std::pair<int, int> firstFrameSize(const std::string& streamPath);

}  // namespace testing_support
