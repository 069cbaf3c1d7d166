#pragma once
// Test helpers for tests that read HEIF files: libheif objects with owners, and
// synthetic decoded images. Header-only, so it stays out of the library.

#include "Heic/Convert/HeifPtr.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace heif_test {

// Reads through memory: libheif's file reader takes seconds over large boxes.
inline HeifContextPtr openFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HeifContextPtr context(heif_context_alloc());
    const heif_error error = heif_context_read_from_memory(context.get(), bytes.data(), bytes.size(), nullptr);
    EXPECT_EQ(error.code, heif_error_Ok) << path << ": " << error.message;
    return context;
}

inline HeifHandlePtr topLevelImage(heif_context* context, int index)
{
    std::vector<heif_item_id> ids(16);
    const int count = heif_context_get_list_of_top_level_image_IDs(context, ids.data(), 16);
    if (index >= count) {
        ADD_FAILURE() << "no image " << index;
        return nullptr;
    }
    heif_image_handle* handle = nullptr;
    heif_context_get_image_handle(context, ids[static_cast<size_t>(index)], &handle);
    return HeifHandlePtr(handle);
}

// Decodes as the JPEG encoder asks for it: 8-bit YCbCr 4:2:0.
inline HeifImagePtr decode420(heif_image_handle* handle, bool ignoreTransformations)
{
    heif_decoding_options* options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    options->ignore_transformations = ignoreTransformations ? 1 : 0;
    heif_image* image = nullptr;
    const heif_error error = heif_decode_image(handle, &image, heif_colorspace_YCbCr, heif_chroma_420, options);
    heif_decoding_options_free(options);
    EXPECT_EQ(error.code, heif_error_Ok) << error.message;
    return HeifImagePtr(image);
}

inline uint8_t sample(const heif_image* image, heif_channel channel, int x, int y)
{
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
    return plane[y * stride + x];
}

// A YCbCr 4:2:0 image of the given sample depth with noisy content; the
// bytes past each row's end, up to the stride, hold 0xEE so that reading
// them shows in the output.
inline HeifImagePtr syntheticImage(int width, int height, int bitDepth = 8, uint32_t seed = 1)
{
    heif_image* raw = nullptr;
    heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &raw);
    HeifImagePtr image(raw);
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (heif_channel channel : channels) {
        const int w = channel == heif_channel_Y ? width : (width + 1) / 2;
        const int h = channel == heif_channel_Y ? height : (height + 1) / 2;
        heif_image_add_plane(image.get(), channel, w, h, bitDepth);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image.get(), channel, &stride);
        const int rowBytes = bitDepth > 8 ? 2 * w : w;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < stride; ++x) {
                seed = seed * 1103515245u + 12345u;
                plane[y * stride + x] = x < rowBytes ? static_cast<uint8_t>(seed >> 16) : 0xEE;
            }
        }
    }
    return image;
}

} // namespace heif_test
