/*
 * Tests ConversionWorker end to end on HEIF fixtures written into a temporary folder, with the
 * engine shown in the real code or wrapped to spy on it, throw or skip work. The fixture holds the
 * settings, services, flags and a Recorder of events, and `run` builds a fresh worker from them
 * each time, so a test changes settings or services and then calls `run`, resetting `events`
 * between cases. Results are read from the recorded failures and outputs, from the files on disk,
 * from captured log lines, and from a cache folder that must be empty after every run.
 */
#include "app/ConversionWorker.h"
#include "app/ExifOutputWriter.h"
#include "app/PlainOutputWriter.h"

#include "platform/ImageRep.h"
#include "testing/BlockingPipe.h"
#include "testing/ExifFixture.h"
#include "testing/FifoSwapper.h"
#include "testing/FileSizeLimit.h"
#include "testing/HeifFixture.h"
#include "testing/HeifTestFile.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QtEndian>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testing_support::HeifFixture;
using testing_support::HeifImageSpec;

// Keeps every event in the order the worker sends it; `count` starts at -1 so a run that never
// reached `finished` differs from one that finished with zero files.
struct Recorder : ConversionEvents {
    std::vector<std::pair<int, QString>> failures;
    std::vector<std::pair<int, QString>> outputs;
    int stops = 0;
    int finishes = 0;
    int32_t count = -1;

    void rowFailed(int row, const QString& key) override { failures.emplace_back(row, key); }
    void fileWritten(int row, const QString& path) override { outputs.emplace_back(row, path); }
    void stopped() override { ++stops; }
    // `written` is the worker's own count of files put in place, checked against the outputs seen.
    void finished(int32_t written) override
    {
        ++finishes;
        count = written;
    }
};

// Collects the application's log lines while it lives.
class LogCapture {
public:
    // The pointer is set before the handler is installed because a QtMessageHandler is a plain
    // function pointer: the lambda cannot capture `this` and finds the instance through
    // `current()`, so only one capture may live at a time.
    LogCapture()
    {
        current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            // Messages can be logged from whichever thread runs the worker, so appends and reads
            // share the mutex.
            std::lock_guard lock(current()->mutex_);
            current()->lines_.append(text);
        });
    }
    ~LogCapture()
    {
        // The previous handler comes back first, then the pointer is cleared, so no message
        // reaches the handler after the instance is gone.
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    // A function-local static gives the handler and every instance one shared pointer without a
    // definition outside the class.
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    QtMessageHandler previous_ = nullptr;
    mutable std::mutex mutex_;
    QStringList lines_;
};

// Every write fails without leaving a file, so `putInPlace` finds the name still free, stops after
// its first try and reports "not written".
struct FailingWriter : OutputWriter {
    bool write(const OutputFile&) override { return false; }
};

// An empty array when the file cannot be opened, so a content check fails instead of throwing.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists files, folders and hidden entries but not "." and "..", so an emptiness check catches any
// temporary or depth file left behind, dot files included.
QStringList entries(const std::string& folder)
{
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

class ConversionWorkerTest : public testing::Test {
protected:
    // `SavePath` stays empty here, so unless a test sets it every output lands next to its source,
    // in "src".
    ConversionWorkerTest()
    {
        std::filesystem::create_directories(dir.file("cache/.Photov"));
        std::filesystem::create_directories(dir.file("src"));
        settings.CachePath = QString::fromStdString(dir.file("cache/.Photov"));
    }

    // Only builds the row for src/<name>.heic; no file is written, which the tests use for missing
    // sources and for files they write themselves.
    ConversionJob job(const std::string& name, bool selected = true) const
    {
        return {selected, QString::fromStdString(dir.file("src/" + name + ".heic")),
                QString::fromStdString(dir.file("src")), QString::fromStdString(name)};
    }

    // Writes the HEIF fixture with the given images first, then returns its row.
    ConversionJob source(const std::string& name, const std::vector<HeifImageSpec>& images)
    {
        HeifFixture::write(dir.file("src/" + name + ".heic"), images);
        return job(name);
    }

    // A new worker per call takes copies of the current settings and services, so what a case
    // changes applies to that run only; the clock is replaced only when a test set `timestamp`.
    void run(std::vector<ConversionJob> jobs)
    {
        ConversionWorker worker(std::move(jobs), settings, services, flags, events);
        if (timestamp)
            worker.setTimestamp(timestamp);
        worker.Photoveer();
    }

    testing_support::TempDir dir;
    ConversionSettings settings;
    // No pause, so rows follow each other without the one-second wait (`Photoveer` skips a null
    // pause); the plain writer carries no EXIF.
    ConversionWorker::Services services{ConversionWorker::defaultEngine(), nullptr, PlainOutputWriter::factory()};
    RunFlags flags;
    Recorder events;
    ConversionWorker::Timestamp timestamp;
};

TEST_F(ConversionWorkerTest, OneImageGivesOneNameWithTimestampAndTheEngineBytes)
{
    const ConversionJob one = source("photo", {{.width = 64, .height = 48}});
    run({one});
    ASSERT_TRUE(events.failures.empty());
    ASSERT_EQ(events.outputs.size(), 1u);
    // One image gives a name without an index, and "JPG" at full scale keeps the engine's own JPEG
    // bytes, so the file starts with the JPEG start bytes.
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(one.OriginalFilePath) + "/photo_[0-9]+000\\.JPG"));
    EXPECT_TRUE(name.match(events.outputs[0].second).hasMatch()) << events.outputs[0].second.toStdString();
    const QByteArray jpeg = readFile(events.outputs[0].second);
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    EXPECT_EQ(ImageRep::decode(jpeg).size(), QSize(64, 48));
    EXPECT_EQ(events.finishes, 1);
    EXPECT_EQ(events.count, 1);
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
    // `RowExit` sets the row back to -1 whichever way the row ended.
    EXPECT_EQ(flags.currentRow, -1);
}

