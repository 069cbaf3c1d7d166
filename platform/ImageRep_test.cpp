/*
 * Tests ImageRep's decoding, scaling and encoding, the Jpeg2000Codec round trips, JPEG quality,
 * and AtomicFile's replace-or-leave behaviour. Most image tests start from quadrants, a picture
 * whose four corners have distinct colours. They encode or scale it, decode the result, and
 * compare sizes and sampled pixels within a per-channel tolerance. Table-driven cases run in loops
 * under SCOPED_TRACE so that a failure names its case.
 */
#include "platform/AtomicFile.h"
#include "platform/ImageRep.h"
#include "platform/Jpeg2000Codec.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <filesystem>
#include <fstream>

namespace {

// A picture with distinct quadrants so that flips, swaps and crops show.
QImage quadrants(int width, int height, bool alpha = false)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The right and bottom parts take width - width / 2 and height - height / 2, so odd sizes are
    // covered fully; for 67 wide the left part is 33 pixels and the right 34.
    painter.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 30));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(30, 200, 30));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(30, 30, 200));
    // With alpha the fourth quadrant is a translucent colour instead of white.
    if (alpha)
        painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(10, 20, 30, 100));
    return image;
}

QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray out;
    for (unsigned char c : list)
        out.append(static_cast<char>(c));
    return out;
}

int channelDistance(QRgb a, QRgb b)
{
    // The largest of the three colour channel differences; alpha is ignored.
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

struct FormatCase {
    ImageRep::FileType type;
    QByteArray magic;
    int tolerance; // per channel after a round trip
};

TEST(ImageRep, EveryFileTypeWritesItsMagicAndDecodesToTheSameImage)
{
    // Each case pairs a type with the bytes its output must start with and a tolerance; only lossy
    // JPEG gets a nonzero one.
    const FormatCase cases[] = {
        {ImageRep::FileType::PNG, bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), 0},
        {ImageRep::FileType::BMP, QByteArray("BM"), 0},
        {ImageRep::FileType::TIFF, QByteArray("II*"), 0},
        {ImageRep::FileType::JPEG2000, bytes({0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}), 0},
        {ImageRep::FileType::JPEG, bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0}), 12},
    };
    const QImage source = quadrants(67, 41);
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Quality 95 is passed to every type, though only JPEG uses it.
        const QByteArray encoded = ImageRep(source).representation(c.type, 95);
        ASSERT_TRUE(encoded.startsWith(c.magic)) << encoded.left(12).toHex().toStdString();
        const ImageRep decoded = ImageRep::decode(encoded);
        ASSERT_FALSE(decoded.isNull());
        EXPECT_EQ(decoded.size(), source.size());
        // One sample per quadrant of the 67 x 41 picture, away from the edges where colours meet.
        for (QPoint p : {QPoint(5, 5), QPoint(60, 5), QPoint(5, 36), QPoint(60, 36)})
            EXPECT_LE(channelDistance(decoded.image().pixel(p), source.pixel(p)), c.tolerance) << p.x() << "," << p.y();
    }
}

TEST(ImageRep, ScaledCanvasIsTheCeilingOfEachSideTimesTheScale)
{
    struct Case {
        int width, height;
        double scale;
        QSize expected;
    } cases[] = {
        {100, 50, 0.5, {50, 25}},
        {101, 51, 0.5, {51, 26}},
        {7, 3, 0.1, {1, 1}},
        {640, 480, 1.0, {640, 480}},
        {999, 333, 0.3, {300, 100}},
        {100, 10, 0.07, {7, 1}}, // 100 * 0.07 is 7.000000000000001 in double
        {100, 101, 0.14, {14, 15}}, // 100 * 0.14 is 14.000000000000002
    };
    // Examples: 101 * 0.5 is 50.5, raised to 51. 999 * 0.3 is 299.7 and 333 * 0.3 is 99.9, giving
    // 300 x 100. 7 * 0.1 is 0.7, raised to 1. 101 * 0.14 is 14.14, so it still rounds up to 15.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " * " << c.scale);
        EXPECT_EQ(ImageRep(quadrants(c.width, c.height)).scaled(c.scale).size(), c.expected);
    }
}

TEST(ImageRep, ScalingDrawsTheWholeImage)
{
    // Halving 200 x 100 gives 100 x 50, and each sampled point lies inside one quadrant; the white
    // corner at (90, 40) shows the whole image was drawn rather than a part of it.
    const ImageRep half = ImageRep(quadrants(200, 100)).scaled(0.5);
    ASSERT_EQ(half.size(), QSize(100, 50));
    EXPECT_LE(channelDistance(half.image().pixel(10, 10), qRgb(200, 30, 30)), 2);
    EXPECT_LE(channelDistance(half.image().pixel(90, 10), qRgb(30, 200, 30)), 2);
    EXPECT_LE(channelDistance(half.image().pixel(10, 40), qRgb(30, 30, 200)), 2);
    EXPECT_LE(channelDistance(half.image().pixel(90, 40), qRgb(255, 255, 255)), 2);
}

