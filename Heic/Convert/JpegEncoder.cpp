#include "Heic/Convert/JpegEncoder.h"

#include "Heic/Convert/ExifOrientation.h"
#include "Heic/Convert/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kChannels = 3;
const heif_channel kChannelOf[kChannels] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    int writeErrno; // errno when libjpeg gave up: a failed write's own cause
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpToHandler(j_common_ptr cinfo)
{
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    manager->writeErrno = errno;
    longjmp(manager->jump, 1);
}

struct Plane {
    const uint8_t* data = nullptr;
    size_t stride = 0;
    uint32_t width = 0;  // samples used per row
    uint32_t height = 0; // rows used
};

// Everything the compressor touches. It lives in the caller's frame, so
// libjpeg's longjmp never skips a destructor and leaves no value indeterminate.
struct CompressJob {
    FILE* file = nullptr;
    uint32_t quality = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    Plane planes[kChannels];
    const uint8_t* exif = nullptr;
    size_t exifLength = 0;
    const uint8_t* icc = nullptr;
    size_t iccLength = 0;
    jpeg_compress_struct cinfo;
    ErrorManager error;
};

void writeIccProfile(j_compress_ptr cinfo, const uint8_t* icc, size_t length)
{
    static const char kTag[12] = "ICC_PROFILE";
    const size_t chunks = (length + JpegEncoder::kIccChunkSize - 1) / JpegEncoder::kIccChunkSize;
    size_t offset = 0;
    for (size_t n = 1; offset < length; ++n) {
        const size_t chunk = std::min(length - offset, JpegEncoder::kIccChunkSize);
        jpeg_write_m_header(cinfo, JPEG_APP0 + 2, static_cast<unsigned>(chunk + 14));
        for (char c : kTag)
            jpeg_write_m_byte(cinfo, c);
        jpeg_write_m_byte(cinfo, static_cast<int>(n));
        jpeg_write_m_byte(cinfo, static_cast<int>(chunks));
        for (size_t i = 0; i < chunk; ++i)
            jpeg_write_m_byte(cinfo, icc[offset + i]);
        offset += chunk;
    }
}

// Points rows[0..count) at the component's rows first..first+count, padded to
// paddedWidth. Samples past the plane's last column and rows past its last row
// repeat the edge, exactly as libjpeg pads expanded scanlines itself.
void fillRows(const Plane& plane, JDIMENSION first, int count, JDIMENSION paddedWidth,
              JSAMPARRAY scratch, JSAMPARRAY rows)
{
    const bool direct = plane.width == paddedWidth;
    for (int i = 0; i < count; ++i) {
        const JDIMENSION y = std::min<JDIMENSION>(first + i, plane.height - 1);
        const uint8_t* source = plane.data + y * plane.stride;
        if (direct) {
            // libjpeg only reads raw input rows; the cast is for its signature.
            rows[i] = const_cast<JSAMPROW>(source);
            continue;
        }
        std::memcpy(scratch[i], source, plane.width);
        std::memset(scratch[i] + plane.width, source[plane.width - 1], paddedWidth - plane.width);
        rows[i] = scratch[i];
    }
}

// Feeds the 4:2:0 planes straight into the coefficient stage, one row group of
// 16 luma rows at a time; the output equals that of expanded YCbCr scanlines.
void writeRawData(CompressJob& job)
{
    j_compress_ptr cinfo = &job.cinfo;
    const int groupRows = cinfo->max_v_samp_factor * DCTSIZE;
    JSAMPARRAY scratch[kChannels];
    JSAMPARRAY rows[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        const jpeg_component_info& comp = cinfo->comp_info[c];
        const JDIMENSION padded = comp.width_in_blocks * DCTSIZE;
        const int count = comp.v_samp_factor * DCTSIZE;
        scratch[c] = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 padded, static_cast<JDIMENSION>(count));
        rows[c] = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                              1, static_cast<JDIMENSION>(count));
    }
    while (cinfo->next_scanline < cinfo->image_height) {
        for (int c = 0; c < kChannels; ++c) {
            const jpeg_component_info& comp = cinfo->comp_info[c];
            const int count = comp.v_samp_factor * DCTSIZE;
            const JDIMENSION first = cinfo->next_scanline / static_cast<JDIMENSION>(groupRows) * count;
            fillRows(job.planes[c], first, count, comp.width_in_blocks * DCTSIZE, scratch[c], rows[c]);
        }
        jpeg_write_raw_data(cinfo, rows, static_cast<JDIMENSION>(groupRows));
    }
}

