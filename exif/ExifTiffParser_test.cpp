/*
 * Checks ParseExifTiffBlock against blocks that ExifBlockBuilder lays out, so each test states
 * only its tags and the builder places the signature, header, directories and value offsets. A
 * phone-like block is read field by field in both byte orders. Byte patches of that block pin down
 * the status for each broken header or directory. Further blocks point directories outside the
 * block, give entries no values or the wrong format, and stretch the GPS date stamp. The last test
 * captures the standard-output report of tags the parser does not keep. Every case parses into a
 * fresh HeicExifInfo, so its defaults show what was left untouched.
 */
#include "exif/ExifTiffParser.h"

#include "testing/ExifBlockBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testing_support::ExifBlockBuilder;
using Bytes = std::vector<uint8_t>;
// These numbers are also passed to HeicExifInfo::has, so the tests rely on the builder's IFD
// numbers being the keys the record uses for `present`.
constexpr int kIfd0 = ExifBlockBuilder::kIfd0;
constexpr int kExif = ExifBlockBuilder::kIfdExif;
constexpr int kGps = ExifBlockBuilder::kIfdGps;

int parse(HeicExifInfo& info, const Bytes& block)
{
    return ParseExifTiffBlock(info, block.data(), block.size());
}

// A block with what a phone writes, in the given byte order.
ExifBlockBuilder phoneBlock(uint8_t order)
{
    ExifBlockBuilder b(order);
    b.ascii(kIfd0, 271, "Apple")
        .ascii(kIfd0, 272, "iPhone 12")
        .shorts(kIfd0, 274, {6})
        .rationals(kIfd0, 282, {{72, 1}})
        .rationals(kIfd0, 283, {{72, 1}})
        .shorts(kIfd0, 296, {2})
        .ascii(kIfd0, 305, "16.1")
        .ascii(kIfd0, 306, "2023:01:02 03:04:05")
        .rationals(kExif, 33434, {{1, 120}})
        .rationals(kExif, 33437, {{8, 5}})
        .shorts(kExif, 34855, {50})
        .undefined(kExif, 36864, "0232")
        .ascii(kExif, 36867, "2023:01:02 03:04:05")
        .undefined(kExif, 37121, std::string("\1\2\3\0", 4))
        .rationals(kExif, 37377, {{static_cast<uint32_t>(-3), 2}}, true)
        .rationals(kExif, 37379, {{static_cast<uint32_t>(-1234), 100}}, true)
        .rationals(kExif, 37380, {{0, 1}}, true)
        .shorts(kExif, 37385, {0x19})
        .rationals(kExif, 37386, {{21, 4}})
        .shorts(kExif, 37396, {2015, 1511, 2217, 1330})
        .shorts(kExif, 40962, {4032})
        .longs(kExif, 40963, {3024})
        .rationals(kExif, 42034, {{1, 2}, {3, 4}, {5, 6}, {7, 8}})
        .ascii(kExif, 42035, "Apple")
        .ascii(kGps, 1, "S")
        .rationals(kGps, 2, {{30, 1}, {15, 1}, {0, 1}})
        .ascii(kGps, 3, "W")
        .rationals(kGps, 4, {{120, 1}, {30, 1}, {36, 1}})
        .bytes(kGps, 5, {1})
        .rationals(kGps, 6, {{105, 2}})
        .ascii(kGps, 12, "K")
        .rationals(kGps, 13, {{3, 1}})
        .ascii(kGps, 29, "2023:01:02");
    return b;
}

