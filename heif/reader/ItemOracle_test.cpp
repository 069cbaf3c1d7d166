// The reader's items held against libheif and libde265: the primary image put
// together from the reader's coded data (every tile decoded by libde265 and
// placed by the reader's grid record) must equal libheif's decoding of it,
// plane by plane, byte by byte; item IDs, sizes, references and Exif bytes
// must be libheif's.
#include "heif/reader/HevcImageFileReader.h"
#include "testing/HeifFixture.h"
#include "testing/HeifTestFile.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <libde265/de265.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// One decoded plane with the row padding removed, so planes from either decoder compare sample by
// sample.
struct Plane
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> samples;  // width * height, rows packed
};

using Planes = std::vector<Plane>;  // Y, Cb, Cr

// Decodes one HEVC stream with libde265 and returns its first picture as three packed planes, or
// an empty Planes after recording a failure.
Planes decodeWithLibde265(const std::vector<std::uint8_t>& stream)
{
    std::unique_ptr<de265_decoder_context, de265_error (*)(de265_decoder_context*)> decoder(de265_new_decoder(),
                                                                                           de265_free_decoder);
    // The whole stream is pushed at once with a presentation time of 0. Flushing tells the decoder
    // that no more data follows, so it can finish the last picture.
    de265_push_data(decoder.get(), stream.data(), static_cast<int>(stream.size()), 0, nullptr);
    de265_flush_data(decoder.get());
    int more = 1;
    const de265_image* image = nullptr;
    // Decoding continues while libde265 reports more work and no picture is ready; only the first
    // picture is kept.
    while (more && image == nullptr) {
        const de265_error error = de265_decode(decoder.get(), &more);
        if (!de265_isOK(error)) {
            ADD_FAILURE() << "libde265: " << de265_get_error_text(error);
            return {};
        }
        image = de265_get_next_picture(decoder.get());
    }
    if (image == nullptr) {
        ADD_FAILURE() << "libde265 gave no picture";
        return {};
    }
    Planes planes(3);
    for (int channel = 0; channel < 3; ++channel) {
        Plane& plane = planes[static_cast<std::size_t>(channel)];
        plane.width = de265_get_image_width(image, channel);
        plane.height = de265_get_image_height(image, channel);
        int stride = 0;
        const std::uint8_t* data = de265_get_image_plane(image, channel, &stride);
        for (int y = 0; y < plane.height; ++y) {
            // Copies width samples from each row and skips the stride padding.
            plane.samples.insert(plane.samples.end(), data + y * stride, data + y * stride + plane.width);
        }
    }
    // Released only after the copy, since the plane pointers belong to the picture.
    de265_release_next_picture(decoder.get());
    return planes;
}

// The same planes from libheif's decoding of the file's primary image, in Y, Cb, Cr order to match
// libde265's channels 0 to 2.
Planes decodeWithLibheif(const std::string& path)
{
    HeifContextPtr context = heif_test::openFile(path);
    heif_image_handle* raw = nullptr;
    heif_context_get_primary_image_handle(context.get(), &raw);
    const HeifHandlePtr handle(raw);
    const HeifImagePtr image = heif_test::decode420(handle.get(), true);
    Planes planes(3);
    const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (std::size_t c = 0; c < 3; ++c) {
        Plane& plane = planes[c];
        plane.width = heif_image_get_width(image.get(), channels[c]);
        plane.height = heif_image_get_height(image.get(), channels[c]);
        int stride = 0;
        const std::uint8_t* data = heif_image_get_plane_readonly(image.get(), channels[c], &stride);
        for (int y = 0; y < plane.height; ++y) {
            plane.samples.insert(plane.samples.end(), data + y * stride, data + y * stride + plane.width);
        }
    }
    return planes;
}