// No object with a destructor may live in this frame or below it: libjpeg's
// error exit jumps back to the setjmp here.
bool compress(CompressJob& job)
{
    j_compress_ptr cinfo = &job.cinfo;
    cinfo->err = jpeg_std_error(&job.error.pub);
    job.error.pub.error_exit = jumpToHandler;
    job.error.writeErrno = 0;
    job.error.message[0] = '\0';
    if (setjmp(job.error.jump)) {
        (*cinfo->err->format_message)(reinterpret_cast<j_common_ptr>(cinfo), job.error.message);
        (*cinfo->err->output_message)(reinterpret_cast<j_common_ptr>(cinfo));
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    jpeg_stdio_dest(cinfo, job.file);
    cinfo->image_width = job.width;
    cinfo->image_height = job.height;
    cinfo->input_components = kChannels;
    cinfo->in_color_space = JCS_YCbCr;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, static_cast<int>(job.quality), TRUE);
    cinfo->raw_data_in = TRUE;
    jpeg_start_compress(cinfo, TRUE);
    if (job.exif)
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, job.exif, static_cast<unsigned>(job.exifLength));
    if (job.icc)
        writeIccProfile(cinfo, job.icc, job.iccLength);
    writeRawData(job);
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

// The 4:2:0 planes of an 8-bit image, checked against the sizes the
// compressor will read; false when the image cannot be written as such.
bool loadPlanes(const heif_image* image, CompressJob& job)
{
    const uint32_t chromaWidth = (job.width + 1) / 2;
    const uint32_t chromaHeight = (job.height + 1) / 2;
    for (int c = 0; c < kChannels; ++c) {
        Plane& plane = job.planes[c];
        int stride = 0;
        plane.data = heif_image_get_plane_readonly(image, kChannelOf[c], &stride);
        plane.width = c == 0 ? job.width : chromaWidth;
        plane.height = c == 0 ? job.height : chromaHeight;
        if (!plane.data || stride <= 0 || static_cast<uint32_t>(stride) < plane.width
            || heif_image_get_width(image, kChannelOf[c]) < static_cast<int>(plane.width)
            || heif_image_get_height(image, kChannelOf[c]) < static_cast<int>(plane.height))
            return false;
        plane.stride = static_cast<size_t>(stride);
    }
    return true;
}

// The profile, or an empty buffer when there is none, it cannot be read or
// it would need more chunks than the one-byte count can number.
std::vector<uint8_t> iccProfile(const heif_image_handle* handle)
{
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if (size == 0 || size > JpegEncoder::kIccChunkSize * JpegEncoder::kMaxIccChunks)
        return {};
    std::vector<uint8_t> profile(size);
    if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
        return {};
    return profile;
}

void reportTooLarge(uint64_t length)
{
    std::fprintf(stderr, "Exif block of %llu bytes does not fit one APP1 segment; written without it\n",
                 static_cast<unsigned long long>(length));
}

// The APP1 payload of an Exif item: the item past its 4-byte offset field,
// the orientation set to upright since the picture is written turned
// already. Readers look for Exif behind "Exif\0\0" only, so an item whose
// TIFF header follows the offset field directly (libheif stores a bare TIFF
// block so) gets that header in front.
std::vector<uint8_t> app1Payload(uint8_t* item, size_t size)
{
    static const uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    const size_t tiff = ExifOrientation::tiffHeaderOffset(item, size);
    if (tiff != ExifOrientation::kNotFound)
        ExifOrientation::setUpright(item + tiff, size - tiff);
    const size_t header = tiff == 4 ? sizeof kExifHeader : 0;
    std::vector<uint8_t> payload(header + size - 4);
    std::memcpy(payload.data(), kExifHeader, header);
    std::memcpy(payload.data() + header, item + 4, size - 4);
    return payload;
}

