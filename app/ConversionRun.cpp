/*
 * Runs one conversion at a time from the GUI thread. start() claims a cache folder, builds a
 * ConversionWorker over the job snapshot and runs its Photoveer() on its own thread. A fresh
 * RunFlags is shared by both threads for the stop request and the current row. Bridge re-posts
 * each worker report to the main queue, and the stop or finish report calls ended(), which joins
 * the thread and releases the cache before the delegate hears of the end. A 100 ms timer reads the
 * current row to drive the dot animation, and clearLeftovers uses the same run.lock to leave alone
 * a folder that another process is converting in.
 */
#include "app/ConversionRun.h"

#include "app/ConversionEvents.h"
#include "app/ConversionRunDelegate.h"
#include "app/ExifOutputWriter.h"

#include "platform/MainQueue.h"
#include "platform/ProcessInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QRegularExpression>

// Hands the worker's reports to the GUI thread. A report that arrives after
// the run object is gone is dropped.
class ConversionRun::Bridge : public ConversionEvents {
public:
    explicit Bridge(ConversionRun* run) : run_(run) {}

    void rowFailed(int row, const QString& key) override
    {
        post([row, key](ConversionRun& run) { run.delegate_.conversionRowFailed(row, key); });
    }
    void fileWritten(int row, const QString& path) override
    {
        post([row, path](ConversionRun& run) { run.delegate_.conversionRowWritten(row, path); });
    }
    void stopped() override
    {
        // ended() runs before the delegate call, so the delegate already sees isRunning() false
        // and may start the next run at once.
        post([](ConversionRun& run) {
            run.ended();
            run.delegate_.conversionStopped();
        });
    }
    void finished(int32_t count) override
    {
        post([count](ConversionRun& run) {
            run.ended();
            run.delegate_.conversionFinished(count);
        });
    }

private:
    void post(std::function<void(ConversionRun&)> block)
    {
        // Only the guard is captured; once the run is destroyed it reads null and the report is
        // dropped instead of reaching freed memory.
        QPointer<ConversionRun> run = run_;
        MainQueue::async([run, block = std::move(block)] {
            if (run)
                block(*run);
        });
    }

    ConversionRun* run_;
};

ConversionRun::ConversionRun(ConversionRunDelegate& delegate, QObject* parent)
    : QObject(parent), delegate_(delegate),
      services_{ConversionWorker::defaultEngine(), ConversionWorker::defaultPause(), ExifOutputWriter::factory()},
      flags_(std::make_shared<RunFlags>()), bridge_(std::make_unique<Bridge>(this))
{
    UpdateStateTimer_.setInterval(100);
    connect(&UpdateStateTimer_, &QTimer::timeout, this, &ConversionRun::UpdateStateTimerEvent);
}

ConversionRun::~ConversionRun()
{
    // Stop, then join: destroying a joinable std::thread terminates the program, and the worker
    // uses flags_ and bridge_, which must outlive it; rmdir removes the private folder only when
    // it is empty.
    flags_->stopRequested = true;
    if (PhotoveerThread_.joinable())
        PhotoveerThread_.join();
    if (!privateCache_.isEmpty())
        QDir().rmdir(privateCache_);
}

void ConversionRun::setServices(ConversionWorker::Services services)
{
    services_ = std::move(services);
}

bool ConversionRun::start(std::vector<ConversionJob> jobs, ConversionSettings settings)
{
    if (running_)
        return false;
    if (PhotoveerThread_.joinable())
        PhotoveerThread_.join();
    // A fresh RunFlags clears the last run's stop request and current row; the previous thread was
    // already joined, so nothing still reads the old one.
    flags_ = std::make_shared<RunFlags>();
    settings.CachePath = claimCacheFolder(settings.CachePath);
    // The worker keeps references to *flags_ and *bridge_; neither is replaced before ended() has
    // joined the thread and freed the worker.
    worker_ = std::make_unique<ConversionWorker>(std::move(jobs), std::move(settings), services_, *flags_, *bridge_);
    running_ = true;
    PhotoveerThread_ = std::thread([worker = worker_.get()] { worker->Photoveer(); });
    return true;
}

