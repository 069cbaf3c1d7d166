/*
 * Tests how the EXIF of a HEIC source reaches JPG outputs, first on ExifOutputWriter alone and
 * then through whole ConversionWorker runs. The writer tests stage an engine file in a temporary
 * directory, build a holder from a synthetic EXIF block, call write with an OutputFile, and read
 * the result back through libexif to check the APP1 segment, the make, the pixel size and which
 * tags survive. The run tests write HEIF fixtures, drive ConversionWorker with
 * ExifOutputWriter::factory and a recording event sink, and check outputs, failures, counts and
 * that the cache is emptied. Helpers that read EXIF answer -1 or an empty value when nothing is
 * found.
 */
#include "app/ConversionWorker.h"
#include "app/ExifOutputWriter.h"

#include "exif/ExifHolderBuilder.h"
#include "exif/ExifTiffParser.h"
#include "platform/ImageRep.h"

#include "testing/ExifBlockBuilder.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstring>

namespace {

using testing_support::ExifBlockBuilder;

// A file that cannot be opened reads as empty, so a missing output compares equal to an empty
// array.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT here ends only this helper; the calling test carries on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Tags 271, 272 and 274 are the standard make, model and orientation; the make is what makeIn
// reads back as "Apple". A failed parse is recorded as a test failure, yet a holder is still built
// and returned.
ExifDataPtr holder()
{
    ExifBlockBuilder b(0);
    b.ascii(0, 271, "Apple").ascii(0, 272, "iPhone 12").shorts(0, 274, {6});
    const std::vector<uint8_t> block = b.build();
    HeicExifInfo info;
    EXPECT_EQ(ParseExifTiffBlock(info, block.data(), block.size()), kExifParseOk);
    return ExifDataPtr(BuildHeicExifData(info));
}

// A solid image of the asked size, encoded as JPEG through ImageRep, so decoded sizes can be
// checked after insertion.
QByteArray jpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return ImageRep(image).representation(ImageRep::FileType::JPEG, 90);
}

// The make of the file's APP1 as libexif reads it, or "" when it has none.
std::string makeIn(const QString& path)
{
    // Empty when libexif finds no EXIF in the file or no make entry; the 64-byte buffer cuts off
    // longer values.
    const ExifDataPtr data(exif_data_new_from_file(QFile::encodeName(path).constData()));
    if (!data)
        return {};
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_MAKE);
    if (entry == nullptr)
        return {};
    char value[64] = {};
    exif_entry_get_value(entry, value, sizeof value);
    return value;
}

// Each test gets a fresh directory; temporary stands for the engine's cache file and final for the
// JPG the user receives.
class ExifOutputWriterTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    const QString temporary = QString::fromStdString(dir.file("temp-1.hevc"));
    const QString final = QString::fromStdString(dir.file("out.JPG"));
};

