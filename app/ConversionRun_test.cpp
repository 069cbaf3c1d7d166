/*
 * Tests ConversionRun with a GatedEngine that writes a tiny JPEG on each call and can be held
 * inside that call. Holding it freezes the worker on one row, so a test can check the running,
 * stop and animation state while the worker waits. Reports reach the Recorder only while the Qt
 * event loop runs, because the run posts them to the main queue; QTest::qWait and qWaitFor provide
 * that loop. The cases cover a whole run, a stop during a row, the dots, two runs sharing one
 * cache folder, destroying a run mid-way, and the leftover sweep with the lock held and free.
 */
#include "app/ConversionRun.h"
#include "app/ConversionRunDelegate.h"
#include "app/PlainOutputWriter.h"

#include "platform/JpegCodec.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Recorder : ConversionRunDelegate {
    std::vector<std::pair<int, QString>> failures;
    std::vector<std::pair<int, QString>> outputs;
    std::vector<std::pair<int, int>> ticks;
    int stops = 0;
    int finishes = 0;
    // Stays -1 until a finish report arrives.
    int32_t count = -1;

    void conversionRowFailed(int row, const QString& key) override { failures.emplace_back(row, key); }
    void conversionRowWritten(int row, const QString& path) override { outputs.emplace_back(row, path); }
    void conversionRowAnimating(int row, int dots) override { ticks.emplace_back(row, dots); }
    void conversionStopped() override { ++stops; }
    void conversionFinished(int32_t written) override
    {
        ++finishes;
        count = written;
    }
    // Either end report counts, so waits on a stop and on a finish share one check.
    bool ended() const { return stops + finishes > 0; }
};

// An engine that writes one small JPEG per call and can be held inside a call.
class GatedEngine {
public:
    ConversionWorker::Engine engine()
    {
        // The lambda captures this, so the gate must outlive every run that uses it; the first
        // argument, the source, is never read.
        return [this](const std::string&, const std::string& output, std::vector<std::string>& written,
                      std::vector<std::string>&, int32_t) {
            ++calls;
            {
                // The path is recorded before the hold, so a test can read it while the call is
                // still held.
                std::lock_guard lock(mutex);
                outputs.push_back(output);
            }
            inside = true;
            // Spins on the worker's thread until the test clears held; inside tells the test the
            // worker got this far.
            while (held)
                std::this_thread::yield();
            inside = false;
            written.push_back(output);
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QFile file(QString::fromStdString(output));
            // Succeeds only if the JPEG really landed at the output path, which written then
            // names.
            return file.open(QIODevice::WriteOnly) && file.write(JpegCodec::encode(image, 90)) > 0;
        };
    }
    std::atomic<bool> held{false};
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    std::mutex mutex;
    std::vector<std::string> outputs;
};

class ConversionRunTest : public testing::Test {
protected:
    ConversionRunTest()
    {
        std::filesystem::create_directories(dir.file("cache"));
        settings.CachePath = QString::fromStdString(dir.file("cache"));
        settings.SavePath = QString::fromStdString(dir.file("out"));
        run.setServices({gate.engine(), nullptr, PlainOutputWriter::factory()});
    }

    std::vector<ConversionJob> jobs(int n)
    {
        std::vector<ConversionJob> list;
        for (int i = 0; i < n; ++i) {
            const std::string name = "row" + std::to_string(i);
            QFile source(QString::fromStdString(dir.file(name + ".heic")));
            EXPECT_TRUE(source.open(QIODevice::WriteOnly));
            source.write("source bytes");
            // No tick callback is set, so selected() falls back to isSelect, which is true here.
            list.push_back({true, QString::fromStdString(dir.file(name + ".heic")), QString::fromStdString(dir.path().string()),
                            QString::fromStdString(name)});
        }
        return list;
    }

    // qWaitFor spins the event loop, which is what delivers the posted reports, and gives up after
    // ten seconds.
    void waitUntilEnded() { ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.ended(); }, 10000)); }

    // Members are destroyed in reverse order, so run goes first and its destructor joins the
    // worker before recorder, gate and the temporary folder are gone.
    testing_support::TempDir dir;
    ConversionSettings settings;
    GatedEngine gate;
    Recorder recorder;
    ConversionRun run{recorder};
};