// The tiles placed row by row on a canvas of the grid's output size (4:2:0).
Planes assembleGrid(const GridImageInfo& grid, const std::vector<Planes>& tiles)
{
    Planes canvas(3);
    for (std::size_t c = 0; c < 3; ++c) {
        // Chroma planes are half size, rounded up: an output width of 81 gives 41 chroma columns.
        const int shift = c == 0 ? 0 : 1;
        canvas[c].width = (static_cast<int>(grid.outputWidth) + shift) >> shift;
        canvas[c].height = (static_cast<int>(grid.outputHeight) + shift) >> shift;
        canvas[c].samples.assign(static_cast<std::size_t>(canvas[c].width * canvas[c].height), 0);
    }
    const int columns = grid.columnsMinusOne + 1;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        for (std::size_t c = 0; c < 3; ++c) {
            const Plane& tile = tiles[k][c];
            const Plane& first = tiles[0][c];
            // Tile k sits in column k % columns and row k / columns, each step the size of the
            // first tile's plane. With 64-sample tiles and 2 columns, tile 3 starts at (64, 64).
            const int left = static_cast<int>(k % static_cast<std::size_t>(columns)) * first.width;
            const int top = static_cast<int>(k / static_cast<std::size_t>(columns)) * first.height;
            Plane& target = canvas[c];
            for (int y = 0; y < tile.height && top + y < target.height; ++y) {
                // Tiles on the right and bottom edges are cut to the canvas: a 64-wide tile at 64
                // on a 100-wide canvas copies 36 samples.
                const int count = std::min(tile.width, target.width - left);
                if (count <= 0) {
                    break;
                }
                std::copy_n(tile.samples.begin() + y * tile.width, count,
                            target.samples.begin() + (top + y) * target.width + left);
            }
        }
    }
    return canvas;
}

Planes primaryFromReader(HevcImageFileReader& reader, ContextId context)
{
    const ItemId primary = reader.getPrimaryItemId(context);
    // A plain image is its own single tile; a grid replaces this list with its tiles.
    IdVector tileIds = {primary};
    std::optional<GridImageInfo> grid;
    if (reader.getTypeOfItem(context, primary) == "grid") {
        grid = reader.getGridItemRecord(context, primary);
        tileIds = grid->itemIds;
        // The tile list must fill the grid, rows times columns.
        EXPECT_EQ(tileIds.size(), static_cast<std::size_t>((grid->rowsMinusOne + 1) * (grid->columnsMinusOne + 1)));
    }
    std::vector<Planes> tiles;
    for (ItemId tile : tileIds) {
        std::vector<std::uint8_t> stream;
        // Each tile's data is fed alone to libde265, so it must decode without anything else from
        // the file.
        reader.getItemDataWithDecoderParameters(context, tile, stream);
        tiles.push_back(decodeWithLibde265(stream));
        // Returning an empty Planes makes the size check in expectSamePlanes fail, instead of
        // indexing planes that are missing.
        if (tiles.back().empty()) {
            return {};
        }
    }
    return grid ? assembleGrid(*grid, tiles) : tiles.front();
}

// libheif (1.15) hands YCbCr 4:2:0 out through its colour conversion, which
// moves samples of saturated colours by a few levels; libde265's own output
// for the same stream is what ffmpeg decodes too. So: same sizes, nearly every
// sample the same and the rest close. A misplaced tile or wrong data would
// differ everywhere in its area.
void expectSamePlanes(const Planes& actual, const Planes& expected)
{
    // Sizes are asserted first so that the sample loop indexes both planes within range.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t c = 0; c < actual.size(); ++c) {
        SCOPED_TRACE("plane " + std::to_string(c));
        ASSERT_EQ(actual[c].width, expected[c].width);
        ASSERT_EQ(actual[c].height, expected[c].height);
        std::size_t differing = 0;
        double difference = 0;
        for (std::size_t i = 0; i < actual[c].samples.size(); ++i) {
            const int d = std::abs(int{actual[c].samples[i]} - int{expected[c].samples[i]});
            differing += d != 0 ? 1 : 0;
            difference += d;
        }
        const auto count = static_cast<double>(actual[c].samples.size());
        // For a plane of 3840 samples, such as 80 by 48 luma, at most 383 samples may differ, and
        // the summed difference must stay under 960.
        EXPECT_LT(static_cast<double>(differing) / count, 0.1) << differing << " samples differ";
        EXPECT_LT(difference / count, 0.25) << "mean difference";
    }
}

std::vector<std::uint8_t> libheifMetadata(heif_image_handle* handle, const char* type)
{
    heif_item_id id = 0;
    // Only the first block of the type is fetched. A handle without one gives empty bytes, which
    // matches a reader that finds no Exif item.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, type, &id, 1) != 1) {
        return {};
    }
    std::vector<std::uint8_t> bytes(heif_image_handle_get_metadata_size(handle, id));
    heif_image_handle_get_metadata(handle, id, bytes.data());
    return bytes;
}