TEST_F(ExifOutputWriterTest, JpgOutputsCarryTheHolderAtEveryScale)
{
    const QByteArray engine = jpeg(64, 48);
    const QByteArray scaled = jpeg(32, 24);
    struct Case {
        const char* name;
        bool unchanged;
        QByteArray data;
        QSize size;
    };
    // At full scale unchanged is true and the 64x48 engine file is used as it is; scaled passes
    // 32x24 data with unchanged false, so the writer first overwrites the temporary with it.
    const Case cases[] = {{"full scale", true, engine, {64, 48}}, {"scaled", false, scaled, {32, 24}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AtomicFile::create never replaces an existing file, so the previous case's output must
        // go before the next write.
        QFile::remove(final);
        writeFile(temporary, engine);
        ExifOutputWriter writer(holder());
        ASSERT_TRUE(writer.write({temporary, final, "JPG", c.data, c.unchanged}));
        const QByteArray out = readFile(final);
        // FF D8 is the JPEG start of image and FF E1 the APP1 marker: the segment sits directly
        // after the start.
        EXPECT_EQ(out.mid(0, 4), QByteArray("\xFF\xD8\xFF\xE1", 4));
        EXPECT_EQ(makeIn(final), "Apple");
        EXPECT_EQ(ImageRep::decode(out).size(), c.size);
        // StagedFile's destructor removes the staged copy whether the insertion worked or not.
        EXPECT_FALSE(QFile::exists(temporary + ".exif"));
    }
}

TEST_F(ExifOutputWriterTest, OtherFormatsAndRowsWithoutHolderAreWrittenPlainly)
{
    writeFile(temporary, jpeg(8, 8));
    ExifOutputWriter writer(holder());
    ASSERT_TRUE(writer.hasHolder());
    const QByteArray png = ImageRep::decode(jpeg(8, 8)).representation(ImageRep::FileType::PNG);
    const QString pngPath = QString::fromStdString(dir.file("out.PNG"));
    // A "PNG" output drops the holder in write, so the bytes land exactly as given and hasHolder
    // turns false for every later output of this writer.
    ASSERT_TRUE(writer.write({temporary, pngPath, "PNG", png, false}));
    EXPECT_EQ(readFile(pngPath), png);
    EXPECT_FALSE(writer.hasHolder());

    // A writer built without a holder writes even a JPG plainly, byte for byte the engine's data.
    ExifOutputWriter none(nullptr);
    const QByteArray engine = readFile(temporary);
    ASSERT_TRUE(none.write({temporary, final, "JPG", engine, true}));
    EXPECT_EQ(readFile(final), engine);
}

// No output is reported written unless it is there, whole; nothing is left
// beside the engine's file.
TEST_F(ExifOutputWriterTest, FailuresLeaveNoFileAndKeepWhatIsThere)
{
    // Data that is not a JPEG makes the insertion fail: write answers false, no output appears and
    // the staged file is gone.
    writeFile(temporary, "not a JPEG");
    ExifOutputWriter writer(holder());
    EXPECT_FALSE(writer.write({temporary, final, "JPG", "not a JPEG", true}));
    EXPECT_FALSE(QFile::exists(final));
    EXPECT_FALSE(QFile::exists(temporary + ".exif"));

    writeFile(temporary, jpeg(8, 8));
    // An earlier output already holds the final name; since AtomicFile::create does not replace
    // it, write fails and the old contents stay.
    writeFile(final, "an earlier output");
    EXPECT_FALSE(writer.write({temporary, final, "JPG", readFile(temporary), true}));
    EXPECT_EQ(readFile(final), "an earlier output");
    EXPECT_FALSE(QFile::exists(temporary + ".exif"));

    // With unchanged set the writer does not recreate the removed temporary, so the insertion has
    // no input and the write fails without an output.
    QFile::remove(temporary);
    QFile::remove(final);
    EXPECT_FALSE(writer.write({temporary, final, "JPG", jpeg(8, 8), true}));
    EXPECT_FALSE(QFile::exists(final));
}

// The application's log lines while it lives.
class LogLines {
public:
    // Installs collect and clears the shared list; the list is a function-local static because a
    // message handler is a plain function and cannot reach an instance. The destructor puts the
    // previous handler back.
    LogLines() : previous_(qInstallMessageHandler(&LogLines::collect)) { lines().clear(); }
    ~LogLines() { qInstallMessageHandler(previous_); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    static QStringList& lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    // Keeps every message regardless of its type or context.
    static void collect(QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); }

    QtMessageHandler previous_;
};

bool hasEntry(ExifData* data, ExifIfd ifd, ExifTag tag)
{
    return exif_content_get_entry(data->ifd[ifd], tag) != nullptr;
}

// A 65 KB maker note cannot share one APP1 segment with the rest: it is
// left out, everything else arrives, and the log names the output the user
// gets, not the cache's files.
TEST_F(ExifOutputWriterTest, AMakerNoteTooLargeForTheSegmentIsLeftOutAlone)
{
    // The explicit length of 14 keeps the embedded zero bytes; padding then makes 65 * 1024 =
    // 66560 bytes, more than the 65535 that an APP1 segment's 16-bit length can cover.
    std::string note("Apple iOS\0\0\1MM", 14);
    note.resize(65 * 1024, 'n');
    ExifBlockBuilder b(0);
    // The date, original date, GPS latitude and GPS date entries are the ones checked below as
    // surviving; 37500 is the maker note that must be left out.
    b.ascii(0, 271, "Apple")
        .ascii(0, 306, "2025:05:10 20:03:24")
        .ascii(2, 36867, "2025:05:10 20:03:24")
        .undefined(2, 37500, note)
        .ascii(3, 1, "N")
        .rationals(3, 2, {{43, 1}, {35, 1}, {2309, 100}})
        .ascii(3, 29, "2025:05:11");
    const std::vector<uint8_t> block = b.build();
    HeicExifInfo info;
    ASSERT_EQ(ParseExifTiffBlock(info, block.data(), block.size()), kExifParseOk);
    const QByteArray engine = jpeg(64, 48);
    writeFile(temporary, engine);
    ExifOutputWriter writer{ExifDataPtr(BuildHeicExifData(info))};
    // The capture must be in place before write so the line fitOneSegment logs is collected.
    const LogLines capture;

    ASSERT_TRUE(writer.write({temporary, final, "JPG", engine, true}));
    const ExifDataPtr back(exif_data_new_from_file(QFile::encodeName(final).constData()));
    ASSERT_TRUE(back);
    EXPECT_EQ(makeIn(final), "Apple");
    EXPECT_TRUE(hasEntry(back.get(), EXIF_IFD_0, EXIF_TAG_DATE_TIME));
    EXPECT_TRUE(hasEntry(back.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL));
    EXPECT_TRUE(hasEntry(back.get(), EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE)));
    EXPECT_TRUE(hasEntry(back.get(), EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_DATE_STAMP)));
    EXPECT_FALSE(hasEntry(back.get(), EXIF_IFD_EXIF, EXIF_TAG_MAKER_NOTE));

    // The log prints left-out tags as numbers, so filtering on "37500" finds the maker-note line;
    // exactly one is expected.
    const QStringList lines = LogLines::lines().filter(QStringLiteral("37500"));
    ASSERT_EQ(lines.size(), 1) << LogLines::lines().join('\n').toStdString();
    // The line names the final output, never the engine's temp-1 file.
    EXPECT_TRUE(lines[0].contains(final)) << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains(QStringLiteral("temp-1"))) << lines[0].toStdString();
}

