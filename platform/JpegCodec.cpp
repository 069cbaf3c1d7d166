/*
 * Encodes a QImage as a baseline JPEG in memory with libjpeg. The image is converted to packed
 * 24-bit RGB and written line by line into a buffer that libjpeg allocates, and the ICC profile of
 * its colour space is embedded when that space is valid. libjpeg errors longjmp back into
 * compress, which then returns false. The caller's Compression object releases the library state
 * and the buffer on success and on failure.
 */
#include "platform/JpegCodec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <QColorSpace>

namespace {

// base must stay the first member: libjpeg hands back a pointer to it, and failWithJump casts that
// pointer to the whole manager.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void failWithJump(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void quietMessage(j_common_ptr) {}

// Everything that needs unwinding lives outside the setjmp frame.
struct Compression {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~Compression()
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

bool compress(Compression& job, const QImage& rgb, int quality, const QByteArray& icc)
{
    job.info.err = jpeg_std_error(&job.errors.base);
    job.errors.base.error_exit = failWithJump;
    job.errors.base.output_message = quietMessage;
    // setjmp returns nonzero when failWithJump jumps back; no object with a destructor lives in
    // this frame, so the jump skips none.
    if (setjmp(job.errors.jump))
        return false;
    jpeg_create_compress(&job.info);
    jpeg_mem_dest(&job.info, &job.buffer, &job.size);
    job.info.image_width = static_cast<JDIMENSION>(rgb.width());
    job.info.image_height = static_cast<JDIMENSION>(rgb.height());
    job.info.input_components = 3;
    job.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&job.info);
    job.info.write_JFIF_header = TRUE;
    jpeg_set_quality(&job.info, quality, TRUE);
    jpeg_start_compress(&job.info, TRUE);
    // The profile is written after jpeg_start_compress and before the first scanline, the only
    // point where markers can follow the header.
    if (!icc.isEmpty())
        jpeg_write_icc_profile(&job.info, reinterpret_cast<const JOCTET*>(icc.constData()),
                               static_cast<unsigned int>(icc.size()));
    while (job.info.next_scanline < job.info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(job.info.next_scanline)));
        jpeg_write_scanlines(&job.info, &row, 1);
    }
    jpeg_finish_compress(&job.info);
    return true;
}

} // namespace

QByteArray JpegCodec::encode(const QImage& image, int quality)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // The samples stay in the image's colour space, so its profile goes with them.
    const QByteArray icc = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    Compression job;
    if (!compress(job, rgb, std::clamp(quality, 1, 100), icc) || !job.buffer)
        return {};
    return QByteArray(reinterpret_cast<const char*>(job.buffer), static_cast<qsizetype>(job.size));
}
