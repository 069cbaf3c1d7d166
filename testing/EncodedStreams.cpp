/*
 * Creates and inspects test streams by running ffmpeg and ffprobe through the shell. All of these
 * external calls go through runCommand. It merges standard error into the captured text and throws
 * with that text when the command fails, so callers only parse output from successful runs.
 * traceHeaders groups trace_headers log lines into packets with their syntax element values.
 * framePositionsInOutputOrder and firstFrameSize read ffprobe's CSV output.
 */
#include "testing/EncodedStreams.h"

#include <array>
#include <cstdio>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace testing_support {

std::string runCommand(const std::string& command)
{
    // ffmpeg prints its log, including trace_headers output, on standard error, so the redirect is
    // needed to capture it.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run: " + command);
    }
    std::string output;
    std::array<char, 4096> chunk{};
    std::size_t n = 0;
    // Reads to end of stream in 4 KiB chunks; fread returns 0 at EOF or on error.
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        output.append(chunk.data(), n);
    }
    const int status = ::pclose(pipe);
    // pclose yields a wait status; a failed pclose, death by signal or a nonzero exit code all
    // count as failure.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("command failed: " + command + "\n" + output);
    }
    return output;
}

void writeTestVideo(const std::string& path, int width, int height, int frames, const std::string& pixelFormat)
{
    // testsrc2 at 25 fps, stopped after exactly `frames` frames and written as headerless raw
    // video in the given pixel format.
    runCommand("ffmpeg -v error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" + std::to_string(height) +
               ":rate=25 -frames:v " + std::to_string(frames) + " -pix_fmt " + pixelFormat + " -f rawvideo '" + path +
               "'");
}

std::vector<std::int64_t> TracedPacket::all(const std::string& name) const
{
    std::vector<std::int64_t> values;
    for (const auto& [element, value] : elements) {
        if (element == name) {
            values.push_back(value);
        }
    }
    return values;
}

std::int64_t TracedPacket::first(const std::string& name) const
{
    for (const auto& [element, value] : elements) {
        if (element == name) {
            return value;
        }
    }
    return -1;
}

std::vector<TracedPacket> traceHeaders(const std::string& streamPath)
{
    const std::string output =
        runCommand("ffmpeg -hide_banner -nostats -i '" + streamPath + "' -c copy -bsf:v trace_headers -f null -");
    static const std::regex packetLine(R"(Packet: (\d+) bytes)");
    // Captures a name after "]" and a bit position, then a bit string and "= value", the value
    // possibly negative.
    static const std::regex elementLine(R"(\]\s+\d+\s+([A-Za-z0-9_\[\]]+)\s+[01]+ = (-?\d+))");
    std::vector<TracedPacket> packets;
    std::istringstream lines(output);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        // Each "Packet: N bytes" line opens a new packet; element lines seen before the first
        // packet are dropped.
        if (std::regex_search(line, match, packetLine)) {
            packets.push_back({std::stoull(match[1].str()), {}});
        } else if (!packets.empty() && std::regex_search(line, match, elementLine)) {
            // Indexed elements ("delta_poc_s0_minus1[0]") are kept under their plain name.
            std::string name = match[1].str();
            // find gives npos when there is no bracket, and substr then keeps the whole name.
            name = name.substr(0, name.find('['));
            packets.back().elements.emplace_back(name, std::stoll(match[2].str()));
        }
    }
    return packets;
}

std::vector<std::uint64_t> framePositionsInOutputOrder(const std::string& streamPath)
{
    // With csv=p=0 each frame prints only its pkt_pos on its own line.
    const std::string output = runCommand("ffprobe -v error -show_frames -show_entries frame=pkt_pos -of csv=p=0 '" +
                                          streamPath + "'");
    std::vector<std::uint64_t> positions;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Skips empty lines and any line that does not begin with a digit.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            positions.push_back(std::stoull(line));
        }
    }
    return positions;
}

std::pair<int, int> firstFrameSize(const std::string& streamPath)
{
    const std::string output = runCommand("ffprobe -v error -select_streams v:0 -show_entries stream=width,height "
                                          "-of csv=p=0:s=x '" + streamPath + "'");
    int width = 0;
    int height = 0;
    // The s=x separator makes the line read "WIDTHxHEIGHT", for example "64x48".
    if (std::sscanf(output.c_str(), "%dx%d", &width, &height) != 2) {
        throw std::runtime_error("no frame size from ffprobe: " + output);
    }
    return {width, height};
}

}  // namespace testing_support
