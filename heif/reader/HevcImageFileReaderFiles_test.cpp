// Real files (the sample photographs, the committed depth file, files written
// by libheif at test time) read by the reader and held against what libheif
// reports for the same bytes.
#include "heif/reader/HevcImageFileReader.h"

#include "Heic/Convert/HeifPtr.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>

namespace {

using testing_support::HeifFixture;
using testing_support::HeifImageSpec;
using testing_support::TempDir;
using Bytes = std::vector<std::uint8_t>;
using IdSet = std::set<ItemId>;

// Reads the file whole in binary mode so that the bytes are not altered; the same string is then
// given to libheif and to the reader, so both parse identical input.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// heif_item_id and ItemId are both 32-bit unsigned: one overload serves both.
IdSet toSet(const std::vector<heif_item_id>& ids)
{
    // Comparing sets makes the checks ignore the order in which either library lists ids, and
    // repeated ids count once.
    return IdSet(ids.begin(), ids.end());
}

// A top-level image.
HeifHandlePtr handleOf(heif_context* context, heif_item_id id)
{
    heif_image_handle* handle = nullptr;
    // The failure is recorded with EXPECT rather than ASSERT, so the loop over files goes on; the
    // handle then stays nullptr, as initialized.
    const heif_error error = heif_context_get_image_handle(context, id, &handle);
    EXPECT_EQ(error.code, heif_error_Ok) << "item " << id << ": " << error.message;
    return HeifHandlePtr(handle);
}

std::vector<heif_item_id> topLevelIds(heif_context* context)
{
    // Uses libheif's two-call pattern: the count sizes the vector, then the list call fills it.
    // The same pattern is used by the three helpers below.
    std::vector<heif_item_id> ids(static_cast<std::size_t>(heif_context_get_number_of_top_level_images(context)));
    heif_context_get_list_of_top_level_image_IDs(context, ids.data(), static_cast<int>(ids.size()));
    return ids;
}

std::vector<heif_item_id> thumbnailIds(heif_image_handle* handle)
{
    std::vector<heif_item_id> ids(static_cast<std::size_t>(heif_image_handle_get_number_of_thumbnails(handle)));
    heif_image_handle_get_list_of_thumbnail_IDs(handle, ids.data(), static_cast<int>(ids.size()));
    return ids;
}

std::vector<heif_item_id> auxiliaryIds(heif_image_handle* handle)
{
    // An auxiliary filter of 0 leaves out no kind, so alpha and depth images are both counted.
    std::vector<heif_item_id> ids(
        static_cast<std::size_t>(heif_image_handle_get_number_of_auxiliary_images(handle, 0)));
    heif_image_handle_get_list_of_auxiliary_image_IDs(handle, 0, ids.data(), static_cast<int>(ids.size()));
    return ids;
}

std::vector<heif_item_id> metadataIds(heif_image_handle* handle)
{
    // A null type filter asks for metadata blocks of every type, Exif and XMP alike.
    std::vector<heif_item_id> ids(
        static_cast<std::size_t>(heif_image_handle_get_number_of_metadata_blocks(handle, nullptr)));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), static_cast<int>(ids.size()));
    return ids;
}

void check(const heif_error& error)
{
    // Turns a libheif error into an exception so that writing a fixture stops at the first failing
    // step and carries libheif's message.
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(std::string("libheif: ") + error.message);
    }
}

