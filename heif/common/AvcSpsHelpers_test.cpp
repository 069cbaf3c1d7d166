/*
 * Checks the AVC parameter-set helpers against SPS bitstreams built bit by bit with BitWriter, and
 * against streams produced by the x264 encoder. The fixture builders split an SPS into a head (NAL
 * header through the high-profile chroma block) and a tail (reference frames through cropping), so
 * a test can write other middle fields between the two. makeSps wraps the result in a start code
 * for parseSPSConfigValues, while the parseSps tests feed the raw bits after skipping, or
 * omitting, the header byte. Size tests trace each width and height from macroblock counts and
 * crop units, and error tests pin which exception type each failure raises.
 */
#include "heif/common/AvcSpsHelpers.h"

#include "heif/common/BitStream.h"
#include "testing/BitWriter.h"
#include "testing/EncodedStreams.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::BitWriter;

// The fields of an SPS fixture; everything else is written as zero/absent.
struct SpsFields {
    // Profile 66 gets no chroma block, so chromaFormat and the bit depths reach the stream only
    // for the four profiles listed in writeSpsHead.
    std::uint32_t profile = 66;
    std::uint32_t chromaFormat = 1;
    std::uint32_t bitDepthLuma = 0;
    std::uint32_t bitDepthChroma = 0;
    bool separatePlanes = false;
    // The defaults give a 1920x1088 frame: 120 macroblocks across (119 + 1) and 68 map units down,
    // each 16 luma samples.
    std::uint32_t widthMbsMinus1 = 119;
    std::uint32_t heightMapUnitsMinus1 = 67;
    bool frameMbsOnly = true;
    // Absent means frame_cropping_flag 0. When present, the four offsets are written as ue(v) in
    // crop units, not in luma samples.
    std::optional<std::array<std::uint32_t, 4>> crop; // left, right, top, bottom
};

void writeSpsHead(BitWriter& w, const SpsFields& f)
{
    // Writes header byte 0x67 (nal_ref_idc 3, type 7), then profile_idc, a zero constraint-flag
    // byte, level_idc 30 and seq_parameter_set_id 0.
    w.bits(0x67, 8).bits(f.profile, 8).bits(0, 8).bits(30, 8).ue(0);
    // Only these profiles get chroma_format_idc and bit depths written. For any other profile the
    // values set in SpsFields never reach the stream, and the baseline cases rely on this.
    if (f.profile == 100 || f.profile == 110 || f.profile == 122 || f.profile == 244) {
        w.ue(f.chromaFormat);
        if (f.chromaFormat == 3) {
            // separate_colour_plane_flag exists only for 4:4:4; writing it for another format
            // would shift every later field.
            w.flag(f.separatePlanes);
        }
        // The two false flags are qpprime_y_zero_transform_bypass_flag and
        // seq_scaling_matrix_present_flag, so no scaling lists follow.
        w.ue(f.bitDepthLuma).ue(f.bitDepthChroma).flag(false).flag(false);
    }
}

void writeSpsTail(BitWriter& w, const SpsFields& f)
{
    // max_num_ref_frames 1 and gaps_in_frame_num_value_allowed_flag 0 come before the picture
    // size.
    w.ue(1).flag(false).ue(f.widthMbsMinus1).ue(f.heightMapUnitsMinus1).flag(f.frameMbsOnly);
    if (!f.frameMbsOnly) {
        // mb_adaptive_frame_field_flag, present only when frames may be coded as fields.
        w.flag(false);
    }
    // direct_8x8_inference_flag 1, then frame_cropping_flag.
    w.flag(true).flag(f.crop.has_value());
    if (f.crop) {
        // The order is left, right, top, bottom, matching frame_crop_*_offset.
        for (const std::uint32_t offset : *f.crop) {
            w.ue(offset);
        }
    }
}

using SpsEdit = void (*)(SpsFields&);

// log2_max_frame_num_minus4 0, pic_order_cnt_type 2, no VUI.
Bytes makeSps(const SpsFields& f)
{
    BitWriter w;
    writeSpsHead(w, f);
    // ue(0) is log2_max_frame_num_minus4. ue(2) selects pic_order_cnt_type 2, which sends no
    // further order-count fields.
    w.ue(0).ue(2);
    writeSpsTail(w, f);
    // vui_parameters_present_flag 0, then the RBSP trailing bits.
    w.flag(false).trailingBits();
    return testing_support::withStartCode(w.bytes());
}

