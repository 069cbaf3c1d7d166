/*
 * Tests the AVC parser against streams that x264 encodes on the fly from a synthetic clip. Each
 * access unit is checked against four sources: the encoder's verbose log for order counts and
 * slice types, header traces and output-order frame positions from the testing helpers, and a
 * small model of H.264's default reference list initialisation for reference indices. Further
 * tests cover concatenated streams, reopening, nal_unit_type extraction, streams with dropped or
 * shortened units, and empty or missing files. The model is fed in decode order. expect is asked
 * before add stores a picture, so a picture's references come only from earlier pictures.
 */
#include "heif/parser/AvcParser.h"

#include "testing/EncodedStreams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::TempDir;
using testing_support::TracedPacket;
using Bytes = std::vector<std::uint8_t>;
using AccessUnit = ParserInterface::AccessUnit;

// One frame as x264 reports it in its verbose log, in encode order.
struct EncodedFrame {
    // The letter after "Slice:" in the log line, such as "I", "i", "P" or "B". The test treats
    // both "I" and "i" as all-intra.
    std::string sliceType;
    // The number after "Poc:", compared directly with the parser's pictureOrderCount.
    std::int32_t poc = 0;
};

// Path of the encoded stream plus one log entry per frame, in the order the encoder wrote them.
struct Encoding {
    std::string stream;
    std::vector<EncodedFrame> log;
};

// Writes a raw clip of the given size and pixel format, runs x264 on it with the case's options,
// and collects the per-frame lines of its verbose output. Both paths are wrapped in single quotes
// for the shell, so names must not contain a quote.
Encoding encode(const TempDir& dir, const std::string& name, const std::string& options, const std::string& pixelFormat,
                const std::string& inputCsp, int width, int height, int frames)
{
    const std::string yuv = dir.file(name + ".yuv");
    testing_support::writeTestVideo(yuv, width, height, frames, pixelFormat);
    Encoding encoding{dir.file(name + ".264"), {}};
    const std::string output = testing_support::runCommand(
        "x264 --verbose --input-res " + std::to_string(width) + "x" + std::to_string(height) + " --input-csp " +
        inputCsp + " --fps 25 --frames " + std::to_string(frames) + " " + options + " -o '" + encoding.stream + "' '" +
        yuv + "'");
    // Captures the slice letter and POC of each frame line. For example, "frame=   3 ... Slice:B
    // Poc:4" yields {"B", 4}. Lines without this shape, such as summaries, are skipped.
    static const std::regex frameLine(R"(frame=\s*\d+ .*Slice:(\w) Poc:(\d+))");
    std::istringstream lines(output);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, frameLine)) {
            // Log order is encode order, so entry i lines up with the i-th access unit the parser
            // returns.
            encoding.log.push_back({match[1].str(), std::stoi(match[2].str())});
        }
    }
    return encoding;
}

// Binary mode keeps the bytes exactly as given.
void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Reads the whole file. A file that cannot be opened gives an empty vector.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reuses one AccessUnit for every call and keeps a copy of each one until the parser reports the
// end.
std::vector<AccessUnit> parseAll(ParserInterface& parser)
{
    std::vector<AccessUnit> units;
    AccessUnit unit;
    while (parser.parseNextAccessUnit(unit)) {
        units.push_back(unit);
    }
    return units;
}

// Sums the NAL units of the SPS, PPS and other lists, start codes included, because
// getAVCNalUnitType needs the units to carry them. The result is the span the access unit covers
// in the file. VPS units are left out; the test checks that list is empty.
std::uint64_t byteSize(const AccessUnit& unit)
{
    std::uint64_t size = 0;
    for (const auto* list : {&unit.spsNalUnits, &unit.ppsNalUnits, &unit.otherNalUnits}) {
        for (const auto& nal : *list) {
            size += nal.size();
        }
    }
    return size;
}

