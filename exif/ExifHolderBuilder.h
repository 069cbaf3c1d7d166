#pragma once

#include "exif/HeicExifInfo.h"

#include <libexif/exif-data.h>

#include <cstddef>

// The entry of `tag` in IFD `ifd`, created with libexif's default format,
// count and value when there is none. Null when memory runs out.
ExifEntry* InitExifEntryTag(ExifData* data, ExifIfd ifd, ExifTag tag);

// A new entry of `size` bytes (component count `size`, which the caller may
// change) added to IFD `ifd`. Null when memory runs out.
ExifEntry* CreateExifEntryTag(ExifData* data, ExifIfd ifd, ExifTag tag, size_t size, ExifFormat format);

// A fresh holder (Intel byte order) with the record's tags, or null when
// libexif cannot allocate. Only tags the source had are written; the
// orientation is always 1, because the outputs are decoded upright.
ExifData* BuildHeicExifData(const HeicExifInfo& info);
