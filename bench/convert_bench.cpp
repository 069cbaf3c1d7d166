// Converts one HEIC photograph at quality 100 with Photoveer and with
// heif-convert, alternating, each run in a fresh child process, and prints the
// median wall time and peak memory of each and their ratios.
//
// Usage: convert_bench [input.heic] [runs]   (default: the shared landscape sample, 9 runs)

#include "Heic/Convert/Photoveer.h"

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Sample {
    double seconds = 0;
    double mebibytes = 0;
};

// Runs argv as a child with its output silenced; false when it fails.
bool runChild(const std::vector<std::string>& args, Sample& sample)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample.mebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series {
    const char* name;
    std::vector<std::string> args;
    std::vector<double> seconds;
    std::vector<double> mebibytes;
};

// The one-minute load average: timings taken on a busy machine are noisy.
double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

std::string defaultInput()
{
    // bench/ -> project root -> its parent holds shared/samples.
    return (fs::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "samples"
            / "iphone-landscape.heic").string();
}

int convertInChild(const char* input, const char* output)
{
    std::vector<std::string> written;
    return Photoveer(input, output, written, 100, false) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--photoveer") == 0)
        return convertInChild(argv[2], argv[3]);

    const std::string input = argc > 1 ? argv[1] : defaultInput();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    if (!fs::exists(input)) {
        std::fprintf(stderr, "no input file %s\n", input.c_str());
        return 1;
    }
    const fs::path folder = fs::temp_directory_path() / ("convert_bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string self = fs::canonical("/proc/self/exe").string();
    const double loadBefore = loadAverage();
    Series series[] = {
        {"Photoveer", {self, "--photoveer", input, (folder / "photoveer.jpg").string()}, {}, {}},
        {"heif-convert -q 100", {"heif-convert", "-q", "100", input, (folder / "peer.jpg").string()}, {}, {}},
    };
    for (int run = 0; run < runs; ++run) {
        // Alternate which one goes first, so neither always meets a warm cache.
        for (int k = 0; k < 2; ++k) {
            Series& s = series[(run + k) % 2];
            Sample sample;
            if (!runChild(s.args, sample)) {
                std::fprintf(stderr, "%s failed\n", s.name);
                return 1;
            }
            s.seconds.push_back(sample.seconds);
            s.mebibytes.push_back(sample.mebibytes);
            std::printf("run %d %-20s %.3f s %.1f MiB\n", run + 1, s.name, sample.seconds, sample.mebibytes);
        }
    }
    const double time[2] = {median(series[0].seconds), median(series[1].seconds)};
    const double memory[2] = {median(series[0].mebibytes), median(series[1].mebibytes)};
    std::printf("\n%s, %d runs each, load average %.1f before and %.1f after\n", input.c_str(), runs,
                loadBefore, loadAverage());
    for (int k = 0; k < 2; ++k)
        std::printf("%-20s median %.3f s, peak memory %.1f MiB\n", series[k].name, time[k], memory[k]);
    std::printf("ratio time   %.2f x (target <= 0.80)\n", time[0] / time[1]);
    std::printf("ratio memory %.2f x (target <= 1.10)\n", memory[0] / memory[1]);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return 0;
}
