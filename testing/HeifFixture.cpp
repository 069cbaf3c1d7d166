/*
 * Builds HEIC test files with libheif. Each spec becomes a YCbCr 4:2:0 image filled from smooth,
 * deterministic luma and chroma patterns, with an optional raw ICC profile. It is encoded into one
 * shared context with its orientation and an optional Exif block, and the context is written to a
 * file last. Encoders are made lazily, one per quality mode, and reused by every image of that
 * mode. Counting-byte Exif and ICC payloads are provided, and test data is located through
 * environment variables or the source tree.
 */
#include "testing/HeifFixture.h"

#include "Heic/Convert/HeifPtr.h"

#include <libheif/heif.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace testing_support {

namespace {

void check(heif_error error, const char* what)
{
    // Any libheif error becomes an exception naming the failed step, so a broken fixture stops the
    // test with a message.
    if (error.code != heif_error_Ok)
        throw std::runtime_error(std::string("HeifFixture: ") + what + ": " + error.message);
}

// A triangle wave over 0..span-1, so neighbouring samples differ little.
int triangle(int value, int span)
{
    // Period is 2*span: with span 110, value 115 gives t = 115 and the result is 219 - 115 = 104;
    // values rise 0..109, then fall 109..0.
    const int t = value % (2 * span);
    return t < span ? t : 2 * span - 1 - t;
}

using SampleFn = uint8_t (*)(const HeifImageSpec&, int, int);

void fillPlane(heif_image* image, heif_channel channel, int width, int height,
               const HeifImageSpec& spec, SampleFn sample)
{
    check(heif_image_add_plane(image, channel, width, height, spec.bitDepth), "add plane");
    int stride = 0;
    uint8_t* data = heif_image_get_plane(image, channel, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t value = sample(spec, x, y);
            if (spec.bitDepth == 8) {
                data[y * stride + x] = value;
            } else {
                // stride counts bytes, so the row is found in bytes before being cast to 16-bit
                // samples.
                auto* row = reinterpret_cast<uint16_t*>(data + y * stride);
                // The 8-bit value times 4 plus a 0..3 position offset: value 200 at (1, 2) gives
                // 800 + 3 = 803, and 803 >> 2 is 200 again.
                row[x] = static_cast<uint16_t>(value * 4 + ((x + y) & 3));
            }
        }
    }
}

HeifImagePtr makeImage(const HeifImageSpec& spec)
{
    // Only 8 and 10 bits, positive sizes and EXIF orientations 1 to 8 are accepted.
    if (spec.width <= 0 || spec.height <= 0 || (spec.bitDepth != 8 && spec.bitDepth != 10)
        || spec.orientation < 1 || spec.orientation > 8)
        throw std::runtime_error("HeifFixture: unsupported image spec");
    heif_image* raw = nullptr;
    check(heif_image_create(spec.width, spec.height, heif_colorspace_YCbCr, heif_chroma_420, &raw),
          "create image");
    HeifImagePtr image(raw);
    // 4:2:0 chroma planes are half size rounded up: width 33 gives 17 chroma samples, width 1
    // gives 1.
    const int chromaWidth = (spec.width + 1) / 2;
    const int chromaHeight = (spec.height + 1) / 2;
    fillPlane(image.get(), heif_channel_Y, spec.width, spec.height, spec, HeifFixture::lumaAt);
    fillPlane(image.get(), heif_channel_Cb, chromaWidth, chromaHeight, spec, HeifFixture::cbAt);
    fillPlane(image.get(), heif_channel_Cr, chromaWidth, chromaHeight, spec, HeifFixture::crAt);
    // The ICC bytes go onto the image as a raw 'prof' profile before encoding, so the encoded
    // image carries them.
    if (!spec.icc.empty())
        check(heif_image_set_raw_color_profile(image.get(), "prof", spec.icc.data(), spec.icc.size()),
              "set ICC profile");
    return image;
}

void addImage(heif_context* context, heif_encoder* encoder, const HeifImageSpec& spec)
{
    const auto image = makeImage(spec);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = static_cast<heif_orientation>(spec.orientation);
    heif_image_handle* raw = nullptr;
    const heif_error error = heif_context_encode_image(context, image.get(), encoder, options, &raw);
    // The options are freed before check can throw, so a failed encode still releases them.
    heif_encoding_options_free(options);
    check(error, "encode image");
    // The new image's handle is owned here only long enough to attach its Exif block.
    const HeifHandlePtr handle(raw);
    if (!spec.exif.empty())
        check(heif_context_add_generic_metadata(context, handle.get(), spec.exif.data(),
                                                static_cast<int>(spec.exif.size()), "Exif", nullptr),
              "add Exif block");
}