// One image with an alpha plane (an 'auxl' image), a thumbnail ('thmb'), an
// Exif and an XMP item (both 'cdsc'), written by libheif itself.
void writeAlphaThumbnailXmpFile(const std::string& path)
{
    constexpr int width = 64;
    constexpr int height = 48;
    heif_image* rawImage = nullptr;
    check(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &rawImage));
    const HeifImagePtr image(rawImage);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8));
    int stride = 0;
    // Rows are addressed through the returned stride, which may be larger than width * 4 bytes.
    std::uint8_t* pixels = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = pixels + y * stride + x * 4;
            // Each channel's expression stays below 256, so no cast wraps. At x = 63 and y = 47
            // the values are 252, 235, 110 and alpha 129, so alpha varies across the image.
            pixel[0] = static_cast<std::uint8_t>(x * 4);
            pixel[1] = static_cast<std::uint8_t>(y * 5);
            pixel[2] = static_cast<std::uint8_t>(x + y);
            pixel[3] = static_cast<std::uint8_t>(255 - x * 2);
        }
    }
    const HeifContextPtr context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    const HeifEncoderPtr encoder(rawEncoder);
    heif_image_handle* rawHandle = nullptr;
    // Null options mean libheif's default encoding settings; because the image is RGBA, the alpha
    // channel becomes a separate auxiliary image.
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), nullptr, &rawHandle));
    const HeifHandlePtr handle(rawHandle);
    heif_image_handle* rawThumbnail = nullptr;
    // 32 is the bounding size of the thumbnail, so the 64x48 image should give a thumbnail of
    // about 32x24.
    check(heif_context_encode_thumbnail(context.get(), image.get(), handle.get(), encoder.get(), nullptr, 32,
                                        &rawThumbnail));
    const HeifHandlePtr thumbnail(rawThumbnail);
    const std::vector<std::uint8_t> exif = HeifFixture::exifBlock(120);
    check(heif_context_add_exif_metadata(context.get(), handle.get(), exif.data(), static_cast<int>(exif.size())));
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
    check(heif_context_add_XMP_metadata(context.get(), handle.get(), xmp.data(), static_cast<int>(xmp.size())));
    // The context, encoder and handles are released by their wrappers when the function returns,
    // after the file is written.
    check(heif_context_write_to_file(context.get(), path.c_str()));
}

// One file that both libraries are held against. hasExif says whether at least one Exif item is
// expected in it.
struct Oracle
{
    std::string name;
    std::string path;
    bool hasExif = false;
};

class ReaderAgainstLibheif : public testing::Test
{
protected:
    // The depth file is always listed. A missing sample photograph is skipped quietly, and counts
    // as a failure only when the samples folder exists. The remaining files are written into dir
    // on each call, so every test that calls this gets freshly written copies.
    static std::vector<Oracle> files(const TempDir& dir)
    {
        std::vector<Oracle> list = {{"depth", HeifFixture::depthFile(), false}};
        for (const char* sample : {"iphone-landscape.heic", "iphone-portrait.heic"}) {
            const std::string path = HeifFixture::samplePath(sample);
            if (!path.empty())
                list.push_back({sample, path, true});
            else if (HeifFixture::samplesFolderPresent())
                ADD_FAILURE() << "sample photograph " << sample << " absent";
        }
        // Designated initializers leave every field not named at the default of HeifImageSpec.
        const std::pair<const char*, std::vector<HeifImageSpec>> fixtures[] = {
            {"one image", {HeifImageSpec{}}},
            {"three images", {HeifImageSpec{}, HeifImageSpec{.seed = 1}, HeifImageSpec{.seed = 2}}},
            {"odd size", {HeifImageSpec{.width = 33, .height = 17}}},
            {"10-bit", {HeifImageSpec{.bitDepth = 10}}},
            {"Exif", {HeifImageSpec{.exif = HeifFixture::exifBlock(300)}}},
            {"ICC", {HeifImageSpec{.icc = HeifFixture::iccProfile(200)}}},
            {"Exif on the second of two",
             {HeifImageSpec{}, HeifImageSpec{.seed = 3, .exif = HeifFixture::exifBlock(40), .orientation = 6}}},
        };
        const std::string rich = dir.file("alpha-thumbnail-xmp.heic");
        writeAlphaThumbnailXmpFile(rich);
        list.push_back({"alpha, thumbnail, Exif and XMP", rich, true});
        for (const auto& [name, images] : fixtures) {
            const std::string path = dir.file(std::string(name) + ".heic");
            HeifFixture::write(path, images);
            // A generated file expects Exif when any of its images carries a non-empty Exif block.
            const bool hasExif = std::any_of(images.begin(), images.end(),
                                             [](const HeifImageSpec& image) { return !image.exif.empty(); });
            list.push_back({name, path, hasExif});
        }
        return list;
    }
};