TEST_F(ConversionWorkerTest, ThreeImagesAreNumberedFromZero)
{
    const ConversionJob three = source("trio", {{}, {.seed = 1}, {.seed = 2}});
    run({three});
    ASSERT_EQ(events.outputs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRegularExpression name(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(three.OriginalFilePath) + "/trio" + QString::number(i) + "_[0-9]+000\\.JPG"));
        EXPECT_TRUE(name.match(events.outputs[static_cast<size_t>(i)].second).hasMatch())
            << events.outputs[static_cast<size_t>(i)].second.toStdString();
        EXPECT_TRUE(QFile::exists(events.outputs[static_cast<size_t>(i)].second));
    }
    EXPECT_EQ(events.count, 3);
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

TEST_F(ConversionWorkerTest, EveryFormatAndScaleWritesItsKindOfFile)
{
    struct Case {
        const char* SaveSuff;
        float zoom;
        QByteArray magic;
        // Scaled sizes are rounded up: 64 x 0.3 = 19.2 gives 20, 48 x 0.1 = 4.8 gives 5, 64 x 0.1
        // = 6.4 gives 7 and 48 x 0.7 = 33.6 gives 34. The scaled JPG must carry a JFIF header,
        // unlike the engine bytes kept at full scale, and "JPEG" has its own 12-byte signature,
        // unlike either JPG case.
        QSize size;
    } cases[] = {
        {"JPG", 1.0f, "\xFF\xD8\xFF", {64, 48}},
        {"JPG", 0.5f, QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11), {32, 24}},
        {"PNG", 1.0f, "\x89PNG", {64, 48}},
        {"PNG", 0.3f, "\x89PNG", {20, 15}},
        {"BMP", 1.0f, "BM", {64, 48}},
        {"BMP", 0.1f, "BM", {7, 5}},
        {"TIFF", 1.0f, "II*", {64, 48}},
        {"TIFF", 0.7f, "II*", {45, 34}},
        {"JPEG", 1.0f, QByteArray("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12), {64, 48}},
        {"JPEG", 0.5f, QByteArray("\x00\x00\x00\x0CjP  \x0D\x0A\x87\x0A", 12), {32, 24}},
    };
    const ConversionJob photo = source("photo", {{.width = 64, .height = 48}});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SaveSuff << " at " << c.zoom);
        events = Recorder();
        settings.SaveSuff = c.SaveSuff;
        settings.ImageZooming = c.zoom;
        // Each format gets its own output folder, so no case finds another case's name already
        // taken.
        settings.SavePath = QString::fromStdString(dir.file(std::string("out-") + c.SaveSuff));
        run({photo});
        ASSERT_EQ(events.outputs.size(), 1u);
        const QString path = events.outputs[0].second;
        EXPECT_TRUE(path.endsWith(QString(".") + c.SaveSuff)) << path.toStdString();
        EXPECT_TRUE(path.startsWith(*settings.SavePath + "/photo_"));
        const QByteArray bytes = readFile(path);
        EXPECT_TRUE(bytes.startsWith(c.magic)) << bytes.left(12).toHex().toStdString();
        EXPECT_EQ(ImageRep::decode(bytes).size(), c.size);
        QFile::remove(path);
    }
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

// libheif's own decoding of the file's first image, with its rotation and
// mirroring, as an RGB image.
QImage libheifRgb(const std::string& heic)
{
    // The reference image: libheif decodes the first top-level image to interleaved RGB itself,
    // applying the file's rotation and mirroring.
    const auto context = heif_test::openFile(heic);
    const auto handle = heif_test::topLevelImage(context.get(), 0);
    heif_image* raw = nullptr;
    const heif_error error = heif_decode_image(handle.get(), &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                               nullptr);
    EXPECT_EQ(error.code, heif_error_Ok) << error.message;
    const HeifImagePtr image(raw);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const QImage view(plane, heif_image_get_width(image.get(), heif_channel_interleaved),
                      heif_image_get_height(image.get(), heif_channel_interleaved), stride, QImage::Format_RGB888);
    // The QImage built on the plane does not copy it; the conversion makes an image that owns its
    // pixels, so it stays valid after `image` frees the plane on return.
    return view.convertToFormat(QImage::Format_RGB32);
}

