// Parameter sets of a real phone photograph: the 'hvcC' boxes of the sample
// file are cut out by scanning its bytes, so no reader is needed.
#include "heif/common/BitStream.h"
#include "heif/common/H265NalUnitHelpers.h"
#include "heif/common/HevcConfigurationBox.h"
#include "heif/common/LhevcDecoderConfigurationRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readSample(const std::string& name)
{
    // Without the variable the result is empty, which makes SetUp skip every test instead of
    // failing it.
    const char* dir = std::getenv("PHOTOVEER_SAMPLES_DIR");
    if (dir == nullptr) {
        return {};
    }
    std::ifstream in(std::filesystem::path(dir) / name, std::ios::binary);
    // A file that cannot be opened also yields no bytes, because the stream iterators read nothing
    // from a failed stream.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every box of type 'hvcC' in the file, header included.
std::vector<Bytes> hvcCBoxes(const Bytes& file)
{
    const std::string type = "hvcC";
    std::vector<Bytes> boxes;
    auto it = file.begin();
    // Looks for the four type bytes anywhere in the file; a match is kept only when the four bytes
    // before it read as a plausible box size.
    while ((it = std::search(it, file.end(), type.begin(), type.end())) != file.end()) {
        // The size field sits in the four bytes before the type, so a match within the first four
        // bytes has no room for one.
        if (it - file.begin() >= 4) {
            const auto start = it - 4;
            // The size is big-endian, so bytes 00 00 00 7A give 122, the 8-byte header included.
            const std::uint32_t size = (std::uint32_t{start[0]} << 24) | (std::uint32_t{start[1]} << 16) |
                                       (std::uint32_t{start[2]} << 8) | start[3];
            // A size under 8 or one that runs past the end of the file marks a false match, which
            // is dropped.
            if (size >= 8 && size <= static_cast<std::size_t>(file.end() - start)) {
                boxes.emplace_back(start, start + size);
            }
        }
        // Stepping one byte past the match, not past the whole box, keeps scanning inside a box
        // already found, so nested matches are also seen.
        ++it;
    }
    return boxes;
}

class RealParameterSets : public ::testing::Test {
protected:
    // The file is read and scanned once for the whole suite; SetUp hands each test its own copy.
    static void SetUpTestSuite() { sampleBoxes = hvcCBoxes(readSample("iphone-landscape.heic")); }

    void SetUp() override
    {
        if (sampleBoxes.empty()) {
            // A skip in SetUp means the test body never runs.
            GTEST_SKIP() << "sample photograph not available";
        }
        boxes = sampleBoxes;
    }

    static HevcConfigurationBox parseBox(const Bytes& bytes)
    {
        BitStream stream(bytes);
        HevcConfigurationBox box;
        box.parseBox(stream);
        return box;
    }

    static inline std::vector<Bytes> sampleBoxes;
    std::vector<Bytes> boxes;
};

TEST_F(RealParameterSets, EveryBoxParsesAndWritesBackUnchanged)
{
    // The file holds three 'hvcC' boxes: the thumbnail, the primary image tiles and the auxiliary
    // image tiles.
    ASSERT_EQ(boxes.size(), 3U);
    for (const auto& bytes : boxes) {
        HevcConfigurationBox box = parseBox(bytes);
        const HevcDecoderConfigurationRecord& record = box.getConfiguration();
        EXPECT_EQ(record.lengthSizeMinusOne, 3);
        // 32, 33 and 34 are the H.265 NAL unit types of the VPS, SPS and PPS, and each must be
        // stored in the record.
        for (const std::uint8_t type : {32, 33, 34}) {
            Bytes unit;
            record.appendParameterSets(unit, type);
            ASSERT_FALSE(unit.empty()) << int(type);
            EXPECT_EQ(getH265NalUnitType(unit), type);
            EXPECT_EQ(getLayerId(unit), 0U);
        }
        BitStream out;
        box.writeBox(out);
        // Byte equality with the cut-out box shows the writer reproduces the stored layout
        // exactly.
        EXPECT_EQ(out.getStorage(), bytes);
    }
}

// In file order: the 320x240 thumbnail, the 512x512 tiles of the primary
// image, and the monochrome 512x512 tiles of the auxiliary image.
TEST_F(RealParameterSets, SpsDescribesEightBitPictures)
{
    struct Expected {
        std::uint16_t width;
        std::uint16_t height;
        std::uint8_t chromaFormat;
    };
    const Expected expected[] = {{320, 240, 1}, {512, 512, 1}, {512, 512, 0}};
    ASSERT_EQ(boxes.size(), std::size(expected));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const HevcDecoderConfigurationRecord stored = parseBox(boxes[i]).getConfiguration();
        Bytes sps;
        stored.appendParameterSets(sps, 33);
        HevcDecoderConfigurationRecord made;
        // A record rebuilt from the SPS alone lets the fields decoded from the SPS be compared
        // with those the box stores.
        made.makeConfigFromSPS(sps, 30.0f);
        EXPECT_EQ(made.getPicWidth(), expected[i].width);
        EXPECT_EQ(made.getPicHeight(), expected[i].height);
        EXPECT_EQ(made.chromaFormat, expected[i].chromaFormat);
        EXPECT_EQ(made.bitDepthLumaMinus8, 0);
        EXPECT_EQ(made.bitDepthChromaMinus8, 0);

        // What the SPS says agrees with what the box stores.
        EXPECT_EQ(made.chromaFormat, stored.chromaFormat);
        EXPECT_EQ(made.bitDepthLumaMinus8, stored.bitDepthLumaMinus8);
        EXPECT_EQ(made.bitDepthChromaMinus8, stored.bitDepthChromaMinus8);
        EXPECT_EQ(made.general_profile_space, stored.general_profile_space);
        EXPECT_EQ(made.general_tier_flag, stored.general_tier_flag);
        EXPECT_EQ(made.general_profile_idc, stored.general_profile_idc);
        EXPECT_EQ(made.general_profile_compatibility_flags, stored.general_profile_compatibility_flags);
        EXPECT_EQ(made.general_constraint_indicator_flags, stored.general_constraint_indicator_flags);
        EXPECT_EQ(made.general_level_idc, stored.general_level_idc);
        EXPECT_EQ(made.numTemporalLayers, stored.numTemporalLayers);
    }
}

TEST_F(RealParameterSets, HeadersAndLayerCountFromVpsAndSps)
{
    // Index 1 is the primary image tiles; at() throws if fewer boxes were found, so the test fails
    // instead of reading past the vector.
    const HevcDecoderConfigurationRecord stored = parseBox(boxes.at(1)).getConfiguration();
    Bytes vps;
    Bytes sps;
    stored.appendParameterSets(vps, 32);
    stored.appendParameterSets(sps, 33);

    std::vector<std::uint8_t> rbsp;
    // Emulation prevention bytes are removed before the header bits are read.
    nalUnitToRbsp(sps, rbsp);
    BitStream stream(rbsp);
    NalUnitHeader header;
    parseNalUnitHeader(stream, header);
    EXPECT_EQ(header.nal_unit_type, 33U);
    EXPECT_EQ(header.nuh_layer_id, 0U);
    // A temporal ID plus one of 1 means temporal ID 0.
    EXPECT_EQ(header.nuh_temporal_id_plus1, 1U);

    LhevcDecoderConfigurationRecord layered;
    // The layered record built from the SPS and VPS must report the same temporal layer count as
    // the stored base record.
    layered.makeConfigFromSPS(sps, vps);
    EXPECT_EQ(layered.numTemporalLayers, stored.numTemporalLayers);
}

} // namespace
