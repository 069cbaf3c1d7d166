// Writes the seeds of the reader fuzz target into the folder given as the first
// argument: a small file built with items in 'mdat', in 'idat' and cut from
// other items, the committed depth file and image sequences, files made by heif-enc, and the sample
// photographs cut after their 'meta' box (their tile data adds nothing).

#include "testing/fuzz/SeedFiles.h"
#include "heif/common/FileTypeBox.h"
#include "heif/common/ImageGrid.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/MetaBox.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using seed_files::readFile;
using seed_files::writeFile;
using seed_files::throughMeta;
// Resolved once at start-up; the committed fixtures are read from its testdata folder, and the
// samples from a folder beside it.
const fs::path root = seed_files::projectRoot();

// An 'ftyp', a hand-written 'mdat' and a 'meta' whose items point into that 'mdat' by absolute
// offset; the 'mdat' is written first so its offset is known when the item locations are made.
Bytes builtFile()
{
    BitStream stream;
    FileTypeBox ftyp;
    ftyp.setMajorBrand("heic");
    ftyp.addCompatibleBrand("mif1");
    ftyp.addCompatibleBrand("heic");
    ftyp.writeBox(stream);
    // Offset of the 'mdat' size field; its payload starts 8 bytes later, after the 32-bit size and
    // the type.
    const std::uint32_t mdatStart = stream.getSize();
    // Size 72: the 8-byte header plus 64 payload bytes, valued 0 to 63.
    stream.writeUInt32(8 + 64);
    stream.writeString("mdat");
    for (std::uint8_t i = 0; i < 64; ++i) {
        stream.writeUInt8(i);
    }

    MetaBox meta;
    meta.setHandlerType("pict");
    meta.setPrimaryItem(1);
    BitStream grid;
    // The grid's 128x64 output matches the extent given to item 1 below and is filled by the two
    // 64x64 tiles, items 2 and 3.
    writeImageGrid({0, 1, 128, 64}, grid);
    meta.addIdatItem(1, "grid", "", grid.getStorage());
    // Items 2 and 3 are 16 bytes each, at payload offsets 0 and 16.
    meta.addIloc(2, mdatStart + 8, 16, 0);
    meta.addIloc(3, mdatStart + 24, 16, 0);
    meta.addItem(2, "hvc1", "", true);
    meta.addItem(3, "hvc1", "", true);
    meta.addFileItem(4, "Exif", "", mdatStart + 8);
    meta.addIlocExtent(4, 40, 8);
    meta.addIlocExtent(4, 0, 4);
    meta.addItem(5, "mime", "", false);
    ItemLocation cut;
    cut.setItemId(5);
    // Construction method 2 takes its bytes from the item named by the 'iloc' reference below,
    // here item 4.
    cut.setConstructionMethod(2);
    cut.addExtent(ItemLocationExtent{0, 2, 6});
    meta.getItemLocationBox().addLocation(cut);
    meta.addItemReference(FourCCInt("iloc"), 5, 4);
    meta.addItemReference(FourCCInt("dimg"), 1, 2);
    meta.addItemReference(FourCCInt("dimg"), 1, 3);
    // The Exif item describes the grid item through 'cdsc'.
    meta.addItemReference(FourCCInt("cdsc"), 4, 1);
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(64, 64), {2, 3}, false);
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(128, 64), {1}, false);
    meta.writeBox(stream);
    return stream.getStorage();
}

// One 8-bit 4:2:0 frame with every sample 0x80; the two chroma planes together are half the luma
// size, so 64x48 gives 3072 luma and 1536 chroma bytes.
void writeY4m(const fs::path& path, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W" << width << " H" << height << " F25:1 Ip A1:1 C420jpeg\nFRAME\n";
    const std::string luma(static_cast<std::size_t>(width * height), '\x80');
    const std::string chroma(static_cast<std::size_t>(width * height / 2), '\x80');
    out << luma << chroma;
}

// Runs the external encoder through the shell; when it fails or is missing, the partial output is
// removed, so the seeds simply lack these files. The temporary input is removed either way.
void addEncoded(const fs::path& folder)
{
    const fs::path input = folder / "input.y4m";
    writeY4m(input, 64, 48);
    const std::pair<const char*, const char*> runs[] = {
        {"heifenc-plain.heic", ""},
        {"heifenc-thumb.heic", "-t 16 "},
    };
    for (const auto& [name, options] : runs) {
        const fs::path output = folder / name;
        const std::string command = std::string("heif-enc -q 50 ") + options + "-o '" + output.string() + "' '" +
                                    input.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            fs::remove(output);
        }
    }
    fs::remove(input);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: reader_seeds <folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    writeFile(folder / "built.heic", builtFile());
    writeFile(folder / "depth.heic", readFile(root / "testdata" / "depth.heic"));
    // The ffmpeg-made image sequences: tracks, edit lists, composition offsets,
    // times past 32 bits, edits that start after samples or hold none, and
    // a track that loops.
    for (const char* sequence : {"sequence-hevc.heics", "tracks.mp4", "negative-cts.mp4", "sequence.mov",
                                 "timelapse.mp4", "cut.mp4", "cut-gop7.mp4", "cut-2fps.mp4", "edit-past-media.mp4",
                                 "loop.mp4"}) {
        writeFile(folder / sequence, readFile(root / "testdata" / sequence));
    }
    // These samples are optional and are skipped when absent.
    for (const char* sample : {"iphone-landscape.heic", "iphone-portrait.heic"}) {
        const fs::path path = root.parent_path() / "shared" / "samples" / sample;
        if (fs::exists(path)) {
            writeFile(folder / sample, throughMeta(readFile(path)));
        }
    }
    addEncoded(folder);
    return 0;
}