Bytes makeSps(SpsEdit edit)
{
    SpsFields f;
    // Edits start from the SpsFields defaults, so each case states only what differs.
    edit(f);
    return makeSps(f);
}

TEST(AvcSpsHelpers, ConvertToRbsp)
{
    struct Case {
        std::string name;
        Bytes input;
        Bytes expected;
    };
    // An 03 is dropped only when it follows two zero bytes, and the zero count restarts after a
    // dropped 03, so in 00 00 03 03 the second 03 stays. The zero header and first payload byte of
    // one case do not start a zero run, so its 03 is kept. A start code with fewer than two bytes
    // after it gives an empty result.
    const Case cases[] = {
        {"three-byte start code", {0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x00, 0x03, 0x01},
         {0x67, 0x42, 0x00, 0x00, 0x01}},
        {"four-byte start code", {0x00, 0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x00, 0x03, 0x01},
         {0x67, 0x42, 0x00, 0x00, 0x01}},
        {"second 03 kept", {0x00, 0x00, 0x01, 0x67, 0x42, 0x00, 0x00, 0x03, 0x03},
         {0x67, 0x42, 0x00, 0x00, 0x03}},
        {"lone 03 kept", {0x00, 0x00, 0x01, 0x67, 0x42, 0x01, 0x03, 0x00, 0x03},
         {0x67, 0x42, 0x01, 0x03, 0x00, 0x03}},
        {"first payload byte outside the count", {0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x01},
         {0x00, 0x00, 0x03, 0x01}},
        {"no start code", {0x67, 0x42, 0x00, 0x00, 0x03}, {}},
        {"start code at the very end", {0x00, 0x00, 0x01, 0x67}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convertToRbsp(Bytes(c.input)), c.expected);
    }
}

TEST(AvcSpsHelpers, NalUnitHeader)
{
    struct Case {
        std::uint8_t byte;
        std::uint32_t refIdc;
        AVCNalUnitType type;
    };
    // The header byte is forbidden_zero_bit, two bits of nal_ref_idc and five of nal_unit_type.
    // For example, 0x45 is 0 10 00101, giving ref_idc 2 and type 5, and 0x6D is 0 11 01101, giving
    // 3 and 13.
    const Case cases[] = {{0x67, 3, AVCNalUnitType::SPS},
                          {0x68, 3, AVCNalUnitType::PPS},
                          {0x06, 0, AVCNalUnitType::SEI},
                          {0x45, 2, AVCNalUnitType::CODED_SLICE_IDR},
                          {0x6D, 3, AVCNalUnitType::SPS_EXTENSION}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        BitStream stream(Bytes{c.byte});
        AvcNalUnitHeader header;
        parseAvcNalUnitHeader(stream, header);
        EXPECT_EQ(header.nal_ref_idc, c.refIdc);
        EXPECT_EQ(header.mAVCNalUnitType, c.type);
    }
}