TEST_F(ConversionRunTest, ReportsReachTheDelegateOnTheGuiThreadAndEndTheRun)
{
    ASSERT_TRUE(run.start(jobs(2), settings));
    EXPECT_TRUE(run.isRunning());
    EXPECT_FALSE(run.isStopTo());
    waitUntilEnded();
    EXPECT_EQ(recorder.finishes, 1);
    EXPECT_EQ(recorder.count, 2);
    ASSERT_EQ(recorder.outputs.size(), 2u);
    EXPECT_EQ(recorder.outputs[1].first, 1);
    EXPECT_FALSE(run.isRunning());
    // Idle again, so isStopTo is true without any stop request.
    EXPECT_TRUE(run.isStopTo());
}

TEST_F(ConversionRunTest, StoppingStaysRunningUntilTheWorkerHasLeftAndRefusesASecondStart)
{
    gate.held = true;
    ASSERT_TRUE(run.start(jobs(3), settings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.inside.load(); }, 5000));
    // The worker is held inside row 0's engine call.
    EXPECT_EQ(run.currentRow(), 0);

    run.stop();
    EXPECT_TRUE(run.isStopTo());
    EXPECT_TRUE(run.isRunning()); // the worker is still inside row 0
    // Refused: a stopping run still counts as running.
    EXPECT_FALSE(run.start(jobs(1), settings));
    QTest::qWait(50);
    // Fifty milliseconds of event loop with the worker held brings no end report.
    EXPECT_FALSE(recorder.ended());

    gate.held = false;
    waitUntilEnded();
    EXPECT_EQ(recorder.stops, 1);
    EXPECT_EQ(recorder.finishes, 0);
    // A single engine call shows that the stop was seen before row 1 began.
    EXPECT_EQ(gate.calls, 1);
    ASSERT_EQ(recorder.outputs.size(), 1u); // the row in hand is finished
    EXPECT_FALSE(run.isRunning());
    EXPECT_TRUE(run.start(jobs(1), settings));
    waitUntilEnded();
}

TEST_F(ConversionRunTest, AnimationShowsOneToThreeDotsForTheWorkingRowOnly)
{
    run.UpdateStateTimerEvent();
    EXPECT_TRUE(recorder.ticks.empty()); // no row in hand

    gate.held = true;
    std::vector<ConversionJob> list = jobs(2);
    // Row 0 is unticked, so the worker skips it and the held call belongs to row 1.
    list[0].isSelect = false;
    ASSERT_TRUE(run.start(list, settings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.inside.load(); }, 5000));
    for (int i = 0; i < 5; ++i)
        run.UpdateStateTimerEvent();
    const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 2}, {1, 3}, {1, 3}, {1, 1}};
    EXPECT_EQ(recorder.ticks, expected);

    run.startAnimation();
    EXPECT_TRUE(run.isAnimating());
    gate.held = false;
    waitUntilEnded();
    // ended(), run by the end report, stopped the timer.
    EXPECT_FALSE(run.isAnimating());
}

