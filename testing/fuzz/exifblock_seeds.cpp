// Writes the seeds of the exifblock fuzz target into the folder given as the
// first argument: the sample photographs' Exif items (read with libheif) and
// built blocks in both byte orders, with and without the "Exif" signature.

#include "testing/fuzz/SeedFiles.h"
#include "testing/ExifBlockBuilder.h"

#include <libheif/heif.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using seed_files::writeFile;
// Samples are looked up in shared/samples beside this root, not inside it.
const fs::path root = seed_files::projectRoot();
using testing_support::ExifBlockBuilder;

// Returns the first Exif metadata item of the primary image as libheif gives it, or empty bytes
// when the file cannot be read, has no primary image or no Exif block, or the copy fails. Only one
// ID is requested, so further Exif items are ignored.
Bytes sampleExifItem(const fs::path& path)
{
    Bytes item;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1) {
            item.resize(heif_image_handle_get_metadata_size(handle, id));
            if (heif_image_handle_get_metadata(handle, id, item.data()).code != heif_error_Ok)
                item.clear();
        }
        // The handle is released only when it was obtained, while the context is freed on every
        // path.
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return item;
}

// Builds one TIFF block whose byte order is passed straight to ExifBlockBuilder; main passes 1 for
// the "intel" seed and 0 for "motorola". The entries cover every builder format used here (ascii,
// shorts, rationals, bytes, undefined), including multi-valued ones.
Bytes builtBlock(uint8_t order)
{
    ExifBlockBuilder b(order);
    b.ascii(0, 271, "Apple")
        .shorts(0, 274, {6})
        .rationals(0, 282, {{72, 1}})
        .rationals(2, 33434, {{1, 120}})
        .shorts(2, 37396, {1, 2, 3, 4})
        .undefined(2, 37500, "Apple iOS maker note")
        .rationals(2, 42034, {{1, 2}, {3, 4}, {5, 6}, {7, 8}})
        .ascii(3, 1, "N")
        .rationals(3, 2, {{30, 1}, {15, 1}, {0, 1}})
        .bytes(3, 5, {1})
        .rationals(3, 6, {{5, 1}})
        .ascii(3, 29, "2023:01:02");
    return b.tiff();
}

// Lays out an Exif item as a 4-byte big-endian offset, then the prefix, then the TIFF data. For
// example, offset 6 gives 00 00 00 06 followed by the 6-byte signature, so the offset counts the
// prefix bytes that come before the TIFF header.
Bytes withOffset(uint32_t offset, const Bytes& prefix, const Bytes& tiff)
{
    Bytes item = {uint8_t(offset >> 24), uint8_t(offset >> 16), uint8_t(offset >> 8), uint8_t(offset)};
    item.insert(item.end(), prefix.begin(), prefix.end());
    item.insert(item.end(), tiff.begin(), tiff.end());
    return item;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: exifblock_seeds <folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    // Six bytes long, matching the offset of 6 passed with it below.
    const Bytes signature = {'E', 'x', 'i', 'f', 0, 0};
    // Each byte order yields two files, so four built seeds are always written.
    for (const uint8_t order : {uint8_t{0}, uint8_t{1}}) {
        const std::string name = order ? "intel" : "motorola";
        writeFile(folder / (name + "-signature.exif"), withOffset(6, signature, builtBlock(order)));
        writeFile(folder / (name + "-bare.exif"), withOffset(0, {}, builtBlock(order)));
    }
    // Samples that are absent or have no Exif item are skipped without a message, so the run still
    // succeeds with only the built seeds.
    for (const char* sample : {"iphone-landscape.heic", "iphone-portrait.heic"}) {
        const fs::path path = root.parent_path() / "shared" / "samples" / sample;
        if (fs::exists(path)) {
            const Bytes item = sampleExifItem(path);
            if (!item.empty())
                writeFile(folder / (std::string(sample) + ".exif"), item);
        }
    }
    return 0;
}
