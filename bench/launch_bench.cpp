// Launch time of photoveer from process start to its converter window shown,
// with the analytics host refusing connections and with it never answering.
// The second must stay within the launch report budget plus one second.
//
//   launch_bench [path/to/photoveer] [runs]
#include "app/AppDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The app's launch report budget in seconds; one second is added to it for the pass limit of the
// never-answering case.
constexpr double kReportBudgetSeconds =
    std::chrono::duration<double>(AppDelegate::kLaunchReportBudget).count();

// A port on 127.0.0.1 that accepts connections into its backlog and never
// reads or answers; with `listening` false, a port that refuses.
class Loopback {
public:
    // Binds to port 0 on loopback so the kernel picks a free port, which getsockname reads back. A
    // failed step is only reported, and the port read back may then be 0. Without listening, the
    // socket is closed once the port is known, so connections to that now unbound port are
    // refused.
    explicit Loopback(bool listening)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            (listening && ::listen(fd_, 16) != 0))
            std::fprintf(stderr, "cannot set up a loopback port\n");
        port_ = ntohs(address.sin_port);
        if (!listening) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Loopback()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Not copyable: each object owns its descriptor and closes it once.
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Seconds from start to exit of one launch in a fresh home folder; none when it failed.
std::optional<double> launchSeconds(const QString& program, int port)
{
    // A fresh temporary home per launch, so settings and caches from an earlier run cannot shorten
    // a later one; it is deleted when the function returns.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so values from the caller's environment do not reach the launched app.
    for (const char* name : {"PHOTOVEER_ANALYTICS_HOST", "PHOTOVEER_UPDATE_URL"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    // Lets the app create and show its window without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PHOTOVEER_SERVER_BASE"), QStringLiteral("http://127.0.0.1:%1").arg(port));
    // The app quits once its window is shown, so start-to-exit time stands for launch to window
    // shown.
    environment.insert(QStringLiteral("PHOTOVEER_QUIT_AFTER_SHOWN"), QStringLiteral("1"));

    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    // A launch that runs past 60 s, ends abnormally or exits non-zero is killed and counts as
    // failed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

std::optional<double> median(const QString& program, bool listening, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // A new port for each launch, so nothing queued by an earlier run carries over.
        Loopback host(listening);
        const std::optional<double> seconds = launchSeconds(program, host.port());
        // One failed launch makes the whole series fail.
        if (!seconds)
            return std::nullopt;
        times.push_back(*seconds);
    }
    std::sort(times.begin(), times.end());
    // The upper middle value: for four sorted times a, b, c, d it returns c.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString program = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                     : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../app/photoveer"));
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no photoveer at %s\n", qPrintable(program));
        return 2;
    }

    const std::optional<double> refused = median(program, false, runs);
    const std::optional<double> silent = median(program, true, runs);
    if (!refused || !silent) {
        std::fprintf(stderr, "a launch failed\n");
        return 1;
    }
    // For example, a 3 s budget gives a 4 s limit.
    const double limit = kReportBudgetSeconds + 1.0;
    std::printf("launch to window shown, median of %d runs\n", runs);
    std::printf("  analytics host refusing connections: %.3f s\n", *refused);
    std::printf("  analytics host never answering:      %.3f s (limit %.1f s: %s)\n", *silent, limit,
                *silent <= limit ? "within" : "OVER");
    std::printf("  never answering / refusing:          %.2fx\n", *silent / *refused);
    // The exit status reflects only the never-answering case against the limit.
    return *silent <= limit ? 0 : 1;
}