// What the first slice of a traced packet says about its picture.
struct TracedPicture {
    // -1 marks a value not seen yet. tracedPicture relies on nalUnitType < 0 to recognise the
    // first slice.
    std::int64_t nalRefIdc = -1;
    std::int64_t nalUnitType = -1;
    std::int64_t sliceType = -1;
    // Taken from the slice override when present, otherwise from the PPS default.
    std::int64_t numRefIdxL0 = -1;  // active entries
    std::int64_t numRefIdxL1 = -1;
    // Set by any slice of the packet. Once set, the test stops comparing references against the
    // model.
    bool modifiesListsOrMarks = false;
};

// Reference lists as H.264 initialises them, for streams without list
// modifications and memory management operations: the expected references.
class ReferenceModel {
public:
    // Returns the decode indices the model expects for a picture with order count poc. P lists put
    // the most recently decoded stored frame first. B lists order frames by POC around poc.
    std::vector<std::uint32_t> expect(const TracedPicture& picture, std::int32_t poc) const
    {
        if (picture.nalUnitType == 5 || picture.sliceType % 5 == 2) {
            return {};
        }
        std::vector<Stored> list0 = refs;
        std::vector<Stored> list1;
        // slice_type 0 or 5 is a P slice.
        if (picture.sliceType % 5 == 0) {
            std::sort(list0.begin(), list0.end(), [](const Stored& a, const Stored& b) { return a.decodeIndex > b.decodeIndex; });
        } else {
            // List 0 takes the past POCs nearest first, then the future ones. List 1 takes the
            // future POCs first, then the past ones.
            list0 = byPoc(poc, true);
            list1 = byPoc(poc, false);
            // When list 1 has two or more entries and matches list 0, its first two entries are
            // swapped. Example: with current POC 6 and only past references at POC 4 and 2, both
            // lists are [4,2], so list 1 becomes [2,4].
            if (list1.size() > 1 && sameOrder(list0, list1)) {
                std::swap(list1[0], list1[1]);
            }
        }
        list0.resize(std::min<std::size_t>(list0.size(), static_cast<std::size_t>(picture.numRefIdxL0)));
        // Taking the max with 0 keeps an unset count from turning into a huge size_t.
        list1.resize(std::min<std::size_t>(list1.size(), static_cast<std::size_t>(std::max<std::int64_t>(picture.numRefIdxL1, 0))));
        // Merges both lists into one, list 0 first, keeping each decode index only once at its
        // first position.
        std::vector<std::uint32_t> indices;
        for (const auto* list : {&list0, &list1}) {
            for (const Stored& s : *list) {
                if (std::find(indices.begin(), indices.end(), s.decodeIndex) == indices.end()) {
                    indices.push_back(s.decodeIndex);
                }
            }
        }
        return indices;
    }

    // Non-reference pictures are not stored, and an IDR picture empties the store first. The store
    // then acts as a sliding window of max(maxRefs,1) frames. Example: with maxRefs 3 and stored
    // decode indices 0,1,2, adding 3 drops 0.
    void add(const TracedPicture& picture, std::uint32_t decodeIndex, std::int32_t poc, std::size_t maxRefs)
    {
        if (picture.nalRefIdc == 0) {
            return;
        }
        if (picture.nalUnitType == 5) {
            refs.clear();
        }
        if (refs.size() >= std::max<std::size_t>(maxRefs, 1)) {
            refs.erase(refs.begin());  // the oldest short-term frame
        }
        refs.push_back({decodeIndex, poc});
    }

private:
    struct Stored {
        std::uint32_t decodeIndex;
        std::int32_t poc;
    };

    // A reference whose POC equals poc goes to the "after" group.
    std::vector<Stored> byPoc(std::int32_t poc, bool beforeFirst) const
    {
        std::vector<Stored> before;
        std::vector<Stored> after;
        for (const Stored& s : refs) {
            (s.poc < poc ? before : after).push_back(s);
        }
        std::sort(before.begin(), before.end(), [](const Stored& a, const Stored& b) { return a.poc > b.poc; });
        std::sort(after.begin(), after.end(), [](const Stored& a, const Stored& b) { return a.poc < b.poc; });
        std::vector<Stored> list = beforeFirst ? before : after;
        const auto& rest = beforeFirst ? after : before;
        list.insert(list.end(), rest.begin(), rest.end());
        return list;
    }