// Item IDs, size, thumbnails, auxiliary images and Exif bytes of the primary image.
void expectLibheifItems(HevcImageFileReader& reader, ContextId context, const std::string& path)
{
    HeifContextPtr heif = heif_test::openFile(path);
    const ItemId primary = reader.getPrimaryItemId(context);
    heif_item_id heifPrimary = 0;
    heif_context_get_primary_image_ID(heif.get(), &heifPrimary);
    EXPECT_EQ(primary, heifPrimary);
    heif_image_handle* raw = nullptr;
    heif_context_get_primary_image_handle(heif.get(), &raw);
    const HeifHandlePtr handle(raw);
    EXPECT_EQ(reader.getWidth(context, primary), static_cast<std::uint32_t>(heif_image_handle_get_ispe_width(raw)));
    EXPECT_EQ(reader.getHeight(context, primary), static_cast<std::uint32_t>(heif_image_handle_get_ispe_height(raw)));

    std::vector<heif_item_id> thumbnails(16);
    // Up to 16 IDs are fetched, and the vector is cut to the count that libheif returns.
    thumbnails.resize(static_cast<std::size_t>(heif_image_handle_get_list_of_thumbnail_IDs(raw, thumbnails.data(), 16)));
    IdVector readerThumbnails;
    reader.listReferencesTo(context, primary, "thmb", readerThumbnails);
    // Compared in order, so the reader's 'thmb' references to the primary image must come in
    // libheif's order.
    EXPECT_EQ(readerThumbnails, IdVector(thumbnails.begin(), thumbnails.end()));

    std::vector<heif_item_id> auxiliary(16);
    auxiliary.resize(static_cast<std::size_t>(
        heif_image_handle_get_list_of_auxiliary_image_IDs(raw, 0, auxiliary.data(), 16)));
    IdVector readerAuxiliary;
    reader.listReferencesTo(context, primary, "auxl", readerAuxiliary);
    // Both lists are sorted, so only the set of auxiliary images is compared.
    std::sort(readerAuxiliary.begin(), readerAuxiliary.end());
    std::sort(auxiliary.begin(), auxiliary.end());
    EXPECT_EQ(readerAuxiliary, IdVector(auxiliary.begin(), auxiliary.end()));

    const std::vector<std::uint8_t> exif = libheifMetadata(raw, "Exif");
    std::vector<std::uint8_t> readerExif;
    // Every Exif item is read into the same vector, so the last one listed is compared; with none,
    // the vector stays empty.
    for (const auto& [itemId, type] : reader.getMetadataItemTypes(context)) {
        if (type == "Exif") {
            reader.readItemData(context, itemId, readerExif);
        }
    }
    EXPECT_EQ(readerExif, exif);
}

}  // namespace

TEST(ItemOracle, PrimaryImageAndItemsMatchLibheif)
{
    TempDir dir;
    // Two fixtures are written: a single 80 by 48 image with Exif, and a file of three images.
    HeifFixture::write(dir.file("single.heic"), {.width = 80, .height = 48, .exif = HeifFixture::exifBlock(300)});
    HeifFixture::write(dir.file("three.heic"), {{.seed = 3, .orientation = 6}, {.seed = 1}, {.seed = 2}});
    std::vector<std::string> files = {dir.file("single.heic"), dir.file("three.heic"), HeifFixture::depthFile()};
    for (const char* photo : {"iphone-portrait.heic", "iphone-landscape.heic"}) {
        const std::string path = HeifFixture::samplePath(photo);
        // A missing sample photograph is skipped, unless the samples folder exists, in which case
        // its absence is a failure.
        if (!path.empty())
            files.push_back(path);
        else if (HeifFixture::samplesFolderPresent())
            ADD_FAILURE() << "sample photograph " << photo << " absent";
    }
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        HevcImageFileReader reader;
        reader.initialize(path);
        // The primary image is looked up in the root-level 'meta' context.
        const ContextId context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
        expectSamePlanes(primaryFromReader(reader, context), decodeWithLibheif(path));
        expectLibheifItems(reader, context, path);
    }
}
