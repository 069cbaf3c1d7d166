// Fuzz target over a JPEG file's bytes given to the JPEG section container:
// load, save and load the saved bytes again. Every section with a length must
// fit one segment, and the second load must give the same sections with the
// same bytes and image data (an EXIF section nobody changed keeps its own).

#include "exif/JpegSectionList.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::uint8_t> save(JpegSectionList* list)
{
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    jpeg_sections_save_data(list, &data, &size);
    std::vector<std::uint8_t> bytes(data, data + size);
    std::free(data);
    return bytes;
}

bool sameBytes(const std::uint8_t* a, std::uint32_t aSize, const std::uint8_t* b, std::uint32_t bSize)
{
    return aSize == bSize && (aSize == 0 || std::memcmp(a, b, aSize) == 0);
}

bool sameSections(const JpegSectionList* a, const JpegSectionList* b)
{
    if (a->count != b->count || !sameBytes(a->data, a->size, b->data, b->size)) {
        return false;
    }
    for (std::uint32_t i = 0; i < a->count; ++i) {
        const JpegSection& x = a->sections[i];
        const JpegSection& y = b->sections[i];
        if (x.marker != y.marker || (x.exif == nullptr) != (y.exif == nullptr)) {
            return false;
        }
        if (!sameBytes(x.data, x.size, y.data, y.size)) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > UINT32_MAX) {
        return 0;
    }
    JpegSectionList* list = jpeg_sections_new_from_data(data, static_cast<std::uint32_t>(size));
    for (std::uint32_t i = 0; i < list->count; ++i) {
        if (list->sections[i].size > 0xFFFD) {
            std::abort();
        }
    }
    ExifData* exif = jpeg_sections_get_exif_data(list);
    if (exif != nullptr) {
        exif_data_unref(exif);
    }
    const std::vector<std::uint8_t> first = save(list);
    if (!first.empty()) {
        JpegSectionList* again = jpeg_sections_new_from_data(first.data(), static_cast<std::uint32_t>(first.size()));
        if (!sameSections(list, again)) {
            std::abort();
        }
        jpeg_sections_unref(again);
    }
    jpeg_sections_unref(list);
    return 0;
}
