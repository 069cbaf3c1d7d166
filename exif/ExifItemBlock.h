#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The EXIF block ("Exif", two NULs, then the TIFF structure) of a HEIF Exif
// item's data, or empty. The item starts with a 32-bit big-endian count of
// the bytes between it and the TIFF header; writers may put "Exif\0\0" there
// or nothing at all, so the count is followed when it leads to a TIFF header.
// Otherwise the signature is searched for, and when that fails too, a line
// says so on standard output.
std::string ExifBlockFromItem(const std::vector<uint8_t>& item);