HeifEncoderPtr makeEncoder(heif_context* context, bool quick)
{
    heif_encoder* raw = nullptr;
    check(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &raw), "get encoder");
    HeifEncoderPtr encoder(raw);
    // Default mode is lossless at quality 100, keeping the decoded pattern within
    // kPatternTolerance; quick mode is lossy at quality 90 with the ultrafast preset.
    check(heif_encoder_set_lossy_quality(encoder.get(), quick ? 90 : 100), "set quality");
    check(heif_encoder_set_lossless(encoder.get(), quick ? 0 : 1), "set lossless");
    if (quick)
        check(heif_encoder_set_parameter(encoder.get(), "preset", "ultrafast"), "set preset");
    heif_encoder_set_logging_level(encoder.get(), 0);
    return encoder;
}

} // namespace

void HeifFixture::write(const std::string& path, const std::vector<HeifImageSpec>& images)
{
    const HeifContextPtr context(heif_context_alloc());
    // Index 0 holds the lossless encoder and index 1 the quick one; each is made at first use and
    // reused by later images of the same mode.
    HeifEncoderPtr encoders[2];
    for (const HeifImageSpec& spec : images) {
        HeifEncoderPtr& encoder = encoders[spec.quick ? 1 : 0];
        if (!encoder)
            encoder = makeEncoder(context.get(), spec.quick);
        addImage(context.get(), encoder.get(), spec);
    }
    // Writing happens only after every image is encoded, so a failure on any image writes nothing.
    check(heif_context_write_to_file(context.get(), path.c_str()), "write file");
}

void HeifFixture::write(const std::string& path, const HeifImageSpec& image)
{
    write(path, std::vector<HeifImageSpec>{image});
}

uint8_t HeifFixture::lumaAt(const HeifImageSpec& image, int x, int y)
{
    // Luma spans 80..189; the seed shifts the pattern's phase so images differ.
    return static_cast<uint8_t>(80 + triangle(x * 5 + y * 3 + image.seed * 61, 110));
}

uint8_t HeifFixture::cbAt(const HeifImageSpec& image, int cx, int cy)
{
    // Chroma spans 100..174, around the neutral middle.
    return static_cast<uint8_t>(100 + triangle(cx * 9 + cy + image.seed * 43, 75));
}

uint8_t HeifFixture::crAt(const HeifImageSpec& image, int cx, int cy)
{
    return static_cast<uint8_t>(100 + triangle(cy * 7 + cx * 2 + image.seed * 29, 75));
}

std::vector<uint8_t> HeifFixture::exifBlock(size_t size)
{
    // Bytes past this head are i mod 251, so a size of 5 gives just 0, 0, 0, 0, 'M'.
    static const uint8_t kHead[8] = {0, 0, 0, 0, 'M', 'M', 0, 42};
    std::vector<uint8_t> block(size);
    for (size_t i = 0; i < size; ++i)
        block[i] = i < sizeof kHead ? kHead[i] : static_cast<uint8_t>(i % 251);
    return block;
}

std::vector<uint8_t> HeifFixture::iccProfile(size_t size)
{
    std::vector<uint8_t> profile(size);
    for (size_t i = 0; i < size; ++i)
        profile[i] = static_cast<uint8_t>(i % 251);
    return profile;
}

namespace {

// The project root from the test environment, else from where this file was compiled.
std::filesystem::path sourceRoot()
{
    // The environment variable wins over the compile-time path.
    if (const char* root = std::getenv("PHOTOVEER_SOURCE_DIR"))
        return root;
    // Two levels up from this source file: its testing folder, then the folder above it.
    return std::filesystem::path(__FILE__).parent_path().parent_path();
}

} // namespace

std::string HeifFixture::depthFile()
{
    return (sourceRoot() / "testdata" / "depth.heic").string();
}

namespace {

std::filesystem::path samplesFolder()
{
    const char* folder = std::getenv("PHOTOVEER_SAMPLES_DIR");
    // Without the variable, "shared/samples" beside the project root.
    return folder ? std::filesystem::path(folder) : sourceRoot().parent_path() / "shared" / "samples";
}

} // namespace

std::string HeifFixture::samplePath(const std::string& name)
{
    const std::filesystem::path path = samplesFolder() / name;
    // An empty string for a missing sample lets callers skip it.
    return std::filesystem::exists(path) ? path.string() : std::string();
}

bool HeifFixture::samplesFolderPresent()
{
    return std::filesystem::is_directory(samplesFolder());
}

} // namespace testing_support

// x265 keeps a few allocations for the life of the process; they are not ours
// to free, so the leak checker of sanitizer builds is told to ignore them.
extern "C" const char* __lsan_default_suppressions()
{
    // One suppression rule, for leaks reported inside libx265.so.
    return "leak:libx265.so\n";
}
