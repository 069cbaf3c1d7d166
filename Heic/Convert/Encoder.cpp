/*
 * Looks up an image's first Exif metadata block through libheif and, on request, copies it into a
 * newly allocated buffer. Both public helpers share one lookup that asks for at most one Exif ID.
 */
#include "Heic/Convert/Encoder.h"

#include <new>

namespace {

bool firstExifId(const heif_image_handle* handle, heif_item_id* id)
{
    return heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", id, 1) > 0;
}

} // namespace

bool Encoder::hasExifMetaData(const heif_image_handle* handle)
{
    heif_item_id id = 0;
    return firstExifId(handle, &id);
}

std::unique_ptr<uint8_t[]> Encoder::getExifMetaData(const heif_image_handle* handle, uint64_t* size)
{
    heif_item_id id = 0;
    if (!firstExifId(handle, &id))
        return nullptr;
    // A zero length still allocates one byte, so a successful read returns a non-null buffer and
    // sets size to 0.
    const size_t length = heif_image_handle_get_metadata_size(handle, id);
    // The length comes from the file: a failed allocation is a missing block.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[length == 0 ? 1 : length]);
    if (!block)
        return nullptr;
    if (heif_image_handle_get_metadata(handle, id, block.get()).code != heif_error_Ok)
        return nullptr;
    *size = length;
    return block;
}
