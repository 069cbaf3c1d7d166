#include "Heic/Convert/HeifInputFile.h"

#include "Heic/Convert/HeifPtr.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using testing_support::HeifFixture;
using testing_support::TempDir;

enum class Cut { None, BeforeParse, BeforeDecode };

// A file cut while libheif reads it (another program rewriting the photo)
// ends in a failed decode or a flagged one, never in libheif aborting the
// process over a read that came back short; a file left whole is not flagged.
TEST(HeifInputFile, FlagsAFileCutWhileReadAndNeverAbortsTheDecode)
{
    const struct {
        const char* name;
        Cut when;
        bool toNothing; // cut to 0 bytes, else only the last byte goes
    } cases[] = {
        {"left whole", Cut::None, false},
        {"emptied before the parse", Cut::BeforeParse, true},
        {"last byte cut before the parse", Cut::BeforeParse, false},
        {"emptied before the decode", Cut::BeforeDecode, true},
        {"last byte cut before the decode", Cut::BeforeDecode, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("in.heic");
        HeifFixture::write(path, {.width = 64, .height = 48});
        const auto size = static_cast<off_t>(std::filesystem::file_size(path));
        const off_t cut = c.toNothing ? 0 : size - 1;

        HeifInputFile file(path);
        ASSERT_TRUE(file.isOpen());
        if (c.when == Cut::BeforeParse) {
            ASSERT_EQ(::truncate(path.c_str(), cut), 0);
        }
        const HeifContextPtr context(heif_context_alloc());
        const heif_error read = file.readInto(context.get());
        if (c.when == Cut::BeforeParse && (read.code != heif_error_Ok || file.cutShort()))
            continue; // the parse met the cut: nothing to decode
        ASSERT_EQ(read.code, heif_error_Ok) << read.message;
        ASSERT_FALSE(file.cutShort());
        if (c.when == Cut::BeforeDecode) {
            ASSERT_EQ(::truncate(path.c_str(), cut), 0);
        }

        heif_image_handle* rawHandle = nullptr;
        ASSERT_EQ(heif_context_get_primary_image_handle(context.get(), &rawHandle).code, heif_error_Ok);
        const HeifHandlePtr handle(rawHandle);
        heif_image* rawImage = nullptr;
        const heif_error decoded =
            heif_decode_image(handle.get(), &rawImage, heif_colorspace_YCbCr, heif_chroma_420, nullptr);
        const HeifImagePtr image(rawImage);
        EXPECT_EQ(file.cutShort(), c.when != Cut::None);
        if (c.when == Cut::None) {
            EXPECT_EQ(decoded.code, heif_error_Ok) << decoded.message;
        }
    }
}

} // namespace