// Mean difference per colour sample; a large one for images of other sizes.
double meanDifference(const QImage& a, const QImage& b)
{
    // 1000 is above any mean of 0..255 samples, so a size mismatch always fails the comparison
    // below 4.0.
    if (a.size() != b.size())
        return 1000;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

// Turned and mirrored photos come out of every format and scale as libheif
// shows them, with nothing left in the file that would turn them again,
// their EXIF carried or not.
TEST_F(ConversionWorkerTest, EveryFormatAndScaleShowsTurnedAndMirroredPhotosAsLibheifDoes)
{
    const struct {
        int orientation;
        // Orientation 7 has no EXIF item, so the turn must come from the HEIF file alone.
        bool exifItem;
    } photos[] = {{2, true}, {6, true}, {7, false}, {8, true}};
    const char* formats[] = {"JPG", "PNG", "BMP", "TIFF", "JPEG"};
    // The EXIF writer with `bExif` on, so a carried EXIF block must not turn the image again.
    services.writerFactory = ExifOutputWriter::factory();
    settings.bExif = true;
    for (const auto& photo : photos) {
        HeifImageSpec spec = {.width = 40, .height = 24, .orientation = photo.orientation};
        if (photo.exifItem)
            spec.exif = testing_support::ExifFixture::item(photo.orientation, false);
        const std::string name = "turned" + std::to_string(photo.orientation);
        const ConversionJob job = source(name, {spec});
        const QImage expected = libheifRgb(dir.file("src/" + name + ".heic"));
        for (const char* format : formats) {
            for (float zoom : {1.0f, 0.5f}) {
                SCOPED_TRACE(testing::Message() << "orientation " << photo.orientation << " " << format << " at "
                                                << zoom);
                events = Recorder();
                settings.SaveSuff = format;
                settings.ImageZooming = zoom;
                settings.SavePath = QString::fromStdString(dir.file("out"));
                run({job});
                ASSERT_EQ(events.outputs.size(), 1u);
                QByteArray bytes = readFile(events.outputs[0].second);
                QFile::remove(events.outputs[0].second);
                QBuffer buffer(&bytes);
                // A reader must find no transformation left to apply, whether or not EXIF was
                // carried.
                EXPECT_EQ(QImageReader(&buffer).transformation(), QImageIOHandler::TransformationNone);
                const QImage written = ImageRep::decode(bytes).image().convertToFormat(QImage::Format_RGB32);
                // The reference is scaled by the same ImageRep call the check expects of the
                // worker, so only lossy coding separates the two.
                const QImage shown = zoom < 1.0f ? ImageRep(expected).scaled(zoom).image() : expected;
                EXPECT_LT(meanDifference(written, shown.convertToFormat(QImage::Format_RGB32)), 4.0);
            }
        }
    }
}

TEST_F(ConversionWorkerTest, EachFailureShowsItsKeyAndTheRunGoesOn)
{
    std::filesystem::create_directories(dir.file("src/not-a-photo.heic"));
    {
        QFile text(QString::fromStdString(dir.file("src/text.heic")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is no HEIF file, only some text bytes");
    }
    std::vector<ConversionJob> jobs = {
        job("missing"),                               // 0: unreadable source
        job("text"),                                  // 1: engine refuses
        source("skipped", {{}}),                      // 2: not selected
        source("good", {{}}),                         // 3: written
    };
    // The unselected row makes no event at all: no failure, no output.
    jobs[2].isSelect = false;
    const LogCapture log;
    run(jobs);
    // The missing source is neither open nor denied, so it is "PathNotFile"; the text file reads
    // fine but the engine refuses it.
    const std::vector<std::pair<int, QString>> expected = {{0, "PathNotFile"}, {1, "ConversionFailure"}};
    EXPECT_EQ(events.failures, expected);
    // Each failure is logged with the file and the reason, one line each.
    const QStringList lines = log.lines();
    // One log line per failure and none for the written file, since the worker logs only in
    // `rowFailed`.
    ASSERT_EQ(lines.size(), 2);
    // The reason after the path is the reading error's text.
    EXPECT_TRUE(lines[0].contains(jobs[0].HeicPath + QStringLiteral(": No such file or directory")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(jobs[1].HeicPath + QStringLiteral(": the file could not be decoded")))
        << lines[1].toStdString();
    // Row 3 is the only output and the count matches it, so the failures did not stop the run.
    ASSERT_EQ(events.outputs.size(), 1u);
    EXPECT_EQ(events.outputs[0].first, 3);
    EXPECT_EQ(events.count, 1);
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

TEST_F(ConversionWorkerTest, APipeNamedLikeAPhotoIsNoReadableSource)
{
    // The run goes on another thread so that a read blocked on the pipe shows as a timeout of ten
    // seconds rather than a hung test.
    ASSERT_EQ(mkfifo(dir.file("src/pipe.heic").c_str(), 0600), 0);
    auto done = std::async(std::launch::async, [&] { run({job("pipe"), source("after", {{}})}); });
    ASSERT_TRUE(testing_support::endsWithoutBlockingOnPipe(done, dir.file("src/pipe.heic"), std::chrono::seconds(10)))
        << "reading a pipe blocked the worker";
    // The pipe is not opened as a plain file, so it is reported as "PathNotFile" and the row after
    // it is still converted.
    const std::vector<std::pair<int, QString>> expected = {{0, "PathNotFile"}};
    EXPECT_EQ(events.failures, expected);
    EXPECT_EQ(events.count, 1);
}

// The source is looked at and read through one descriptor, here and in the
// engine: a pipe put at its name meanwhile fails the row at worst.
TEST_F(ConversionWorkerTest, ASourceSwappedForAPipeWhileItIsReadNeverBlocksTheRun)
{
    const ConversionJob photo = source("photo", {{.width = 16, .height = 16}});
    const ConversionJob after = source("after", {{.width = 16, .height = 16}});
    settings.SavePath = QString::fromStdString(dir.file("out"));
    int stamp = 0;
    // Each name gets a new stamp, so thousands of rows of one photo never wait for a free name.
    timestamp = [&] { return QString::number(++stamp); };
    const ConversionWorker::Engine engine = services.engine;
    const struct {
        const char* name;
        int rows;
        // A fake engine that lists no files makes the row end just after the worker's read, so
        // 3000 rows give the swap many chances to hit that read.
        bool convert; // else the engine only says it converted, so that many rows go by quickly
    } cases[] = {{"the worker's read", 3000, false}, {"the engine's read", 40, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events = Recorder();
        services.engine = c.convert ? engine : [](auto&&...) { return true; };
        std::vector<ConversionJob> jobs(static_cast<size_t>(c.rows), photo);
        jobs.push_back(after);
        {
            // The swapper lives only for the run; the checks after the block look at what the run
            // reported.
            const testing_support::FifoSwapper swapper(photo.HeicPath.toStdString());
            auto done = std::async(std::launch::async, [&] { run(jobs); });
            ASSERT_TRUE(testing_support::endsWithoutBlockingOnPipe(done, swapper.spare(), std::chrono::seconds(60)))
                << "reading the source blocked on the pipe";
        }
        // Only photo rows may fail, never the last row, and only with the two keys a lost or
        // unreadable source gives.
        for (const auto& [row, key] : events.failures) {
            EXPECT_LT(row, c.rows);
            EXPECT_TRUE(key == "PathNotFile" || key == "ConversionFailure") << key.toStdString();
        }
        EXPECT_EQ(events.finishes, 1);
        // With the fake engine nothing is listed, so only the count and the single finish are
        // checked for it.
        EXPECT_EQ(events.count, static_cast<int32_t>(events.outputs.size()));
        if (!c.convert)
            continue;
        // With the real engine every row either fails or writes its one image, and the untouched
        // last row is the last output.
        EXPECT_EQ(events.failures.size() + events.outputs.size(), jobs.size());
        ASSERT_FALSE(events.outputs.empty());
        EXPECT_EQ(events.outputs.back().first, c.rows);
    }
}

// A file that exists but may not be read says so, rather than "not found".
// The worker runs in a child process; as root it drops to nobody first, for
// whom permissions count.
void convertWithoutReadPermission(const std::string& root)
{
    // `_Exit` ends the child at once with code 1 and the reason on stderr, without running the
    // parent's destructors or exit handlers in the child.
    const auto fail = [](const char* what) {
        std::fprintf(stderr, "%s\n", what);
        std::_Exit(1);
    };
    // The group is dropped before the user, since after `setuid` the process could no longer
    // change its group.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
        fail("cannot drop to nobody");
    const QString src = QString::fromStdString(root + "/src");
    // "locked" exists with no permissions, "gone" does not exist and "open" is readable.
    const std::vector<ConversionJob> jobs = {{true, src + "/locked.heic", src, "locked"},
                                             {true, src + "/gone.heic", src, "gone"},
                                             {true, src + "/open.heic", src, "open"}};
    ConversionSettings settings;
    settings.CachePath = QString::fromStdString(root + "/cache");
    settings.SavePath = QString::fromStdString(root + "/out");
    RunFlags flags;
    Recorder events;
    const LogCapture log;
    ConversionWorker(jobs, settings, {ConversionWorker::defaultEngine(), nullptr, PlainOutputWriter::factory()}, flags,
                     events)
        .Photoveer();
    // The locked file opens neither way, but `isDenied` tells it apart from the missing one.
    const std::vector<std::pair<int, QString>> expected = {{0, "FileNotReadable"}, {1, "PathNotFile"}};
    if (events.failures != expected)
        fail("wrong failure keys");
    if (events.count != 1)
        fail("the readable file was not converted");
    // The first log line must carry the permission error of the locked file.
    if (log.lines().isEmpty() || !log.lines()[0].contains(jobs[0].HeicPath + QStringLiteral(": Permission denied")))
        fail(qPrintable(QStringLiteral("log: ") + log.lines().join(QLatin1Char('|'))));
    // Only this exit code passes `EXPECT_EXIT`; any earlier failure exits with 1.
    std::_Exit(0);
}

TEST_F(ConversionWorkerTest, ASourceWithoutReadPermissionIsReportedAsUnreadable)
{
    source("locked", {{}});
    source("open", {{}});
    for (const char* folder : {"cache", "out"})
        std::filesystem::create_directories(dir.file(folder));
    // Reachable by the unprivileged child: folders open, the locked file closed to everyone.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.file("src").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.file("src/open.heic").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(dir.file("src/locked.heic").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.file("cache").c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.file("out").c_str(), 0777), 0);
    // The death test runs the function in a child process, so the drop of user never reaches the
    // test process itself.
    EXPECT_EXIT(convertWithoutReadPermission(dir.path().string()), testing::ExitedWithCode(0), "");
}

TEST_F(ConversionWorkerTest, AFolderThatCannotBeMadeFailsOnlyItsRow)
{
    ConversionJob blocked = source("blocked", {{}});
    const ConversionJob fine = source("fine", {{}});
    { QFile file(QString::fromStdString(dir.file("plain-file"))); ASSERT_TRUE(file.open(QIODevice::WriteOnly)); }
    // With `SavePath` empty the output folder is the row's `OriginalFilePath`, here under a plain
    // file, so `createDirectory` fails for that row only.
    blocked.OriginalFilePath = QString::fromStdString(dir.file("plain-file/sub"));
    run({blocked, fine});
    const std::vector<std::pair<int, QString>> expected = {{0, "FileNotThereTitle"}};
    EXPECT_EQ(events.failures, expected);
    ASSERT_EQ(events.outputs.size(), 1u);
    EXPECT_EQ(events.outputs[0].first, 1);
    EXPECT_EQ(events.count, 1);
    // That row leaves the loop before its temporary is removed; `RowExit` deletes it, which the
    // empty cache proves.
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

TEST_F(ConversionWorkerTest, AFailedWriteCountsNothingAndStillDeletesTheTemporaryFiles)
{
    const ConversionJob pair = source("pair", {{}, {.seed = 1}});
    // Each of the two images fails its write, so row 0 gets two "SaveFileFailure" events and
    // nothing is counted.
    services.writerFactory = [](const QByteArray&, bool) { return std::make_unique<FailingWriter>(); };
    run({pair});
    const std::vector<std::pair<int, QString>> expected = {{0, "SaveFileFailure"}, {0, "SaveFileFailure"}};
    EXPECT_EQ(events.failures, expected);
    EXPECT_EQ(events.count, 0);
    EXPECT_EQ(events.finishes, 1);
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
    // Nothing of the failed writes is left beside the source.
    EXPECT_EQ(entries(dir.file("src")), QStringList{"pair.heic"});
}

TEST_F(ConversionWorkerTest, AStopBetweenRowsEndsWithTheStopAndNoCount)
{
    const std::vector<ConversionJob> jobs = {source("first", {{}}), source("second", {{}}), source("third", {{}})};
    int pauses = 0;
    // The pause runs before each row, so the second call comes before row 1: only row 0 converts,
    // then the stop is reported and `finished` never comes.
    services.pause = [&] {
        if (++pauses == 2)
            flags.stopRequested = true;
    };
    run(jobs);
    EXPECT_EQ(events.stops, 1);
    EXPECT_EQ(events.finishes, 0);
    ASSERT_EQ(events.outputs.size(), 1u);
    EXPECT_EQ(events.outputs[0].first, 0);
}

// Stands in for a writer that holds something per row (the EXIF block).
struct CountingWriter : OutputWriter {
    explicit CountingWriter(int& alive) : alive_(alive) { ++alive_; }
    ~CountingWriter() override { --alive_; }
    bool write(const OutputFile& file) override { return PlainOutputWriter().write(file); }
    int& alive_;
};

TEST_F(ConversionWorkerTest, EachRowGetsItsOwnWriterReleasedOnEveryExit)
{
    {
        QFile text(QString::fromStdString(dir.file("src/text.heic")));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a HEIF file");
    }
    const ConversionJob good = source("good", {{}, {.seed = 1}});
    int alive = 0;
    std::vector<std::pair<qsizetype, bool>> made;
    // Zero here means the previous row's writer was destroyed before the next one was made; each
    // call records the source size and the EXIF flag it was given.
    services.writerFactory = [&](const QByteArray& bytes, bool exif) {
        EXPECT_EQ(alive, 0); // the previous row's writer is gone
        made.emplace_back(bytes.size(), exif);
        return std::make_unique<CountingWriter>(alive);
    };
    settings.bExif = true;
    run({job("text"), good});
    EXPECT_EQ(alive, 0);
    ASSERT_EQ(made.size(), 2u);
    // The writer is made from the 15 source bytes even though the engine then refuses them, since
    // the factory is called before the engine.
    EXPECT_EQ(made[0], std::make_pair(qsizetype(15), true));
    EXPECT_EQ(made[1].first, QFileInfo(good.HeicPath).size());
    // Both images of "good" are written through its writer.
    EXPECT_EQ(events.count, 2);
}

TEST_F(ConversionWorkerTest, AnOutputNameAlreadyTakenIsNeverOverwritten)
{
    // Two sources of one name into one folder within one second.
    std::filesystem::create_directories(dir.file("src/other"));
    const ConversionJob first = source("photo", {{.width = 64, .height = 48}});
    HeifFixture::write(dir.file("src/other/photo.heic"), {{.width = 32, .height = 16}});
    ConversionJob second = first;
    second.HeicPath = QString::fromStdString(dir.file("src/other/photo.heic"));
    settings.SavePath = QString::fromStdString(dir.file("out"));
    // Row 0 takes "1000"; row 1 draws "1000" again, finds it taken, waits 100 ms and draws "2000".
    std::vector<QString> stamps = {"1000", "1000", "2000"};
    size_t next = 0;
    // Past the end of the list the last stamp is returned again and again.
    timestamp = [&] { return stamps[std::min(next++, stamps.size() - 1)]; };
    run({first, second});
    ASSERT_TRUE(events.failures.empty());
    ASSERT_EQ(events.outputs.size(), 2u);
    EXPECT_EQ(events.outputs[0].second, *settings.SavePath + "/photo_1000.JPG");
    EXPECT_EQ(events.outputs[1].second, *settings.SavePath + "/photo_2000.JPG"); // waited for the next second
    EXPECT_EQ(ImageRep::decode(readFile(events.outputs[0].second)).size(), QSize(64, 48));
    EXPECT_EQ(ImageRep::decode(readFile(events.outputs[1].second)).size(), QSize(32, 16));

    // A clock that does not move on: the row fails, the file there is kept.
    events = Recorder();
    // `next` is already past the new list, so every call returns "2000": `freeName` makes 25 tries
    // with 24 waits of 100 ms, about 2.4 seconds, and fails.
    stamps = {"2000"};
    settings.SaveSuff = "PNG";
    const QString taken = *settings.SavePath + "/photo_2000.PNG";
    QFile file(taken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The existing file must still hold these bytes after the run.
    file.write("a file of the user's");
    file.close();
    const LogCapture log;
    run({first});
    const std::vector<std::pair<int, QString>> expected = {{0, "SaveFileFailure"}};
    EXPECT_EQ(events.failures, expected);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains(taken + " is taken")) << log.lines()[0].toStdString();
    EXPECT_EQ(readFile(taken), "a file of the user's");
    EXPECT_EQ(events.count, 0);
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

// Stands in for another instance converting the same photo into the same
// folder: its file appears at the chosen name just before the write.
class SquattingWriter : public OutputWriter {
public:
    SquattingWriter(std::unique_ptr<OutputWriter> writer, int& squats, std::vector<QString>& taken)
        : writer_(std::move(writer)), squats_(squats), taken_(taken)
    {
    }
    bool write(const OutputFile& file) override
    {
        // `NewOnly` creates the file only if the name is free; when it cannot, the write reports
        // failure without calling the inner writer.
        if (squats_ > 0) {
            --squats_;
            QFile other(file.finalPath);
            if (!other.open(QIODevice::NewOnly) || other.write("the other instance's photo") <= 0)
                return false;
            // The name is taken before the inner writer runs, so that writer finds it already
            // there and must not replace it.
            taken_.push_back(file.finalPath);
        }
        return writer_->write(file);
    }

private:
    std::unique_ptr<OutputWriter> writer_;
    int& squats_;
    std::vector<QString>& taken_;
};

TEST_F(ConversionWorkerTest, ANameTakenBeforeTheWriteIsLeftForAnotherFreeName)
{
    const ConversionJob photo = source("photo", {{.width = 64, .height = 48}});
    settings.SavePath = QString::fromStdString(dir.file("out"));
    const struct {
        const char* SaveSuff;
        int squats; // names taken, one before each write
        bool written;
    } cases[] = {{"JPG", 1, true}, {"PNG", 2, true}, {"TIFF", 1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.SaveSuff);
        events = Recorder();
        settings.SaveSuff = c.SaveSuff;
        int squats = c.squats;
        std::vector<QString> taken;
        services.writerFactory = [&](const QByteArray& bytes, bool exif) {
            // The squatter wraps the EXIF writer made for the row, so the real write happens
            // whenever no squat is left.
            return std::make_unique<SquattingWriter>(ExifOutputWriter::factory()(bytes, exif), squats, taken);
        };
        int stamp = 1000;
        // Each name drawn gets the next stamp, so `freeName` finds a free name at once and the
        // final stamp is the one the output carries.
        timestamp = [&] { return QString::number(++stamp); };
        const LogCapture log;
        run({photo});
        for (const QString& name : taken)
            EXPECT_EQ(readFile(name), "the other instance's photo");
        EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
        if (!c.written) {
            const std::vector<std::pair<int, QString>> expected = {{0, "SaveFileFailure"}};
            EXPECT_EQ(events.failures, expected);
            ASSERT_EQ(log.lines().size(), 1);
            ASSERT_FALSE(taken.empty());
            EXPECT_TRUE(log.lines()[0].contains(taken.back() + " not written")) << log.lines()[0].toStdString();
            continue;
        }
        EXPECT_TRUE(events.failures.empty());
        ASSERT_EQ(events.outputs.size(), 1u);
        EXPECT_EQ(taken.size(), size_t(c.squats));
        EXPECT_EQ(events.outputs[0].second, *settings.SavePath + QStringLiteral("/photo_%1.%2").arg(stamp).arg(c.SaveSuff));
        EXPECT_EQ(ImageRep::decode(readFile(events.outputs[0].second)).size(), QSize(64, 48));
    }
}

// The engine could not write its file into a full cache folder: the row is
// logged with that write's own error, not with the missing file it left.
TEST_F(ConversionWorkerTest, AFullCacheIsLoggedWithTheWritesOwnError)
{
    const std::vector<ConversionJob> jobs = {source("photo", {{}})};
    const LogCapture log;
    {
        // The limit covers only the run; the expected reason is the text of EFBIG, which
        // `convertListedFiles` takes from the engine's `failures` entry in place of its default
        // "empty".
        const testing_support::FileSizeLimit limit(256);
        run(jobs);
    }
    const std::vector<std::pair<int, QString>> expected = {{0, "ConversionFailure"}};
    EXPECT_EQ(events.failures, expected);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains(jobs[0].HeicPath + ": image 0: " + QString::fromLocal8Bit(std::strerror(EFBIG))))
        << log.lines()[0].toStdString();
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

TEST_F(ConversionWorkerTest, ARowThatThrowsFailsAloneAndLeavesNoFiles)
{
    const std::vector<ConversionJob> jobs = {source("huge", {{}}), source("fine", {{}})};
    const ConversionWorker::Engine engine = ConversionWorker::defaultEngine();
    services.engine = [&](const std::string& input, const std::string& output, std::vector<std::string>& written,
                          std::vector<std::string>& failures, int32_t quality) {
        const bool ok = engine(input, output, written, failures, quality);
        // The throw comes after the engine has listed its files, so only `RowExit` running during
        // unwinding can delete them.
        if (input.find("huge") != std::string::npos)
            throw std::bad_alloc(); // after the engine has listed its files
        return ok;
    };
    run(jobs);
    const std::vector<std::pair<int, QString>> expected = {{0, "ConversionFailure"}};
    EXPECT_EQ(events.failures, expected);
    ASSERT_EQ(events.outputs.size(), 1u);
    EXPECT_EQ(events.outputs[0].first, 1);
    EXPECT_EQ(events.finishes, 1);
    // `convertRowSafely` turns the throw into "ConversionFailure", and the next row is still
    // converted.
    EXPECT_EQ(flags.currentRow, -1);
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

TEST_F(ConversionWorkerTest, TheEngineWorksAtJpgQualityOnlyWhenItsJpegIsTheOutput)
{
    const struct {
        const char* SaveSuff;
        float ImageZooming;
        int32_t nQuality;
        int32_t engineQuality;
    } cases[] = {{"JPG", 1.0f, 50, 50},   {"JPG", 1.0f, 100, 100}, {"JPG", 0.5f, 50, 100}, {"PNG", 1.0f, 50, 100},
                 {"BMP", 1.0f, 10, 100},  {"TIFF", 1.0f, 50, 100}, {"JPEG", 1.0f, 50, 100}};
    const ConversionJob photo = source("photo", {{.width = 64, .height = 48}});
    const ConversionWorker::Engine engine = ConversionWorker::defaultEngine();
    std::vector<int32_t> asked;
    services.engine = [&](const std::string& input, const std::string& output, std::vector<std::string>& written,
                          std::vector<std::string>& failures, int32_t quality) {
        asked.push_back(quality);
        return engine(input, output, written, failures, quality);
    };
    // The first non-JPG output is the reference every later non-JPG output must equal pixel for
    // pixel, whatever `nQuality` says.
    QImage lossless;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SaveSuff << " at " << c.nQuality << " scale " << c.ImageZooming);
        asked.clear();
        events = Recorder();
        settings.SaveSuff = c.SaveSuff;
        settings.ImageZooming = c.ImageZooming;
        settings.nQuality = c.nQuality;
        settings.SavePath = QString::fromStdString(dir.file(std::string("out-") + c.SaveSuff));
        run({photo});
        // The engine is called once per row with the expected quality.
        EXPECT_EQ(asked, std::vector<int32_t>{c.engineQuality});
        ASSERT_EQ(events.outputs.size(), 1u);
        const QImage image = ImageRep::decode(readFile(events.outputs[0].second)).image().convertToFormat(
            QImage::Format_RGB32);
        // Every lossless format holds the pixels of the full-quality JPEG.
        if (QString(c.SaveSuff) != "JPG") {
            if (lossless.isNull())
                lossless = image;
            EXPECT_EQ(image, lossless);
        }
        QFile::remove(events.outputs[0].second);
    }
}

TEST_F(ConversionWorkerTest, TheTickIsReadWhenTheWorkerReachesTheRow)
{
    std::vector<ConversionJob> jobs = {source("first", {{}}), source("second", {{}}), source("third", {{}}),
                                       source("fourth", {{}})};
    // `selected()` reads the tick when the worker reaches the row, not when the run starts.
    std::atomic<bool> ticks[4] = {true, true, false, true};
    for (size_t i = 0; i < jobs.size(); ++i)
        jobs[i].tick = [&ticks, i] { return ticks[i].load(); };
    int pauses = 0;
    services.pause = [&] {
        // The second pause runs just before row 1, so row 1 is skipped and row 2, unticked at the
        // start, is converted.
        if (++pauses == 2) { // after the first row, as a user would tick and untick
            ticks[1] = false;
            ticks[2] = true;
        }
    };
    run(jobs);
    ASSERT_EQ(events.outputs.size(), 3u);
    EXPECT_EQ(events.outputs[0].first, 0);
    EXPECT_EQ(events.outputs[1].first, 2);
    EXPECT_EQ(events.outputs[2].first, 3);
    EXPECT_EQ(events.count, 3);
}

TEST_F(ConversionWorkerTest, TheDepthImageTheEngineWritesIsDeletedWithTheRow)
{
    // A fixture with a depth image, for which the engine writes a file it does not list.
    std::filesystem::copy_file(HeifFixture::depthFile(), dir.file("src/depth.heic"));
    bool depthSeen = false;
    const ConversionWorker::Engine engine = ConversionWorker::defaultEngine();
    services.engine = [&](const std::string& input, const std::string& output, std::vector<std::string>& written,
                          std::vector<std::string>& failures, int32_t quality) {
        const bool ok = engine(input, output, written, failures, quality);
        // Checked right after the engine, before `RowExit` deletes it.
        depthSeen = QFile::exists(QString::fromStdString(dir.file("cache/.Photov/temp-depth.hevc")));
        return ok;
    };
    run({job("depth")});
    EXPECT_TRUE(depthSeen);
    // The depth file never reaches the listed files, so only the photo becomes an output.
    ASSERT_EQ(events.outputs.size(), 1u); // the depth image is no output of the run
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

TEST_F(ConversionWorkerTest, APhotoAboveQtsDefaultLimitBecomesAPng)
{
    // 6720 x 5040 decoded at 4 bytes a pixel is more than the 128 MB Qt's
    // readers allow unless told otherwise.
    const ConversionJob large = source("large", {{.width = 6720, .height = 5040, .quick = true}});
    settings.SaveSuff = "PNG";
    run({large});
    EXPECT_TRUE(events.failures.empty()) << events.failures.front().second.toStdString();
    ASSERT_EQ(events.outputs.size(), 1u);
    const QByteArray png = readFile(events.outputs[0].second);
    ASSERT_TRUE(png.startsWith("\x89PNG") && png.size() > 24);
    // The size from the header: decoding it all again would only take time.
    EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + 16), 6720u);
    EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + 20), 5040u);
    EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
}

// A photo whose output name is as long as a folder entry may be is written
// in every way an output reaches its name, and the folder holds only it.
TEST_F(ConversionWorkerTest, AnOutputNameOfTheLongestLengthIsWritten)
{
    // 237 letters, "_", a 13-digit stamp, "." and a three-letter suffix make 237 + 1 + 13 + 1 + 3
    // = 255 characters.
    const std::string name(237, 'a');
    HeifImageSpec spec = {.width = 64, .height = 48};
    spec.exif = testing_support::ExifFixture::item(1, false);
    const ConversionJob photo = source(name, {spec});
    timestamp = [] { return QStringLiteral("1700000000000"); };
    const struct {
        const char* SaveSuff;
        float zoom;
        bool exif;
    } cases[] = {
        {"JPG", 1.0f, false}, {"JPG", 0.5f, false}, {"PNG", 1.0f, false}, {"BMP", 0.5f, false},
        {"JPG", 1.0f, true},  {"JPG", 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.SaveSuff << " at " << c.zoom << (c.exif ? " with EXIF" : ""));
        events = Recorder();
        settings.SaveSuff = c.SaveSuff;
        settings.ImageZooming = c.zoom;
        settings.bExif = c.exif;
        services.writerFactory = c.exif ? ExifOutputWriter::factory() : PlainOutputWriter::factory();
        settings.SavePath = QString::fromStdString(dir.file("out"));
        // Each case starts from an empty output folder, so the listing must hold only that case's
        // file and no leftover of the write.
        std::filesystem::remove_all(dir.file("out"));
        run({photo});
        EXPECT_TRUE(events.failures.empty());
        ASSERT_EQ(events.outputs.size(), 1u);
        const QString fileName = QString::fromStdString(name) + "_1700000000000." + c.SaveSuff;
        ASSERT_EQ(fileName.size(), 255);
        EXPECT_EQ(events.outputs[0].second, *settings.SavePath + "/" + fileName);
        EXPECT_EQ(entries(dir.file("out")), QStringList{fileName});
        const QSize size = c.zoom < 1.0f ? QSize(32, 24) : QSize(64, 48);
        EXPECT_EQ(ImageRep::decode(readFile(events.outputs[0].second)).size(), size);
        EXPECT_TRUE(entries(dir.file("cache/.Photov")).isEmpty());
    }
}

// With no row selected the run still finishes and sets the count from -1 to 0.
TEST_F(ConversionWorkerTest, NoSelectedRowFinishesWithZero)
{
    run({job("a", false), job("b", false)});
    EXPECT_EQ(events.finishes, 1);
    EXPECT_EQ(events.count, 0);
    EXPECT_TRUE(events.failures.empty());
}

} // namespace