// Without bExif the factory makes a plain writer, so the cast yields null. With bExif and bytes
// that are no HEIF it still makes an ExifOutputWriter, only without a holder; capturing stdout
// keeps anything the parse prints off the test output.
TEST(ExifOutputWriterFactory, PlainWithoutExifAndNoHolderForSourcesWithoutOne)
{
    const OutputWriterFactory factory = ExifOutputWriter::factory();
    EXPECT_EQ(dynamic_cast<ExifOutputWriter*>(factory("anything", false).get()), nullptr);
    testing::internal::CaptureStdout();
    const std::unique_ptr<OutputWriter> writer = factory("not a HEIF file", true);
    testing::internal::GetCapturedStdout();
    auto* exif = dynamic_cast<ExifOutputWriter*>(writer.get());
    ASSERT_NE(exif, nullptr);
    EXPECT_FALSE(exif->hasHolder());
}

} // namespace

namespace {

using testing_support::HeifFixture;
using testing_support::HeifImageSpec;

// Collects what a run reports; count stays -1 until finished is called.
struct RunRecorder : ConversionEvents {
    std::vector<QString> failures;
    std::vector<QString> outputs;
    int32_t count = -1;
    void rowFailed(int, const QString& key) override { failures.push_back(key); }
    void fileWritten(int, const QString& path) override { outputs.push_back(path); }
    void stopped() override {}
    void finished(int32_t written) override { count = written; }
};

// The APP1 segment of a JPEG file: its bytes after the start of image, or
// empty when the file does not start with one.
QByteArray app1Of(const QByteArray& jpeg)
{
    // The big-endian length in bytes 4 and 5 counts itself but not the marker, so mid(2, length +
    // 2) takes marker and segment: a length of 256 gives 258 bytes from offset 2.
    if (!jpeg.startsWith(QByteArray("\xFF\xD8\xFF\xE1", 4)) || jpeg.size() < 6)
        return {};
    const int length = (static_cast<uint8_t>(jpeg[4]) << 8) | static_cast<uint8_t>(jpeg[5]);
    return jpeg.mid(2, length + 2);
}

// -1 when the file has no EXIF or no orientation entry; otherwise the SHORT read in the data's own
// byte order.
int orientationIn(const QString& path)
{
    const ExifDataPtr data(exif_data_new_from_file(QFile::encodeName(path).constData()));
    if (!data)
        return -1;
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    return entry ? exif_get_short(entry->data, exif_data_get_byte_order(data.get())) : -1;
}

// A HEIF Exif item begins with a four-byte offset to the TIFF header; zero places the header
// straight after it.
std::vector<uint8_t> exifItem()
{
    ExifBlockBuilder b(0);
    b.ascii(0, 271, "Apple").ascii(0, 272, "iPhone 12").shorts(0, 274, {6});
    std::vector<uint8_t> item = {0, 0, 0, 0};
    const std::vector<uint8_t> tiff = b.tiff();
    item.insert(item.end(), tiff.begin(), tiff.end());
    return item;
}

// Every run uses a cache and a source folder inside the test directory and asks for JPG with EXIF;
// tests change these settings per case.
class ExifInTheRun : public ::testing::Test {
protected:
    ExifInTheRun()
    {
        QDir().mkpath(QString::fromStdString(dir.file("cache")));
        QDir().mkpath(QString::fromStdString(dir.file("src")));
        settings.CachePath = QString::fromStdString(dir.file("cache"));
        settings.SaveSuff = "JPG";
        settings.bExif = true;
    }

