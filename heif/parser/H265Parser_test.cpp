/*
 * Checks the H.265 parser against streams encoded by the x265 command-line tool. Each encoding's
 * per-frame CSV log supplies the expected order counts, reference lists and slice types, and
 * helpers based on ffmpeg supply packet sizes, NAL unit types and output order. Further tests edit
 * streams one NAL unit at a time: removing or truncating units, cutting the stream at a CRA, or
 * swapping in a hand-built two-layer VPS. These check error reports, skipped leading pictures and
 * layered behaviour. AnnexBReader and OutputOrder also get tests of their own.
 */
#include "heif/parser/H265Parser.h"

#include "heif/parser/AnnexBReader.h"
#include "heif/parser/OutputOrder.h"

#include "testing/BitWriter.h"
#include "testing/EncodedStreams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;
using testing_support::TracedPacket;
using Bytes = std::vector<std::uint8_t>;
using AccessUnit = ParserInterface::AccessUnit;

// One picture as x265 reports it in its per-frame log, in encode order.
struct EncodedPicture {
    std::int32_t poc = 0;
    std::string type;
    std::vector<std::int32_t> list0;
    std::vector<std::int32_t> list1;
};

// Reads whitespace-separated integers and stops at the first token that is not one: "8 4" gives
// {8, 4}, and an empty field gives {}.
std::vector<std::int32_t> numbers(const std::string& text)
{
    std::vector<std::int32_t> values;
    std::istringstream in(text);
    std::int32_t value = 0;
    while (in >> value) {
        values.push_back(value);
    }
    return values;
}

std::string trim(const std::string& text)
{
    // Trims spaces only; a field that is all spaces becomes the empty string, e.g. "  ab " gives
    // "ab".
    const auto begin = text.find_first_not_of(' ');
    const auto end = text.find_last_not_of(' ');
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

std::vector<std::string> csvFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    // No quoting is handled, and getline yields no empty field after a trailing comma.
    for (std::string field; std::getline(in, field, ',');) {
        fields.push_back(trim(field));
    }
    return fields;
}

