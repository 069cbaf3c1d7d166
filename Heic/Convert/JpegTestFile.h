#pragma once
// Test helpers for the engine's tests: reading a JPEG's marker segments and
// decoding it back with libjpeg. Header-only, so it stays out of the library.

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "testing/HeifTestFile.h"

namespace jpeg_test {

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Segment {
    uint8_t marker = 0;
    std::vector<uint8_t> payload; // the bytes after the 2-byte length
};

// The marker segments from SOI up to and including SOS. Fails the test when a
// length is out of range, a marker is missing or the file does not end in EOI.
inline std::vector<Segment> readSegments(const std::vector<uint8_t>& bytes)
{
    std::vector<Segment> segments;
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        ADD_FAILURE() << "no SOI marker";
        return segments;
    }
    if (bytes[bytes.size() - 2] != 0xFF || bytes.back() != 0xD9)
        ADD_FAILURE() << "no EOI marker at the end";
    size_t pos = 2;
    while (pos + 4 <= bytes.size()) {
        if (bytes[pos] != 0xFF) {
            ADD_FAILURE() << "no marker at offset " << pos;
            return segments;
        }
        const uint8_t marker = bytes[pos + 1];
        const size_t length = size_t{bytes[pos + 2]} << 8 | bytes[pos + 3];
        if (length < 2 || pos + 2 + length > bytes.size()) {
            ADD_FAILURE() << "segment length " << length << " out of range at offset " << pos;
            return segments;
        }
        segments.push_back({marker, std::vector<uint8_t>(bytes.begin() + static_cast<long>(pos + 4),
                                                         bytes.begin() + static_cast<long>(pos + 2 + length))});
        if (marker == 0xDA)
            return segments;
        pos += 2 + length;
    }
    ADD_FAILURE() << "no SOS marker";
    return segments;
}

inline std::vector<Segment> segmentsWithMarker(const std::vector<Segment>& segments, uint8_t marker)
{
    std::vector<Segment> found;
    for (const Segment& segment : segments)
        if (segment.marker == marker)
            found.push_back(segment);
    return found;
}

// A decoded JPEG as full-resolution Y, Cb, Cr samples: chroma is repeated,
// not interpolated, so sample (x, y) carries the chroma block it was coded in.
struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> samples; // Y, Cb, Cr interleaved, row after row

    uint8_t at(int x, int y, int component) const
    {
        return samples[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3
                       + static_cast<size_t>(component)];
    }
};

namespace detail {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] inline void jumpBack(j_common_ptr cinfo)
{
    longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

struct DecodeJob {
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    FILE* file = nullptr;
    uint8_t* samples = nullptr; // allocated by the caller once the size is known
};

// No destructors in this frame: libjpeg's errors jump back here.
inline bool decode(DecodeJob& job, std::vector<uint8_t>& out, int& width, int& height)
{
    job.cinfo.err = jpeg_std_error(&job.error.pub);
    job.error.pub.error_exit = jumpBack;
    if (setjmp(job.error.jump)) {
        jpeg_destroy_decompress(&job.cinfo);
        return false;
    }
    jpeg_create_decompress(&job.cinfo);
    jpeg_stdio_src(&job.cinfo, job.file);
    jpeg_read_header(&job.cinfo, TRUE);
    job.cinfo.out_color_space = JCS_YCbCr;
    job.cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&job.cinfo);
    width = static_cast<int>(job.cinfo.output_width);
    height = static_cast<int>(job.cinfo.output_height);
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        JSAMPROW row = out.data() + static_cast<size_t>(job.cinfo.output_scanline) * static_cast<size_t>(width) * 3;
        jpeg_read_scanlines(&job.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&job.cinfo);
    jpeg_destroy_decompress(&job.cinfo);
    return true;
}

} // namespace detail

// Decodes the file; fails the test and returns an empty result when it is not a JPEG.
inline Decoded decodeFile(const std::string& path)
{
    Decoded decoded;
    detail::DecodeJob job;
    job.file = std::fopen(path.c_str(), "rb");
    if (!job.file) {
        ADD_FAILURE() << "cannot open " << path;
        return decoded;
    }
    const bool ok = detail::decode(job, decoded.samples, decoded.width, decoded.height);
    std::fclose(job.file);
    if (!ok) {
        ADD_FAILURE() << "libjpeg cannot decode " << path;
        return Decoded();
    }
    return decoded;
}

// The plain writer the encoder must match byte for byte: full-resolution
// YCbCr scanlines in which each chroma sample serves its 2x2 block.
inline void writeRowByRow(const heif_image* image, int quality, const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    const int width = heif_image_get_width(image, heif_channel_Y);
    const int height = heif_image_get_height(image, heif_channel_Y);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    int strideY = 0, strideCb = 0, strideCr = 0;
    const uint8_t* planeY = heif_image_get_plane_readonly(image, heif_channel_Y, &strideY);
    const uint8_t* planeCb = heif_image_get_plane_readonly(image, heif_channel_Cb, &strideCb);
    const uint8_t* planeCr = heif_image_get_plane_readonly(image, heif_channel_Cr, &strideCr);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = planeY[y * strideY + x];
            row[3 * x + 1] = planeCb[(y / 2) * strideCb + x / 2];
            row[3 * x + 2] = planeCr[(y / 2) * strideCr + x / 2];
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(file);
}

// The bytes from the first quantization table on: the coded image without
// the application segments before it.
inline std::vector<uint8_t> fromTables(const std::vector<uint8_t>& bytes)
{
    for (size_t pos = 2; pos + 4 <= bytes.size();) {
        if (bytes[pos] != 0xFF)
            break;
        if (bytes[pos + 1] == 0xDB)
            return std::vector<uint8_t>(bytes.begin() + static_cast<long>(pos), bytes.end());
        pos += 2 + (size_t{bytes[pos + 2]} << 8 | bytes[pos + 3]);
    }
    ADD_FAILURE() << "no quantization table";
    return {};
}

} // namespace jpeg_test