    // A selected job for the file, with its absolute path, its folder and its base name.
    ConversionJob job(const std::string& path) const
    {
        const QFileInfo info(QString::fromStdString(path));
        return {true, info.absoluteFilePath(), info.absolutePath(), info.completeBaseName()};
    }

    // Events are reset first so the cases of a loop never add up; the timestamp stub counts up,
    // giving each call a different value. Photoveer runs the conversion while stdout is captured.
    void run(const std::string& path, ConversionWorker::Engine engine = ConversionWorker::defaultEngine())
    {
        events = RunRecorder();
        int tick = 0;
        ConversionWorker worker({job(path)}, settings, {std::move(engine), nullptr, ExifOutputWriter::factory()},
                                flags, events);
        worker.setTimestamp([&tick] { return QString::number(++tick); });
        testing::internal::CaptureStdout();
        worker.Photoveer();
        testing::internal::GetCapturedStdout();
    }

    testing_support::TempDir dir;
    ConversionSettings settings;
    RunFlags flags;
    RunRecorder events;
};

// The portrait photograph is stored turned: its JPG is upright and says so.
TEST_F(ExifInTheRun, PortraitSampleIsUprightWithOrientationOne)
{
    // The test is skipped when the sample photograph is not present.
    const std::string sample = HeifFixture::samplePath("iphone-portrait.heic");
    if (sample.empty())
        GTEST_SKIP() << "sample photographs not present";
    settings.SavePath = QString::fromStdString(dir.file("out"));
    run(sample);
    EXPECT_TRUE(events.failures.empty());
    ASSERT_EQ(events.outputs.size(), 1u);
    const QString out = events.outputs[0];
    // The portrait's output is 3024 wide and 4032 high, and its EXIF pixel size below must say the
    // same.
    EXPECT_EQ(ImageRep::decode(readFile(out)).size(), QSize(3024, 4032));
    EXPECT_EQ(orientationIn(out), 1);
    EXPECT_EQ(makeIn(out), "Apple");
    const ExifDataPtr data(exif_data_new_from_file(QFile::encodeName(out).constData()));
    ASSERT_TRUE(data);
    ExifEntry* x = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_X_DIMENSION);
    ExifEntry* y = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_Y_DIMENSION);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(exif_get_long(x->data, exif_data_get_byte_order(data.get())), 3024u);
    EXPECT_EQ(exif_get_long(y->data, exif_data_get_byte_order(data.get())), 4032u);
}

