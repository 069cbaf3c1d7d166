// Writes the seeds of the metabox fuzz target into the folder given as the
// first argument: a meta box built with every kind of content, the committed
// depth fixture, files made by heif-enc and the sample photographs when
// present. Files are cut after their 'meta' box: the target reads nothing else.

#include "testing/fuzz/SeedFiles.h"
#include "heif/common/AuxiliaryTypeProperty.h"
#include "heif/common/FileTypeBox.h"
#include "heif/common/ImageGrid.h"
#include "heif/common/ImageRotation.h"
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
// testdata/depth.heic is read from this root, while the samples are read from shared/samples
// beside it.
const fs::path root = seed_files::projectRoot();

// Writes ftyp and then one meta box. Item 1 is a grid stored in idat and derived from items 2 and
// 3 through dimg references; item 4 refers to it as thmb and Exif item 5 as cdsc. Items 2 to 4 get
// locations through addIloc only, and no other box follows the meta box.
Bytes builtFile()
{
    BitStream stream;
    FileTypeBox ftyp;
    ftyp.setMajorBrand("heic");
    ftyp.addCompatibleBrand("mif1");
    ftyp.addCompatibleBrand("heic");
    ftyp.writeBox(stream);

    MetaBox meta;
    meta.setHandlerType("pict");
    meta.setPrimaryItem(1);
    BitStream grid;
    writeImageGrid({0, 1, 128, 64}, grid);
    meta.addIdatItem(1, "grid", "", grid.getStorage());
    meta.addIloc(2, 100, 50, 0);
    meta.addIloc(3, 150, 50, 0);
    meta.addItem(2, "hvc1", "", true);
    meta.addItem(3, "hvc1", "", true);
    meta.addIloc(4, 200, 10, 0);
    meta.addItem(4, "hvc1", "", false);
    meta.addIdatItem(5, "Exif", "", {0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0});
    meta.addItemReference(FourCCInt("dimg"), 1, 2);
    meta.addItemReference(FourCCInt("dimg"), 1, 3);
    meta.addItemReference(FourCCInt("thmb"), 4, 1);
    meta.addItemReference(FourCCInt("cdsc"), 5, 1);
    // The 64x64 extent is shared by items 2 and 3, and the 128x64 extent goes to grid item 1.
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(64, 64), {2, 3}, false);
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(128, 64), {1}, false);
    auto rotation = std::make_shared<ImageRotation>();
    rotation->setAngle(270);
    meta.addProperty(rotation, {1}, true);
    auto aux = std::make_shared<AuxiliaryTypeProperty>();
    aux->setAuxType("urn:mpeg:hevc:2015:auxid:1");
    meta.addProperty(aux, {4}, true);
    // The entity group ties the grid to item 4.
    meta.addEntityGroup(FourCCInt("altr"), {1, 4});
    meta.writeBox(stream);
    return stream.getStorage();
}

// A small grey Y4M picture for heif-enc.
void writeY4m(const fs::path& path, int width, int height)
{
    std::ofstream out(path, std::ios::binary);
    out << "YUV4MPEG2 W" << width << " H" << height << " F25:1 Ip A1:1 C420jpeg\nFRAME\n";
    const std::string luma(static_cast<std::size_t>(width * height), '\x80');
    const std::string chroma(static_cast<std::size_t>(width * height / 2), '\x80');
    out << luma << chroma;
}

void addEncoded(const fs::path& folder)
{
    const fs::path input = folder / "input.y4m";
    writeY4m(input, 64, 48);
    // One plain encode and one with the -t 16 option; each options string ends in a space so it
    // joins the command cleanly.
    const std::pair<const char*, const char*> runs[] = {
        {"heifenc-plain.heic", ""},
        {"heifenc-thumb.heic", "-t 16 "},
    };
    for (const auto& [name, options] : runs) {
        const fs::path output = folder / name;
        const std::string command =
            std::string("heif-enc -q 50 ") + options + "-o '" + output.string() + "' '" + input.string() + "' >/dev/null 2>&1";
        // Status 0 means heif-enc ran successfully, and its output is then cut after meta.
        // Otherwise, for example when heif-enc is missing, any partial output is deleted and that
        // seed is left out without a message.
        if (std::system(command.c_str()) == 0) {
            writeFile(output, throughMeta(readFile(output)));
        } else {
            fs::remove(output);
        }
    }
    // The input picture is never a seed, so it is removed whether or not the encodes succeeded.
    fs::remove(input);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: metabox_seeds <folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    writeFile(folder / "built.heic", builtFile());
    // A missing fixture reads as empty bytes, which throughMeta returns unchanged, so an empty
    // depth.heic would be written.
    writeFile(folder / "depth.heic", throughMeta(readFile(root / "testdata" / "depth.heic")));
    for (const char* sample : {"iphone-landscape.heic", "iphone-portrait.heic"}) {
        const fs::path path = root.parent_path() / "shared" / "samples" / sample;
        if (fs::exists(path)) {
            writeFile(folder / sample, throughMeta(readFile(path)));
        }
    }
    // Encoding comes last, so a failure there leaves every other seed in place.
    addEncoded(folder);
    return 0;
}
