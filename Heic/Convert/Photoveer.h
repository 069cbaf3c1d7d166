#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Converts every top-level image of the HEIF/AVIF file `input` (and an
// image's depth image) into a JPEG file named after the template `output`
// (see OutputNames).
// Each image's file name is appended to `written` (depth names are not), in
// image order, before the image is read. quality -1 means 100. True when every
// image was decoded, even if a file could not be written.
bool Photoveer(const char* input, const char* output, std::vector<std::string>& written,
               int32_t quality, bool writeExif);

// As above; `failures` gets one entry beside each name added to `written`:
// why that file was not written (the write's own error), empty when it was.
bool Photoveer(const char* input, const char* output, std::vector<std::string>& written,
               std::vector<std::string>& failures, int32_t quality, bool writeExif);
