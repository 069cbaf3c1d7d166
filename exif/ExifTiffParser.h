#pragma once

#include "exif/HeicExifInfo.h"

#include <cstdint>

// Status codes of ParseExifTiffBlock.
enum : int {
    kExifParseOk = 0,
    kExifNoSignature = 1983,
    kExifBadByteOrder = 1984,
    kExifBadTiff = 1985,
};

// Reads the EXIF block `p` ("Exif", two NULs, then the TIFF structure whose
// offsets count from byte 6) into `info`: IFD 0, the EXIF IFD and the GPS IFD.
// Tags it does not keep are reported on standard output. Returns one of the
// status codes above; fields read before a failure stay filled.
int ParseExifTiffBlock(HeicExifInfo& info, const uint8_t* p, uint64_t length);