TEST_F(ExifInTheRun, EveryImageOfAFileGetsTheSameSegmentAtEveryScale)
{
    const std::string path = dir.file("src/two.heic");
    // Two images in one file, only the first with an Exif item; the writer for the file's row is
    // made from the file's bytes, so both outputs receive a segment.
    HeifFixture::write(path, {{.width = 64, .height = 48, .exif = exifItem()}, {.width = 32, .height = 16, .seed = 1}});
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        settings.ImageZooming = scale;
        // Each scale writes to its own folder, because outputs are never written over existing
        // files.
        settings.SavePath = QString::fromStdString(dir.file(scale < 1 ? "half" : "full"));
        run(path);
        EXPECT_TRUE(events.failures.empty());
        ASSERT_EQ(events.outputs.size(), 2u);
        EXPECT_EQ(events.count, 2);
        const QByteArray first = readFile(events.outputs[0]);
        const QByteArray second = readFile(events.outputs[1]);
        EXPECT_FALSE(app1Of(first).isEmpty());
        EXPECT_EQ(app1Of(first), app1Of(second));
        EXPECT_EQ(makeIn(events.outputs[0]), "Apple");
        EXPECT_EQ(orientationIn(events.outputs[1]), 1);
        EXPECT_EQ(ImageRep::decode(first).size(), scale < 1 ? QSize(32, 24) : QSize(64, 48));
        // The engine's files and the staged copies must all be gone from the cache after each run.
        EXPECT_TRUE(QDir(settings.CachePath).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The pixel size in a JPG's EXIF is that of the JPG itself, scaled or not,
// whether the photo stored it as LONG or SHORT values, and also when the
// EXIF says the photo is turned but the file stores no rotation (the pixels
// then come out as stored).
TEST_F(ExifInTheRun, EachJpgGivesItsOwnPixelSize)
{
    // SHORT and LONG source entries at several scales, plus orientations 6 and 8 stored without
    // rotation, which keep 64x48. A scale of 0.3 turns 64x48 into 19.2x14.4, and the case expects
    // 20x15.
    const struct {
        bool longs;
        float scale;
        QSize size;
        uint16_t orientation;
    } cases[] = {{true, 1.0f, {64, 48}, 1}, {true, 0.5f, {32, 24}, 1}, {false, 0.3f, {20, 15}, 1},
                 {true, 1.0f, {64, 48}, 6}, {false, 1.0f, {64, 48}, 8}, {true, 0.5f, {32, 24}, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.longs ? "LONG" : "SHORT") << " at " << c.scale << " orientation "
                                        << c.orientation);
        ExifBlockBuilder b(0);
        b.ascii(0, 271, "Apple").shorts(0, 274, {c.orientation});
        if (c.longs)
            b.longs(ExifBlockBuilder::kIfdExif, 40962, {64}).longs(ExifBlockBuilder::kIfdExif, 40963, {48});
        else
            b.shorts(ExifBlockBuilder::kIfdExif, 40962, {64}).shorts(ExifBlockBuilder::kIfdExif, 40963, {48});
        // The offset 6 skips the first six bytes of build()'s output before the TIFF header is
        // read.
        std::vector<uint8_t> item = {0, 0, 0, 6};
        const std::vector<uint8_t> block = b.build();
        item.insert(item.end(), block.begin(), block.end());
        const std::string path = dir.file("src/sized.heic");
        HeifFixture::write(path, HeifImageSpec{.width = 64, .height = 48, .exif = item});
        settings.ImageZooming = c.scale;
        settings.SavePath = QString::fromStdString(dir.file("sized"));
        run(path);
        ASSERT_EQ(events.outputs.size(), 1u);
        const QString out = events.outputs[0];
        EXPECT_EQ(ImageRep::decode(readFile(out)).size(), c.size);
        const ExifDataPtr data(exif_data_new_from_file(QFile::encodeName(out).constData()));
        ASSERT_TRUE(data);
        const ExifByteOrder order = exif_data_get_byte_order(data.get());
        // Reads either format, so the check does not depend on how the output stores the size; a
        // missing entry gives -1.
        const auto value = [&](ExifTag tag) -> int {
            ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], tag);
            if (!entry)
                return -1;
            return entry->format == EXIF_FORMAT_SHORT ? exif_get_short(entry->data, order)
                                                      : static_cast<int>(exif_get_long(entry->data, order));
        };
        EXPECT_EQ(QSize(value(EXIF_TAG_PIXEL_X_DIMENSION), value(EXIF_TAG_PIXEL_Y_DIMENSION)), c.size);
        // Every case writes the same name into the same folder, so the output is removed before
        // the next case.
        QFile::remove(out);
    }
}