TEST_F(ConversionRunTest, ASecondRunOnTheSameCacheKeepsItsTemporaryFilesApart)
{
    gate.held = true;
    ASSERT_TRUE(run.start(jobs(1), settings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.inside.load(); }, 5000));

    GatedEngine otherGate;
    Recorder otherRecorder;
    ConversionRun other(otherRecorder);
    other.setServices({otherGate.engine(), nullptr, PlainOutputWriter::factory()});
    ConversionSettings otherSettings = settings;
    otherSettings.SavePath = QString::fromStdString(dir.file("other-out"));
    // The first run holds run.lock, so this run, in the same process, gets a private folder under
    // the cache.
    ASSERT_TRUE(other.start(jobs(1), otherSettings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherRecorder.ended(); }, 10000));
    ASSERT_EQ(otherGate.outputs.size(), 1u);
    EXPECT_NE(otherGate.outputs[0], gate.outputs[0]);
    EXPECT_EQ(gate.outputs[0], dir.file("cache") + "/temp.hevc"); // the first run keeps the usual name
    EXPECT_EQ(otherRecorder.count, 1);

    gate.held = false;
    waitUntilEnded();
    EXPECT_EQ(recorder.count, 1);
    // An empty cache means run.lock went with the released lock, ended() removed the other run's
    // private folder, and no temporary file is left.
    EXPECT_TRUE(QDir(QString::fromStdString(dir.file("cache")))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

TEST_F(ConversionRunTest, DestroyingARunningRunWaitsForItsThread)
{
    auto early = std::make_unique<ConversionRun>(recorder);
    // This run shares the fixture's recorder and gate; the 5 ms pause keeps the 50 rows from all
    // finishing before the reset.
    early->setServices({gate.engine(), [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); },
                        PlainOutputWriter::factory()});
    ASSERT_TRUE(early->start(jobs(50), settings));
    // The destructor sets the stop flag and joins the thread before it returns.
    early.reset();
    QTest::qWait(20); // reports queued by the worker are dropped, not delivered to a dead object
    // Fewer than 50 calls means the stop ended the run early.
    EXPECT_LT(gate.calls, 50);
}

// The id of a process that has ended.
qint64 endedProcess()
{
    // Forks a child that exits at once and reaps it, so the returned id names no running process.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

TEST_F(ConversionRunTest, LeftoversOfAKilledRunAreClearedUnlessAnotherRunHoldsTheFolder)
{
    namespace fs = std::filesystem;
    const fs::path cache = dir.file("cache");
    const auto touch = [](const fs::path& path) { QFile file(QString::fromStdString(path.string())); return file.open(QIODevice::WriteOnly); };
    const QString deadFolder = QStringLiteral("%1-7f00aa").arg(endedProcess());
    const QString liveFolder = QStringLiteral("%1-7f00bb").arg(QCoreApplication::applicationPid());
    const auto makeLeftovers = [&] {
        for (const char* name : {"temp.hevc", "temp-2.hevc", "temp-depth.hevc", ".temp.hevc.00c0ffee00c0ffee.part",
                                 "temp.hevc.exif", "temp-2.hevc.exif", "temp.hevc.Ab12Cd", "notes.txt",
                                 "temp.hevc.keep"})
            ASSERT_TRUE(touch(cache / name));
        ASSERT_TRUE(touch(dir.file("outside.jpg")));
        // A link with a temporary name pointing outside the cache: the sweep must delete the link
        // and keep its target.
        fs::create_symlink(dir.file("outside.jpg"), cache / "temp-1.hevc");
        for (const QString& folder : {deadFolder, liveFolder}) {
            fs::create_directories(cache / folder.toStdString());
            ASSERT_TRUE(touch(cache / folder.toStdString() / "temp.hevc"));
        }
    };
    const auto listing = [&] {
        QStringList names = QDir(QString::fromStdString(cache.string()))
                                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    };
    makeLeftovers();
    const QStringList everything = listing();

    {
        // Another process converting now: its files are not leftovers.
        QLockFile other(QString::fromStdString((cache / "run.lock").string()));
        // This process holds the lock and is running, so clearLeftovers' tryLock fails and nothing
        // may change.
        ASSERT_TRUE(other.tryLock(0));
        ConversionRun::clearLeftovers(QString::fromStdString(cache.string()));
        QStringList now = listing();
        // run.lock belongs to the held lock and was not in the first listing.
        now.removeAll("run.lock");
        EXPECT_EQ(now.join(' ').toStdString(), everything.join(' ').toStdString());
    }

    ConversionRun::clearLeftovers(QString::fromStdString(cache.string()));
    // Kept are the live process's folder and the two names that match no pattern.
    QStringList kept{liveFolder, "notes.txt", "temp.hevc.keep"};
    kept.sort();
    EXPECT_EQ(listing().join(' ').toStdString(), kept.join(' ').toStdString());
    EXPECT_TRUE(fs::exists(dir.file("outside.jpg")));
    EXPECT_TRUE(fs::exists(cache / liveFolder.toStdString() / "temp.hevc"));
}

} // namespace
