#pragma once

#include "app/ConversionJob.h"
#include "app/ConversionSettings.h"
#include "app/ConversionWorker.h"
#include "app/RunFlags.h"

#include <QObject>
#include <QTimer>

#include <QLockFile>

#include <memory>
#include <thread>
#include <vector>

class ConversionRunDelegate;

// The conversion run seen from the GUI thread: starts the worker thread on a
// snapshot of the rows, passes its reports to the delegate through the main
// queue, animates the working row and takes stop requests.
//
// Idle -> Running (start) -> Stopping (stop) -> Idle. The run counts as
// running until the worker's last report (stop or end) has been handled, so
// a second run can never share the first one's temporary files.
class ConversionRun : public QObject {
    Q_OBJECT
public:
    explicit ConversionRun(ConversionRunDelegate& delegate, QObject* parent = nullptr);
    ~ConversionRun() override;

    // Removes what runs killed part-way left in the cache folder: the engine's
    // temporary files and the private folders of processes that are gone.
    // Nothing is touched while a run of another process holds the folder.
    static void clearLeftovers(const QString& cachePath);

    // Engine, pause and output writer of the next runs (tests shorten the pause).
    void setServices(ConversionWorker::Services services);
    const ConversionWorker::Services& services() const { return services_; }

    // False, and nothing happens, while a run is going on or stopping.
    bool start(std::vector<ConversionJob> jobs, ConversionSettings settings);
    // Asks the worker to end before its next row.
    void stop();

    bool isRunning() const { return running_; }
    // True when idle and once a stop was asked for.
    bool isStopTo() const { return !running_ || flags_->stopRequested; }
    // Snapshot index of the row being worked on, -1 for none.
    int currentRow() const { return flags_->currentRow; }

    // The 0.1 s row animation; the controller starts it with the run and stops it at the end.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return UpdateStateTimer_.isActive(); }
    // One animation tick.
    void UpdateStateTimerEvent();

private:
    class Bridge;
    void ended();
    QString claimCacheFolder(const QString& cachePath);

    ConversionRunDelegate& delegate_;
    ConversionWorker::Services services_;
    std::shared_ptr<RunFlags> flags_;
    std::unique_ptr<Bridge> bridge_;
    std::unique_ptr<ConversionWorker> worker_;
    std::thread PhotoveerThread_;
    // Held for a run: another process converting at the same time works in
    // a folder of its own instead of overwriting our temporary files.
    std::unique_ptr<QLockFile> cacheLock_;
    QString privateCache_;
    QTimer UpdateStateTimer_;
    int animationCounter_ = 0;
    bool running_ = false;
};
