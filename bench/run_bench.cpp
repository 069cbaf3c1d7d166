// Times a conversion run over the sample photos for each output format (no
// pause between rows) beside a peer program doing the same conversions, and
// the engine alone for the JPG case. Each measurement is a child process, so
// its peak memory is its own.
//
//   run_bench [samples folder] [repeats]
//
// Each format runs against every peer that can write it with the run's own
// settings (JPEG quality and 4:2:0 sampling, PNG zlib level 2, uncompressed
// TIFF, lossless JPEG 2000), and the row compares with the fastest of them:
// heif-convert (JPG only: it cannot set a PNG level), vips and ImageMagick's
// convert. bench/install-peers.sh installs them; PEER_HEIF_CONVERT, PEER_VIPS
// and PEER_CONVERT name other binaries.

#include "app/ConversionSettings.h"
#include "app/ConversionWorker.h"
#include "app/PlainOutputWriter.h"

#include "Heic/Convert/Photoveer.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One timed child, or the total over several: wall and CPU seconds add up, peakMiB is the largest
// single child's, and ok holds only when every child exited with 0.
struct Measure {
    double seconds = 0;
    double cpuSeconds = 0; // user + system: steadier than wall time on a busy machine
    double peakMiB = 0;
    bool ok = true;
};

// Event sink that counts failed rows and ignores every other event; childRun exits 1 when any row
// failed.
struct Silent : ConversionEvents {
    int failures = 0;
    void rowFailed(int, const QString&) override { ++failures; }
    void fileWritten(int, const QString&) override {}
    void stopped() override {}
    void finished(int32_t) override {}
};

// One process: fork, exec, wait; wall time and the child's peak resident size.
Measure spawn(const std::vector<std::string>& argv)
{
    std::fflush(nullptr); // the child must not write our buffered lines again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    // In the child, output goes to /dev/null so converter messages do not mix with the table;
    // status 126 means redirection failed and 127 means exec failed, and the parent reads both as
    // not ok.
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 fills usage with this child's own resources; ru_maxrss is in KiB on Linux, hence the
    // division by 1024.
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    // Seconds and microseconds are summed separately: utime 1 s 600000 us plus stime 0 s 500000 us
    // gives 1 + 1.1 = 2.1 s.
    m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// Several processes one after another count as one run.
Measure spawnAll(const std::vector<std::vector<std::string>>& commands)
{
    Measure total;
    for (const auto& command : commands) {
        const Measure m = spawn(command);
        total.seconds += m.seconds;
        total.cpuSeconds += m.cpuSeconds;
        // A maximum, not a sum, because the children run one after another.
        total.peakMiB = std::max(total.peakMiB, m.peakMiB);
        total.ok = total.ok && m.ok;
    }
    return total;
}

// Sorted so every format and peer sees the inputs in the same order; the extension test is
// case-sensitive, so .HEIC files are skipped.
std::vector<std::string> samples(const fs::path& folder)
{
    std::vector<std::string> list;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".heic")
            list.push_back(entry.path().string());
    std::sort(list.begin(), list.end());
    return list;
}

// Runs in a child process. It builds one job per input from its path, its folder with a trailing
// slash and its stem, and sets the format as the save suffix, with final output under out/final
// and the cache under out/cache. It then runs the worker with the default engine and plain output
// writer. The QCoreApplication is constructed first and lives for the whole conversion.
int childRun(const std::string& format, const fs::path& out, const std::vector<std::string>& inputs, int argc,
             char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<ConversionJob> jobs;
    for (const std::string& input : inputs) {
        const fs::path path(input);
        jobs.push_back({true, QString::fromStdString(input), QString::fromStdString(path.parent_path().string() + "/"),
                        QString::fromStdString(path.stem().string())});
    }
    ConversionSettings settings;
    settings.SaveSuff = QString::fromStdString(format);
    settings.SavePath = QString::fromStdString((out / "final").string());
    settings.CachePath = QString::fromStdString((out / "cache").string());
    fs::create_directories(out / "cache");
    RunFlags flags;
    Silent events;
    ConversionWorker worker(std::move(jobs), settings,
                            {ConversionWorker::defaultEngine(), nullptr, PlainOutputWriter::factory()}, flags, events);
    worker.Photoveer();
    return events.failures == 0 ? 0 : 1;
}

// Converts each input straight through Photoveer at quality 100 into numbered JPGs, with no worker
// around it, and stops with status 1 at the first failure.
int childEngine(const fs::path& out, const std::vector<std::string>& inputs)
{
    int index = 0;
    for (const std::string& input : inputs) {
        std::vector<std::string> written;
        const std::string target = (out / ("engine" + std::to_string(index++) + ".jpg")).string();
        if (!Photoveer(input.c_str(), target.c_str(), written, 100, false))
            return 1;
    }
    return 0;
}

