#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <memory>
#include <string>

// Image writer driven by the conversion function: it chooses the decoded
// form of each image, may adjust libheif's decoding options and writes one
// decoded image to a file.
class Encoder {
public:
    virtual ~Encoder() = default;

    virtual heif_colorspace getColorspace(bool hasAlpha) const = 0;
    virtual heif_chroma getChroma(bool hasAlpha, int bitDepth) const = 0;
    virtual void updateDecodingOptions(const heif_image_handle* handle,
                                       heif_decoding_options* options) const = 0;
    virtual bool encode(const heif_image_handle* handle, const heif_image* image,
                        const std::string& filename) = 0;
    // Why the last encode returned false: a failed write's own error.
    virtual const std::string& writeError() const = 0;

    static bool hasExifMetaData(const heif_image_handle* handle);
    // The image's first Exif metadata block, or null when there is none or it
    // cannot be read; size receives its length only on success.
    static std::unique_ptr<uint8_t[]> getExifMetaData(const heif_image_handle* handle,
                                                      uint64_t* size);

protected:
    Encoder() = default;
    Encoder(const Encoder&) = default;
    Encoder& operator=(const Encoder&) = default;
};