// An insertion that cannot write (here its staged file's name is taken by a
// folder) fails the file: nothing is counted or reported written, no output
// is left, and the engine's files are gone.
TEST_F(ExifInTheRun, AFailedInsertionIsAFailedFile)
{
    const std::string path = dir.file("src/exif.heic");
    HeifFixture::write(path, HeifImageSpec{.exif = exifItem()});
    settings.SavePath = QString::fromStdString(dir.file("failed"));
    std::vector<std::string> listed;
    // Wraps the default engine and then puts a folder where each staged copy would go, so the
    // insertion cannot create its file.
    run(path, [&listed](const std::string& input, const std::string& output, std::vector<std::string>& written,
                        std::vector<std::string>& failures, int32_t quality) {
        const bool ok = ConversionWorker::defaultEngine()(input, output, written, failures, quality);
        for (const std::string& file : written)
            QDir().mkpath(QString::fromStdString(file + ".exif"));
        listed = written;
        return ok;
    });
    ASSERT_EQ(listed.size(), 1u);
    // The failed insertion is reported as "SaveFileFailure", nothing counts as written, the save
    // folder stays empty and the engine's own file is removed.
    EXPECT_EQ(events.failures, std::vector<QString>{"SaveFileFailure"});
    EXPECT_TRUE(events.outputs.empty());
    EXPECT_EQ(events.count, 0);
    EXPECT_TRUE(QDir(settings.SavePath.value()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(listed[0])));
}

TEST_F(ExifInTheRun, NoSegmentWithoutTheTickOrForOtherFormatsOrSourcesWithoutExif)
{
    const std::string withExif = dir.file("src/exif.heic");
    const std::string without = dir.file("src/plain.heic");
    HeifFixture::write(withExif, HeifImageSpec{.exif = exifItem()});
    HeifFixture::write(without, HeifImageSpec{});
    struct Case {
        const char* name;
        std::string path;
        bool bExif;
        const char* format;
    };
    // "JPEG" differs from the exact "JPG" that write compares against, so like the other formats
    // it gets no segment, as does the unticked case and the source without an Exif item.
    const Case cases[] = {
        {"unticked", withExif, false, "JPG"},
        {"PNG", withExif, true, "PNG"},
        {"TIFF", withExif, true, "TIFF"},
        {"JPEG", withExif, true, "JPEG"},
        {"BMP", withExif, true, "BMP"},
        {"no Exif item", without, true, "JPG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.bExif = c.bExif;
        settings.SaveSuff = c.format;
        settings.SavePath = QString::fromStdString(dir.file(std::string("out-") + c.name));
        run(c.path);
        EXPECT_TRUE(events.failures.empty());
        ASSERT_EQ(events.outputs.size(), 1u);
        // The output still decodes, but does not start with an APP1 segment.
        EXPECT_TRUE(app1Of(readFile(events.outputs[0])).isEmpty());
        EXPECT_FALSE(ImageRep::decode(readFile(events.outputs[0])).isNull());
    }
}

} // namespace