TEST(ExifTiffParser, ReadsEveryIfdInBothByteOrders)
{
    for (const uint8_t order : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(order));
        HeicExifInfo info;
        // ASSERT ends this iteration on a bad status, since a failed parse would make the field
        // checks below meaningless.
        ASSERT_EQ(parse(info, phoneBlock(order).build()), kExifParseOk);
        EXPECT_EQ(info.byteOrder, order);
        EXPECT_EQ(info.make, "Apple");
        EXPECT_EQ(info.model, "iPhone 12");
        EXPECT_EQ(info.orientation, 6);
        EXPECT_EQ(info.xResolution, 72);
        EXPECT_EQ(info.resolutionUnit, 2);
        EXPECT_EQ(info.dateTime, "2023:01:02 03:04:05");
        EXPECT_EQ(info.exposureTime, (TiffRational{1, 120}));
        EXPECT_EQ(info.fNumber, (TiffRational{8, 5}));
        EXPECT_EQ(info.isoSpeedRatings, 50);
        EXPECT_EQ(info.exifVersion, "0232");
        EXPECT_EQ(info.componentsConfiguration, std::string("\1\2\3\0", 4));
        // The signed rational {-3, 2} is handed over as its uint32 bit pattern and comes back as
        // -3 / 2 = -1.5, so the sign survives the unsigned storage.
        EXPECT_DOUBLE_EQ(info.shutterSpeedValue, -1.5);
        EXPECT_EQ(info.brightnessValue, (TiffSRational{-1234, 100}));
        // Exposure bias is 0 / 1, which equals the field's default; only the presence set shows
        // that it was read.
        EXPECT_TRUE(info.has(kExif, 37380));
        EXPECT_EQ(info.flash, 0x19);
        // 0x19 is binary 11001: bit 0 gives flashFired 1, and bits 1 and 2 are both 0, so
        // flashReturn is 0.
        EXPECT_EQ(info.flashFired, 1);
        EXPECT_EQ(info.flashReturn, 0);
        // 21 / 4 = 5.25.
        EXPECT_DOUBLE_EQ(info.focalLength, 5.25);
        // The four shorts come back as text with ", " between them.
        EXPECT_EQ(info.subjectArea, "2015, 1511, 2217, 1330");
        EXPECT_EQ(info.pixelXDimension, 4032u);
        EXPECT_EQ(info.pixelYDimension, 3024u);
        // The four lens rationals split in order: the first two go to the low pair, the last two
        // to the high pair.
        EXPECT_EQ(info.lensSpecificationLowRational[0], (TiffRational{1, 2}));
        EXPECT_EQ(info.lensSpecificationLowRational[1], (TiffRational{3, 4}));
        EXPECT_EQ(info.lensSpecificationHighRational[0], (TiffRational{5, 6}));
        EXPECT_EQ(info.lensSpecificationHighRational[1], (TiffRational{7, 8}));
        EXPECT_EQ(info.latitudeRef, 'S');
        // 30 + 15/60 + 0/3600 = 30.25 degrees, negated because the reference is 'S'; 'W' negates
        // the longitude the same way.
        EXPECT_DOUBLE_EQ(info.latitudeDegrees, -30.25);
        EXPECT_EQ(info.latitudeDmsRational[1], (TiffRational{15, 1}));
        EXPECT_DOUBLE_EQ(info.longitudeDegrees, -(120 + 30 / 60.0 + 36 / 3600.0));
        EXPECT_EQ(info.altitudeRef, 1);
        // 105 / 2 = 52.5, negative because altitudeRef is 1.
        EXPECT_DOUBLE_EQ(info.altitude, -52.5);
        EXPECT_EQ(info.speedRef, 'K');
        EXPECT_EQ(info.speed, (TiffRational{3, 1}));
        EXPECT_EQ(info.dateStamp, "2023:01:02");
        // Tags the block never had stay out of the presence set.
        EXPECT_FALSE(info.has(kIfd0, 270));
        EXPECT_FALSE(info.has(kGps, 16));
    }
}