namespace {

QString lockPath(const QString& cachePath)
{
    return cachePath + QStringLiteral("/run.lock");
}

// The engine's files: temp.hevc, temp-2.hevc, temp-depth.hevc, the hidden
// files it writes them through, and what the run makes beside them: the copy
// with EXIF inserted (".exif") and the temporary file of a rewrite (six
// characters more).
bool isTemporaryFile(const QString& name)
{
    // For example "temp-2.hevc.exif" and "temp.hevc.Ab12Cd" match, but "temp.hevc.keep" does not,
    // because its suffix has four characters, not six.
    static const QRegularExpression kTemporary(
        QStringLiteral("^temp(-[0-9]+|-depth)?\\.hevc(\\.exif|\\.[A-Za-z0-9]{6})?$|^\\.temp.*\\.part$"));
    return kTemporary.match(name).hasMatch();
}

// A private folder ("<pid>-<hex>") whose process no longer runs.
bool isAbandonedFolder(const QString& name)
{
    static const QRegularExpression kPrivate(QStringLiteral("^([0-9]+)-[0-9a-f]+$"));
    const QRegularExpressionMatch match = kPrivate.match(name);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const qint64 pid = match.captured(1).toLongLong(&ok);
    return ok && !ProcessInfo::isRunning(pid);
}

} // namespace

void ConversionRun::clearLeftovers(const QString& cachePath)
{
    QLockFile lock(lockPath(cachePath));
    lock.setStaleLockTime(0); // only a lock whose process is gone is stale
    // The lock fails while any live process, this one included, holds it, and then nothing is
    // removed; on return the lock is released and run.lock is deleted.
    if (!lock.tryLock(0))
        return;
    QDir folder(cachePath);
    // run.lock matches neither pattern and stays; a directory with a temporary name is neither
    // removed nor entered.
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        // A link is removed itself, never followed.
        if (isTemporaryFile(entry.fileName()) && (entry.isSymLink() || !entry.isDir()))
            QFile::remove(entry.filePath());
        else if (!entry.isSymLink() && entry.isDir() && isAbandonedFolder(entry.fileName()))
            QDir(entry.filePath()).removeRecursively();
    }
}

QString ConversionRun::claimCacheFolder(const QString& cachePath)
{
    QDir().mkpath(cachePath);
    cacheLock_ = std::make_unique<QLockFile>(lockPath(cachePath));
    cacheLock_->setStaleLockTime(0); // only a lock whose process is gone is stale
    // The run works in the shared folder itself and holds the lock in cacheLock_ until ended().
    if (cacheLock_->tryLock(0))
        return cachePath;
    cacheLock_.reset();
    // The folder is named "<cachePath>/<pid>-<this run's address in hex>", so two runs of one
    // process also get separate folders, and the pid lets clearLeftovers tell whether the owner
    // still lives.
    privateCache_ = QStringLiteral("%1/%2-%3")
                        .arg(cachePath)
                        .arg(QCoreApplication::applicationPid())
                        .arg(reinterpret_cast<quintptr>(this), 0, 16);
    QDir().mkpath(privateCache_);
    return privateCache_;
}

void ConversionRun::stop()
{
    if (running_)
        flags_->stopRequested = true;
}

void ConversionRun::ended()
{
    // The worker's last report: its thread is returning.
    if (PhotoveerThread_.joinable())
        PhotoveerThread_.join();
    // The worker is freed only after the join, because the thread was running its Photoveer();
    // dropping the lock deletes run.lock.
    worker_.reset();
    cacheLock_.reset();
    if (!privateCache_.isEmpty())
        QDir().rmdir(privateCache_);
    privateCache_.clear();
    running_ = false;
    stopAnimation();
}

void ConversionRun::startAnimation()
{
    if (!UpdateStateTimer_.isActive())
        UpdateStateTimer_.start();
}

void ConversionRun::stopAnimation()
{
    UpdateStateTimer_.stop();
    // With the counter reset, the next run's first tick shows one dot.
    animationCounter_ = 0;
}

void ConversionRun::UpdateStateTimerEvent()
{
    const int row = flags_->currentRow;
    // With no row in hand nothing is shown, and the next row starts again at one dot.
    if (row < 0) {
        animationCounter_ = 0;
        return;
    }
    // Counter values 0, 1, 2, 3 give 1, 2, 3, 3 dots and then wrap, so five ticks show 1, 2, 3, 3,
    // 1.
    const int dots = animationCounter_ == 0 ? 1 : animationCounter_ == 1 ? 2 : 3;
    animationCounter_ = (animationCounter_ + 1) % 4;
    delegate_.conversionRowAnimating(row, dots);
}
