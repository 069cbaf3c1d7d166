/*
 * Writes fixture files into a temporary folder and reads them back with libheif. The checks cover
 * decoding within the pattern tolerance for even, odd, one-pixel and 10-bit sizes, and that each
 * of several top-level images keeps its own Exif block and ICC profile. They also check that the
 * committed depth file has a 96-pixel-wide primary image and a 64x64 depth image.
 */
#include "testing/HeifFixture.h"
#include "testing/HeifTestFile.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace testing_support {
namespace {

// The largest difference between the decoded planes and the fixture's pattern.
int patternDeviation(const heif_image* image, const HeifImageSpec& spec)
{
    int deviation = 0;
    // Each plane is compared over its own size, chroma being half size rounded up, and its
    // expected function takes chroma sample coordinates.
    const struct {
        heif_channel channel;
        int width, height;
        uint8_t (*expected)(const HeifImageSpec&, int, int);
    } planes[] = {
        {heif_channel_Y, spec.width, spec.height, HeifFixture::lumaAt},
        {heif_channel_Cb, (spec.width + 1) / 2, (spec.height + 1) / 2, HeifFixture::cbAt},
        {heif_channel_Cr, (spec.width + 1) / 2, (spec.height + 1) / 2, HeifFixture::crAt},
    };
    for (const auto& plane : planes) {
        int stride = 0;
        const uint8_t* data = heif_image_get_plane_readonly(image, plane.channel, &stride);
        for (int y = 0; y < plane.height; ++y)
            for (int x = 0; x < plane.width; ++x)
                deviation = std::max(deviation, std::abs(data[y * stride + x] - plane.expected(spec, x, y)));
    }
    return deviation;
}

TEST(HeifFixture, DecodesBackToThePattern)
{
    const struct {
        const char* name;
        HeifImageSpec spec;
    } cases[] = {
        {"even 8-bit", {.width = 64, .height = 48}},
        {"odd width and height", {.width = 33, .height = 17, .seed = 3}},
        {"one pixel", {.width = 1, .height = 1}},
        {"10-bit", {.width = 40, .height = 24, .bitDepth = 10, .seed = 5}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeifFixture::write(dir.file("f.heic"), c.spec);
        const HeifContextPtr context = heif_test::openFile(dir.file("f.heic"));
        const HeifHandlePtr handle = heif_test::topLevelImage(context.get(), 0);
        // The stored luma depth must match the spec, so the 10-bit case really is coded at 10
        // bits.
        EXPECT_EQ(heif_image_handle_get_luma_bits_per_pixel(handle.get()), c.spec.bitDepth);
        const HeifImagePtr image = heif_test::decode420(handle.get(), false);
        ASSERT_EQ(heif_image_get_width(image.get(), heif_channel_Y), c.spec.width);
        ASSERT_EQ(heif_image_get_height(image.get(), heif_channel_Y), c.spec.height);
        EXPECT_LE(patternDeviation(image.get(), c.spec), HeifFixture::kPatternTolerance);
    }
}

TEST(HeifFixture, WritesEveryImageWithItsOwnMetadata)
{
    // Only the first image carries Exif and only the second an ICC profile, so each check also
    // shows that the other images got none.
    const std::vector<HeifImageSpec> specs = {
        {.width = 16, .height = 16, .seed = 0, .exif = HeifFixture::exifBlock(5)},
        {.width = 18, .height = 10, .seed = 1, .icc = HeifFixture::iccProfile(70000)},
        {.width = 20, .height = 12, .seed = 2},
    };
    TempDir dir;
    HeifFixture::write(dir.file("three.heic"), specs);
    const HeifContextPtr context = heif_test::openFile(dir.file("three.heic"));
    ASSERT_EQ(heif_context_get_number_of_top_level_images(context.get()), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const HeifImageSpec& spec = specs[static_cast<size_t>(i)];
        const HeifHandlePtr handle = heif_test::topLevelImage(context.get(), i);
        heif_item_id exifId = 0;
        // Asks for at most one Exif id; the count must be 1 for the first image and 0 for the
        // others.
        const int exifBlocks = heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), "Exif", &exifId, 1);
        ASSERT_EQ(exifBlocks, spec.exif.empty() ? 0 : 1);
        if (exifBlocks == 1) {
            std::vector<uint8_t> block(heif_image_handle_get_metadata_size(handle.get(), exifId));
            heif_image_handle_get_metadata(handle.get(), exifId, block.data());
            EXPECT_EQ(block, spec.exif);
        }
        // A size of 0 means no profile: the read is skipped, and the empty vector equals the
        // spec's empty profile.
        std::vector<uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle.get()));
        if (!icc.empty())
            heif_image_handle_get_raw_color_profile(handle.get(), icc.data());
        EXPECT_EQ(icc, spec.icc);
        // Each image is decoded and checked against its own spec's seed and size.
        EXPECT_LE(patternDeviation(heif_test::decode420(handle.get(), false).get(), spec), HeifFixture::kPatternTolerance);
    }
}

TEST(HeifFixture, CommittedDepthFileHasADepthImage)
{
    const HeifContextPtr context = heif_test::openFile(HeifFixture::depthFile());
    ASSERT_EQ(heif_context_get_number_of_top_level_images(context.get()), 1);
    const HeifHandlePtr handle = heif_test::topLevelImage(context.get(), 0);
    EXPECT_EQ(heif_image_handle_get_width(handle.get()), 96);
    ASSERT_TRUE(heif_image_handle_has_depth_image(handle.get()));
    heif_item_id id = 0;
    // Exactly one depth image id is expected; the handle fetched for it is owned by depthHandle so
    // that it is released.
    ASSERT_EQ(heif_image_handle_get_list_of_depth_image_IDs(handle.get(), &id, 1), 1);
    heif_image_handle* depth = nullptr;
    ASSERT_EQ(heif_image_handle_get_depth_image_handle(handle.get(), id, &depth).code, heif_error_Ok);
    const HeifHandlePtr depthHandle(depth);
    EXPECT_EQ(heif_image_handle_get_width(depth), 64);
    EXPECT_EQ(heif_image_handle_get_height(depth), 64);
}

} // namespace
} // namespace testing_support