TEST(ExifTiffParser, StatusOfBrokenBlocks)
{
    const Bytes good = phoneBlock(1).build();
    // Returns a copy of the good block with `bytes` written over it from offset `at`; offsets
    // count from the block start, so the TIFF header begins at 6.
    auto with = [&good](size_t at, std::vector<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    struct Case {
        const char* name;
        Bytes block;
        int status;
    };
    // Offsets used: 0 is the signature, 6 the byte-order mark, 8 the magic 42, 10 the IFD 0 offset
    // and 14 the IFD 0 entry count, since IFD 0 sits at TIFF offset 8. Five bytes cannot hold the
    // six-byte signature, and 13 bytes hold it but not the 8-byte header. F0 FF FF FF points far
    // past the end in either byte order. 40 bytes end long before ten 12-byte entries.
    const Case cases[] = {
        {"no signature", with(0, {'E', 'x', 'i', 'F'}), kExifNoSignature},
        {"shorter than the signature", Bytes(good.begin(), good.begin() + 5), kExifNoSignature},
        {"13 bytes", Bytes(good.begin(), good.begin() + 13), kExifBadTiff},
        {"byte order MI", with(6, {'M', 'I'}), kExifBadByteOrder},
        {"magic 43", with(8, {43, 0}), kExifBadTiff},
        {"IFD 0 beyond the block", with(10, {0xF0, 0xFF, 0xFF, 0xFF}), kExifBadTiff},
        {"IFD 0 count beyond the block", with(14, {0xFF, 0xFF}), kExifBadTiff},
        {"IFD 0 cut short", Bytes(good.begin(), good.begin() + 40), kExifBadTiff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeicExifInfo info;
        EXPECT_EQ(parse(info, c.block), c.status);
    }
    HeicExifInfo info;
    // A null pointer with a nonzero length is reported as a missing signature.
    EXPECT_EQ(ParseExifTiffBlock(info, nullptr, 100), kExifNoSignature);
}

TEST(ExifTiffParser, DirectoriesOutsideTheBlock)
{
    // EXIF IFD pointer past the end: skipped. EXIF IFD count too large: 1985.
    ExifBlockBuilder b(1);
    // Both the EXIF pointer (5000) and the GPS pointer (0xFFFFFFF0) lie outside this small block,
    // yet the status is Ok and IFD 0's make is kept.
    b.ascii(kIfd0, 271, "Make").longs(kIfd0, 34665, {5000}).longs(kIfd0, 34853, {0xFFFFFFF0});
    HeicExifInfo info;
    EXPECT_EQ(parse(info, b.build()), kExifParseOk);
    EXPECT_EQ(info.make, "Make");

    Bytes block = phoneBlock(1).build();
    // The EXIF IFD follows IFD 0 (count 10, plus two pointers).
    const size_t exifIfd = 6 + 8 + 2 + 12 * 10 + 4;
    ASSERT_EQ(block[exifIfd], 16); // its entry count
    // The count's first byte reads 16, so the second is its high byte; 0x40 there makes 0x4010 =
    // 16400 entries, or 196800 bytes, far beyond the block.
    block[exifIfd + 1] = 0x40;
    HeicExifInfo broken;
    EXPECT_EQ(parse(broken, block), kExifBadTiff);
    // IFD 0 was read before the EXIF IFD failed.
    EXPECT_EQ(broken.make, "Apple") << "fields read before the failure stay";
}

// Entries whose values are missing or mistyped leave their fields alone and
// are not marked present; nothing reads past the block.
TEST(ExifTiffParser, UnusableEntriesAreNotTaken)
{
    ExifBlockBuilder b(0);
    // The arguments are IFD, tag, TIFF format code (2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL), count,
    // and the four value-field bytes, which hold the values inline or an offset to them.
    b.raw(kIfd0, 274, 3, 0, {})                       // orientation without values
        .ascii(kIfd0, 296, "2")                         // wrong format
        .raw(kIfd0, 271, 2, 64, {0, 0, 0xFF, 0xF0})     // text outside the block
        .raw(kExif, 34855, 3, 0, {})                    // ISO without values
        .raw(kExif, 33434, 5, 1, {0, 0, 0xFF, 0xF0})    // rational outside
        .raw(kExif, 40962, 4, 0, {})                    // dimension without values
        .raw(kExif, 42034, 5, 0, {})                    // lens without values
        .raw(kGps, 1, 2, 0, {'N', 0, 0, 0})             // reference of count 0
        .raw(kGps, 2, 5, 3, {0, 0, 0xFF, 0xF0})         // degrees outside
        .raw(kGps, 6, 5, 1, {0xFF, 0xFF, 0xFF, 0xF0})   // altitude outside
        .raw(kGps, 29, 2, 0xFFFFFFFF, {0, 0, 0, 0x10}); // date stamp longer than the block
    HeicExifInfo info;
    ASSERT_EQ(parse(info, b.build()), kExifParseOk);
    // Each field keeps its reset value; latitudeRef starts as '?', not 0.
    EXPECT_EQ(info.orientation, 0);
    EXPECT_EQ(info.make, "");
    EXPECT_EQ(info.latitudeRef, '?');
    EXPECT_EQ(info.dateStamp, "");
    for (const auto& [ifd, tag] : std::vector<std::pair<int, uint16_t>>{
             {kIfd0, 274}, {kIfd0, 296}, {kIfd0, 271}, {kExif, 34855}, {kExif, 33434}, {kExif, 40962},
             {kExif, 42034}, {kGps, 1}, {kGps, 2}, {kGps, 6}, {kGps, 29}}) {
        EXPECT_FALSE(info.has(ifd, tag)) << ifd << "/" << tag;
    }
}

// A date stamp of any length is read whole (no fixed scratch buffer).
TEST(ExifTiffParser, LongGpsDateStamp)
{
    // Forty characters, against the ten of a usual date stamp.
    const std::string stamp(40, '9');
    ExifBlockBuilder b(1);
    b.ascii(kGps, 29, stamp);
    HeicExifInfo info;
    ASSERT_EQ(parse(info, b.build()), kExifParseOk);
    EXPECT_EQ(info.dateStamp, stamp);
}

TEST(ExifTiffParser, ReportsTagsItDoesNotKeep)
{
    ExifBlockBuilder b(1);
    b.shorts(kIfd0, 256, {4032})
        .shorts(kIfd0, 316, {1})
        .shorts(kIfd0, 999, {1})
        .raw(kIfd0, 271, 99, 1, {0, 0, 0, 0})
        .shorts(kExif, 37381, {1})
        .shorts(kExif, 41728, {3})
        .ascii(kGps, 8, "x")
        .shorts(kGps, 77, {1});
    HeicExifInfo info;
    // Capture starts before the parse, so all of the parser's output lands in `out`.
    testing::internal::CaptureStdout();
    ASSERT_EQ(parse(info, b.build()), kExifParseOk);
    const std::string out = testing::internal::GetCapturedStdout();
    // The report names tags in three forms: a tag constant's name, a hexadecimal number (316 is
    // 0x13C) or a bracketed decimal (999, 77). The Make entry with format 99 is reported as [255]
    // rather than by its tag. Each line ends with a space before the newline.
    EXPECT_EQ(out, "EXIF_TAG_IMAGE_WIDTH untreated \n"
                   "0x13C untreated \n"
                   "[999] untreated \n"
                   "[255] untreated \n"
                   "EXIF_TAG_MAX_APERTURE_VALUE untreated \n"
                   "EXIF_TAG_FILE_SOURCE untreated \n"
                   "EXIF_TAG_GPS_SATELLITES untreated \n"
                   "[77] untreated \n");
}

} // namespace