// Upper middle for an even count; values is never empty here because every caller repeats at least
// once.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Result {
    double seconds, cpuSeconds, peakMiB;
    bool ok;
};

// Each repetition starts from an empty scratch folder so earlier outputs never affect a later one.
// make receives that folder and returns the commands for one run. Wall and CPU times are medians,
// peak memory is the maximum over all repetitions, and ok requires every repetition to succeed.
template <typename Make>
Result repeat(int times, const fs::path& scratch, Make make)
{
    std::vector<double> seconds, cpu, peaks;
    bool ok = true;
    for (int i = 0; i < times; ++i) {
        fs::remove_all(scratch);
        fs::create_directories(scratch);
        const Measure m = spawnAll(make(scratch));
        seconds.push_back(m.seconds);
        cpu.push_back(m.cpuSeconds);
        peaks.push_back(m.peakMiB);
        ok = ok && m.ok;
    }
    return {median(seconds), median(cpu), *std::max_element(peaks.begin(), peaks.end()), ok};
}

std::string envOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both fall back.
    return value && *value ? value : fallback;
}

using Command = std::function<std::vector<std::string>(const std::string& input, const std::string& target)>;

struct Peer {
    std::string name;
    Command command;
};

// name is the row label and the output suffix the run is given; peerExtension names the peers'
// output files, so the JPEG row has them write .jp2.
struct Format {
    const char* name;
    const char* peerExtension;
    std::vector<Peer> peers;
};

// The settings here must follow what the run writes: the JPG quality is the
// settings' default, PNG goes out at zlib level 2 (ImageRep), TIFF without
// compression (Qt's default), JPEG 2000 lossless in 1024-pixel tiles.
std::vector<Format> formats()
{
    const std::string heifConvert = envOr("PEER_HEIF_CONVERT", "heif-convert");
    const std::string vips = envOr("PEER_VIPS", "vips");
    const std::string magick = envOr("PEER_CONVERT", "/usr/bin/convert");
    // The JPG quality comes from a default-constructed ConversionSettings, the same value the
    // child's settings start with.
    const std::string quality = std::to_string(ConversionSettings{}.nQuality);
    // Builds a vips copy command whose save options go in brackets after the output name, such as
    // out.png[compression=2,filter=all].
    const auto vipsCopy = [vips](const std::string& options) {
        return [vips, options](const std::string& in, const std::string& out) {
            return std::vector<std::string>{vips, "copy", in, out + "[" + options + "]"};
        };
    };
    // ImageMagick takes the input, then options, then the output; prefix forces the output coder,
    // as BMP3: does for the BMP row.
    const auto convert = [magick](std::vector<std::string> options, const std::string& prefix = "") {
        return [magick, options, prefix](const std::string& in, const std::string& out) {
            std::vector<std::string> argv{magick, in};
            argv.insert(argv.end(), options.begin(), options.end());
            argv.push_back(prefix + out);
            return argv;
        };
    };
    return {
        {"JPG", "jpg",
         {{"heif-convert", [heifConvert, quality](const std::string& in,
                                                  const std::string& out) -> std::vector<std::string> {
               return {heifConvert, "-q", quality, in, out};
           }},
          {"vips", vipsCopy("Q=" + quality + ",subsample-mode=on")},
          {"convert", convert({"-quality", quality, "-sampling-factor", "2x2"})}}},
        {"PNG", "png",
         {{"vips", vipsCopy("compression=2,filter=all")},
          {"convert", convert({"-define", "png:compression-level=2", "-define", "png:compression-filter=5"})}}},
        {"BMP", "bmp",
         {{"vips", [vips](const std::string& in, const std::string& out) -> std::vector<std::string> {
               return {vips, "magicksave", in, out, "--format=BMP3"};
           }},
          {"convert", convert({}, "BMP3:")}}},
        {"TIFF", "tiff", {{"vips", vipsCopy("compression=none")}, {"convert", convert({"-compress", "None"})}}},
        // ImageMagick cannot set the tile size; quality 100 is its lossless mode.
        {"JPEG", "jp2",
         {{"vips", vipsCopy("lossless,tile-width=1024,tile-height=1024,subsample-mode=off")},
          {"convert", convert({"-quality", "100"})}}},
    };
}

// Shows FAILED instead of a time for a peer whose run did not succeed.
std::string wallText(const Result& result)
{
    if (!result.ok)
        return "FAILED";
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", result.seconds);
    return text;
}