TEST(ImageRep, RefusesWhatItCannotDecodeOrScale)
{
    const QByteArray jp2 = ImageRep(quadrants(32, 32)).representation(ImageRep::FileType::JPEG2000);
    // Empty bytes, plain text, half a JPEG 2000 stream, its first 12 bytes and a six-byte fragment
    // must each decode to a null rep.
    const QByteArray inputs[] = {QByteArray(), QByteArray("not an image at all"), jp2.left(jp2.size() / 2),
                                 jp2.left(12), bytes({0xFF, 0x4F, 0xFF, 0x51, 0, 0})};
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.size());
        EXPECT_TRUE(ImageRep::decode(input).isNull());
    }
    EXPECT_TRUE(ImageRep().scaled(0.5).isNull());
    // A zero scale is refused even for a valid image.
    EXPECT_TRUE(ImageRep(quadrants(4, 4)).scaled(0).isNull());
    EXPECT_TRUE(ImageRep().representation(ImageRep::FileType::PNG).isEmpty());
}

// A JPEG of the given size whose header says another: the reader must judge
// the size before it allocates anything.
QByteArray jpegClaiming(QSize stored, QSize claimed)
{
    QByteArray jpeg = ImageRep(quadrants(stored.width(), stored.height())).representation(ImageRep::FileType::JPEG, 90);
    // The first FF C0 pair is taken as the start-of-frame marker. A two-byte length and a one-byte
    // precision follow it, so the height sits big-endian at offsets 5 and 6 and the width at 7 and
    // 8.
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    jpeg[sof + 5] = static_cast<char>(claimed.height() >> 8);
    jpeg[sof + 6] = static_cast<char>(claimed.height() & 0xFF);
    jpeg[sof + 7] = static_cast<char>(claimed.width() >> 8);
    jpeg[sof + 8] = static_cast<char>(claimed.width() & 0xFF);
    return jpeg;
}

TEST(ImageRep, DecodesPhotosOfEverySizeTheEngineWritesAndNoLarger)
{
    // Qt's own limit (128 MB) stopped at about 33.5 megapixels.
    const struct {
        QSize size;
        bool decoded;
    } cases[] = {
        {{6720, 5040}, true},  // just above 33.5 megapixels
        {{8064, 6048}, true},  // a 48-megapixel phone photo
        {{65000, 65000}, false}, // 16 GB: beyond anything the engine writes
    };
    // 6720 x 5040 is 33,868,800 pixels, or 135,475,200 bytes at 4 a pixel, just over Qt's 128 MB
    // of 134,217,728 bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        // For the refused case only the header is forged: 65000 squared times 4 bytes is about
        // 16.9 GB, far above 4096 MB, so the claimed size alone must make the decode fail.
        const QByteArray jpeg = c.decoded ? ImageRep(quadrants(c.size.width(), c.size.height()))
                                                .representation(ImageRep::FileType::JPEG, 90)
                                          : jpegClaiming({64, 48}, c.size);
        ASSERT_FALSE(jpeg.isEmpty());
        const ImageRep image = ImageRep::decode(jpeg);
        EXPECT_EQ(!image.isNull(), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(image.size(), c.size);
            // The top-right pixel must be green, showing the whole picture was decoded.
            EXPECT_LE(channelDistance(image.image().pixel(c.size.width() - 1, 0), qRgb(30, 200, 30)), 3);
        }
    }
    // decode has called allowEngineSizedImages, so the process-wide limit now holds; 32767 * 32767
    // * 4 is 4,294,705,156 bytes, just under 4096 << 20, which is 4,294,967,296.
    EXPECT_EQ(QImageReader::allocationLimit(), ImageRep::kAllocationLimitMB);
    // The engine's largest output, 32767 pixels square, fits the limit.
    EXPECT_LE(32767LL * 32767 * 4, static_cast<long long>(ImageRep::kAllocationLimitMB) << 20);
}

TEST(ImageRep, EveryFileTypeButBmpKeepsTheColourProfileAtAnyScale)
{
    const struct {
        ImageRep::FileType type;
        bool profile;
    } cases[] = {
        {ImageRep::FileType::PNG, true},  {ImageRep::FileType::TIFF, true},     {ImageRep::FileType::JPEG, true},
        {ImageRep::FileType::JPEG2000, true}, {ImageRep::FileType::BMP, false},
    };
    QImage image = quadrants(64, 48);
    image.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    for (const auto& c : cases) {
        // Both scales are tried, so scaled must keep the colour space as well.
        for (double scale : {1.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " at " << scale);
            const QByteArray bytes = ImageRep(image).scaled(scale).representation(c.type, 90);
            const QImage decoded = ImageRep::decode(bytes).image();
            ASSERT_FALSE(decoded.isNull());
            if (c.profile) {
                EXPECT_EQ(decoded.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
            } else {
                EXPECT_FALSE(decoded.colorSpace().isValid());
            }
        }
    }
}

TEST(Jpeg2000Codec, KeepsAlphaAndPixelsExactly)
{
    const QImage source = quadrants(40, 30, true);
    const QImage decoded = Jpeg2000Codec::decode(Jpeg2000Codec::encode(source));
    ASSERT_EQ(decoded.size(), source.size());
    ASSERT_TRUE(decoded.hasAlphaChannel());
    // Both sides are converted to ARGB32 so that only pixels are compared, not storage formats.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32), source.convertToFormat(QImage::Format_ARGB32));
}

TEST(Jpeg2000Codec, EncodesImagesSmallerThanTheDefaultResolutionLevels)
{
    // Each size has at least one very short side.
    for (QSize size : {QSize(1, 1), QSize(3, 200), QSize(31, 2)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage decoded = Jpeg2000Codec::decode(Jpeg2000Codec::encode(quadrants(size.width(), size.height())));
        EXPECT_EQ(decoded.size(), size);
    }
}

TEST(Jpeg2000Codec, LargeImagesGoInTilesAndStayLossless)
{
    // 1025 x 1030: tiles of 1024 leave a one-pixel column and a six-pixel row at the edges.
    QImage source(1025, 1030, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb((x * 7 + y) % 256, (x ^ y) % 256, (x * y + 3) % 256));
    const QByteArray encoded = Jpeg2000Codec::encode(source);
    const QImage decoded = Jpeg2000Codec::decode(encoded);
    ASSERT_EQ(decoded.size(), source.size());
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), source);
}