    // Compares only decode indices. Lists of different lengths compare unequal.
    static bool sameOrder(const std::vector<Stored>& a, const std::vector<Stored>& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const Stored& x, const Stored& y) { return x.decodeIndex == y.decodeIndex; });
    }

    std::vector<Stored> refs;
};

// Walks the packet's syntax elements in order. PPS defaults and max_num_ref_frames are written
// through the reference parameters, so values from an earlier packet's parameter sets still apply
// to later packets that carry none. Only the first slice, meaning the first nal_unit_type of 1 or
// 5, fills in the picture fields.
TracedPicture tracedPicture(const TracedPacket& packet, std::int64_t& l0Default, std::int64_t& l1Default,
                            std::int64_t& maxRefs)
{
    TracedPicture picture;
    std::int64_t lastRefIdc = -1;
    bool inFirstSlice = false;
    bool override = false;
    for (const auto& [name, value] : packet.elements) {
        if (name == "nal_ref_idc") {
            // nal_ref_idc comes before nal_unit_type in each NAL header, so it is held until the
            // unit's type is known.
            lastRefIdc = value;
        } else if (name == "nal_unit_type") {
            // Once the first slice is found, every later nal_unit_type sets inFirstSlice to false.
            // Later slices and other units therefore cannot change the picture fields.
            inFirstSlice = picture.nalUnitType < 0 && (value == 1 || value == 5);
            if (inFirstSlice) {
                picture.nalUnitType = value;
                picture.nalRefIdc = lastRefIdc;
            }
        } else if (name == "num_ref_idx_l0_default_active_minus1") {
            l0Default = value + 1;
        } else if (name == "num_ref_idx_l1_default_active_minus1") {
            l1Default = value + 1;
        } else if (name == "max_num_ref_frames") {
            maxRefs = value;
        } else if (name == "ref_pic_list_modification_flag_l0" || name == "ref_pic_list_modification_flag_l1" ||
                   name == "adaptive_ref_pic_marking_mode_flag") {
            // Any slice in the packet counts, not just the first.
            picture.modifiesListsOrMarks = picture.modifiesListsOrMarks || value != 0;
        } else if (inFirstSlice && name == "slice_type" && picture.sliceType < 0) {
            picture.sliceType = value;
        } else if (inFirstSlice && name == "num_ref_idx_active_override_flag") {
            // The slice's own counts are read only when this flag is set. Otherwise the defaults
            // below apply.
            override = value != 0;
        } else if (inFirstSlice && override && name == "num_ref_idx_l0_active_minus1") {
            picture.numRefIdxL0 = value + 1;
        } else if (inFirstSlice && override && name == "num_ref_idx_l1_active_minus1") {
            picture.numRefIdxL1 = value + 1;
        }
    }
    // The defaults come from the most recent PPS traced in this packet or an earlier one.
    if (picture.numRefIdxL0 < 0) {
        picture.numRefIdxL0 = l0Default;
    }
    if (picture.numRefIdxL1 < 0) {
        picture.numRefIdxL1 = l1Default;
    }
    return picture;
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

// The name of each case states the feature its options exercise, for example B pyramids, open
// GOPs, several slices per picture, 10-bit output, cropped 4:4:4, 4:2:2 and monochrome frames,
// interlacing, an explicit crop, no B frames, baseline CAVLC, weighted prediction, and delimiters
// with HRD.
const EncodeCase kEncodeCases[] = {
    {"b_pyramid", "--bframes 3 --b-pyramid normal --keyint 8 --ref 3 --weightp 0", "yuv420p", "i420", 64, 48, 12},
    {"open_gop", "--bframes 3 --keyint 4 --min-keyint 4 --open-gop --weightp 0", "yuv420p", "i420", 64, 48, 12},
    {"several_slices", "--slices 3 --bframes 2 --weightp 0", "yuv420p", "i420", 64, 48, 6},
    {"ten_bit", "--output-depth 10 --bframes 2 --weightp 0", "yuv420p", "i420", 64, 48, 6},
    {"chroma_444_cropped", "--output-csp i444 --bframes 2 --weightp 0", "yuv444p", "i444", 60, 44, 6},
    {"chroma_422_cropped", "--output-csp i422 --bframes 2 --weightp 0", "yuv422p", "i422", 60, 44, 6},
    {"monochrome_cropped", "--output-csp i400 --bframes 2 --weightp 0", "gray", "i400", 62, 46, 6},
    {"interlaced_mbaff_cropped", "--tff --bframes 2 --weightp 0", "yuv420p", "i420", 64, 44, 6},
    {"crop_rectangle", "--crop-rect 2,4,6,2 --bframes 2 --weightp 0", "yuv420p", "i420", 64, 48, 4},
    {"no_bframes_poc_type_2", "--bframes 0 --ref 3 --keyint 5", "yuv420p", "i420", 64, 48, 8},
    {"baseline_cavlc", "--profile baseline --keyint 3", "yuv420p", "i420", 64, 48, 6},
    {"weighted_prediction", "--weightp 2 --bframes 3 --ref 4 --weightb", "yuv420p", "i420", 64, 48, 10},
    {"delimiters_and_hrd", "--aud --nal-hrd vbr --vbv-bufsize 500 --vbv-maxrate 500 --keyint 4 --bframes 2",
     "yuv420p", "i420", 64, 48, 9},
};

class AvcParserEncoded : public testing::TestWithParam<EncodeCase> {};

// Every access unit is held against x264's log (order counts, slice types)
// and ffmpeg's reading of the same stream (packet boundaries, sizes after
// cropping, output order), and its references against the lists H.264
// builds from the traced headers.
TEST_P(AvcParserEncoded, MatchesEncoderAndFfmpeg)
{
    const EncodeCase& c = GetParam();
    TempDir dir;
    const Encoding encoding = encode(dir, c.name, c.options, c.pixelFormat, c.inputCsp, c.width, c.height, c.frames);
    const std::vector<TracedPacket> packets = testing_support::traceHeaders(encoding.stream);
    const std::vector<std::uint64_t> outputPositions = testing_support::framePositionsInOutputOrder(encoding.stream);
    // The expected size is the cropped frame size, which every access unit must report.
    const auto [frameWidth, frameHeight] = testing_support::firstFrameSize(encoding.stream);

    AvcParser parser;
    ASSERT_TRUE(parser.open(encoding.stream));
    const std::vector<AccessUnit> units = parseAll(parser);
    // The log and the traced packets must both have exactly one entry per access unit, or the
    // index-by-index checks below would misalign.
    ASSERT_EQ(units.size(), encoding.log.size());
    ASSERT_EQ(units.size(), packets.size());
    EXPECT_EQ(parser.getFrameCount(), units.size());

    ReferenceModel model;
    bool modelHolds = true;
    // Start values until a traced PPS or SPS supplies real ones.
    std::int64_t l0Default = 1;
    std::int64_t l1Default = 1;
    std::int64_t maxRefs = 1;
    // Maps each access unit's starting byte offset to its output index. Offset + 1 is mapped too,
    // because a packet start can sit one byte after the unit start when a four-byte start code's
    // extra zero goes to the unit before.
    std::map<std::uint64_t, std::int32_t> outputIndexByPosition;
    std::uint64_t position = 0;
    std::uint64_t packetEnd = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE("access unit " + std::to_string(i));
        const AccessUnit& unit = units[i];
        const TracedPicture traced = tracedPicture(packets[i], l0Default, l1Default, maxRefs);
        EXPECT_EQ(unit.decodeIndex, i);
        // ffmpeg counts the extra zero byte of a four-byte start code with the unit before.
        packetEnd += packets[i].size;
        // The running packet end must lie within one byte of the running end of the parser's
        // units.
        EXPECT_GE(packetEnd, position + byteSize(unit));
        EXPECT_LE(packetEnd, position + byteSize(unit) + 1);
        EXPECT_EQ(unit.pictureOrderCount, encoding.log[i].poc);
        EXPECT_EQ(unit.allIntra, encoding.log[i].sliceType == "I" || encoding.log[i].sliceType == "i")
            << encoding.log[i].sliceType;
        EXPECT_EQ(unit.isIdr, traced.nalUnitType == 5);
        EXPECT_EQ(unit.width, frameWidth);
        EXPECT_EQ(unit.height, frameHeight);
        EXPECT_TRUE(unit.vpsNalUnits.empty());
        EXPECT_TRUE(unit.picOutputFlag);
        // Once any picture modifies lists or marks, the model's store may differ from the
        // parser's, so no later picture is compared.
        modelHolds = modelHolds && !traced.modifiesListsOrMarks;
        if (modelHolds) {
            EXPECT_EQ(unit.refPicIndices, model.expect(traced, unit.pictureOrderCount));
        }
        // add runs even after comparisons stop, which is harmless.
        model.add(traced, unit.decodeIndex, unit.pictureOrderCount, static_cast<std::size_t>(maxRefs));
        outputIndexByPosition[position] = unit.outputIndex;
        outputIndexByPosition[position + 1] = unit.outputIndex;
        position += byteSize(unit);
    }

    ASSERT_EQ(outputPositions.size(), units.size());
    // The j-th frame in output order must sit at an offset whose unit has outputIndex j.
    for (std::size_t j = 0; j < outputPositions.size(); ++j) {
        SCOPED_TRACE("output frame " + std::to_string(j));
        ASSERT_TRUE(outputIndexByPosition.count(outputPositions[j]));
        EXPECT_EQ(outputIndexByPosition[outputPositions[j]], static_cast<std::int32_t>(j));
    }
}