Result timePeer(int times, const fs::path& scratch, const Format& format, const Peer& peer,
                const std::vector<std::string>& inputs)
{
    // One peer process per input, writing peerN with the format's extension in the scratch folder;
    // all of them together count as one timed run.
    return repeat(times, scratch, [&](const fs::path& dir) {
        std::vector<std::vector<std::string>> commands;
        int index = 0;
        for (const std::string& input : inputs) {
            const std::string target = (dir / ("peer" + std::to_string(index++) + "." + format.peerExtension)).string();
            commands.push_back(peer.command(input, target));
        }
        return commands;
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The parent re-executes this binary with --child, so each conversion is measured as its own
    // process.
    const std::string self = fs::canonical("/proc/self/exe").string();
    // Child mode: --child, a mode, an output folder, then the inputs. The mode engine selects the
    // bare engine; any other mode is passed on as the output format.
    if (argc >= 4 && std::string(argv[1]) == "--child") {
        const std::string mode = argv[2];
        const fs::path out = argv[3];
        const std::vector<std::string> inputs(argv + 4, argv + argc);
        return mode == "engine" ? childEngine(out, inputs) : childRun(mode, out, inputs, argc, argv);
    }

    const char* samplesEnv = std::getenv("PHOTOVEER_SAMPLES_DIR");
    // The samples folder comes from the argument, then PHOTOVEER_SAMPLES_DIR, then a fixed
    // default.
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(samplesEnv ? samplesEnv : "/work/shared/samples");
    const int times = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (!fs::is_directory(folder) || samples(folder).empty()) {
        std::fprintf(stderr, "no .heic samples in %s\n", folder.string().c_str());
        return 2;
    }
    const std::vector<std::string> inputs = samples(folder);
    const fs::path scratch = fs::temp_directory_path() / ("run_bench-" + std::to_string(getpid()));

    std::printf("%zu sample(s) from %s, median of %d\n\n", inputs.size(), folder.string().c_str(), times);
    std::printf("%-6s %9s %9s %6s %9s %9s %6s %9s %9s  %s\n", "format", "ours s", "peer s", "ratio", "ours cpu",
                "peer cpu", "ratio", "ours MiB", "peer MiB", "fastest peer (others: wall s)");
    double jpgSeconds = 0;
    double jpgCpu = 0;
    for (const Format& format : formats()) {
        // Our run is a single child over all inputs, while each peer input gets its own process,
        // so our peak covers the whole run and a peer's covers its largest single file.
        const Result ours = repeat(times, scratch, [&](const fs::path& dir) {
            std::vector<std::string> command = {self, "--child", format.name, dir.string()};
            command.insert(command.end(), inputs.begin(), inputs.end());
            return std::vector<std::vector<std::string>>{command};
        });
        std::vector<Result> peers;
        // Ends at the quickest peer that succeeded. A failed first peer is replaced by any later
        // one that succeeded; if every peer failed, index 0 stays and the row carries the FAILED
        // note.
        std::size_t fastest = 0;
        for (const Peer& peer : format.peers) {
            peers.push_back(timePeer(times, scratch, format, peer, inputs));
            // best is read before fastest may change; no push happens between these references and
            // their use.
            const Result& best = peers[fastest];
            const Result& last = peers.back();
            if (last.ok && (!best.ok || last.seconds < best.seconds))
                fastest = peers.size() - 1;
        }
        std::string others;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (i != fastest)
                others += (others.empty() ? "" : ", ") + format.peers[i].name + " " + wallText(peers[i]);
        }
        const Result& peer = peers[fastest];
        // Kept for the closing comparison against the engine alone.
        if (std::string(format.name) == "JPG") {
            jpgSeconds = ours.seconds;
            jpgCpu = ours.cpuSeconds;
        }
        // A ratio above 1 means ours took longer than the fastest peer: 2.4 s against 1.2 s prints
        // 2.00.
        std::printf("%-6s %9.3f %9.3f %6.2f %9.3f %9.3f %6.2f %9.1f %9.1f  %s (%s)%s\n", format.name, ours.seconds,
                    peer.seconds, ours.seconds / peer.seconds, ours.cpuSeconds, peer.cpuSeconds,
                    ours.cpuSeconds / peer.cpuSeconds, ours.peakMiB, peer.peakMiB, format.peers[fastest].name.c_str(),
                    others.c_str(), ours.ok && peer.ok ? "" : "  (a run FAILED)");
    }
    // The same samples go straight through Photoveer in one child, so the printed ratio compares
    // the JPG run with the engine alone.
    const Result engine = repeat(times, scratch, [&](const fs::path& dir) {
        std::vector<std::string> command = {self, "--child", "engine", dir.string()};
        command.insert(command.end(), inputs.begin(), inputs.end());
        return std::vector<std::vector<std::string>>{command};
    });
    std::printf("\nJPG run against the engine alone: wall %.3f s / %.3f s = %.2f x, cpu %.3f s / %.3f s = %.2f x "
                "(engine peak %.1f MiB)%s\n",
                jpgSeconds, engine.seconds, jpgSeconds / engine.seconds, jpgCpu, engine.cpuSeconds,
                jpgCpu / engine.cpuSeconds, engine.peakMiB, engine.ok ? "" : "  (a run FAILED)");
    // repeat empties this folder before each repetition; it is removed only at the end.
    fs::remove_all(scratch);
    return 0;
}
