// Writes small x265 streams (B-frames, open GOP, slices, 10-bit, 4:4:4,
// monochrome, fields, weighted prediction) into the folder given as the only
// argument. Needs ffmpeg and x265.

#include "testing/EncodedStreams.h"

#include <iostream>
#include <stdexcept>
#include <string>

// Exactly one argument, the output folder, is accepted; a wrong count exits with 2, which keeps it
// apart from the 1 of a failed seed.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: h265parser_seeds <folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
    // Each seed names its raw file and its output seed-<name>.hevc; pixelFormat goes to
    // writeTestVideo and csp to x265's --input-csp, and each row pairs values describing the same
    // layout.
    struct Seed {
        const char* name;
        const char* pixelFormat;
        const char* csp;
        const char* options;
    };
    // At 64x64, the "slices" row's --ctu 16 gives enough CTU rows to split into 3 slices.
    const Seed seeds[] = {
        {"bframes", "yuv420p", "i420", "--bframes 3 --keyint 4 --no-open-gop"},
        {"opengop", "yuv420p", "i420", "--bframes 3 --keyint 4 --open-gop"},
        {"slices", "yuv420p", "i420", "--ctu 16 --slices 3 --bframes 2"},
        {"tenbit", "yuv420p", "i420", "--output-depth 10 --bframes 2"},
        {"444", "yuv444p", "i444", "--bframes 2"},
        {"400", "gray", "i400", "--bframes 2"},
        {"fields", "yuv420p", "i420", "--interlace tff --bframes 2"},
        {"weighted", "yuv420p", "i420", "--weightp --weightb --ref 4 --hrd --vbv-bufsize 500 --vbv-maxrate 500 --aud "
                                        "--repeat-headers --temporal-layers --hash 1"},
    };
    for (const Seed& seed : seeds) {
        const std::string yuv = folder + "/" + seed.name + ".yuv";
        try {
            // The size and frame count must match --input-res and --frames in the command below.
            testing_support::writeTestVideo(yuv, 64, 64, 6, seed.pixelFormat);
            // Because of &&, the raw file is deleted only when x265 succeeds.
            testing_support::runCommand("x265 --log-level error --input '" + yuv +
                                        "' --input-res 64x64 --fps 25 --frames 6 --input-csp " + seed.csp + " " +
                                        seed.options + " -o '" + folder + "/seed-" + seed.name + ".hevc' && rm -f '" +
                                        yuv + "'");
        } catch (const std::runtime_error& error) {
            // The first failure ends the run, and seeds already written stay in the folder.
            std::cerr << "failed: " << error.what() << "\n";
            return 1;
        }
    }
    return 0;
}