// The APP1 payload to write, or nothing. A block too large for one APP1
// segment is left out and said so; blocks of other sizes are not read at
// all, since their size comes from the file.
std::vector<uint8_t> exifToWrite(const heif_image_handle* handle)
{
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) <= 0)
        return {};
    const uint64_t length = heif_image_handle_get_metadata_size(handle, id);
    if (length < JpegEncoder::kMinExifSize)
        return {};
    if (length > JpegEncoder::kMaxExifSize) {
        reportTooLarge(length);
        return {};
    }
    uint64_t size = 0;
    const std::unique_ptr<uint8_t[]> block = Encoder::getExifMetaData(handle, &size);
    if (!block || size < JpegEncoder::kMinExifSize || size > JpegEncoder::kMaxExifSize)
        return {};
    std::vector<uint8_t> payload = app1Payload(block.get(), static_cast<size_t>(size));
    if (payload.size() > JpegEncoder::kMaxApp1Payload) {
        reportTooLarge(length);
        return {};
    }
    return payload;
}

} // namespace

JpegEncoder::JpegEncoder(int32_t quality, bool writeExif)
    : quality_(static_cast<uint32_t>(quality) > 100 ? 90 : static_cast<uint32_t>(quality))
    , writeExif_(writeExif)
{
}

heif_colorspace JpegEncoder::getColorspace(bool) const
{
    return heif_colorspace_YCbCr;
}

heif_chroma JpegEncoder::getChroma(bool, int) const
{
    return heif_chroma_420;
}

// Every image is decoded with the container's rotation, mirroring and
// cropping, so that it comes out as it is meant to be seen; an Exif block
// written with it says it is upright.
void JpegEncoder::updateDecodingOptions(const heif_image_handle*, heif_decoding_options* options) const
{
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
}

bool JpegEncoder::encode(const heif_image_handle* handle, const heif_image* image,
                         const std::string& filename)
{
    // Written beside the name and renamed over it when complete: a failure
    // leaves whatever was there as it was.
    ReplacingFile output(filename);
    std::string& error = writeError_;
    error.clear();
    FILE* file = output.open(error);
    if (!file) {
        std::fprintf(stderr, "Can't open %s: %s\n", filename.c_str(), error.c_str());
        return false;
    }
    CompressJob job;
    job.file = file;
    job.quality = quality_;
    job.width = static_cast<uint32_t>(std::max(0, heif_image_get_width(image, heif_channel_Y)));
    job.height = static_cast<uint32_t>(std::max(0, heif_image_get_height(image, heif_channel_Y)));

    const std::vector<uint8_t> exif = writeExif_ ? exifToWrite(handle) : std::vector<uint8_t>{};
    if (!exif.empty()) {
        job.exif = exif.data();
        job.exifLength = exif.size();
    }
    const std::vector<uint8_t> icc = iccProfile(handle);
    if (!icc.empty()) {
        job.icc = icc.data();
        job.iccLength = icc.size();
    }

    if (heif_image_get_bits_per_pixel(image, heif_channel_Y) != 8) {
        error = "JPEG writer cannot handle image with >8 bpp.";
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (job.width == 0 || job.height == 0 || !loadPlanes(image, job)) {
        error = "JPEG writer needs a YCbCr 4:2:0 image.";
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    if (!compress(job)) {
        // A failed write says why in errno; libjpeg's text only guesses.
        error = std::ferror(file) && job.error.writeErrno != 0 ? std::strerror(job.error.writeErrno)
                                                                : job.error.message;
        return false;
    }
    if (!output.commit(error)) {
        std::fprintf(stderr, "Can't write %s: %s\n", filename.c_str(), error.c_str());
        return false;
    }
    return true;
}