TEST_F(ReaderAgainstLibheif, ImagesRolesSizesGridsAndMetadata)
{
    TempDir dir;
    for (const Oracle& file : files(dir)) {
        SCOPED_TRACE(file.name);
        const std::string bytes = readFile(file.path);
        HeifContextPtr oracle(heif_context_alloc());
        // ASSERT inside the loop ends the whole test at the first file libheif cannot read.
        ASSERT_EQ(heif_context_read_from_memory(oracle.get(), bytes.data(), bytes.size(), nullptr).code, heif_error_Ok);

        std::istringstream input(bytes);
        HevcImageFileReader reader;
        // Output is captured and then discarded, only to keep the reader's printing out of the
        // test log.
        testing::internal::CaptureStdout();
        reader.initialize(input);
        testing::internal::GetCapturedStdout();
        // The root-level meta box context is the one every item query below is made against.
        const MetaBoxProperties& meta = reader.getFileProperties().rootLevelMetaBoxProperties;
        const ContextId context = meta.contextId;

        heif_item_id primary = 0;
        ASSERT_EQ(heif_context_get_primary_image_ID(oracle.get(), &primary).code, heif_error_Ok);
        EXPECT_EQ(reader.getPrimaryItemId(context), primary);

        // Top-level images: neither thumbnails nor auxiliary nor hidden.
        IdSet topLevel;
        // An item counts as top-level unless it is flagged as a thumbnail, an auxiliary image or
        // hidden; this set must equal libheif's list of top-level images.
        for (const auto& [itemId, features] : meta.itemFeatures) {
            if (!features.contains(ItemFeature::IsThumbnailImage) && !features.contains(ItemFeature::IsAuxiliaryImage) &&
                !features.contains(ItemFeature::IsHiddenImage)) {
                topLevel.insert(itemId);
            }
        }
        EXPECT_EQ(topLevel, toSet(topLevelIds(oracle.get())));
        EXPECT_EQ(reader.getFileProperties().fileFeatures.contains(FileFeature::HasRootLevelMetaBox), true);

        IdSet metadataSeen;
        std::size_t relatedSeen = 0;
        for (const heif_item_id imageId : topLevelIds(oracle.get())) {
            SCOPED_TRACE(imageId);
            const HeifHandlePtr image = handleOf(oracle.get(), imageId);
            const std::string role = reader.getTypeOfItem(context, imageId);
            EXPECT_TRUE(role == "master" || role == "grid" || role == "iovl" || role == "iden") << role;

            IdVector linked;
            // Thumbnails and auxiliary images reference the image they belong to, so the
            // references that point to imageId are compared with what libheif lists for that
            // image.
            reader.listReferencesTo(context, imageId, "thmb", linked);
            EXPECT_EQ(toSet(linked), toSet(thumbnailIds(image.get())));
            reader.listReferencesTo(context, imageId, "auxl", linked);
            EXPECT_EQ(toSet(linked), toSet(auxiliaryIds(image.get())));

            // libheif hands out thumbnails and auxiliary images only through their image.
            std::vector<std::pair<heif_item_id, HeifHandlePtr>> related;
            for (const heif_item_id id : thumbnailIds(image.get())) {
                heif_image_handle* handle = nullptr;
                EXPECT_EQ(heif_image_handle_get_thumbnail(image.get(), id, &handle).code, heif_error_Ok);
                related.emplace_back(id, HeifHandlePtr(handle));
            }
            for (const heif_item_id id : auxiliaryIds(image.get())) {
                heif_image_handle* handle = nullptr;
                EXPECT_EQ(heif_image_handle_get_auxiliary_image_handle(image.get(), id, &handle).code, heif_error_Ok);
                related.emplace_back(id, HeifHandlePtr(handle));
            }
            // The ispe size is the stored size before any rotation, which is what getWidth and
            // getHeight are held against here.
            EXPECT_EQ(reader.getWidth(context, imageId), static_cast<std::uint32_t>(heif_image_handle_get_ispe_width(image.get())));
            EXPECT_EQ(reader.getHeight(context, imageId), static_cast<std::uint32_t>(heif_image_handle_get_ispe_height(image.get())));
            relatedSeen += related.size();
            for (const auto& [id, handle] : related) {
                SCOPED_TRACE(id);
                ASSERT_NE(handle, nullptr);
                EXPECT_EQ(reader.getWidth(context, id), static_cast<std::uint32_t>(heif_image_handle_get_ispe_width(handle.get())));
                EXPECT_EQ(reader.getHeight(context, id), static_cast<std::uint32_t>(heif_image_handle_get_ispe_height(handle.get())));
                // Thumbnails and auxiliary images must report a role other than "master".
                EXPECT_NE(reader.getTypeOfItem(context, id), "master");
            }

            if (role == "grid") {
                const GridImageInfo grid = reader.getGridItemRecord(context, imageId);
                // libheif gives the size as displayed: undo a quarter turn.
                auto width = static_cast<std::uint32_t>(heif_image_handle_get_width(image.get()));
                auto height = static_cast<std::uint32_t>(heif_image_handle_get_height(image.get()));
                for (const ItemPropertyInfo& property : reader.listItemProperties(context, imageId)) {
                    // An irot of 90 or 270 degrees gives a non-zero remainder and swaps the sides
                    // back. For example, a 4032x3024 grid turned by 90 degrees is reported by
                    // libheif as 3024x4032.
                    if (property.type == PropertyType::Irot && reader.getIrotProperty(context, property.index) % 180 != 0) {
                        std::swap(width, height);
                    }
                }
                EXPECT_EQ(grid.outputWidth, width);
                EXPECT_EQ(grid.outputHeight, height);
                const std::size_t rows = grid.rowsMinusOne + 1u;
                const std::size_t columns = grid.columnsMinusOne + 1u;
                // The grid must list exactly one tile item per cell, in row-major layout.
                ASSERT_EQ(grid.itemIds.size(), rows * columns);
                // libheif 1.15 has no handle for tiles: their sizes are held against the layout.
                const std::uint32_t tileWidth = reader.getWidth(context, grid.itemIds.front());
                const std::uint32_t tileHeight = reader.getHeight(context, grid.itemIds.front());
                // A non-zero product rules out a zero tile side, which would otherwise divide by
                // zero in the next two checks.
                ASSERT_GT(tileWidth * tileHeight, 0u);
                // Tiles may run past the right and bottom edges, so the counts use ceiling
                // division. For example, 4032 wide with 512-wide tiles gives (4032 + 511) / 512 =
                // 8 columns, and 3024 high gives (3024 + 511) / 512 = 6 rows.
                EXPECT_EQ(columns, (grid.outputWidth + tileWidth - 1) / tileWidth);
                EXPECT_EQ(rows, (grid.outputHeight + tileHeight - 1) / tileHeight);
                if (file.name == "iphone-landscape.heic") {
                    EXPECT_EQ(columns, 8u);  // as the samples' description says
                    EXPECT_EQ(rows, 6u);
                }
            }

            for (const heif_item_id metadataId : metadataIds(image.get())) {
                SCOPED_TRACE(metadataId);
                metadataSeen.insert(metadataId);
                // at() throws when the reader does not list the item, and gtest reports the
                // escaping exception as a failure of this test.
                EXPECT_EQ(reader.getMetadataItemTypes(context).at(metadataId),
                          heif_image_handle_get_metadata_type(image.get(), metadataId));
                // The buffer is sized from libheif's reported metadata size before the bytes are
                // fetched, so the two byte vectors can be compared directly.
                Bytes expected(heif_image_handle_get_metadata_size(image.get(), metadataId));
                ASSERT_EQ(heif_image_handle_get_metadata(image.get(), metadataId, expected.data()).code, heif_error_Ok);
                Bytes actual;
                reader.readItemData(context, metadataId, actual);
                EXPECT_EQ(actual, expected);
            }
        }
        // libheif leaves out hidden metadata items (the samples' XMP); every Exif item it reports.
        IdSet exifItems;
        // Any metadata type except Exif may be absent from libheif's view, but every Exif item the
        // reader lists must have been seen through some top-level image.
        for (const auto& [itemId, type] : reader.getMetadataItemTypes(context)) {
            EXPECT_TRUE(metadataSeen.contains(itemId) || type != "Exif") << itemId;
            if (type == "Exif") {
                exifItems.insert(itemId);
            }
        }
        // The check in the other direction: each block that libheif reports must also be known to
        // the reader.
        for (const ItemId seen : metadataSeen) {
            EXPECT_TRUE(reader.getMetadataItemTypes(context).contains(seen)) << seen;
        }
        // A file declared with Exif must yield at least one Exif item from the reader, and a file
        // declared without Exif must yield none.
        EXPECT_EQ(exifItems.empty(), !file.hasExif);
        if (file.name == "alpha, thumbnail, Exif and XMP") {
            EXPECT_EQ(relatedSeen, 2u);  // the thumbnail and the alpha image
            EXPECT_EQ(metadataSeen.size(), 2u);
        }
    }
}

}  // namespace

