// Writes the seeds of the jpegheader fuzz target into the folder given as the
// first argument: JPEG headers as the run's writers make them and variants
// (no APP0, a JFIF thumbnail, an Exif APP1, fill bytes, restart markers).

#include "testing/fuzz/SeedFiles.h"
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using seed_files::writeFile;

Bytes segment(uint8_t marker, const Bytes& payload)
{
    const size_t length = payload.size() + 2;
    Bytes out = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes jpeg(const std::vector<Bytes>& headers)
{
    Bytes out = {0xFF, 0xD8};
    for (const Bytes& h : headers)
        out.insert(out.end(), h.begin(), h.end());
    const Bytes tail[] = {segment(0xDB, Bytes(65, 1)), segment(0xC0, {8, 0, 16, 0, 16, 1, 1, 0x11, 0}),
                          segment(0xC4, Bytes(20, 0)), segment(0xDA, {1, 1, 0, 0, 0x3F, 0})};
    for (const Bytes& t : tail)
        out.insert(out.end(), t.begin(), t.end());
    out.insert(out.end(), {0x12, 0x34, 0xFF, 0x00, 0xFF, 0xD0, 0x56, 0xFF, 0xD9});
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: jpegheader_seeds <folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    const Bytes jfif = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    Bytes thumbnail = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 2, 1};
    thumbnail.insert(thumbnail.end(), 6, 0x80);
    const Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    writeFile(folder / "jfif.jpg", jpeg({segment(0xE0, jfif)}));
    writeFile(folder / "plain.jpg", jpeg({}));
    writeFile(folder / "thumbnail.jpg", jpeg({segment(0xE0, thumbnail), segment(0xFE, {'h', 'i'})}));
    writeFile(folder / "exif.jpg", jpeg({segment(0xE1, exif)}));
    Bytes fill = jpeg({segment(0xE0, jfif)});
    fill.insert(fill.begin() + 2, {0xFF, 0xFF});
    writeFile(folder / "fill.jpg", fill);
    return 0;
}
