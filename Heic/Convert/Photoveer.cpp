#include "Heic/Convert/Photoveer.h"

#include "Heic/Convert/HeifInputFile.h"
#include "Heic/Convert/HeifPtr.h"
#include "Heic/Convert/JpegEncoder.h"
#include "Heic/Convert/OutputNames.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kFileTypeBytes = 12;

// libheif waits for grid tiles in the order it started them, so with one
// thread a core, cores stand idle behind a slow tile; half as many threads
// again keeps them busy for about half a MiB more per thread.
int decodingThreads()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(cores + cores / 2);
}

// A file that cannot be opened or is shorter than the check reads is seen
// with its missing bytes as zeros, which no HEIF brand matches.
heif_filetype_result checkFileType(const HeifInputFile& file)
{
    uint8_t magic[kFileTypeBytes] = {};
    if (!file.readStart(magic, kFileTypeBytes))
        std::fill(std::begin(magic), std::end(magic), uint8_t{0});
    return heif_check_filetype(magic, static_cast<int>(kFileTypeBytes));
}

// The file was cut while libheif read it: the image just decoded holds
// zeros for the missing bytes and is not written.
bool cutWhileRead(const HeifInputFile& input)
{
    if (input.cutShort())
        std::fprintf(stderr, "Input file was cut short while it was read\n");
    return input.cutShort();
}

// Decodes and writes the depth image of an image that has one; false only
// when the depth image cannot be read or decoded.
bool convertDepth(const heif_image_handle* handle, Encoder& encoder, const std::string& output,
                  const HeifInputFile& input)
{
    heif_item_id id = 0;
    heif_image_handle* rawDepth = nullptr;
    if (heif_image_handle_get_list_of_depth_image_IDs(handle, &id, 1) != 1
        || heif_image_handle_get_depth_image_handle(handle, id, &rawDepth).code != heif_error_Ok) {
        std::fprintf(stderr, "Could not read depth channel\n");
        return false;
    }
    const HeifHandlePtr depth(rawDepth);
    heif_image* rawImage = nullptr;
    const heif_error error = heif_decode_image(
        depth.get(), &rawImage, encoder.getColorspace(false),
        encoder.getChroma(false, heif_image_handle_get_luma_bits_per_pixel(depth.get())), nullptr);
    if (error.code != heif_error_Ok) {
        std::fprintf(stderr, "Could not decode depth image: %s\n", error.message);
        return false;
    }
    const HeifImagePtr image(rawImage);
    if (cutWhileRead(input))
        return false;
    const std::string name = OutputNames::depth(output);
    if (encoder.encode(depth.get(), image.get(), name))
        std::printf("Depth image written to %s\n", name.c_str());
    else
        std::fprintf(stderr, "could not write depth image\n");
    return true;
}

// Decodes image `index` and writes it to `name`, then its depth image; false
// on any failure that ends the conversion. `failure` gets why the image's
// file was not written.
bool convertImage(heif_context* context, heif_item_id id, int index, Encoder& encoder,
                  const std::string& name, const std::string& output, const HeifInputFile& input,
                  std::string& failure)
{
    heif_image_handle* rawHandle = nullptr;
    heif_error error = heif_context_get_image_handle(context, id, &rawHandle);
    if (error.code != heif_error_Ok) {
        std::fprintf(stderr, "Could not read HEIF/AVIF image %d: %s\n", index, error.message);
        return false;
    }
    const HeifHandlePtr handle(rawHandle);
    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    HeifOptionsPtr options(heif_decoding_options_alloc());
    encoder.updateDecodingOptions(handle.get(), options.get());
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    if (bits < 0) {
        std::fprintf(stderr, "Input image has undefined bit-depth\n");
        return false;
    }
    heif_image* rawImage = nullptr;
    error = heif_decode_image(handle.get(), &rawImage, encoder.getColorspace(hasAlpha),
                              encoder.getChroma(hasAlpha, bits), options.get());
    options.reset();
    if (error.code != heif_error_Ok) {
        std::fprintf(stderr, "Could not decode image: %d: %s\n", index, error.message);
        return false;
    }
    HeifImagePtr image(rawImage);
    if (cutWhileRead(input))
        return false;
    if (encoder.encode(handle.get(), image.get(), name)) {
        std::printf("Written to %s\n", name.c_str());
    } else {
        failure = encoder.writeError();
        std::fprintf(stderr, "could not write image\n");
    }
    image.reset();
    if (heif_image_handle_has_depth_image(handle.get()))
        return convertDepth(handle.get(), encoder, output, input);
    return true;
}

} // namespace

bool Photoveer(const char* input, const char* output, std::vector<std::string>& written,
               int32_t quality, bool writeExif)
{
    std::vector<std::string> failures;
    return Photoveer(input, output, written, failures, quality, writeExif);
}

bool Photoveer(const char* input, const char* output, std::vector<std::string>& written,
               std::vector<std::string>& failures, int32_t quality, bool writeExif)
{
    // A null path is taken as an empty one: it then fails like any unusable path.
    const std::string inputPath(input ? input : "");
    const std::string outputPath(output ? output : "");
    JpegEncoder encoder(quality == -1 ? 100 : quality, writeExif);

    // Outlives the context, which reads through it while it decodes.
    HeifInputFile file(inputPath);
    switch (checkFileType(file)) {
    case heif_filetype_no:
        std::fprintf(stderr, "Input file is not an HEIF/AVIF file\n");
        return false;
    case heif_filetype_yes_unsupported:
        std::fprintf(stderr, "Input file is an unsupported HEIF/AVIF file type\n");
        return false;
    default:
        break;
    }

    const HeifContextPtr context(heif_context_alloc());
    if (!context) {
        std::fprintf(stderr, "Could not create context object\n");
        return false;
    }
    // Grid images decode their tiles in parallel; the result is the same.
    heif_context_set_max_decoding_threads(context.get(), decodingThreads());
    const heif_error error = file.readInto(context.get());
    if (error.code != heif_error_Ok) {
        std::fprintf(stderr, "Could not read HEIF/AVIF file: %s\n", error.message);
        return false;
    }
    if (cutWhileRead(file))
        return false;

    const int count = heif_context_get_number_of_top_level_images(context.get());
    if (count <= 0) {
        std::fprintf(stderr, "File doesn't contain any images\n");
        return false;
    }
    std::printf("File contains %d images\n", count);
    std::vector<heif_item_id> ids(static_cast<size_t>(count), 0);
    const int m = heif_context_get_list_of_top_level_image_IDs(context.get(), ids.data(), count);

    for (int i = 0; i < m; ++i) {
        const std::string name = m == 1 ? outputPath : OutputNames::numbered(outputPath, i + 1);
        written.push_back(name);
        failures.emplace_back();
        if (!convertImage(context.get(), ids[static_cast<size_t>(i)], i, encoder, name, outputPath, file,
                          failures.back()))
            return false;
    }
    // Metadata read while writing (the Exif block) may have met the cut too.
    return !cutWhileRead(file);
}