std::vector<EncodedPicture> readX265Log(const std::string& csvPath)
{
    std::ifstream in(csvPath);
    std::string line;
    // The first line is the header row.
    std::getline(in, line);
    // Columns are found by name: options such as HRD add columns.
    const std::vector<std::string> names = csvFields(line);
    auto column = [&names](const std::string& name) {
        const auto at = std::find(names.begin(), names.end(), name);
        if (at == names.end()) {
            throw std::runtime_error("x265 log has no column " + name);
        }
        return static_cast<std::size_t>(at - names.begin());
    };
    const std::size_t type = column("Type");
    const std::size_t poc = column("POC");
    const std::size_t list0 = column("List 0");
    const std::size_t list1 = column("List 1");
    std::vector<EncodedPicture> pictures;
    // Rows are read in encode order until a blank line.
    while (std::getline(in, line) && !trim(line).empty()) {
        const std::vector<std::string> fields = csvFields(line);
        // A row too short to hold every needed column ends the table.
        if (fields.size() <= std::max({type, poc, list0, list1})) {
            break;
        }
        pictures.push_back({std::stoi(fields[poc]), fields[type], numbers(fields[list0]), numbers(fields[list1])});
    }
    return pictures;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<AccessUnit> parseAll(ParserInterface& parser)
{
    std::vector<AccessUnit> units;
    AccessUnit unit;
    // Each unit is copied out, since the parser resets the record at the start of every call.
    while (parser.parseNextAccessUnit(unit)) {
        units.push_back(unit);
    }
    return units;
}

std::uint64_t byteSize(const AccessUnit& unit)
{
    // Sums the stored units, start codes included, so consecutive sums give byte offsets in the
    // file.
    std::uint64_t size = 0;
    for (const auto* list : {&unit.vpsNalUnits, &unit.spsNalUnits, &unit.ppsNalUnits, &unit.otherNalUnits}) {
        for (const auto& nal : *list) {
            size += nal.size();
        }
    }
    return size;
}

std::vector<std::uint32_t> nalTypes(const std::vector<Bytes>& units)
{
    std::vector<std::uint32_t> types;
    for (const Bytes& nal : units) {
        // Skips the start code's zeros to its 0x01; the byte after it opens the NAL unit header,
        // whose bits 1 to 6 give the type, so 0x40 gives 32 and 0x26 gives 19.
        const auto header = std::find(nal.begin(), nal.end(), 0x01) + 1;
        types.push_back((*header >> 1) & 0x3F);
    }
    return types;
}

struct Encoding {
    std::string stream;
    std::vector<EncodedPicture> log;
};

Encoding encode(const TempDir& dir, const std::string& name, const std::string& options, const std::string& pixelFormat,
                const std::string& inputCsp, int width, int height, int frames)
{
    // Writes raw test video, encodes it with a per-frame CSV log, and returns the stream path with
    // the parsed log; paths are single-quoted for the shell.
    const std::string yuv = dir.file(name + ".yuv");
    testing_support::writeTestVideo(yuv, width, height, frames, pixelFormat);
    Encoding encoding{dir.file(name + ".hevc"), {}};
    const std::string csv = dir.file(name + ".csv");
    testing_support::runCommand("x265 --log-level error --input '" + yuv + "' --input-res " + std::to_string(width) +
                                "x" + std::to_string(height) + " --input-csp " + inputCsp + " --fps 25 --frames " +
                                std::to_string(frames) + " --csv '" + csv + "' --csv-log-level 1 " + options + " -o '" +
                                encoding.stream + "'");
    encoding.log = readX265Log(csv);
    return encoding;
}

struct EncodeCase {
    const char* name;
    const char* options;
    const char* pixelFormat;
    const char* inputCsp;
    int width;
    int height;
    int frames;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const EncodeCase& c, std::ostream* out)
{
    *out << c.name << " (" << c.options << ")";
}

// Each case turns on one stream feature; the last one uses 16x16 pictures with a 16-pixel CTU, so
// each of its 140 pictures is a single CTU, and keyint 135 places the second IDR at picture 135.
const EncodeCase kEncodeCases[] = {
    {"closed_gop_b_pyramid", "--bframes 3 --b-pyramid --keyint 8 --no-open-gop --ref 3", "yuv420p", "i420", 64, 64, 12},
    {"open_gop", "--bframes 3 --keyint 4 --open-gop", "yuv420p", "i420", 64, 64, 12},
    {"several_slices", "--ctu 16 --slices 3 --bframes 2", "yuv420p", "i420", 64, 48, 6},
    {"ten_bit", "--output-depth 10 --profile main10 --bframes 2", "yuv420p", "i420", 64, 64, 6},
    {"chroma_444", "--profile main444-8 --bframes 2", "yuv444p", "i444", 64, 64, 6},
    {"monochrome", "--bframes 2", "gray", "i400", 64, 64, 6},
    {"interlaced_fields", "--interlace tff --bframes 2", "yuv420p", "i420", 64, 64, 8},
    {"weighted_prediction", "--weightp --weightb --bframes 3 --ref 4", "yuv420p", "i420", 64, 64, 8},
    {"temporal_layers_and_headers", "--temporal-layers --repeat-headers --aud --hrd --vbv-bufsize 500 --vbv-maxrate 500 "
                                    "--hash 1 --keyint 4 --no-open-gop",
     "yuv420p", "i420", 64, 64, 9},
    {"radl_pictures", "--radl 2 --bframes 3 --keyint 6 --no-open-gop", "yuv420p", "i420", 64, 64, 12},
    // The second IDR picture follows a picture whose order count lies in the
    // upper half of the LSB range: its count must still restart at 0.
    {"idr_after_half_poc_range", "--ctu 16 --bframes 0 --keyint 135 --min-keyint 135 --no-scenecut --no-open-gop",
     "yuv420p", "i420", 16, 16, 140},
};

class H265ParserEncoded : public testing::TestWithParam<EncodeCase> {};

// Every access unit is held against the encoder's log (order counts,
// reference lists, slice types) and ffmpeg's reading of the same stream
// (packet boundaries, NAL unit types, sizes, output order).
TEST_P(H265ParserEncoded, MatchesEncoderAndFfmpeg)
{
    const EncodeCase& c = GetParam();
    TempDir dir;
    const Encoding encoding = encode(dir, c.name, c.options, c.pixelFormat, c.inputCsp, c.width, c.height, c.frames);
    // ffmpeg's view of the stream: syntax values per packet, and frame byte positions in output
    // order.
    const std::vector<TracedPacket> packets = testing_support::traceHeaders(encoding.stream);
    const std::vector<std::uint64_t> outputPositions = testing_support::framePositionsInOutputOrder(encoding.stream);

    H265Parser parser;
    ASSERT_TRUE(parser.open(encoding.stream));
    const std::vector<AccessUnit> units = parseAll(parser);
    // The parser, the encoder log and ffmpeg must agree on the number of access units before they
    // are compared index by index.
    ASSERT_EQ(units.size(), encoding.log.size());
    ASSERT_EQ(units.size(), packets.size());
    EXPECT_EQ(parser.getFrameCount(), units.size());

    std::map<std::uint32_t, std::int32_t> pocByDecodeIndex;
    std::map<std::uint64_t, std::int32_t> outputIndexByPosition;
    // position is the byte offset of the current access unit in the parser's count, and packetEnd
    // is the running total of ffmpeg's packet sizes.
    std::uint64_t position = 0;
    std::uint64_t packetEnd = 0;
    std::int64_t width = -1;
    std::int64_t height = -1;
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE("access unit " + std::to_string(i));
        const AccessUnit& unit = units[i];
        const EncodedPicture& picture = encoding.log[i];
        const TracedPacket& packet = packets[i];
        EXPECT_EQ(unit.decodeIndex, i);
        // ffmpeg counts the extra zero byte of a four-byte start code with the unit before.
        packetEnd += packet.size;
        // The two sums may differ only by the one zero byte of a four-byte start code.
        EXPECT_GE(packetEnd, position + byteSize(unit));
        EXPECT_LE(packetEnd, position + byteSize(unit) + 1);
        EXPECT_EQ(unit.vpsNalUnits.size() + unit.spsNalUnits.size() + unit.ppsNalUnits.size() + unit.otherNalUnits.size(),
                  packet.all("nal_unit_type").size());
        EXPECT_EQ(unit.pictureOrderCount, picture.poc);
        EXPECT_EQ(unit.allIntra, picture.type == "I-SLICE" || picture.type == "i-SLICE") << picture.type;

        const std::vector<std::int64_t> sliceTypes = packet.all("slice_type");
        ASSERT_FALSE(sliceTypes.empty());
        EXPECT_EQ(unit.allIntra, std::all_of(sliceTypes.begin(), sliceTypes.end(), [](auto t) { return t == 2; }));
        const std::vector<std::uint32_t> types = nalTypes(unit.otherNalUnits);
        const auto firstSlice = std::find_if(types.begin(), types.end(), [](auto t) { return t < 32; });
        ASSERT_NE(firstSlice, types.end());
        EXPECT_EQ(unit.isIdr, *firstSlice == 19 || *firstSlice == 20);
        EXPECT_EQ(unit.isCra, *firstSlice == 21);
        EXPECT_FALSE(unit.isBla);
        EXPECT_TRUE(unit.picOutputFlag);
        EXPECT_FALSE(unit.multiLayer);

        // first() gives a negative value when the packet has no SPS, so the last size seen is
        // carried forward.
        if (packet.first("pic_width_in_luma_samples") >= 0) {
            width = packet.first("pic_width_in_luma_samples");
            height = packet.first("pic_height_in_luma_samples");
        }
        EXPECT_EQ(unit.width, width);
        EXPECT_EQ(unit.height, height);

        // The encoder's lists name pictures by order count.
        std::vector<std::int32_t> expectedRefs;
        for (const auto* list : {&picture.list0, &picture.list1}) {
            for (const std::int32_t poc : *list) {
                if (std::find(expectedRefs.begin(), expectedRefs.end(), poc) == expectedRefs.end()) {
                    expectedRefs.push_back(poc);
                }
            }
        }
        std::vector<std::int32_t> refs;
        for (const std::uint32_t index : unit.refPicIndices) {
            // Every reference must name an earlier access unit, whose order count is already
            // recorded.
            ASSERT_TRUE(pocByDecodeIndex.count(index));
            refs.push_back(pocByDecodeIndex[index]);
        }
        EXPECT_EQ(refs, expectedRefs);

        // Recorded only after the check, so a unit cannot match itself.
        pocByDecodeIndex[unit.decodeIndex] = unit.pictureOrderCount;
        // Both offsets are mapped, because ffmpeg's frame position may sit one byte past the
        // parser's count when a four-byte start code is involved.
        outputIndexByPosition[position] = unit.outputIndex;
        outputIndexByPosition[position + 1] = unit.outputIndex;
        position += byteSize(unit);
    }

    // The j-th frame in ffmpeg's output order must be the access unit whose outputIndex is j.
    ASSERT_EQ(outputPositions.size(), units.size());
    for (std::size_t j = 0; j < outputPositions.size(); ++j) {
        SCOPED_TRACE("output frame " + std::to_string(j));
        ASSERT_TRUE(outputIndexByPosition.count(outputPositions[j]));
        EXPECT_EQ(outputIndexByPosition[outputPositions[j]], static_cast<std::int32_t>(j));
    }
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(X265, H265ParserEncoded, testing::ValuesIn(kEncodeCases),
                         [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// The NAL units of a stream, each with its start code.
std::vector<Bytes> splitUnits(const std::string& path)
{
    // Reads the stream with the same reader the parser uses, so the unit boundaries match the
    // parser's.
    AnnexBReader reader;
    EXPECT_TRUE(reader.open(path));
    std::vector<Bytes> units;
    Bytes unit;
    while (reader.readNalUnit(unit)) {
        units.push_back(unit);
    }
    return units;
}

std::uint32_t typeOf(const Bytes& unit)
{
    return nalTypes({unit}).front();
}

void writeUnits(const std::string& path, const std::vector<Bytes>& units)
{
    // Concatenates the units unchanged; each one carries its own start code.
    Bytes bytes;
    for (const Bytes& unit : units) {
        bytes.insert(bytes.end(), unit.begin(), unit.end());
    }
    writeFile(path, bytes);
}

// Access units of a stream, as lists of NAL units in stream order.
std::vector<std::vector<Bytes>> accessUnitsOf(const std::string& path)
{
    H265Parser parser;
    EXPECT_TRUE(parser.open(path));
    std::vector<std::vector<Bytes>> result;
    const std::vector<Bytes> units = splitUnits(path);
    std::size_t next = 0;
    for (const AccessUnit& unit : parseAll(parser)) {
        // Access units consume consecutive NAL units in stream order, so the count of each unit's
        // lists is enough to cut the flat list back into groups.
        const std::size_t count =
            unit.vpsNalUnits.size() + unit.spsNalUnits.size() + unit.ppsNalUnits.size() + unit.otherNalUnits.size();
        result.emplace_back(units.begin() + static_cast<std::ptrdiff_t>(next),
                            units.begin() + static_cast<std::ptrdiff_t>(next + count));
        next += count;
    }
    return result;
}

TEST(AnnexBReader, CutsUnitsAtStartCodesAndRefusesMalformedOnes)
{
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> units;
        const char* error;  // null: no error
    };
    // When a case expects an error, the units read before the throw are still compared, e.g. one
    // unit before "No data in NAL unit after start code?".
    const Case cases[] = {
        {"zeros before the next start code belong to it",
         {0, 0, 1, 0x40, 0xAA, 0, 0, 0, 1, 0x42, 0xBB},
         {{0, 0, 1, 0x40, 0xAA}, {0, 0, 0, 1, 0x42, 0xBB}},
         nullptr},
        {"zeros at the very end stay in the last unit", {0, 0, 1, 0x40, 0xAA, 0, 0}, {{0, 0, 1, 0x40, 0xAA, 0, 0}}, nullptr},
        {"escaped zeros stay in the unit", {0, 0, 1, 0x40, 0, 0, 3, 1, 0xCC}, {{0, 0, 1, 0x40, 0, 0, 3, 1, 0xCC}}, nullptr},
        {"only zero bytes", {0, 0, 0, 0}, {}, nullptr},
        {"stream ends after a start code", {0, 0, 1, 0x40, 0xAA, 0, 0, 1}, {{0, 0, 1, 0x40, 0xAA}},
         "No data in NAL unit after start code?"},
        {"empty unit between start codes", {0, 0, 1, 0, 0, 1, 0x40}, {}, "No data in NAL unit after start code?"},
        {"no zero bytes in front", {0x47, 0x40, 0x01}, {}, "Malformed start code in byte stream"},
        {"one zero byte only", {0, 1, 0x40, 0x01}, {}, "Malformed start code in byte stream"},
        {"zeros followed by another byte", {0, 0, 2, 0x40, 0x01}, {}, "Malformed start code in byte stream"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("stream.bin");
        writeFile(path, c.stream);
        AnnexBReader reader;
        ASSERT_TRUE(reader.open(path));
        std::vector<Bytes> units;
        Bytes unit;
        try {
            while (reader.readNalUnit(unit)) {
                units.push_back(unit);
            }
            EXPECT_EQ(c.error, nullptr);
        } catch (const std::runtime_error& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_EQ(units, c.units);
    }
}

TEST(OutputOrder, SortsEachGroupByOrderCountAndKeepsCountingAcrossGroups)
{
    OutputOrder order;
    // Decode indices 0 and 5 open groups. The first group {0, 8, 4, 2, 6} sorts to decode order 0,
    // 3, 2, 4, 1, giving outputs 0, 4, 2, 1, 3. The second group {0, 2, 1} continues from 5: index
    // 5 gets 5, 7 gets 6, and 6 gets 7.
    const std::int32_t pocs[] = {0, 8, 4, 2, 6, 0, 2, 1};
    for (std::uint32_t i = 0; i < 8; ++i) {
        order.add(i, pocs[i], i == 0 || i == 5);
    }
    EXPECT_EQ(order.finish(), (std::vector<std::int32_t>{0, 4, 2, 1, 3, 5, 7, 6}));
}

TEST(H265Parser, EmptyAndMissingFiles)
{
    TempDir dir;
    writeFile(dir.file("empty.hevc"), {});
    H265Parser parser;
    // An empty file opens and yields no access units; a missing one fails to open, and its frame
    // count is 0.
    EXPECT_TRUE(parser.open(dir.file("empty.hevc")));
    EXPECT_EQ(parser.getFrameCount(), 0u);
    AccessUnit unit;
    EXPECT_FALSE(parser.parseNextAccessUnit(unit));

    H265Parser missing;
    EXPECT_FALSE(missing.open(dir.file("absent.hevc")));
    EXPECT_EQ(missing.getFrameCount(), 0u);
}

TEST(H265Parser, StreamStructure)
{
    TempDir dir;
    // With keyint 3 and no B-frames, decode indices 0 and 3 are IDR pictures, and the hash option
    // adds a suffix SEI of type 40 after every picture's slices.
    const Encoding encoding = encode(dir, "hash", "--bframes 0 --keyint 3 --no-open-gop --repeat-headers --hash 1", "yuv420p", "i420",
                                     64, 64, 4);
    H265Parser parser;
    ASSERT_TRUE(parser.open(encoding.stream));
    const std::vector<AccessUnit> units = parseAll(parser);
    ASSERT_EQ(units.size(), 4u);
    // Each IDR access unit carries its repeated parameter sets; the suffix
    // SEI after the slices stays with its picture.
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        const bool idr = i % 3 == 0;
        EXPECT_EQ(units[i].isIdr, idr);
        EXPECT_EQ(units[i].vpsNalUnits.size(), idr ? 1u : 0u);
        EXPECT_EQ(units[i].spsNalUnits.size(), idr ? 1u : 0u);
        EXPECT_EQ(units[i].ppsNalUnits.size(), idr ? 1u : 0u);
        EXPECT_EQ(nalTypes(units[i].otherNalUnits).back(), 40u);
        EXPECT_EQ(units[i].allIntra, idr);
    }
    // The second IDR restarts the order count, while its output position keeps counting.
    EXPECT_EQ(units[3].pictureOrderCount, 0);
    EXPECT_EQ(units[3].outputIndex, 3);

    // Opened again, the parser starts from the beginning with fresh state.
    ASSERT_TRUE(parser.open(encoding.stream));
    const std::vector<AccessUnit> again = parseAll(parser);
    ASSERT_EQ(again.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(again[i].decodeIndex, units[i].decodeIndex);
        EXPECT_EQ(again[i].pictureOrderCount, units[i].pictureOrderCount);
        EXPECT_EQ(again[i].refPicIndices, units[i].refPicIndices);
    }
}

TEST(H265Parser, MalformedStreamsAreReported)
{
    TempDir dir;
    const Encoding encoding = encode(dir, "base", "--bframes 0 --keyint 8", "yuv420p", "i420", 64, 64, 3);
    const std::vector<Bytes> units = splitUnits(encoding.stream);

    struct Case {
        const char* name;
        std::function<std::vector<Bytes>(std::vector<Bytes>)> edit;
        // Parameter sets are removed by type (VPS 32, SPS 33, PPS 34), or the SPS is cut to half
        // its length.
        const char* message;  // part of the error text; null for std::out_of_range
    };
    const Case cases[] = {
        {"slice without its PPS",
         [](std::vector<Bytes> u) {
             u.erase(std::remove_if(u.begin(), u.end(), [](const Bytes& b) { return typeOf(b) == 34; }), u.end());
             return u;
         },
         "missing PPS"},
        {"slice without its SPS",
         [](std::vector<Bytes> u) {
             u.erase(std::remove_if(u.begin(), u.end(), [](const Bytes& b) { return typeOf(b) == 33; }), u.end());
             return u;
         },
         "missing SPS"},
        {"slice without its VPS",
         [](std::vector<Bytes> u) {
             u.erase(std::remove_if(u.begin(), u.end(), [](const Bytes& b) { return typeOf(b) == 32; }), u.end());
             return u;
         },
         "missing VPS"},
        {"SPS cut short",
         [](std::vector<Bytes> u) {
             for (Bytes& b : u) {
                 if (typeOf(b) == 33) {
                     b.resize(b.size() / 2);
                 }
             }
             return u;
         },
         nullptr},
        {"reference picture dropped",
         [](std::vector<Bytes> u) {
             // Removes the first unit of type 1, so a later picture's reference set names a
             // picture that never arrives.
             const auto second = std::find_if(u.begin(), u.end(), [](const Bytes& b) { return typeOf(b) == 1; });
             u.erase(second);
             return u;
         },
         "references a picture that is not in the stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("edited.hevc");
        writeUnits(path, c.edit(units));
        H265Parser parser;
        try {
            // open() is inside the try block, because its output order pass already parses the
            // whole stream and may throw.
            parser.open(path);
            parseAll(parser);
            ADD_FAILURE() << "no error";
        } catch (const std::out_of_range&) {
            EXPECT_EQ(c.message, nullptr);
        } catch (const std::runtime_error& error) {
            ASSERT_NE(c.message, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// A stream cut at a CRA picture of an open GOP: its skipped leading pictures
// reference pictures before the cut, reference nothing and are not output,
// as ffmpeg drops them too.
TEST(H265Parser, StreamStartingAtCraSkipsItsLeadingPictures)
{
    TempDir dir;
    const Encoding encoding = encode(dir, "open", "--bframes 3 --keyint 4 --open-gop", "yuv420p", "i420", 64, 64, 12);
    const std::vector<std::vector<Bytes>> accessUnits = accessUnitsOf(encoding.stream);
    std::vector<Bytes> cut;
    // Keeps only the VPS, SPS and PPS of the first access unit, so the stream starts with them and
    // then the CRA's access unit.
    for (const Bytes& unit : accessUnits.front()) {
        if (typeOf(unit) >= 32 && typeOf(unit) <= 34) {
            cut.push_back(unit);
        }
    }
    std::size_t cra = 1;
    // Finds the first later access unit whose last NAL unit is a CRA slice (type 21).
    while (cra < accessUnits.size() && typeOf(accessUnits[cra].back()) != 21) {
        ++cra;
    }
    ASSERT_LT(cra, accessUnits.size());
    for (std::size_t i = cra; i < accessUnits.size(); ++i) {
        cut.insert(cut.end(), accessUnits[i].begin(), accessUnits[i].end());
    }
    const std::string path = dir.file("cut.hevc");
    writeUnits(path, cut);

    H265Parser parser;
    ASSERT_TRUE(parser.open(path));
    const std::vector<AccessUnit> units = parseAll(parser);
    ASSERT_GT(units.size(), 2u);
    EXPECT_TRUE(units[0].isCra);
    // A stream-starting CRA gets its order count from the LSB alone; the check expects an LSB
    // range of 256.
    EXPECT_EQ(units[0].pictureOrderCount, encoding.log[cra].poc % 256);
    std::size_t skipped = 0;
    std::size_t output = 0;
    for (const AccessUnit& unit : units) {
        const std::uint32_t type = nalTypes(unit.otherNalUnits).back();
        // Types 8 and 9 are RASL pictures, which must not be output and must reference nothing.
        if (type == 8 || type == 9) {
            ++skipped;
            EXPECT_FALSE(unit.picOutputFlag);
            EXPECT_TRUE(unit.refPicIndices.empty());
        }
        output += unit.picOutputFlag ? 1 : 0;
    }
    EXPECT_GT(skipped, 0u);
    // The number of pictures output must equal the number of frames ffmpeg produces from the cut
    // stream.
    EXPECT_EQ(output, testing_support::framePositionsInOutputOrder(path).size());
}

// A VPS with a two-layer extension (layer 1 a second view depending on
// layer 0, one 640x480 representation format), id 0.
Bytes twoLayerVps()
{
    testing_support::BitWriter w;
    // Writes a profile_tier_level: profile fields only when profilePresent, then the level byte.
    auto ptl = [&w](bool profilePresent) {
        if (profilePresent) {
            w.bits(1, 8).bits(0x60000000u, 32).bits(0x90, 8).bits(0, 40);
        }
        w.bits(93, 8);
    };
    w.bits(0x4001, 16).bits(0, 4).flag(true).flag(true).bits(1, 6).bits(0, 3).flag(true).bits(0xFFFF, 16);
    ptl(true);
    w.flag(true).ue(4).ue(0).ue(0);        // sub-layer ordering
    w.bits(1, 6).ue(1).flag(true).flag(true);  // vps_max_layer_id 1, layer set {0, 1}
    w.flag(false);                          // no timing
    w.flag(true);                           // vps_extension_flag
    // Pads with one-bits to a byte boundary, as vps_extension_alignment_bit_equal_to_one requires.
    while (w.bitCount() % 8 != 0) {
        w.flag(true);
    }
    ptl(false);
    w.flag(false).bits(0x4000, 16).bits(2, 3);  // multiview, dimension id of 3 bits
    w.flag(false).bits(5, 3);                   // layer ids implicit, dimension_id[1]
    w.bits(3, 4).bits(0, 3).bits(5, 3);         // view ids
    w.flag(true);                               // layer 1 depends on layer 0
    w.flag(false).flag(false).flag(false).ue(0);  // no sub-layer information, one profile
    w.ue(0).bits(1, 2);                         // no added output layer sets, highest layer output
    w.flag(false);                              // alt_output_layer_flag
    w.ue(0).bits(640, 16).bits(480, 16).flag(true).bits(1, 2).bits(0, 4).bits(0, 4).flag(false);
    w.flag(false).flag(false);                  // max_one_active_ref_layer_flag, vps_poc_lsb_aligned_flag
    w.trailingBits();
    // Adds a start code so the result can stand among the units of a written stream.
    return testing_support::withStartCode(w.bytes());
}

// In a layered stream (a VPS with an extension) only the start of each slice
// header is read; pictures report order count 0, are all intra, and
// parameter sets after the slices stay in the access unit.
TEST(H265Parser, LayeredStreamReadsOnlyTheSliceStart)
{
    TempDir dir;
    const Encoding encoding =
        encode(dir, "layered", "--bframes 2 --keyint 3 --no-open-gop --repeat-headers", "yuv420p", "i420", 64, 64, 5);
    std::vector<Bytes> units = splitUnits(encoding.stream);
    // The hand-built VPS goes first, and every VPS from the encoder is dropped, so the stored VPS
    // with identifier 0 always has the extension.
    std::vector<Bytes> layered{twoLayerVps()};
    std::size_t pictures = 0;
    for (const Bytes& unit : units) {
        if (typeOf(unit) != 32) {
            layered.push_back(unit);
        }
        // Counts VCL units, which matches the number of pictures here because the encoder writes
        // one slice per picture.
        pictures += typeOf(unit) < 32 ? 1 : 0;
    }
    const std::string path = dir.file("layered.hevc");
    writeUnits(path, layered);

    H265Parser parser;
    ASSERT_TRUE(parser.open(path));
    const std::vector<AccessUnit> parsed = parseAll(parser);
    // The repeated SPS and PPS of the second IDR picture join the picture before it.
    ASSERT_EQ(parsed.size(), pictures);
    EXPECT_EQ(parsed[0].vpsNalUnits.size(), 1u);
    // The SPS and PPS repeated before the IDR at index 3 follow the slices of picture 2, and in a
    // layered stream they stay in that access unit.
    EXPECT_EQ(parsed[2].spsNalUnits.size(), 1u);
    EXPECT_EQ(parsed[3].spsNalUnits.size(), 0u);
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(parsed[i].multiLayer);
        EXPECT_TRUE(parsed[i].allIntra);
        // Layered pictures get no reference sets, and all of their order counts are 0; with every
        // count 0, the check expects output order to equal decode order.
        EXPECT_TRUE(parsed[i].refPicIndices.empty());
        EXPECT_EQ(parsed[i].pictureOrderCount, 0);
        EXPECT_EQ(parsed[i].width, 64);
        EXPECT_EQ(parsed[i].outputIndex, static_cast<std::int32_t>(i));
        EXPECT_EQ(parsed[i].isIdr, i % 3 == 0);
    }
}

}  // namespace
