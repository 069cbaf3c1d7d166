#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One top-level image of a fixture file.
struct HeifImageSpec {
    int width = 64;
    int height = 48;
    int bitDepth = 8;          // 8 or 10
    int seed = 0;              // varies the pixel pattern from image to image
    std::vector<uint8_t> exif{}; // stored as-is as the image's "Exif" metadata item; empty: none
    std::vector<uint8_t> icc{};  // stored as-is as the image's ICC ('prof') colour profile; empty: none
    int orientation = 1;         // EXIF orientation value, stored as 'irot'/'imir' transformations
    bool quick = false;          // lossy at x265's fastest preset: for large images whose exact samples do not matter
};

// Writes HEIC files at test time with libheif's HEVC encoder (x265).
//
// Images are YCbCr 4:2:0 coded at the encoder's best setting: decoding one
// back as YCbCr 4:2:0 gives the pattern below within kPatternTolerance per
// sample (10-bit images hold the 8-bit pattern value times 4 plus two low
// bits, so libheif's reduction to 8 bits gives about the pattern value).
// The pattern lies in coded order: an orientation other than 1 turns the
// image only when it is decoded with its transformations. Compare a JPEG made from a fixture with libheif's decoding of the same file
// when exact values matter.
//
//     HeifFixture::write(dir.file("three.heic"), {{}, {.seed = 1}, {.seed = 2}});
//     HeifFixture::write(dir.file("exif.heic"), {.exif = HeifFixture::exifBlock(100)});
class HeifFixture {
public:
    static constexpr int kPatternTolerance = 8;

    // One top-level image per entry, in order; the first is the primary image.
    // Throws std::runtime_error when libheif refuses.
    static void write(const std::string& path, const std::vector<HeifImageSpec>& images);
    static void write(const std::string& path, const HeifImageSpec& image);

    // The 8-bit pattern: luma at pixel (x, y), chroma at chroma sample (cx, cy).
    static uint8_t lumaAt(const HeifImageSpec& image, int x, int y);
    static uint8_t cbAt(const HeifImageSpec& image, int cx, int cy);
    static uint8_t crAt(const HeifImageSpec& image, int cx, int cy);

    // An Exif item of `size` bytes: a 4-byte zero TIFF-header offset, "MM\0*",
    // then counting bytes (shorter sizes keep a prefix of that).
    static std::vector<uint8_t> exifBlock(size_t size);
    // A profile of `size` counting bytes (0, 1, 2, ... modulo 251).
    static std::vector<uint8_t> iccProfile(size_t size);

    // The committed file with a depth image (testdata/depth.heic, made by
    // testdata/make_depth_heic.py): a 96x64 primary image and a 64x64 depth
    // image referring to it.
    static std::string depthFile();
    // A photograph from the shared samples folder, or "" when it is absent.
    static std::string samplePath(const std::string& name);
    // Whether the shared samples folder is there at all: a checkout without
    // it skips the photographs, one with it must have every photograph named.
    static bool samplesFolderPresent();
};

} // namespace testing_support
