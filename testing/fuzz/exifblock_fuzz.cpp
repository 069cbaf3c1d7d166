// Fuzz target over an Exif item's bytes: the block is found by the item's
// TIFF offset or signature, parsed into the record, built into a holder and
// saved; the saved bytes are loaded again and every entry the holder had
// must come back with its format and count.

#include "exif/ExifDataPtr.h"
#include "exif/ExifItemBlock.h"
#include "exif/HeicExif.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The parser reports every tag it does not keep on standard output.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

namespace {

ExifDataPtr reload(ExifData* holder)
{
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(holder, &bytes, &size);
    if (bytes == nullptr)
        std::abort();
    ExifDataPtr back(exif_data_new());
    exif_data_unset_option(back.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(back.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(back.get(), bytes, size);
    std::free(bytes);
    return back;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string block = ExifBlockFromItem(std::vector<uint8_t>(data, data + size));
    const HeicExifInfo info = ParseHeicExifInfo(block);
    if (!info.valid)
        return 0;
    const ExifDataPtr holder(BuildHeicExifData(info));
    if (!holder)
        return 0;
    const ExifDataPtr back = reload(holder.get());
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) {
        const ExifContent* content = holder->ifd[ifd];
        for (unsigned i = 0; i < content->count; ++i) {
            const ExifEntry* e = content->entries[i];
            const ExifEntry* r = exif_content_get_entry(back->ifd[ifd], e->tag);
            if (r == nullptr || r->format != e->format || r->components != e->components) {
                std::fprintf(stderr, "entry %d/%d did not read back\n", ifd, e->tag);
                std::abort();
            }
        }
    }
    return 0;
}