// A download or copy that stopped after the Exif item keeps the Exif readable;
// one that stopped inside it refuses it with a code instead of inventing bytes.
namespace {

// The reader prints a line per 'free' box on standard output.
void quietly(const std::function<void()>& parse)
{
    // gtest allows only one stdout capture at a time, so the capture is ended before the exception
    // is rethrown; otherwise the next call to quietly would fail.
    testing::internal::CaptureStdout();
    try {
        parse();
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    testing::internal::GetCapturedStdout();
}

}  // namespace

TEST_F(ReaderAgainstLibheif, AFileCutShortAfterItsExifStillGivesTheExif)
{
    TempDir dir;
    for (const Oracle& file : files(dir)) {
        if (!file.hasExif) {
            continue;
        }
        SCOPED_TRACE(file.name);
        const std::string whole = readFile(file.path);
        std::istringstream wholeInput(whole);
        HevcImageFileReader wholeReader;
        quietly([&] { wholeReader.initialize(wholeInput); });
        const ContextId wholeContext = wholeReader.getFileProperties().rootLevelMetaBoxProperties.contextId;
        // Only Exif items are cut around. Each one is first read from the complete file, and those
        // bytes are the reference for the cut copies.
        for (const auto& [itemId, type] : wholeReader.getMetadataItemTypes(wholeContext)) {
            if (type != "Exif") {
                continue;
            }
            SCOPED_TRACE(itemId);
            Bytes exif;
            wholeReader.readItemData(wholeContext, itemId, exif);
            ASSERT_FALSE(exif.empty());
            // These files keep the Exif item in one extent.
            const auto at = std::search(whole.begin(), whole.end(), exif.begin(), exif.end(),
                                        [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
            ASSERT_NE(at, whole.end());
            // For example, Exif bytes found at offset 1000 with 300 bytes give exifEnd 1300, so
            // the copies are cut to 1300 and 1299 bytes.
            const auto exifEnd = static_cast<std::size_t>(at - whole.begin()) + exif.size();
            ASSERT_LE(exifEnd, whole.size());

            // The item is non-empty, so exifEnd is at least 1 and exifEnd - 1 cannot wrap.
            for (const std::size_t cut : {exifEnd, exifEnd - 1}) {
                SCOPED_TRACE(cut);
                // Each cut copy is parsed by a fresh reader, so nothing from the whole file
                // carries over.
                std::istringstream input(whole.substr(0, cut));
                HevcImageFileReader reader;
                quietly([&] { reader.initialize(input); });
                const ContextId context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
                Bytes actual;
                if (cut == exifEnd) {
                    reader.readItemData(context, itemId, actual);
                    EXPECT_EQ(actual, exif);
                } else {
                    // The short read must raise FileReaderException with FILE_READ_ERROR.
                    // Returning normally is a failure, and any other exception escapes and fails
                    // the test.
                    try {
                        reader.readItemData(context, itemId, actual);
                        ADD_FAILURE() << "an Exif item missing its last byte was read";
                    } catch (const ImageFileReaderInterface::FileReaderException& error) {
                        EXPECT_EQ(error.getStatusCode(), ImageFileReaderInterface::FILE_READ_ERROR);
                    }
                }
            }
        }
    }
}