TEST(Jpeg2000Codec, DamagedStreamsGiveNullOrAnImageOfTheStatedSize)
{
    const QByteArray valid = Jpeg2000Codec::encode(quadrants(48, 40, true));
    ASSERT_FALSE(valid.isEmpty());
    // A fixed seed makes each run damage the stream the same way, so a failure can be repeated.
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of a generator with a power-of-two modulus repeat quickly, so only the top
        // 24 bits are used.
        return state >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        QByteArray damaged = valid;
        // Each round makes one to eight random byte overwrites, and every third round also
        // truncates the stream at a random length.
        const int flips = 1 + static_cast<int>(next() % 8);
        for (int i = 0; i < flips; ++i)
            damaged[static_cast<qsizetype>(next() % static_cast<uint32_t>(damaged.size()))] = static_cast<char>(next());
        if (round % 3 == 0)
            damaged.truncate(static_cast<qsizetype>(next() % static_cast<uint32_t>(damaged.size())));
        const QImage decoded = Jpeg2000Codec::decode(damaged);
        if (!decoded.isNull()) {
            // A decoded image must stay within 2^28 pixels, 268,435,456, whatever the damaged
            // header claims.
            EXPECT_LE(static_cast<quint64>(decoded.width()) * decoded.height(), 1ULL << 28) << round;
        }
    }
}

TEST(JpegOutput, QualityChangesTheSize)
{
    // A noisy pattern makes the encoded size depend strongly on quality.
    QImage noisy(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
    const QByteArray low = ImageRep(noisy).representation(ImageRep::FileType::JPEG, 10);
    const QByteArray high = ImageRep(noisy).representation(ImageRep::FileType::JPEG, 100);
    ASSERT_FALSE(low.isEmpty());
    // Quality 10 must give less than half the bytes of quality 100.
    EXPECT_LT(low.size() * 2, high.size());
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode into one string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AtomicFile, ReplacesWholeOrLeavesTheTargetAlone)
{
    testing_support::TempDir dir;
    const QString target = QString::fromStdString(dir.file("out.bin"));
    ASSERT_TRUE(AtomicFile::write(target, QByteArray("first version")));
    ASSERT_TRUE(AtomicFile::write(target, QByteArray("second")));
    EXPECT_EQ(readAll(dir.file("out.bin")), "second");

    // A target inside a regular file cannot be written, and nothing is left behind.
    const QString impossible = QString::fromStdString(dir.file("out.bin") + "/inner.bin");
    // out.bin is a regular file, so a path below it cannot be created and the write fails.
    EXPECT_FALSE(AtomicFile::write(impossible, QByteArray("lost")));
    std::filesystem::create_directory(dir.file("folder"));
    // A folder as the target also fails.
    EXPECT_FALSE(AtomicFile::write(QString::fromStdString(dir.file("folder")), QByteArray("x")));
    EXPECT_EQ(readAll(dir.file("out.bin")), "second");
    // Only out.bin and folder remain, so the failed writes left no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST(AtomicFile, MoveIntoRenamesOverTheTargetOrLeavesBothAlone)
{
    testing_support::TempDir dir;
    const QString from = QString::fromStdString(dir.file("from.bin"));
    const QString to = QString::fromStdString(dir.file("to.bin"));
    ASSERT_TRUE(AtomicFile::write(from, QByteArray("new")));
    ASSERT_TRUE(AtomicFile::write(to, QByteArray("old")));
    ASSERT_TRUE(AtomicFile::moveInto(from, to));
    EXPECT_EQ(readAll(dir.file("to.bin")), "new");
    EXPECT_FALSE(QFile::exists(from));

    // from.bin was renamed away by the first move, so there is nothing to move and the target
    // keeps its content.
    EXPECT_FALSE(AtomicFile::moveInto(from, to)); // nothing to move
    EXPECT_EQ(readAll(dir.file("to.bin")), "new");
}

} // namespace
