// Fuzz target over a whole HEIF file's bytes: the EXIF holder is made as the
// conversion run makes it (the project's reader, the Exif item, the TIFF
// parse, the libexif build) and saved.

#include "exif/ExifDataPtr.h"
#include "exif/HeicExif.h"
#include "heif/common/IdCounter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The parser and the box model report on standard output.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Group boxes draw IDs from one process-wide counter; millions of inputs
    // in one process would run it past INT_MAX, which no single file can.
    resetNextId();
    const ExifDataPtr holder(CreateHeicExifData(data, size));
    if (!holder)
        return 0;
    unsigned char* bytes = nullptr;
    unsigned int length = 0;
    exif_data_save_data(holder.get(), &bytes, &length);
    if (bytes == nullptr)
        std::abort();
    std::free(bytes);
    return 0;
}