TEST(AvcSpsHelpers, ConfigValuesFromSps)
{
    struct Case {
        std::string name;
        SpsEdit fields;
        AvcSpsConfigValues expected;
    };
    // Profile 66 sends no chroma block, so the 4:4:4 format and bit depth set in the first case
    // never reach the stream, and the record reports 0 for all three. A bottom crop of 4 units in
    // 4:2:0 frame coding is 4 x 2 = 8 rows, so 1088 - 8 = 1080.
    const Case cases[] = {
        {"baseline has no chroma block", [](SpsFields& f) { f.profile = 66; f.chromaFormat = 3; f.bitDepthLuma = 2; },
         {0, 0, 0, 1920, 1088}},
        {"1080p with bottom crop",
         [](SpsFields& f) { f.crop = {0, 0, 0, 4}; }, {0, 0, 0, 1920, 1080}},
        {"high 10 4:2:0",
         [](SpsFields& f) {
             // 40 x 16 = 640 by 30 x 16 = 480. Bit depths are sent minus 8, so 2 means 10-bit.
             f.profile = 110;
             f.bitDepthLuma = f.bitDepthChroma = 2;
             f.widthMbsMinus1 = 39;
             f.heightMapUnitsMinus1 = 29;
         },
         {1, 2, 2, 640, 480}},
        {"4:4:4 reads the separate plane flag",
         [](SpsFields& f) {
             // One macroblock each way gives 16x16. Profile 244 with 4:4:4 makes writeSpsHead emit
             // separate_colour_plane_flag, and the parser must consume that flag to read bit
             // depths 4 and 1 correctly.
             f.profile = 244;
             f.chromaFormat = 3;
             f.bitDepthLuma = 4;
             f.bitDepthChroma = 1;
             f.widthMbsMinus1 = f.heightMapUnitsMinus1 = 0;
         },
         {3, 4, 1, 16, 16}},
        {"crop as wide as the picture leaves width 0",
         [](SpsFields& f) {
             // A 4:2:0 crop unit is 2 luma samples across, so 4 + 4 units remove all 16 columns. A
             // width of zero is accepted; one more unit is refused in ImpossibleSizesAreRefused.
             f.widthMbsMinus1 = 0;
             f.crop = {4, 4, 0, 0};
         },
         {0, 0, 0, 0, 1088}},
        {"fields: map units count twice, and so does the vertical crop unit",
         [](SpsFields& f) {
             // 34 map units of field pairs are 68 macroblock rows, or 1088 samples. The vertical
             // crop unit doubles to 4, so (3 + 1) x 4 = 16 rows are removed, and (1 + 2) x 2 = 6
             // columns go across, giving 1914x1072.
             f.profile = 100;
             f.heightMapUnitsMinus1 = 33;
             f.frameMbsOnly = false;
             f.crop = {1, 2, 3, 1};
         },
         {1, 0, 0, 1914, 1072}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvcSpsConfigValues out;
        EXPECT_TRUE(parseSPSConfigValues(makeSps(c.fields), out));
        EXPECT_EQ(out.chroma_format_idc, c.expected.chroma_format_idc);
        EXPECT_EQ(out.bit_depth_luma_minus8, c.expected.bit_depth_luma_minus8);
        EXPECT_EQ(out.bit_depth_chroma_minus8, c.expected.bit_depth_chroma_minus8);
        EXPECT_EQ(out.picWidth, c.expected.picWidth);
        EXPECT_EQ(out.picHeight, c.expected.picHeight);
    }
}

// Crop offsets count in chroma samples (one luma sample across for 4:4:4 and
// 4:0:0, one down unless 4:2:0), doubled down when frames may be fields.
// Every case crops 1 left, 2 right, 3 top, 1 bottom from 1920x1088.
TEST(AvcSpsHelpers, CropUnitsFollowChromaFormatAndFieldCoding)
{
    struct Case {
        std::string name;
        SpsEdit fields;
        std::uint16_t width;
        std::uint16_t height;
    };
    // Across, 4:2:0 and 4:2:2 remove (1 + 2) x 2 = 6 columns and the other formats remove 3. Down,
    // 4:2:0 frames remove (3 + 1) x 2 = 8 rows and the other formats remove 4, and field coding
    // doubles each of these. Separate colour planes crop like 4:0:0. The field cases set 33 map
    // units minus one so the frame stays 68 macroblock rows.
    const Case cases[] = {
        {"baseline, 4:2:0 inferred", [](SpsFields&) {}, 1914, 1080},
        {"4:2:2", [](SpsFields& f) { f.profile = 122; f.chromaFormat = 2; }, 1914, 1084},
        {"4:4:4", [](SpsFields& f) { f.profile = 244; f.chromaFormat = 3; }, 1917, 1084},
        {"4:4:4 in separate planes",
         [](SpsFields& f) { f.profile = 244; f.chromaFormat = 3; f.separatePlanes = true; }, 1917, 1084},
        {"4:0:0", [](SpsFields& f) { f.profile = 100; f.chromaFormat = 0; }, 1917, 1084},
        {"4:2:0 fields", [](SpsFields& f) { f.profile = 100; f.heightMapUnitsMinus1 = 33; f.frameMbsOnly = false; },
         1914, 1072},
        {"4:2:2 fields",
         [](SpsFields& f) { f.profile = 122; f.chromaFormat = 2; f.heightMapUnitsMinus1 = 33; f.frameMbsOnly = false; },
         1914, 1080},
        {"4:0:0 fields",
         [](SpsFields& f) { f.profile = 100; f.chromaFormat = 0; f.heightMapUnitsMinus1 = 33; f.frameMbsOnly = false; },
         1917, 1080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpsFields fields;
        // This crop is set before the edit so that every case shares it; the edits change only the
        // chroma format and field coding.
        fields.crop = {1, 2, 3, 1};
        c.fields(fields);
        AvcSpsConfigValues out;
        parseSPSConfigValues(makeSps(fields), out);
        EXPECT_EQ(out.picWidth, c.width);
        EXPECT_EQ(out.picHeight, c.height);
    }
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The first SPS of an Annex B stream, with a three-byte start code.
Bytes firstSps(const Bytes& stream)
{
    // i + 3 < size guarantees that the header byte stream[i + 3] exists. Its low five bits are
    // nal_unit_type, 7 for an SPS. For a four-byte start code the match lands on its last three
    // bytes, so the leading zero is not returned.
    for (std::size_t i = 0; i + 3 < stream.size(); ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1 || (stream[i + 3] & 0x1F) != 7) {
            continue;
        }
        // The unit ends at the zeros of the next start code (00 00 03 is an escape).
        std::size_t end = i + 3;
        while (end + 2 < stream.size() && !(stream[end] == 0 && stream[end + 1] == 0 && stream[end + 2] <= 1)) {
            ++end;
        }
        // If the scan reaches the last two bytes without finding 00 00 00 or 00 00 01, the unit is
        // taken to the end of the stream.
        return Bytes(stream.begin() + static_cast<std::ptrdiff_t>(i),
                     end + 2 < stream.size() ? stream.begin() + static_cast<std::ptrdiff_t>(end) : stream.end());
    }
    // Empty when the stream holds no SPS.
    return {};
}

// Sizes the record takes from x264's SPS are the frame sizes ffprobe decodes.
TEST(AvcSpsHelpers, ConfigSizesMatchFfprobeForX264Streams)
{
    struct Case {
        const char* name;
        const char* options;
        const char* pixelFormat;
        const char* inputCsp;
        int width;
        int height;
    };
    // No size is a multiple of 16, so the encoder must signal a crop. The interlaced cases add
    // field coding and so the doubled vertical crop unit.
    const Case cases[] = {
        {"baseline", "--profile baseline", "yuv420p", "i420", 60, 44},
        {"4:2:2", "--output-csp i422", "yuv422p", "i422", 58, 42},
        {"4:4:4", "--output-csp i444", "yuv444p", "i444", 60, 42},
        {"4:0:0", "--output-csp i400", "gray", "i400", 62, 46},
        {"4:2:0 interlaced", "--tff", "yuv420p", "i420", 64, 44},
        {"4:2:2 interlaced", "--tff --output-csp i422", "yuv422p", "i422", 62, 46},
        {"4:4:4 interlaced", "--tff --output-csp i444", "yuv444p", "i444", 60, 38},
        {"4:0:0 interlaced", "--tff --output-csp i400", "gray", "i400", 62, 42},
    };
    testing_support::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string yuv = dir.file("in.yuv");
        const std::string stream = dir.file("out.264");
        // One raw frame in the given pixel format, then encoded with the matching input colour
        // space.
        testing_support::writeTestVideo(yuv, c.width, c.height, 1, c.pixelFormat);
        testing_support::runCommand("x264 --quiet --input-res " + std::to_string(c.width) + "x" +
                                    std::to_string(c.height) + " --input-csp " + c.inputCsp + " --frames 1 " +
                                    c.options + " -o '" + stream + "' '" + yuv + "'");
        const auto [ffprobeWidth, ffprobeHeight] = testing_support::firstFrameSize(stream);
        // These checks first confirm that the decoder sees the input size, so any mismatch below
        // comes from the SPS reduction and not from the encoder.
        ASSERT_EQ(ffprobeWidth, c.width);
        ASSERT_EQ(ffprobeHeight, c.height);
        AvcSpsConfigValues out;
        parseSPSConfigValues(firstSps(readFile(stream)), out);
        EXPECT_EQ(out.picWidth, ffprobeWidth);
        EXPECT_EQ(out.picHeight, ffprobeHeight);
    }
}

// A chroma format the syntax does not have gives no crop unit.
TEST(AvcSpsHelpers, UnknownChromaFormatIsRefused)
{
    AvcSpsConfigValues out;
    // Profile 100 makes chroma_format_idc reach the stream. The value 4 has no defined
    // subsampling, so no crop unit exists and std::runtime_error is expected.
    EXPECT_THROW(parseSPSConfigValues(makeSps([](SpsFields& f) { f.profile = 100; f.chromaFormat = 4; }), out),
                 std::runtime_error);
}

// Crops larger than the picture, and sizes beyond the 16-bit fields, are
// refused rather than wrapped into small plausible sizes.
TEST(AvcSpsHelpers, ImpossibleSizesAreRefused)
{
    struct Case {
        std::string name;
        SpsEdit fields;
    };
    // 4097 macroblocks across are 65552 samples, beyond the 16-bit picWidth. The two 0x80000000
    // offsets would sum to 2^32 and wrap to 0 in 32-bit arithmetic, which would hide the oversized
    // crop.
    const Case cases[] = {
        {"left and right crop wider than the picture",
         [](SpsFields& f) {
             // 16 columns hold 8 crop units of 2 samples each; 4 + 5 = 9 units are 18 columns.
             f.widthMbsMinus1 = 0;
             f.crop = {4, 5, 0, 0};
         }},
        {"crop one unit taller than the picture",
         [](SpsFields& f) {
             // The same 9 units, 18 rows, against a 16-row picture.
             f.heightMapUnitsMinus1 = 0;
             f.crop = {0, 0, 4, 5};
         }},
        {"huge crop offset", [](SpsFields& f) { f.crop = {0x80000000U, 0x80000000U, 0, 0}; }},
        {"width beyond 16 bits", [](SpsFields& f) { f.widthMbsMinus1 = 4096; }},
        {"height beyond 16 bits after field doubling",
         [](SpsFields& f) {
             // 2049 map units double to 4098 macroblock rows, 65568 samples, just past 65535.
             f.heightMapUnitsMinus1 = 2048;
             f.frameMbsOnly = false;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AvcSpsConfigValues out;
        EXPECT_THROW(parseSPSConfigValues(makeSps(c.fields), out), std::runtime_error);
    }
}

TEST(AvcSpsHelpers, ConfigValuesRefuseOtherUnitsAndTruncation)
{
    AvcSpsConfigValues out;
    Bytes pps = makeSps(SpsFields{});
    // Rewriting the byte after the start code as 0x68 makes the header a PPS (type 8) while the
    // payload stays a valid SPS, so only the type check can refuse it.
    pps[4] = 0x68;
    EXPECT_THROW(parseSPSConfigValues(pps, out), std::invalid_argument);

    const Bytes full = makeSps([](SpsFields& f) { f.profile = 100; });
    // Each prefix ends before the SPS syntax does, and running out of data must surface as
    // std::out_of_range instead of returning partial values.
    for (std::size_t cut : {4U, 5U, 8U, 10U}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(parseSPSConfigValues(Bytes(full.begin(), full.begin() + cut), out),
                     std::out_of_range);
    }
}

TEST(AvcSpsHelpers, SpsWithoutVuiKeepsInferredValues)
{
    BitWriter w;
    writeSpsHead(w, {});
    w.ue(0).ue(2);
    writeSpsTail(w, {});
    w.flag(false).trailingBits();
    // No start code here: the BitStream gets the raw bytes, and readBits(8) skips the header byte
    // so parseSps starts at profile_idc.
    BitStream stream(w.bytes());
    stream.readBits(8);
    AvcSequenceParameterSet sps;
    // Stale values planted before parsing must be replaced. With no VUI sent, parseSps restores
    // the inferred defaults and empties the HRD vectors.
    sps.vui_parameters.max_dec_frame_buffering = 3;
    sps.vui_parameters.nal_hrd_parameters.cbr_flag = {1, 1};
    parseSps(stream, sps);
    const AvcVuiParameters& vui = sps.vui_parameters;
    EXPECT_EQ(vui.video_format, 5U);
    EXPECT_EQ(vui.colour_primaries, 2U);
    EXPECT_EQ(vui.transfer_characteristics, 2U);
    EXPECT_EQ(vui.matrix_coefficients, 2U);
    EXPECT_EQ(vui.motion_vectors_over_pic_boundaries_flag, 1U);
    EXPECT_EQ(vui.max_bytes_per_pic_denom, 2U);
    EXPECT_EQ(vui.max_bits_per_mb_denom, 1U);
    EXPECT_EQ(vui.log2_max_mv_length_horizontal, 16U);
    EXPECT_EQ(vui.max_num_reorder_frames, 16U);
    EXPECT_EQ(vui.max_dec_frame_buffering, 16U);
    EXPECT_TRUE(vui.nal_hrd_parameters.cbr_flag.empty());
}

TEST(AvcSpsHelpers, FullSyntaxReadsEveryBranch)
{
    BitWriter w;
    // The constraint byte 0xA4 is 1010 0100: set0, set2 and set5 on, set1, set3 and set4 off, and
    // two reserved zero bits.
    w.bits(0x67, 8).bits(100, 8).bits(0xA4, 8).bits(41, 8).ue(3);
    w.ue(1).ue(0).ue(0).flag(true).flag(true);              // 4:2:0, bypass, scaling matrix
    // lastScale starts at 8, so delta -8 gives nextScale 0 at the first entry. That sets
    // UseDefault, and every entry holds 8.
    w.flag(true).se(-8);                                    // list 0: default matrix
    // Delta 8 makes nextScale 16. The next delta, -16, brings it to 0, after which no more deltas
    // are read and 16 repeats.
    w.flag(true).se(8).se(-16);                             // list 1: 16 then held
    w.flag(false).flag(false).flag(false).flag(false);      // lists 2..5
    // Delta 2 makes nextScale 10. A nonzero nextScale reads a delta for every entry, so the 63
    // zero deltas below are all consumed and keep 10.
    w.flag(true).se(2);                                     // list 6 (8x8): nextScale 10 kept
    for (int j = 1; j < 64; ++j) {
        w.se(0);
    }
    w.flag(false);                                          // list 7
    // log2_max_frame_num_minus4 2, pic_order_cnt_type 1, delta_pic_order_always_zero_flag 1,
    // offsets -3 and 7 as se(v), a cycle of 2, then its offsets -1 and 5.
    w.ue(2).ue(1).flag(true).se(-3).se(7).ue(2).se(-1).se(5); // pic order count type 1
    // max_num_ref_frames 4, no gaps, 80x45 macroblocks, frame_mbs_only and direct_8x8 set, no
    // crop.
    w.ue(4).flag(false).ue(79).ue(44).flag(true).flag(true).flag(false);
    w.flag(true);                                           // VUI
    // aspect_ratio_idc 255 is Extended_SAR, the only value that sends the 16-bit sar_width and
    // sar_height.
    w.flag(true).bits(255, 8).bits(4, 16).bits(3, 16);      // aspect ratio, extended SAR
    w.flag(true).flag(true);                                // overscan
    // video_format 1 in three bits, full range, then a colour description with primaries 9,
    // transfer 16 and matrix 9, each in 8 bits.
    w.flag(true).bits(1, 3).flag(true).flag(true).bits(9, 8).bits(16, 8).bits(9, 8);
    w.flag(true).ue(1).ue(2);                               // chroma location
    w.flag(true).bits(1001, 32).bits(60000, 32).flag(true); // timing
    w.flag(true).ue(1).bits(3, 4).bits(5, 4);               // NAL HRD, two schedules
    // Each of the two schedules sends bit rate, CPB size and cbr_flag. The four 5-bit delay and
    // offset lengths follow.
    w.ue(1000).ue(2000).flag(true).ue(3000).ue(4000).flag(false);
    w.bits(23, 5).bits(22, 5).bits(21, 5).bits(24, 5);
    w.flag(false);                                          // no VCL HRD
    // low_delay_hrd_flag is read because an HRD block was present.
    w.flag(true).flag(true);                                // low delay, pic struct
    // bitstream_restriction_flag, motion vectors over boundaries off, both denominators 0, log2 mv
    // lengths 15 and 14, reorder 2, DPB buffering 4.
    w.flag(true).flag(false).ue(0).ue(0).ue(15).ue(14).ue(2).ue(4);
    w.trailingBits();

    BitStream stream(w.bytes());
    stream.readBits(8);
    AvcSequenceParameterSet sps;
    parseSps(stream, sps);

    EXPECT_EQ(sps.constraint_set0_flag, 1U);
    EXPECT_EQ(sps.constraint_set2_flag, 1U);
    EXPECT_EQ(sps.constraint_set5_flag, 1U);
    EXPECT_EQ(sps.constraint_set1_flag, 0U);
    EXPECT_EQ(sps.level_idc, 41U);
    EXPECT_EQ(sps.seq_parameter_set_id, 3U);
    EXPECT_EQ(sps.qpprime_y_zero_transform_bypass_flag, 1U);
    EXPECT_EQ(sps.UseDefaultScalingMatrix4x4Flag[0], 1U);
    EXPECT_EQ(sps.ScalingList4x4[0][15], 8U);
    EXPECT_EQ(sps.UseDefaultScalingMatrix4x4Flag[1], 0U);
    EXPECT_EQ(sps.ScalingList4x4[1][0], 16U);
    EXPECT_EQ(sps.ScalingList4x4[1][15], 16U);
    EXPECT_EQ(sps.seq_scaling_list_present_flag[2], 0U);
    EXPECT_EQ(sps.seq_scaling_list_present_flag[6], 1U);
    EXPECT_EQ(sps.ScalingList8x8[0][0], 10U);
    EXPECT_EQ(sps.ScalingList8x8[0][63], 10U);
    EXPECT_EQ(sps.log2_max_frame_num_minus4, 2U);
    EXPECT_EQ(sps.pic_order_cnt_type, 1U);
    // Signed se(v) values are stored in uint32 fields, so the cast recovers -3.
    EXPECT_EQ(static_cast<std::int32_t>(sps.offset_for_non_ref_pic), -3);
    EXPECT_EQ(sps.offset_for_top_to_bottom_field, 7U);
    EXPECT_EQ(sps.num_ref_frames_in_pic_order_cnt_cycle, 2U);
    EXPECT_EQ(static_cast<std::int32_t>(sps.offset_for_ref_frame[0]), -1);
    EXPECT_EQ(sps.offset_for_ref_frame[1], 5U);
    EXPECT_EQ(sps.max_num_ref_frames, 4U);
    EXPECT_EQ(sps.pic_width_in_mbs_minus1, 79U);
    EXPECT_EQ(sps.pic_height_in_map_units_minus1, 44U);
    EXPECT_EQ(sps.direct_8x8_inference_flag, 1U);

    const AvcVuiParameters& vui = sps.vui_parameters;
    EXPECT_EQ(vui.sar_width, 4U);
    EXPECT_EQ(vui.sar_height, 3U);
    EXPECT_EQ(vui.overscan_appropriate_flag, 1U);
    EXPECT_EQ(vui.video_format, 1U);
    EXPECT_EQ(vui.video_full_range_flag, 1U);
    EXPECT_EQ(vui.colour_primaries, 9U);
    EXPECT_EQ(vui.transfer_characteristics, 16U);
    EXPECT_EQ(vui.chroma_sample_loc_type_bottom_field, 2U);
    EXPECT_EQ(vui.num_units_in_tick, 1001U);
    EXPECT_EQ(vui.time_scale, 60000U);
    EXPECT_EQ(vui.fixed_frame_rate_flag, 1U);
    const AvcHrdParameters& hrd = vui.nal_hrd_parameters;
    EXPECT_EQ(hrd.cpb_cnt_minus1, 1U);
    EXPECT_EQ(hrd.bit_rate_scale, 3U);
    EXPECT_EQ(hrd.cpb_size_scale, 5U);
    EXPECT_EQ(hrd.bit_rate_value_minus1, (std::vector<std::uint32_t>{1000, 3000}));
    EXPECT_EQ(hrd.cpb_size_value_minus1, (std::vector<std::uint32_t>{2000, 4000}));
    EXPECT_EQ(hrd.cbr_flag, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_EQ(hrd.initial_cpb_removal_delay_length_minus1, 23U);
    EXPECT_EQ(hrd.time_offset_length, 24U);
    EXPECT_EQ(vui.vcl_hrd_parameters_present_flag, 0U);
    EXPECT_EQ(vui.low_delay_hrd_flag, 1U);
    EXPECT_EQ(vui.pic_struct_present_flag, 1U);
    EXPECT_EQ(vui.motion_vectors_over_pic_boundaries_flag, 0U);
    EXPECT_EQ(vui.log2_max_mv_length_horizontal, 15U);
    EXPECT_EQ(vui.max_num_reorder_frames, 2U);
    EXPECT_EQ(vui.max_dec_frame_buffering, 4U);
}

TEST(AvcSpsHelpers, FourFourFourReadsTwelveScalingListFlags)
{
    BitWriter w;
    // No header byte here, so parseSps reads profile_idc 244 first.
    w.bits(244, 8).bits(0, 8).bits(30, 8).ue(0);
    // chroma_format_idc 3 with separate_colour_plane_flag 0, bit depths 0, no bypass, scaling
    // matrix present. For 4:4:4 the SPS then has twelve list flags instead of eight.
    w.ue(3).flag(false).ue(0).ue(0).flag(false).flag(true);
    for (int i = 0; i < 11; ++i) {
        w.flag(false);
    }
    w.flag(true).se(-7); // list 11 (the sixth 8x8 list): nextScale 1 throughout
    for (int j = 1; j < 64; ++j) {
        w.se(0);
    }
    // log2_max_frame_num_minus4 5, pic_order_cnt_type 2, one reference frame, no gaps, 1x1
    // macroblocks, frame_mbs_only, direct_8x8, no crop, no VUI.
    w.ue(5).ue(2).ue(1).flag(false).ue(0).ue(0).flag(true).flag(true).flag(false).flag(false);
    w.trailingBits();
    BitStream stream(w.bytes());
    AvcSequenceParameterSet sps;
    parseSps(stream, sps);
    EXPECT_EQ(sps.seq_scaling_list_present_flag[11], 1U);
    EXPECT_EQ(sps.ScalingList8x8[5][63], 1U);
    EXPECT_EQ(sps.log2_max_frame_num_minus4, 5U);
    EXPECT_EQ(sps.max_num_ref_frames, 1U);
}

// offset_for_ref_frame has 256 entries; a larger cycle is refused, never written past it.
TEST(AvcSpsHelpers, RefFrameCycleAboveTableIsRefused)
{
    // A count of 256 fills the table exactly. 257 and 100000 must throw std::out_of_range before
    // anything is written past index 255.
    for (std::uint32_t count : {256U, 257U, 100000U}) {
        SCOPED_TRACE(count);
        BitWriter w;
        // Baseline with pic_order_cnt_type 1: delta_pic_order_always_zero_flag 0, both offsets 0,
        // then the cycle length.
        w.bits(66, 8).bits(0, 8).bits(30, 8).ue(0).ue(0).ue(1).flag(false).se(0).se(0).ue(count);
        // 300 offsets cover a full table. For a count of 256, the leftover se(1) bits are read as
        // the SPS fields that follow.
        for (std::uint32_t i = 0; i < 300; ++i) {
            w.se(1);
        }
        w.trailingBits();
        BitStream stream(w.bytes());
        AvcSequenceParameterSet sps;
        if (count <= 256) {
            EXPECT_NO_THROW(parseSps(stream, sps));
            EXPECT_EQ(sps.offset_for_ref_frame[255], 1U);
        } else {
            EXPECT_THROW(parseSps(stream, sps), std::out_of_range);
        }
    }
}

} // namespace
