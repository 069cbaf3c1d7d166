// Times the HEIF reader's initialize from memory against libheif's
// heif_context_read_from_memory on the same bytes, alternating in one run, and
// prints the median of each and their ratio. Then times initialize on built
// files with a growing number of grid tiles and prints the cost per item,
// which stays flat when the parse is linear in its items. The tile counts stay
// within what a grid can hold and what the parser's table limits accept; a
// file either reader refuses is reported and the run goes on.
//
// Usage: reader_bench [input.heic] [runs]   (default: the shared landscape sample, 41 runs)

#include "heif/common/FileTypeBox.h"
#include "heif/common/ImageGrid.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/LogStream.h"
#include "heif/common/MetaBox.h"
#include "heif/reader/HevcImageFileReader.h"

#include <libheif/heif.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Empty when the reader accepted the bytes, else why it refused them.
std::string readWithReader(const std::string& bytes)
{
    std::istringstream input(bytes);
    HevcImageFileReader reader;
    try {
        reader.initialize(input);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::string readWithLibheif(const std::string& bytes)
{
    heif_context* context = heif_context_alloc();
    const heif_error error = heif_context_read_from_memory(context, bytes.data(), bytes.size(), nullptr);
    heif_context_free(context);
    return error.code == heif_error_Ok ? std::string() : std::string("libheif: ") + error.message;
}

// Times `runs` calls of read; the first refusal ends the timing.
std::vector<double> timeReads(int runs, const std::function<std::string()>& read, std::string& error)
{
    std::vector<double> times;
    for (int i = 0; i < runs && error.empty(); ++i) {
        times.push_back(seconds([&] { error = read(); }));
    }
    return times;
}

// Tiles per grid row; a grid has at most 256 rows.
constexpr std::uint32_t kGridColumns = 40;

// A primary grid of `tiles` hidden tiles, each a few bytes in 'mdat'.
std::string gridFile(std::uint32_t tiles)
{
    if (tiles % kGridColumns != 0 || tiles / kGridColumns > 256) {
        throw std::invalid_argument("a grid of " + std::to_string(tiles) + " tiles does not fit");
    }
    BitStream stream;
    FileTypeBox ftyp;
    ftyp.setMajorBrand("heic");
    ftyp.addCompatibleBrand("mif1");
    ftyp.addCompatibleBrand("heic");
    ftyp.writeBox(stream);
    const std::uint32_t mdatStart = stream.getSize();
    stream.writeUInt32(8 + 4 * tiles);
    stream.writeString("mdat");
    for (std::uint32_t i = 0; i < tiles; ++i) {
        stream.writeUInt32(i);
    }
    MetaBox meta;
    meta.setHandlerType("pict");
    meta.setPrimaryItem(1);
    const std::uint32_t columns = kGridColumns;
    BitStream grid;
    writeImageGrid({static_cast<std::uint8_t>(tiles / columns - 1), columns - 1, columns * 512, tiles / columns * 512},
                   grid);
    meta.addIdatItem(1, "grid", "", grid.getStorage());
    std::vector<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < tiles; ++i) {
        const std::uint32_t id = 2 + i;
        meta.addItem(id, "hvc1", "", true);
        meta.addIloc(id, mdatStart + 8 + 4 * i, 4, 0);
        meta.addItemReference(FourCCInt("dimg"), 1, id);
        ids.push_back(id);
    }
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(512, 512), ids, false);
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(columns * 512, tiles / columns * 512), {1}, false);
    meta.writeBox(stream);
    return std::string(stream.getStorage().begin(), stream.getStorage().end());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : PHOTOVEER_SAMPLES_DIR "/iphone-landscape.heic";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 41;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    setLogLevel(0);

    int failures = 0;
    std::string oursError;
    std::string peerError;
    std::vector<double> ours;
    std::vector<double> peer;
    for (int i = 0; i < std::max(runs, 1) && oursError.empty() && peerError.empty(); ++i) {
        ours.push_back(seconds([&] { oursError = readWithReader(bytes); }));
        peer.push_back(seconds([&] { peerError = readWithLibheif(bytes); }));
    }
    std::printf("%s (%zu bytes), median of %d runs\n", path.c_str(), bytes.size(), runs);
    if (!oursError.empty() || !peerError.empty()) {
        std::printf("  refused: %s%s%s\n", oursError.c_str(), oursError.empty() || peerError.empty() ? "" : "; ",
                    peerError.c_str());
        ++failures;
    } else {
        std::printf("  HevcImageFileReader::initialize      %8.3f ms\n", median(ours) * 1e3);
        std::printf("  heif_context_read_from_memory        %8.3f ms\n", median(peer) * 1e3);
        std::printf("  ratio reader / libheif               %8.3f\n", median(ours) / median(peer));
    }

    std::printf("\ngrid tiles   initialize (ms)   per item (us)\n");
    for (const std::uint32_t tiles : {200u, 800u, 1600u, 3200u}) {
        std::string error;
        std::vector<double> times;
        try {
            const std::string file = gridFile(tiles);
            times = timeReads(21, [&] { return readWithReader(file); }, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) {
            std::printf("%10u   refused: %s\n", tiles, error.c_str());
            ++failures;
            continue;
        }
        std::printf("%10u   %15.3f   %13.3f\n", tiles, median(times) * 1e3, median(times) * 1e6 / (tiles + 1));
    }
    return failures == 0 ? 0 : 1;
}
