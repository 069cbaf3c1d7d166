#pragma once

#include <libexif/exif-data.h>
#include <libexif/exif-log.h>

#include <cstdint>

// A JPEG file split into its marker sections, written in the plain-structure
// style of libexif. The APP1 section that carries EXIF is held as an ExifData;
// every other section keeps its payload bytes. Diagnostics go to the attached
// ExifLog under the domain "jpeg-data". Every function accepts null arguments
// and then does nothing.

struct JpegSection {
    int marker = 0;                // the byte after 0xFF
    ExifData* exif = nullptr;      // APP1 with an "Exif" header
    std::uint8_t* data = nullptr;  // payload as loaded (none for EXIF that was set)
    std::uint32_t size = 0;        // payload size (segment length minus 2)
    // What libexif wrote for the EXIF section right after loading it.
    std::uint8_t* loadedExif = nullptr;
    std::uint32_t loadedExifSize = 0;
};

struct JpegSectionListPrivate;

struct JpegSectionList {
    JpegSection* sections = nullptr;
    std::uint32_t count = 0;
    // The entropy-coded bytes after the start-of-scan section.
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    JpegSectionListPrivate* priv = nullptr;
};

JpegSectionList* jpeg_sections_new();
JpegSectionList* jpeg_sections_new_from_data(const std::uint8_t* data, std::uint32_t size);
JpegSectionList* jpeg_sections_new_from_file(const char* path);

// Appends one zeroed section; false (and the list unchanged) when memory runs out.
bool jpeg_sections_append_section(JpegSectionList* list);

// Both stop at the first malformed segment, log it as corrupt data and keep
// the sections read before it.
void jpeg_sections_load_data(JpegSectionList* list, const std::uint8_t* data, std::uint32_t size);
void jpeg_sections_load_file(JpegSectionList* list, const char* path);

// The buffer is allocated with malloc; the caller frees it. An empty list gives
// no buffer and size 0.
void jpeg_sections_save_data(JpegSectionList* list, std::uint8_t** data, std::uint32_t* size);
// Replaces the file only when the whole JPEG was written.
bool jpeg_sections_save_file(JpegSectionList* list, const char* path);

void jpeg_sections_ref(JpegSectionList* list);
void jpeg_sections_unref(JpegSectionList* list);
void jpeg_sections_free(JpegSectionList* list);

void jpeg_sections_dump(JpegSectionList* list);

// The ExifData of the first EXIF APP1 section with a reference added, or null.
// Saving writes a loaded EXIF section's own bytes while its ExifData still
// serialises as it did at load, so tags and maker notes libexif cannot write
// back survive; a change through this ExifData, or setting new EXIF data,
// writes libexif's serialisation instead.
ExifData* jpeg_sections_get_exif_data(JpegSectionList* list);
void jpeg_sections_set_exif_data(JpegSectionList* list, ExifData* exif);

void jpeg_sections_log(JpegSectionList* list, ExifLog* log);
