#pragma once

#include <libexif/exif-data.h>

#include <memory>

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// Owns one reference to an EXIF holder.
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataUnref>;
