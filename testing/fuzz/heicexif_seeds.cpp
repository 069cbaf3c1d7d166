// Writes the seeds of the heicexif fuzz target into the folder given as the
// first argument: small HEIF files (one 64x64 image coded by libheif) around
// the sample photographs' Exif items and a built one, each with and without
// the "Exif" signature before the TIFF header.

#include "testing/fuzz/SeedFiles.h"
#include "testing/ExifBlockBuilder.h"

#include <libheif/heif.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

// x265 keeps some of its allocations until the process ends.
extern "C" const char* __asan_default_options()
{
    // This hook disables leak detection for the whole seed program, not only for the encoder's
    // allocations.
    return "detect_leaks=0";
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
// Samples are found under shared/samples beside this root.
const fs::path root = seed_files::projectRoot();

// Returns the first Exif item of the primary image, or empty bytes when reading, finding the image
// or block, or copying fails.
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
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return item;
}

// The TIFF structure of an item (past its offset field and the offset).
Bytes tiffOf(const Bytes& item)
{
    // Items shorter than the 4-byte offset field give no TIFF.
    if (item.size() < 4)
        return {};
    // The offset is read big-endian: 00 00 00 06 gives 6, so the TIFF data starts at index 10.
    const uint32_t offset = (uint32_t{item[0]} << 24) | (uint32_t{item[1]} << 16) | (uint32_t{item[2]} << 8) | item[3];
    // The sum is done in 64 bits, so a huge offset cannot wrap around. An offset that reaches the
    // end of the item gives empty bytes, which main then drops.
    return 4 + uint64_t{offset} < item.size() ? Bytes(item.begin() + 4 + offset, item.end()) : Bytes();
}

Bytes itemOf(const Bytes& tiff, bool signature)
{
    // With the signature the offset is 6, which skips the six signature bytes; without it the
    // offset is 0 and the TIFF data follows the field directly.
    Bytes item = signature ? Bytes{0, 0, 0, 6, 'E', 'x', 'i', 'f', 0, 0} : Bytes{0, 0, 0, 0};
    item.insert(item.end(), tiff.begin(), tiff.end());
    return item;
}

// Codes a 64x64 4:2:0 picture with libheif's HEVC encoder, attaches exif as an "Exif" metadata
// item of that image and writes the file. It returns false if getting the encoder or any later
// step fails.
bool writeHeif(const fs::path& path, const Bytes& exif)
{
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    heif_image_create(64, 64, heif_colorspace_YCbCr, heif_chroma_420, &image);
    // For 4:2:0 the chroma planes are 32x32. Each sample is 64+x+y, at most 190 so it fits a byte,
    // and rows are indexed by stride because they may be padded.
    for (const auto [channel, side] : {std::pair{heif_channel_Y, 64}, {heif_channel_Cb, 32}, {heif_channel_Cr, 32}}) {
        heif_image_add_plane(image, channel, side, side, 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, channel, &stride);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                plane[y * stride + x] = static_cast<uint8_t>(64 + x + y);
    }
    heif_encoder* encoder = nullptr;
    heif_image_handle* handle = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    if (ok) {
        // Level 0 keeps the encoder quiet.
        heif_encoder_set_logging_level(encoder, 0);
        // && stops at the first failing step, so no metadata is attached and no file is written
        // after a failed encode.
        ok = heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok
             && heif_context_add_generic_metadata(context, handle, exif.data(), static_cast<int>(exif.size()), "Exif",
                                                  nullptr)
                        .code
                    == heif_error_Ok
             && heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    }
    // The handle and encoder exist only if their steps got that far, so they are released
    // conditionally.
    if (handle)
        heif_image_handle_release(handle);
    if (encoder)
        heif_encoder_release(encoder);
    heif_image_release(image);
    heif_context_free(context);
    return ok;
}

// A smaller block than the exifblock target's seed, always built with order 1.
Bytes builtTiff()
{
    testing_support::ExifBlockBuilder b(1);
    b.ascii(0, 271, "Apple")
        .shorts(0, 274, {6})
        .rationals(2, 33434, {{1, 120}})
        .shorts(2, 37396, {1, 2, 3, 4})
        .ascii(3, 1, "N")
        .rationals(3, 2, {{30, 1}, {15, 1}, {0, 1}})
        .ascii(3, 29, "2023:01:02");
    return b.tiff();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: heicexif_seeds <folder>\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    // The built TIFF comes first, so two files are written even when no sample is present.
    std::vector<std::pair<std::string, Bytes>> tiffs = {{"built", builtTiff()}};
    for (const char* sample : {"iphone-landscape.heic", "iphone-portrait.heic"}) {
        const fs::path path = root.parent_path() / "shared" / "samples" / sample;
        if (fs::exists(path)) {
            // Only the TIFF part is kept, so itemOf can rewrap it both with and without the
            // signature.
            const Bytes tiff = tiffOf(sampleExifItem(path));
            if (!tiff.empty())
                tiffs.emplace_back(sample, tiff);
        }
    }
    for (const auto& [name, tiff] : tiffs) {
        for (const bool signature : {true, false}) {
            const fs::path path = folder / (name + (signature ? "-signature.heic" : "-bare.heic"));
            // A failed write is reported but is not fatal, and the exit status stays 0.
            if (!writeHeif(path, itemOf(tiff, signature)))
                std::cerr << "could not write " << path << "\n";
        }
    }
    return 0;
}
