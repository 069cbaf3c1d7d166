#pragma once

#include "exif/ExifHolderBuilder.h"
#include "exif/ExifTiffParser.h"
#include "exif/HeicExifInfo.h"

#include <libexif/exif-data.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class HevcImageFileReader;

// The EXIF transfer from a HEIC file into a JPEG file.

// A new EXIF holder with the main EXIF and GPS tags of the HEIC file's bytes,
// or null (no Exif item, an unreadable one, a file the reader refuses). The
// caller releases it with exif_data_unref.
ExifData* CreateHeicExifData(const uint8_t* bytes, uint64_t length);

// The EXIF block of the root meta box's Exif item ("Exif", two NULs, the TIFF
// structure), or empty. Never throws.
std::string GetHeicExifBlock(HevcImageFileReader& reader);

// The record of a block; valid only when the whole parse succeeded. Never throws.
HeicExifInfo ParseHeicExifInfo(const std::string& block);

// The size of an open file, its position kept; -1 when it cannot be measured.
int64_t GetFileSize(FILE* file);

// Copies the JPEG file `source` to `destination` with the holder as an APP1
// segment right after the start of image (a JFIF APP0 there is dropped: the
// two cannot both come first). False, with no destination left behind, when
// the holder or a path is missing, the source cannot be read or is not a
// JPEG, already holds an Exif segment, or the destination cannot be written.
// A holder too large for one APP1 segment is left out: the file is copied
// as it is and a line on standard error says so.
bool JpgAddExif(const char* source, const char* destination, ExifData* exif);

// Leaves entries out of the holder until its block fits one APP1 segment:
// the maker note first, then the largest values. Returns the tags left
// out, in that order; none when the block fits as it is.
std::vector<ExifTag> FitExifToApp1(ExifData* exif);

// The rotation in degrees (0, 90, 180, 270) that the holder's IFD 0
// orientation asks for; 0 for a null holder or one without orientation.
int GetExifOrientationDegrees(ExifData* exif);
