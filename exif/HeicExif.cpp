/*
 * Joins the TIFF parser and libexif holders. ParseHeicExifInfo parses a string block and marks the
 * record valid only on kExifParseOk, and GetExifOrientationDegrees maps the first orientation
 * entry in a holder's IFD 0 to degrees.
 */
#include "exif/HeicExif.h"

#include <libexif/exif-utils.h>

HeicExifInfo ParseHeicExifInfo(const std::string& block)
{
    HeicExifInfo info;
    const int status = ParseExifTiffBlock(info, reinterpret_cast<const uint8_t*>(block.data()), block.size());
    info.valid = status == kExifParseOk;
    return info;
}

int GetExifOrientationDegrees(ExifData* exif)
{
    if (exif == nullptr || exif->ifd[EXIF_IFD_0] == nullptr)
        return 0;
    const ExifContent* ifd0 = exif->ifd[EXIF_IFD_0];
    for (unsigned i = 0; i < ifd0->count; ++i) {
        const ExifEntry* entry = ifd0->entries[i];
        if (entry == nullptr || entry->tag != EXIF_TAG_ORIENTATION)
            continue;
        if (entry->data == nullptr || entry->size < 2)
            return 0;
        // Values 3 and 4 give 180, 5 and 6 give 90, and 7 and 8 give 270; 1, 2 and any other value
        // give 0.
        switch (exif_get_short(entry->data, exif_data_get_byte_order(exif))) {
        case 3:
        case 4:
            return 180;
        case 5:
        case 6:
            return 90;
        case 7:
        case 8:
            return 270;
        default:
            return 0;
        }
    }
    return 0;
}
