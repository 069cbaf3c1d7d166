/*
 * Checks both ExifOrientation entry points against Exif items from the fixture, in both TIFF byte
 * orders. The fixture puts the TIFF header 10 bytes in, after the offset field and the Exif
 * header. tiffHeaderOffset must find that header through either route or report kNotFound.
 * setUpright must return false and leave every byte as it was when the structure is damaged. When
 * it succeeds, quarter turns must also exchange the pixel size, whether the dimensions are stored
 * as SHORT or LONG.
 */
#include "Heic/Convert/ExifOrientation.h"

#include "testing/ExifBlockBuilder.h"
#include "testing/ExifFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::ExifFixture;

// Big-endian, which is how tiffHeaderOffset reads the field; 7 becomes 00 00 00 07.
void setOffsetField(std::vector<uint8_t>& item, uint32_t offset)
{
    for (int i = 0; i < 4; ++i)
        item[static_cast<size_t>(i)] = static_cast<uint8_t>(offset >> (24 - 8 * i));
}

TEST(ExifOrientation, FindsTheTiffHeaderWhereTheOffsetFieldSaysOrAfterExifHeader)
{
    std::vector<uint8_t> item = ExifFixture::item(6, false);
    EXPECT_EQ(ExifOrientation::tiffHeaderOffset(item.data(), item.size()), 10u);
    setOffsetField(item, 0); // the "Exif\0\0" header without its offset
    EXPECT_EQ(ExifOrientation::tiffHeaderOffset(item.data(), item.size()), 10u);
    // 0xFFFFFFFF exceeds size - 4, so the offset route is skipped and the Exif\0\0 fallback still
    // finds 10.
    setOffsetField(item, 0xFFFFFFFF);
    EXPECT_EQ(ExifOrientation::tiffHeaderOffset(item.data(), item.size()), 10u);
    // Overwriting the 'E' at 4 defeats the fallback too, so both routes fail.
    setOffsetField(item, 7); // no header there
    item[4] = 'X';
    EXPECT_EQ(ExifOrientation::tiffHeaderOffset(item.data(), item.size()), ExifOrientation::kNotFound);
    // Three bytes cannot even hold the offset field.
    EXPECT_EQ(ExifOrientation::tiffHeaderOffset(item.data(), 3), ExifOrientation::kNotFound);
    EXPECT_EQ(ExifOrientation::tiffHeaderOffset(nullptr, 0), ExifOrientation::kNotFound);
}

// Writes a field of the fixture's TIFF structure in its byte order.
void putField(std::vector<uint8_t>& tiff, size_t at, uint32_t value, int bytes, bool little)
{
    for (int i = 0; i < bytes; ++i)
        tiff[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * (little ? i : bytes - 1 - i)));
}

// Each case damages one field or truncates the structure. Entries are 12 bytes, so an entry count
// of 1 stops the scan before the entry at 22. A cut to 30 bytes leaves that entry 4 short. A cut
// to 6 bytes is below the 8-byte header.
TEST(ExifOrientation, LeavesBlocksWithoutAReadableTagAlone)
{
    // The fixture's TIFF structure: the first directory at 8 with its count,
    // the Orientation entry at 22 (type at 24, count at 26).
    const struct {
        const char* name;
        size_t field;
        int bytes;
        uint32_t value;
        // A nonzero value truncates the structure instead of writing field.
        size_t cutTo; // TIFF bytes kept instead; 0 keeps all
    } cases[] = {
        {"directory past the end", 4, 4, 0x10000, 0},
        {"orientation past the entry count", 8, 2, 1, 0},
        {"orientation not a SHORT", 24, 2, 4, 0},
        {"orientation with no value", 26, 4, 0, 0},
        {"orientation values stored elsewhere", 26, 4, 3, 0},
        {"no orientation tag", 22, 2, 0x0113, 0},
        {"cut inside the entry", 0, 0, 0, 30},
        {"cut inside the header", 0, 0, 0, 6},
    };
    for (bool little : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (little ? " II" : " MM"));
            const std::vector<uint8_t> item = ExifFixture::item(6, little);
            // Drops the offset field and Exif header so the vector starts at the TIFF header.
            std::vector<uint8_t> tiff(item.begin() + 10, item.end());
            if (c.cutTo)
                tiff.resize(c.cutTo);
            else
                putField(tiff, c.field, c.value, c.bytes, little);
            // Kept to prove that a false result changed nothing.
            const std::vector<uint8_t> before = tiff;
            EXPECT_FALSE(ExifOrientation::setUpright(tiff.data(), tiff.size()));
            EXPECT_EQ(tiff, before);
        }
    }
}

TEST(ExifOrientation, SetsTheTagToOneInEitherByteOrder)
{
    for (bool little : {false, true}) {
        SCOPED_TRACE(little ? "II" : "MM");
        std::vector<uint8_t> item = ExifFixture::item(8, little, 500);
        // Orientation 8 is a quarter turn; the whole item is compared byte for byte with the
        // fixture built upright.
        EXPECT_TRUE(ExifOrientation::setUpright(item.data() + 10, item.size() - 10));
        EXPECT_EQ(item, ExifFixture::item(1, little, 500));
    }
}

// Cameras store the pixel size as SHORT or LONG values, not always alike.
TEST(ExifOrientation, AQuarterTurnExchangesThePixelSizeWhateverItsTypes)
{
    using testing_support::ExifBlockBuilder;
    // Width 400 and height 300 come out as 300 and 400 for orientations 5 to 8, and unchanged for
    // 2 and 3. Type, count and value move together, so mixed SHORT and LONG entries swap cleanly.
    const struct {
        bool widthIsLong;
        bool heightIsLong;
        int orientation;
        std::pair<uint32_t, uint32_t> size;
    } cases[] = {{false, true, 6, {300, 400}}, {true, false, 7, {300, 400}}, {false, false, 8, {300, 400}},
                 {true, true, 5, {300, 400}},  {false, true, 3, {400, 300}}, {true, false, 2, {400, 300}}};
    for (uint8_t order : {uint8_t{0}, uint8_t{1}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " order " << int(order));
            ExifBlockBuilder builder(order);
            builder.shorts(ExifBlockBuilder::kIfd0, ExifOrientation::kTag, {static_cast<uint16_t>(c.orientation)});
            if (c.widthIsLong)
                builder.longs(ExifBlockBuilder::kIfdExif, 0xA002, {400});
            else
                builder.shorts(ExifBlockBuilder::kIfdExif, 0xA002, {400});
            if (c.heightIsLong)
                builder.longs(ExifBlockBuilder::kIfdExif, 0xA003, {300});
            else
                builder.shorts(ExifBlockBuilder::kIfdExif, 0xA003, {300});
            std::vector<uint8_t> block = builder.build();
            // The built block starts with the 6-byte Exif header; ASSERT stops this case if no tag
            // was read.
            ASSERT_TRUE(ExifOrientation::setUpright(block.data() + 6, block.size() - 6));
            EXPECT_EQ(ExifFixture::orientationOf(block), 1);
            EXPECT_EQ(ExifFixture::pixelSizeOf(block), c.size);
        }
    }
}

} // namespace
