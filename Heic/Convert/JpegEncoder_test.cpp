#include "Heic/Convert/JpegEncoder.h"

#include "testing/HeifTestFile.h"
#include "Heic/Convert/JpegTestFile.h"
#include "testing/ExifFixture.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::ExifFixture;
using testing_support::HeifFixture;
using testing_support::HeifImageSpec;
using testing_support::TempDir;

// A fixture file and its first image handle, for the metadata the encoder reads.
struct FixtureImage {
    TempDir dir;
    HeifContextPtr context;
    HeifHandlePtr handle;

    explicit FixtureImage(const HeifImageSpec& spec)
    {
        HeifFixture::write(dir.file("in.heic"), spec);
        context = heif_test::openFile(dir.file("in.heic"));
        handle = heif_test::topLevelImage(context.get(), 0);
    }
};

TEST(JpegEncoder, QualityAboveHundredAsUnsignedBecomesNinety)
{
    const struct {
        int32_t given;
        uint32_t stored;
    } cases[] = {{100, 100}, {101, 90}, {-5, 90}, {-1, 90}, {INT_MIN, 90}, {0, 0}, {1, 1}, {55, 55}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(JpegEncoder(c.given, false).quality(), c.stored);
    }
}

TEST(JpegEncoder, DecodesEveryImageWithItsTransformationsInEightBits)
{
    const struct {
        size_t exifSize;
        bool writeExif;
    } cases[] = {{0, true}, {4, false}, {100, true}, {9000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Exif " << c.exifSize << " writeExif " << c.writeExif);
        FixtureImage fixture({.width = 16, .height = 16, .exif = HeifFixture::exifBlock(c.exifSize), .orientation = 6});
        heif_decoding_options* options = heif_decoding_options_alloc();
        options->ignore_transformations = 1;
        JpegEncoder(100, c.writeExif).updateDecodingOptions(fixture.handle.get(), options);
        EXPECT_EQ(options->ignore_transformations, 0);
        EXPECT_EQ(options->convert_hdr_to_8bit, 1);
        heif_decoding_options_free(options);
    }
}

const std::vector<uint8_t> kExifHeader = {'E', 'x', 'i', 'f', 0, 0};

// An item as libheif stores a bare TIFF block: offset 0, the TIFF header
// right after the offset field.
std::vector<uint8_t> bareTiffItem(const std::vector<uint8_t>& withHeader)
{
    std::vector<uint8_t> item = {0, 0, 0, 0};
    item.insert(item.end(), withHeader.begin() + 10, withHeader.end());
    return item;
}

TEST(JpegEncoder, WritesExifBlocksThatFitOneSegmentWithoutTheirOffsetField)
{
    // Items of counting bytes behind "MM\0*" at offset 0 get "Exif\0\0" in
    // front once they hold a TIFF header; "Exif\0\0" items are written as
    // they are past the offset field.
    const struct {
        size_t size;
        bool exifHeader;
        bool writeExif;
        bool written;
        const char* err;
    } cases[] = {
        {4, false, true, false, ""},      {5, false, true, true, ""},       {100, false, true, true, ""},
        {8000, false, true, true, ""},    {40000, false, true, true, ""},   {65531, false, true, true, ""},
        {8000, true, true, true, ""},     {40000, true, true, true, ""},    {65537, true, true, true, ""},
        {100, false, false, false, ""},   {5, false, false, false, ""},     {65538, true, false, false, ""},
        {65532, false, true, false, "Exif block of 65532 bytes does not fit one APP1 segment; written without it\n"},
        {65538, true, true, false, "Exif block of 65538 bytes does not fit one APP1 segment; written without it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " Exif header " << c.exifHeader << " writeExif "
                                        << c.writeExif);
        const std::vector<uint8_t> block =
            c.exifHeader ? ExifFixture::item(1, false, c.size) : HeifFixture::exifBlock(c.size);
        ASSERT_EQ(block.size(), c.size);
        FixtureImage fixture({.width = 16, .height = 16, .exif = block});
        const auto image = heif_test::decode420(fixture.handle.get(), false);
        testing::internal::CaptureStderr();
        const bool ok = JpegEncoder(90, c.writeExif).encode(fixture.handle.get(), image.get(), fixture.dir.file("o.jpg"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        ASSERT_TRUE(ok);
        const auto segments = jpeg_test::readSegments(jpeg_test::readBytes(fixture.dir.file("o.jpg")));
        const auto app1 = jpeg_test::segmentsWithMarker(segments, 0xE1);
        ASSERT_EQ(app1.size(), c.written ? 1u : 0u);
        if (c.written) {
            std::vector<uint8_t> expected = !c.exifHeader && c.size >= 12 ? kExifHeader : std::vector<uint8_t>{};
            expected.insert(expected.end(), block.begin() + 4, block.end());
            EXPECT_EQ(app1[0].payload, expected);
        }
        EXPECT_EQ(jpeg_test::decodeFile(fixture.dir.file("o.jpg")).width, 16);
    }
}

// The APP1 payload that the encoder writes for an image with the Exif item;
// empty when it writes none.
std::vector<uint8_t> writtenApp1(const std::vector<uint8_t>& item)
{
    FixtureImage fixture({.width = 16, .height = 16, .exif = item});
    const auto image = heif_test::decode420(fixture.handle.get(), false);
    EXPECT_TRUE(JpegEncoder(90, true).encode(fixture.handle.get(), image.get(), fixture.dir.file("o.jpg")));
    const auto app1 = jpeg_test::segmentsWithMarker(
        jpeg_test::readSegments(jpeg_test::readBytes(fixture.dir.file("o.jpg"))), 0xE1);
    EXPECT_LE(app1.size(), 1u);
    return app1.empty() ? std::vector<uint8_t>{} : app1[0].payload;
}

// A bare TIFF item gives the same segment as one behind "Exif\0\0".
TEST(JpegEncoder, WrittenExifSaysUprightAndKeepsEverythingElse)
{
    const struct {
        int orientation;
        bool littleEndian;
        size_t size;
        bool bare;
    } cases[] = {
        {6, false, ExifFixture::kMinimumSize, false}, {6, true, ExifFixture::kMinimumSize, false},
        {8, true, 3000, false}, {3, false, 3000, false}, {1, true, 3000, false}, {5, false, 40000, false},
        {7, true, 40000, false}, {6, false, 3000, true}, {6, true, 3000, true}, {1, false, 40000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (c.littleEndian ? " II " : " MM ")
                                        << c.size << " bytes" << (c.bare ? " bare" : ""));
        const std::vector<uint8_t> block = ExifFixture::item(c.orientation, c.littleEndian, c.size);
        ASSERT_EQ(block.size(), c.size);
        const std::vector<uint8_t> payload = writtenApp1(c.bare ? bareTiffItem(block) : block);
        const std::vector<uint8_t> upright = ExifFixture::item(1, c.littleEndian, c.size);
        EXPECT_EQ(payload, std::vector<uint8_t>(upright.begin() + 4, upright.end()));
        EXPECT_EQ(ExifFixture::orientationOf(payload), 1);
    }
}

// A camera's Exif describes the picture as stored: once the picture is
// written turned, only an upright photo's thumbnail still agrees with it,
// and a quarter turn exchanges the pixel width and height.
TEST(JpegEncoder, WrittenExifDescribesThePictureAsWritten)
{
    const std::vector<uint8_t> thumbnail = {0xFF, 0xD8, 0xFF, 0xD9, 1, 2, 3, 4};
    const struct {
        int orientation;
        bool keepsThumbnail;
        std::pair<uint32_t, uint32_t> size;
    } cases[] = {{1, true, {4032, 3024}}, {2, false, {4032, 3024}}, {3, false, {4032, 3024}},
                 {5, false, {3024, 4032}}, {6, false, {3024, 4032}}, {8, false, {3024, 4032}}};
    for (bool littleEndian : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (littleEndian ? " II" : " MM"));
            const std::vector<uint8_t> payload =
                writtenApp1(ExifFixture::cameraItem(c.orientation, littleEndian, 4032, 3024, thumbnail));
            EXPECT_EQ(ExifFixture::orientationOf(payload), 1);
            EXPECT_EQ(ExifFixture::thumbnailOf(payload), c.keepsThumbnail ? thumbnail : std::vector<uint8_t>{});
            EXPECT_EQ(ExifFixture::pixelSizeOf(payload), c.size);
        }
    }
}

TEST(JpegEncoder, SplitsTheIccProfileInto65519ByteChunks)
{
    const struct {
        size_t size;
        std::vector<size_t> chunks;
    } cases[] = {
        {1, {1}}, {65519, {65519}}, {65520, {65519, 1}}, {3 * 65519 + 7, {65519, 65519, 65519, 7}},
        {255 * 65519, std::vector<size_t>(255, 65519)},
        // A count above 255 does not fit its byte: such a profile is left out.
        {255 * 65519 + 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> profile = HeifFixture::iccProfile(c.size);
        FixtureImage fixture({.width = 16, .height = 16, .icc = profile});
        const auto image = heif_test::decode420(fixture.handle.get(), false);
        ASSERT_TRUE(JpegEncoder(90, false).encode(fixture.handle.get(), image.get(), fixture.dir.file("o.jpg")));
        const auto segments = jpeg_test::readSegments(jpeg_test::readBytes(fixture.dir.file("o.jpg")));
        const auto app2 = jpeg_test::segmentsWithMarker(segments, 0xE2);
        ASSERT_EQ(app2.size(), c.chunks.size());
        std::vector<uint8_t> joined;
        for (size_t n = 0; n < app2.size(); ++n) {
            const std::vector<uint8_t>& payload = app2[n].payload;
            ASSERT_EQ(payload.size(), c.chunks[n] + 14);
            EXPECT_EQ(std::string(payload.begin(), payload.begin() + 12), std::string("ICC_PROFILE\0", 12));
            EXPECT_EQ(payload[12], n + 1);
            EXPECT_EQ(payload[13], c.chunks.size());
            joined.insert(joined.end(), payload.begin() + 14, payload.end());
        }
        EXPECT_EQ(joined, c.chunks.empty() ? std::vector<uint8_t>() : profile);
    }
}

TEST(JpegEncoder, WritesBaselineJfifWithMetadataBeforeTheTables)
{
    FixtureImage fixture({.width = 37, .height = 21, .exif = HeifFixture::exifBlock(64),
                          .icc = HeifFixture::iccProfile(70000)});
    const auto image = heif_test::decode420(fixture.handle.get(), true);
    ASSERT_TRUE(JpegEncoder(100, true).encode(fixture.handle.get(), image.get(), fixture.dir.file("o.jpg")));
    const auto segments = jpeg_test::readSegments(jpeg_test::readBytes(fixture.dir.file("o.jpg")));
    std::vector<int> markers;
    for (const auto& segment : segments)
        markers.push_back(segment.marker);
    EXPECT_EQ(markers, (std::vector<int>{0xE0, 0xE1, 0xE2, 0xE2, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
    ASSERT_EQ(segments.size(), 12u);
    // Quality 100: every quantizer is 1.
    for (const auto& dqt : jpeg_test::segmentsWithMarker(segments, 0xDB)) {
        ASSERT_EQ(dqt.payload.size(), 65u);
        EXPECT_EQ(std::vector<uint8_t>(dqt.payload.begin() + 1, dqt.payload.end()), std::vector<uint8_t>(64, 1));
    }
    // Baseline frame: 8 bits, 21 rows, 37 columns, Y sampled 2x2, Cb and Cr 1x1.
    const std::vector<uint8_t> frame = {8, 0, 21, 0, 37, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(segments[6].payload, frame);
}

TEST(JpegEncoder, WritesTheSameBytesAsExpandedScanlines)
{
    const struct {
        int width, height, quality;
    } cases[] = {
        {1, 1, 100},   {2, 2, 100},   {3, 5, 100},  {15, 17, 100}, {16, 16, 100},  {17, 33, 100},
        {33, 17, 75},  {63, 65, 100}, {64, 48, 90}, {100, 1, 100}, {1, 100, 100}, {129, 31, 50},
    };
    FixtureImage fixture({.width = 16, .height = 16});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality);
        const auto image = heif_test::syntheticImage(c.width, c.height, 8, static_cast<uint32_t>(c.width * 131 + c.height));
        jpeg_test::writeRowByRow(image.get(), c.quality, fixture.dir.file("rows.jpg"));
        ASSERT_TRUE(JpegEncoder(c.quality, false).encode(fixture.handle.get(), image.get(), fixture.dir.file("raw.jpg")));
        EXPECT_TRUE(jpeg_test::readBytes(fixture.dir.file("raw.jpg")) == jpeg_test::readBytes(fixture.dir.file("rows.jpg")));
    }
}

TEST(JpegEncoder, DecodedJpegCarriesEachChromaSampleOverItsBlock)
{
    for (const auto& size : {std::pair{33, 17}, std::pair{64, 48}, std::pair{7, 9}}) {
        SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
        FixtureImage fixture({.width = size.first, .height = size.second});
        const auto image = heif_test::decode420(fixture.handle.get(), false);
        ASSERT_TRUE(JpegEncoder(100, false).encode(fixture.handle.get(), image.get(), fixture.dir.file("o.jpg")));
        const jpeg_test::Decoded decoded = jpeg_test::decodeFile(fixture.dir.file("o.jpg"));
        ASSERT_EQ(decoded.width, size.first);
        ASSERT_EQ(decoded.height, size.second);
        int worst = 0;
        for (int y = 0; y < decoded.height; ++y) {
            for (int x = 0; x < decoded.width; ++x) {
                worst = std::max({worst, std::abs(decoded.at(x, y, 0) - heif_test::sample(image.get(), heif_channel_Y, x, y)),
                                  std::abs(decoded.at(x, y, 1) - heif_test::sample(image.get(), heif_channel_Cb, x / 2, y / 2)),
                                  std::abs(decoded.at(x, y, 2) - heif_test::sample(image.get(), heif_channel_Cr, x / 2, y / 2))});
            }
        }
        EXPECT_LE(worst, 3);
    }
}

// An 8-bit image with a luma plane and, when chromaWidth > 0, chroma planes of
// the given size: shapes that no 4:2:0 decoding gives.
HeifImagePtr unusualPlanes(int width, int height, int chromaWidth, int chromaHeight)
{
    heif_image* raw = nullptr;
    heif_image_create(width, height, chromaWidth > 0 ? heif_colorspace_YCbCr : heif_colorspace_monochrome,
                      chromaWidth > 0 ? heif_chroma_420 : heif_chroma_monochrome, &raw);
    HeifImagePtr image(raw);
    heif_image_add_plane(raw, heif_channel_Y, width, height, 8);
    if (chromaWidth > 0) {
        heif_image_add_plane(raw, heif_channel_Cb, chromaWidth, chromaHeight, 8);
        heif_image_add_plane(raw, heif_channel_Cr, chromaWidth, chromaHeight, 8);
    }
    return image;
}

TEST(JpegEncoder, FailedWritesLeaveNoFileBehind)
{
    const struct {
        const char* name;
        HeifImagePtr (*make)();
        const char* message;
    } cases[] = {
        {"deeper than 8 bits", [] { return heif_test::syntheticImage(16, 16, 10); },
         "JPEG writer cannot handle image with >8 bpp.\n"},
        {"wider than libjpeg allows", [] { return heif_test::syntheticImage(70000, 2); },
         "Maximum supported image dimension is 65500 pixels\n"},
        // The row loop would read chroma planes that are missing or too small.
        {"without chroma planes", [] { return unusualPlanes(16, 16, 0, 0); },
         "JPEG writer needs a YCbCr 4:2:0 image.\n"},
        {"chroma narrower than 4:2:0", [] { return unusualPlanes(17, 16, 8, 8); },
         "JPEG writer needs a YCbCr 4:2:0 image.\n"},
        {"chroma shorter than 4:2:0", [] { return unusualPlanes(16, 17, 8, 8); },
         "JPEG writer needs a YCbCr 4:2:0 image.\n"},
    };
    FixtureImage fixture({.width = 16, .height = 16, .exif = HeifFixture::exifBlock(100),
                          .icc = HeifFixture::iccProfile(1000)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HeifImagePtr image = c.make();
        const std::string path = fixture.dir.file("o.jpg");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(JpegEncoder(100, true).encode(fixture.handle.get(), image.get(), path));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// Lowers the file size limit for the life of the object; writes past it fail
// with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string readText(const std::string& path)
{
    const std::vector<uint8_t> bytes = jpeg_test::readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// libjpeg fails part-way through the file, after its headers and some of the
// image went out: the file that was at the name is still whole, and nothing
// of the failed one stays behind.
TEST(JpegEncoder, WriteErrorsPartWayLeaveWhatWasThere)
{
    FixtureImage fixture({.width = 16, .height = 16, .exif = HeifFixture::exifBlock(3000),
                          .icc = HeifFixture::iccProfile(70000)});
    const auto image = heif_test::syntheticImage(256, 256);
    const std::string path = fixture.dir.file("limited.jpg");
    writeText(path, "the earlier photo");
    {
        const FileSizeLimit limit(20000);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(JpegEncoder(100, true).encode(fixture.handle.get(), image.get(), path));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Output file write error --- out of disk space?\n");
    }
    EXPECT_EQ(readText(path), "the earlier photo");
    EXPECT_EQ(folderEntries(fixture.dir.path()), (std::vector<std::string>{"in.heic", "limited.jpg"}));
    ASSERT_TRUE(JpegEncoder(100, true).encode(fixture.handle.get(), image.get(), path));
    EXPECT_EQ(jpeg_test::decodeFile(path).width, 256);
}

// Only a regular file is replaced; a link's target, a pipe or a device at
// the name stays as it was, and the write fails without blocking.
TEST(JpegEncoder, ReplacesOnlyARegularFileAtTheName)
{
    namespace fs = std::filesystem;
    FixtureImage fixture({.width = 16, .height = 16});
    const auto image = heif_test::decode420(fixture.handle.get(), false);
    const fs::path folder = fixture.dir.path() / "out";
    const mode_t umaskNow = ::umask(022);
    ::umask(umaskNow);
    const auto fileWithMode = [](mode_t mode) {
        return [mode](const std::string& p) {
            writeText(p, "old");
            return ::chmod(p.c_str(), mode) == 0;
        };
    };
    const struct {
        const char* name;
        std::function<bool(const std::string&)> make; // false: cannot be made here
        bool written;
        mode_t mode = 0; // of the written file
    } cases[] = {
        {"nothing", [](const std::string&) { return true; }, true, 0666 & ~umaskNow},
        {"regular file", [](const std::string& p) { writeText(p, "old"); return true; }, true, 0666 & ~umaskNow},
        {"private file", fileWithMode(0600), true, 0600},
        {"file readable by its group", fileWithMode(0640), true, 0640},
        {"link to a file", [&](const std::string& p) {
             writeText(fixture.dir.file("target"), "target bytes");
             fs::create_symlink(fixture.dir.file("target"), p);
             return true;
         }, false},
        {"dangling link", [&](const std::string& p) { fs::create_symlink(fixture.dir.file("nowhere"), p); return true; },
         false},
        {"pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, false},
        {"device", [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }, false},
        {"folder", [](const std::string& p) { return fs::create_directory(p); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::remove(fixture.dir.file("target"));
        fs::create_directory(folder);
        const std::string path = (folder / "o.jpg").string();
        if (!c.make(path)) {
            std::printf("skipped: %s cannot be made here\n", c.name);
            continue;
        }
        const fs::file_type before = fs::symlink_status(path).type();
        testing::internal::CaptureStderr();
        EXPECT_EQ(JpegEncoder(100, false).encode(fixture.handle.get(), image.get(), path), c.written);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"o.jpg"});
        if (c.written) {
            EXPECT_EQ(err, "");
            EXPECT_EQ(jpeg_test::decodeFile(path).width, 16);
            struct stat status {};
            ASSERT_EQ(::stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, c.mode);
            continue;
        }
        EXPECT_EQ(err, "Can't open " + path + ": not a regular file\n");
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        if (fs::exists(fixture.dir.file("target"))) {
            EXPECT_EQ(readText(fixture.dir.file("target")), "target bytes");
        }
        EXPECT_FALSE(fs::exists(fixture.dir.file("nowhere")));
    }
}

// The file is written beside its name first: a name as long as a folder
// entry may be still gets its file, a regular file there is still replaced,
// and nothing else is left in the folder.
TEST(JpegEncoder, WritesNamesOfTheLongestLength)
{
    namespace fs = std::filesystem;
    FixtureImage fixture({.width = 16, .height = 16});
    const auto image = heif_test::decode420(fixture.handle.get(), false);
    const struct {
        const char* name;
        std::string fileName;
    } cases[] = {
        {"ASCII", std::string(251, 'a') + ".jpg"},
        {"two-byte characters", [] {
             std::string name;
             for (int i = 0; i < 125; ++i)
                 name += "\xC3\xA9";
             return name + "a.jpg";
         }()},
    };
    for (const auto& c : cases) {
        for (const bool replacing : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (replacing ? ", replacing a file" : ""));
            ASSERT_EQ(c.fileName.size(), 255u);
            const fs::path folder = fixture.dir.path() / "out";
            fs::remove_all(folder);
            fs::create_directory(folder);
            const std::string path = (folder / c.fileName).string();
            if (replacing)
                writeText(path, "old");
            testing::internal::CaptureStderr();
            EXPECT_TRUE(JpegEncoder(100, false).encode(fixture.handle.get(), image.get(), path));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_EQ(jpeg_test::decodeFile(path).width, 16);
            EXPECT_EQ(folderEntries(folder), std::vector<std::string>{c.fileName});
        }
    }
}

TEST(JpegEncoder, ReportsAFileThatCannotBeOpened)
{
    FixtureImage fixture({.width = 16, .height = 16});
    const auto image = heif_test::decode420(fixture.handle.get(), false);
    const std::string path = fixture.dir.file("missing/o.jpg");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(JpegEncoder(100, false).encode(fixture.handle.get(), image.get(), path));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Can't open " + path + ": No such file or directory\n");
}

} // namespace
