// Writes small x264 streams (B-frames, open GOP, slices, 10-bit, 4:4:4,
// 4:2:2, monochrome, MBAFF, weighted prediction, delimiters and HRD) into the
// folder given as the only argument. Needs ffmpeg and x264.

#include "testing/EncodedStreams.h"

#include <iostream>
#include <stdexcept>
#include <string>

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted; a wrong count exits with 2, which
    // keeps it apart from the 1 of a failed seed.
    if (argc != 2) {
        std::cerr << "usage: avcparser_seeds <folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
    // Each seed names its raw file and its output seed-<name>.264; pixelFormat goes to
    // writeTestVideo and csp to x264's --input-csp, and each row pairs values that describe the
    // same raw layout.
    struct Seed {
        const char* name;
        const char* pixelFormat;
        const char* csp;
        const char* options;
    };
    const Seed seeds[] = {
        {"bframes", "yuv420p", "i420", "--bframes 3 --b-pyramid normal --keyint 4 --ref 3"},
        {"opengop", "yuv420p", "i420", "--bframes 3 --keyint 4 --open-gop"},
        {"slices", "yuv420p", "i420", "--slices 3 --bframes 2"},
        {"tenbit", "yuv420p", "i420", "--output-depth 10 --bframes 2"},
        {"444", "yuv444p", "i444", "--output-csp i444 --bframes 2"},
        {"422", "yuv422p", "i422", "--output-csp i422 --bframes 2"},
        {"400", "gray", "i400", "--output-csp i400 --bframes 2"},
        {"mbaff", "yuv420p", "i420", "--tff --bframes 2"},
        {"weighted", "yuv420p", "i420", "--weightp 2 --weightb --ref 4 --aud --nal-hrd vbr --vbv-bufsize 500 "
                                        "--vbv-maxrate 500"},
        {"baseline", "yuv420p", "i420", "--profile baseline --keyint 3"},
    };
    for (const Seed& seed : seeds) {
        // The raw frames are written into the target folder itself.
        const std::string yuv = folder + "/" + seed.name + ".yuv";
        try {
            // 64x48 and 6 frames must match --input-res and --frames in the command below, or x264
            // would misread the raw file.
            testing_support::writeTestVideo(yuv, 64, 48, 6, seed.pixelFormat);
            // Because of &&, the raw file is removed only when x264 exits successfully.
            testing_support::runCommand(std::string("x264 --quiet --input-res 64x48 --fps 25 --frames 6 --input-csp ") +
                                        seed.csp + " " + seed.options + " -o '" + folder + "/seed-" + seed.name +
                                        ".264' '" + yuv + "' && rm -f '" + yuv + "'");
        } catch (const std::runtime_error& error) {
            // The first failure ends the run, and seeds written before it stay in the folder.
            std::cerr << "failed: " << error.what() << "\n";
            return 1;
        }
    }
    return 0;
}
