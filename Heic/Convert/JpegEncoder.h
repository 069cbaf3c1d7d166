#pragma once

#include "Heic/Convert/Encoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Writes baseline JPEG through libjpeg, optionally carrying the image's own
// Exif block (APP1) and ICC profile (APP2 chunks).
class JpegEncoder : public Encoder {
public:
    // Exif blocks are written only within these sizes (inclusive): the
    // largest leaves 65533 bytes after its 4-byte offset field, what one APP1
    // segment holds.
    static constexpr uint64_t kMinExifSize = 5;
    static constexpr uint64_t kMaxExifSize = 65537;
    // What one APP1 segment holds.
    static constexpr size_t kMaxApp1Payload = 65533;
    // Profile bytes per APP2 segment; the segment adds a 14-byte header.
    static constexpr size_t kIccChunkSize = 65519;
    // The chunk count is stored in one byte.
    static constexpr size_t kMaxIccChunks = 255;

    // Qualities above 100, taken as unsigned (negative ones too), become 90.
    JpegEncoder(int32_t quality, bool writeExif);

    uint32_t quality() const { return quality_; }
    bool writeExif() const { return writeExif_; }

    heif_colorspace getColorspace(bool hasAlpha) const override;
    heif_chroma getChroma(bool hasAlpha, int bitDepth) const override;
    void updateDecodingOptions(const heif_image_handle* handle,
                               heif_decoding_options* options) const override;
    // Replaces only a regular file (or nothing) at the name, and only once
    // the whole file is written: a failure leaves what was there as it was.
    bool encode(const heif_image_handle* handle, const heif_image* image,
                const std::string& filename) override;
    const std::string& writeError() const override { return writeError_; }

private:
    uint32_t quality_;
    bool writeExif_;
    std::string writeError_;
};