// Each instantiation is named after its case.
INSTANTIATE_TEST_SUITE_P(X264, AvcParserEncoded, testing::ValuesIn(kEncodeCases),
                         [](const testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

TEST(AvcParser, NalUnitTypeNeedsAStartCode)
{
    // 0x65 & 0x1f is 5 and 0x67 & 0x1f is 7. Four-byte and three-byte start codes are both
    // accepted. 00 00 02 is not a start code, and a start code with no header byte after it is out
    // of range.
    EXPECT_EQ(AvcParser::getAVCNalUnitType({0, 0, 0, 1, 0x65, 0x88}), 5u);
    EXPECT_EQ(AvcParser::getAVCNalUnitType({0, 0, 1, 0x67}), 7u);
    EXPECT_THROW(AvcParser::getAVCNalUnitType({0, 0, 2, 0x67}), std::invalid_argument);
    EXPECT_THROW(AvcParser::getAVCNalUnitType({0, 0, 1}), std::out_of_range);
}

// Two streams one after the other: the second SPS replaces the first, and the
// second IDR picture starts a new output group whose indices keep counting.
TEST(AvcParser, SecondStreamReplacesParameterSetsAndContinuesOutputOrder)
{
    // Two 4-frame streams of different sizes (64x48 and 32x32) are joined into one file.
    TempDir dir;
    const Encoding first = encode(dir, "first", "--bframes 2 --keyint 10", "yuv420p", "i420", 64, 48, 4);
    const Encoding second = encode(dir, "second", "--bframes 2 --keyint 10", "yuv420p", "i420", 32, 32, 4);
    Bytes joined = readFile(first.stream);
    const Bytes tail = readFile(second.stream);
    joined.insert(joined.end(), tail.begin(), tail.end());
    const std::string path = dir.file("joined.264");
    writeFile(path, joined);

    AvcParser parser;
    ASSERT_TRUE(parser.open(path));
    const std::vector<AccessUnit> units = parseAll(parser);
    ASSERT_EQ(units.size(), 8u);
    std::vector<std::int32_t> outputs;
    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE(i);
        // The width changes at unit 4, showing that the second SPS replaced the first.
        EXPECT_EQ(units[i].width, i < 4 ? 64 : 32);
        EXPECT_EQ(units[i].pictureOrderCount, (i < 4 ? first.log[i] : second.log[i - 4]).poc);
        outputs.push_back(units[i].outputIndex);
    }
    EXPECT_TRUE(units[4].isIdr);
    EXPECT_FALSE(units[4].spsNalUnits.empty());
    // The first stream's output indices stay within 0-3 and the second's within 4-7. Sorted
    // together, they must be 0 to 7 with each appearing exactly once.
    EXPECT_TRUE(std::all_of(outputs.begin(), outputs.begin() + 4, [](auto o) { return o < 4; }));
    EXPECT_TRUE(std::all_of(outputs.begin() + 4, outputs.end(), [](auto o) { return o >= 4; }));
    std::sort(outputs.begin(), outputs.end());
    EXPECT_EQ(outputs, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Opened again, the parser starts from the beginning with fresh state.
    ASSERT_TRUE(parser.open(path));
    const std::vector<AccessUnit> again = parseAll(parser);
    ASSERT_EQ(again.size(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(again[i].decodeIndex, units[i].decodeIndex);
        EXPECT_EQ(again[i].outputIndex, units[i].outputIndex);
        EXPECT_EQ(again[i].refPicIndices, units[i].refPicIndices);
    }
}

// Splits a valid stream into NAL units with AnnexBReader, removes or shortens every unit of one
// type (8 is PPS, 7 SPS, 5 IDR slice), and writes the result back as one stream.
TEST(AvcParser, MalformedStreamsAreReported)
{
    TempDir dir;
    const Encoding encoding = encode(dir, "base", "--bframes 0 --keyint 8", "yuv420p", "i420", 64, 48, 3);
    AnnexBReader reader;
    ASSERT_TRUE(reader.open(encoding.stream));
    std::vector<Bytes> units;
    for (Bytes unit; reader.readNalUnit(unit);) {
        units.push_back(unit);
    }
    auto typeOf = [](const Bytes& unit) { return AvcParser::getAVCNalUnitType(unit); };
    struct Case {
        const char* name;
        std::uint32_t type;  // units of this type are edited
        bool drop;           // dropped, or else cut to half
        const char* message; // part of the error text; null for std::out_of_range
    };
    const Case cases[] = {
        {"slice without its PPS", 8, true, "missing PPS"},
        {"slice without its SPS", 7, true, "missing SPS"},
        {"PPS cut short", 8, false, nullptr},
        {"IDR slice cut short", 5, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes edited;
        for (Bytes unit : units) {
            if (typeOf(unit) == c.type) {
                if (c.drop) {
                    continue;
                }
                // Keeps only the first six bytes: the start code, the NAL header and at most a
                // byte or two of payload.
                unit.resize(6);
            }
            edited.insert(edited.end(), unit.begin(), unit.end());
        }
        const std::string path = dir.file("edited.264");
        writeFile(path, edited);
        AvcParser parser;
        // open is inside the try along with parsing, so an error from either one counts. A
        // shortened unit must raise std::out_of_range; a missing parameter set must raise a
        // runtime_error whose text contains the case's message.
        try {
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

// An empty file opens successfully with zero frames and no access units. A missing file makes open
// return false.
TEST(AvcParser, EmptyAndMissingFiles)
{
    TempDir dir;
    writeFile(dir.file("empty.264"), {});
    AvcParser parser;
    EXPECT_TRUE(parser.open(dir.file("empty.264")));
    EXPECT_EQ(parser.getFrameCount(), 0u);
    AccessUnit unit;
    EXPECT_FALSE(parser.parseNextAccessUnit(unit));
    AvcParser missing;
    EXPECT_FALSE(missing.open(dir.file("absent.264")));
}

}  // namespace
