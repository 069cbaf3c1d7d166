// The meta boxes of real files (the sample photographs, files written by
// libheif and heif-enc) parsed by the box classes and compared with what
// libheif reports for the same file.
#include "heif/common/CleanAperture.h"
#include "heif/common/FileTypeBox.h"
#include "heif/common/ImageGrid.h"
#include "heif/common/ImageRotation.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/MetaBox.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

using testing_support::HeifFixture;
using testing_support::HeifImageSpec;
using testing_support::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Ids = std::set<std::uint32_t>;

namespace {

// Reads the whole file as raw bytes. A path that cannot be opened gives an empty vector, which
// parseFile then treats as a file with no boxes.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One file's 'ftyp' and 'meta' boxes after parsing. metaBytes keeps the meta box exactly as read,
// header included, so that tests can compare its children byte for byte and cut it into prefixes.
struct ParsedFile
{
    FileTypeBox ftyp;
    MetaBox meta;
    Bytes metaBytes;
};

// Walks the top-level boxes in file order. Only 'ftyp' and 'meta' are parsed; readBox consumes
// every other box, such as the media data, so the loop simply moves past it.
std::unique_ptr<ParsedFile> parseFile(const std::string& path)
{
    auto parsed = std::make_unique<ParsedFile>();
    BitStream file(readFile(path));
    while (file.getBytesLeft() > 0) {
        FourCCInt type;
        BitStream box = file.readBox(type);
        if (type == FourCCInt("ftyp")) {
            parsed->ftyp.parseBox(box);
        } else if (type == FourCCInt("meta")) {
            // Copied before parseBox reads from the sub-stream, so the saved bytes are the box as
            // it sits in the file.
            parsed->metaBytes = box.getStorage();
            parsed->meta.parseBox(box);
        }
    }
    return parsed;
}

// The child boxes of a meta box by type (each type once in the files used here).
std::map<std::string, Bytes> childrenOf(const Bytes& metaBytes)
{
    std::map<std::string, Bytes> children;
    BitStream stream(metaBytes);
    // Skips the 8-byte box header (32-bit size and type) and the 4 bytes of FullBox version and
    // flags, so the loop starts at the first child.
    stream.skipBytes(12);
    while (stream.getBytesLeft() > 0) {
        FourCCInt type;
        // Since C++17 the right side of an assignment is evaluated first, so readBox has already
        // filled `type` before the map key is built from it. Splitting this line carelessly would
        // key every child by an empty type.
        children[type.getString()] = stream.readBox(type).getStorage();
    }
    return children;
}

// Serializes into a fresh stream. Each call starts from empty storage, so two results can be
// compared directly.
Bytes write(MetaBox& meta)
{
    BitStream stream;
    meta.writeBox(stream);
    return stream.getStorage();
}

// Items referring to `to` with a reference of that type.
Ids sourcesOf(MetaBox& meta, const char* referenceType, std::uint32_t to)
{
    Ids ids;
    // Each reference entry has one source item and a list of targets. A std::set merges repeated
    // sources and makes the comparison with libheif's lists independent of order.
    for (const auto& reference : meta.getItemReferenceBox().getReferencesByType(FourCCInt(referenceType))) {
        const auto targets = reference.getToItemIds();
        if (std::find(targets.begin(), targets.end(), to) != targets.end()) {
            ids.insert(reference.getFromItemId());
        }
    }
    return ids;
}

// Only the first entry of that type from `from` counts; later entries from the same item are
// ignored. An empty result means there is no such reference.
std::vector<std::uint32_t> targetsOf(MetaBox& meta, const char* referenceType, std::uint32_t from)
{
    for (const auto& reference : meta.getItemReferenceBox().getReferencesByType(FourCCInt(referenceType))) {
        if (reference.getFromItemId() == from) {
            return reference.getToItemIds();
        }
    }
    return {};
}

template <typename Property>
std::shared_ptr<Property> propertyOf(MetaBox& meta, PropertyType type, std::uint32_t itemId)
{
    ItemPropertiesBox& iprp = meta.getItemPropertiesBox();
    // Index 0 means the item has no property of that type, so a nonzero result is 1-based. For
    // example, a result of 1 reads container slot 0. dynamic_pointer_cast yields null if the
    // stored property is of another class.
    const std::uint16_t index = iprp.findPropertyIndex(type, itemId);
    if (index == 0) {
        return nullptr;
    }
    return std::dynamic_pointer_cast<Property>(iprp.getItemPropertyContainer().getProperty(index - 1u));
}

bool isImageType(const std::string& type)
{
    // The item types counted as images. Anything else, such as 'Exif' or 'mime', is treated as
    // metadata and is never top level.
    return type == "hvc1" || type == "grid" || type == "iovl" || type == "iden" || type == "avc1";
}

// The images libheif shows at top level: image items that are neither
// thumbnails, auxiliary images nor grid tiles, and not hidden.
Ids topLevelImages(MetaBox& meta)
{
    Ids ids;
    ItemInfoBox& iinf = meta.getItemInfoBox();
    for (const std::uint32_t id : iinf.getItemIds()) {
        const ItemInfoEntry entry = iinf.getItemById(id);
        // An item that itself points at another image through 'thmb' or 'auxl' is a thumbnail or
        // auxiliary image.
        const bool referring = !targetsOf(meta, "thmb", id).empty() || !targetsOf(meta, "auxl", id).empty();
        bool tile = false;
        // Scans every item's 'dimg' list, which makes this quadratic in the item count. That is
        // acceptable for the handful of items in these files.
        for (const std::uint32_t other : iinf.getItemIds()) {
            const auto tiles = targetsOf(meta, "dimg", other);
            tile = tile || std::find(tiles.begin(), tiles.end(), id) != tiles.end();
        }
        // Flag bit 0 of an 'infe' entry is the hidden flag. MetaBox_test shows addItem with hidden
        // set storing flags 1.
        if (isImageType(entry.getItemType()) && !referring && !tile && (entry.getFlags() & 1) == 0) {
            ids.insert(id);
        }
    }
    return ids;
}

// A readable digest of a meta box's structure, for comparing two parses.
std::string summary(MetaBox& meta)
{
    // Covers the handler, the primary item, and for each item its type, name, flags, properties,
    // four reference types and location. Entity groups, 'idat' contents and 'ipro' are not in the
    // digest, so only the byte comparisons check them.
    std::ostringstream out;
    out << "handler " << meta.getHandlerType() << " primary " << meta.getPrimaryItemBox().getItemId() << "\n";
    for (const std::uint32_t id : meta.getItemInfoBox().getItemIds()) {
        const ItemInfoEntry entry = meta.getItemInfoBox().getItemById(id);
        out << "item " << id << " " << entry.getItemType() << " '" << entry.getItemName() << "' flags "
            << entry.getFlags();
        for (const ItemPropertyInfo& info : meta.getItemPropertiesBox().getItemProperties(id)) {
            // Each property prints as its 0-based container index and its PropertyType as a
            // number, with "!" marking an essential association.
            out << " p" << info.index << ":" << static_cast<int>(info.type) << (info.essential ? "!" : "");
        }
        for (const char* type : {"dimg", "thmb", "auxl", "cdsc"}) {
            for (const std::uint32_t to : targetsOf(meta, type, id)) {
                out << " " << type << "->" << to;
            }
        }
        // Items without an 'iloc' entry print no location instead of failing the lookup.
        if (meta.getItemLocationBox().hasItemIdEntry(id)) {
            const ItemLocation& location = meta.getItemLocationBox().getItemLocationForID(id);
            out << " method " << location.getConstructionMethod() << " base " << location.getBaseOffset();
            for (const ItemLocationExtent& extent : location.getExtentList()) {
                out << " [" << extent.extentOffset << "+" << extent.extentLength << "]";
            }
        }
        out << "\n";
    }
    return out.str();
}

// Owns a libheif context for the same file, freed by heif_context_free. The constructor throws
// std::runtime_error with libheif's message if reading fails, which fails the calling test.
class LibheifFile
{
public:
    explicit LibheifFile(const std::string& path)
        : context(heif_context_alloc(), heif_context_free)
    {
        const heif_error error = heif_context_read_from_file(context.get(), path.c_str(), nullptr);
        if (error.code != heif_error_Ok) {
            throw std::runtime_error(std::string("libheif: ") + error.message);
        }
    }

    std::uint32_t primary() const
    {
        heif_item_id id = 0;
        // The returned error is not checked. The ID is widened to std::uint32_t so it can be
        // compared with the 'pitm' item ID.
        heif_context_get_primary_image_ID(context.get(), &id);
        return id;
    }

    Ids topLevel() const
    {
        // libheif's two-step pattern: ask for the count, size a buffer, then fill it.
        std::vector<heif_item_id> ids(static_cast<std::size_t>(heif_context_get_number_of_top_level_images(context.get())));
        heif_context_get_list_of_top_level_image_IDs(context.get(), ids.data(), static_cast<int>(ids.size()));
        return Ids(ids.begin(), ids.end());
    }

    // The handle is released with heif_image_handle_release. If the lookup fails, `raw` stays
    // null; unique_ptr never calls its deleter on null, and checkImage asserts against that case.
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(std::uint32_t id) const
    {
        heif_image_handle* raw = nullptr;
        heif_context_get_image_handle(context.get(), id, &raw);
        return {raw, heif_image_handle_release};
    }

private:
    std::unique_ptr<heif_context, void (*)(heif_context*)> context;
};

Ids thumbnailsOf(const heif_image_handle* handle)
{
    std::vector<heif_item_id> ids(static_cast<std::size_t>(heif_image_handle_get_number_of_thumbnails(handle)));
    heif_image_handle_get_list_of_thumbnail_IDs(handle, ids.data(), static_cast<int>(ids.size()));
    return Ids(ids.begin(), ids.end());
}

Ids auxiliaryImagesOf(const heif_image_handle* handle)
{
    // A filter of 0 passes no filter flags. Depth images are added from their own list so that the
    // union can be compared with every 'auxl' source that sourcesOf collects, whatever its kind.
    std::vector<heif_item_id> ids(static_cast<std::size_t>(heif_image_handle_get_number_of_auxiliary_images(handle, 0)));
    heif_image_handle_get_list_of_auxiliary_image_IDs(handle, 0, ids.data(), static_cast<int>(ids.size()));
    Ids all(ids.begin(), ids.end());
    std::vector<heif_item_id> depth(static_cast<std::size_t>(heif_image_handle_get_number_of_depth_images(handle)));
    heif_image_handle_get_list_of_depth_image_IDs(handle, depth.data(), static_cast<int>(depth.size()));
    all.insert(depth.begin(), depth.end());
    return all;
}

std::map<std::uint32_t, std::string> metadataOf(const heif_image_handle* handle)
{
    // A null type filter asks for metadata blocks of every type. The map of ID to type is compared
    // with the 'infe' item type of each 'cdsc' source.
    std::vector<heif_item_id> ids(static_cast<std::size_t>(heif_image_handle_get_number_of_metadata_blocks(handle, nullptr)));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), static_cast<int>(ids.size()));
    std::map<std::uint32_t, std::string> types;
    for (const heif_item_id id : ids) {
        types[id] = heif_image_handle_get_metadata_type(handle, id);
    }
    return types;
}

void checkGrid(MetaBox& meta, std::uint32_t gridId)
{
    // The grid payload is read from 'idat'. Each extent sits at the base offset plus its extent
    // offset.
    const ItemLocation& location = meta.getItemLocationBox().getItemLocationForID(gridId);
    Bytes payload;
    for (const ItemLocationExtent& extent : location.getExtentList()) {
        // readBytes appends, so the bytes of several extents join in order into one payload.
        meta.getItemDataBox().readBytes(payload, location.getBaseOffset() + extent.extentOffset, extent.extentLength);
    }
    BitStream stream(payload);
    const ImageGrid grid = parseImageGrid(stream);
    const auto extents = propertyOf<ImageSpatialExtentsProperty>(meta, PropertyType::Ispe, gridId);
    ASSERT_NE(extents, nullptr);
    EXPECT_EQ(grid.outputWidth, extents->getWidth());
    EXPECT_EQ(grid.outputHeight, extents->getHeight());
    const auto tiles = targetsOf(meta, "dimg", gridId);
    // The grid stores counts minus one, so a stored 0 means one row.
    const std::uint32_t rows = grid.rowsMinusOne + 1u;
    const std::uint32_t columns = grid.columnsMinusOne + 1u;
    // A grid must reference exactly one tile per cell through 'dimg'.
    ASSERT_EQ(tiles.size(), rows * columns);
    // Only the first tile's size is read, so tiles are taken to be of equal size.
    const auto tile = propertyOf<ImageSpatialExtentsProperty>(meta, PropertyType::Ispe, tiles.front());
    ASSERT_NE(tile, nullptr);
    // The tiles must cover the output, and the last row or column must still be needed. For
    // example, 2 columns of 2048-wide tiles fit an output width of 3840, since 4096 >= 3840 and
    // 2048 < 3840.
    EXPECT_GE(columns * tile->getWidth(), grid.outputWidth);
    EXPECT_LT((columns - 1) * tile->getWidth(), grid.outputWidth);
    EXPECT_GE(rows * tile->getHeight(), grid.outputHeight);
    EXPECT_LT((rows - 1) * tile->getHeight(), grid.outputHeight);
}

void checkImage(MetaBox& meta, const LibheifFile& libheif, std::uint32_t id)
{
    // Failures inside this helper are labelled with the image ID, so one file's several images can
    // be told apart.
    SCOPED_TRACE("image " + std::to_string(id));
    const auto handle = libheif.handle(id);
    ASSERT_NE(handle, nullptr);
    const auto extents = propertyOf<ImageSpatialExtentsProperty>(meta, PropertyType::Ispe, id);
    ASSERT_NE(extents, nullptr);
    EXPECT_EQ(static_cast<int>(extents->getWidth()), heif_image_handle_get_ispe_width(handle.get()));
    EXPECT_EQ(static_cast<int>(extents->getHeight()), heif_image_handle_get_ispe_height(handle.get()));

    // Without a crop, libheif's displayed size is the stored size turned by 'irot'.
    const auto rotation = propertyOf<ImageRotation>(meta, PropertyType::Irot, id);
    // Only 90 and 270 swap the axes. For example, an 'ispe' of 4032x3024 with an 'irot' of 270 is
    // shown as 3024x4032.
    const bool quarterTurn = rotation != nullptr && rotation->getAngle() % 180 != 0;
    // A clean aperture changes the displayed size, so the size check is made only for items
    // without 'clap'.
    if (meta.getItemPropertiesBox().findPropertyIndex(PropertyType::Clap, id) == 0) {
        EXPECT_EQ(static_cast<int>(quarterTurn ? extents->getHeight() : extents->getWidth()),
                  heif_image_handle_get_width(handle.get()));
        EXPECT_EQ(static_cast<int>(quarterTurn ? extents->getWidth() : extents->getHeight()),
                  heif_image_handle_get_height(handle.get()));
    }

    EXPECT_EQ(sourcesOf(meta, "thmb", id), thumbnailsOf(handle.get()));
    EXPECT_EQ(sourcesOf(meta, "auxl", id), auxiliaryImagesOf(handle.get()));
    std::map<std::uint32_t, std::string> metadata;
    // A 'cdsc' reference runs from the metadata item to the image it describes. The item type,
    // such as "Exif", is what libheif reports as the metadata type.
    for (const std::uint32_t source : sourcesOf(meta, "cdsc", id)) {
        metadata[source] = meta.getItemInfoBox().getItemById(source).getItemType();
    }
    EXPECT_EQ(metadata, metadataOf(handle.get()));

    if (meta.getItemInfoBox().getItemById(id).getItemType() == "grid") {
        checkGrid(meta, id);
    }
}

// Everything the file's meta box says, checked against libheif, and its round trip.
void checkFile(const std::string& path)
{
    SCOPED_TRACE(path);
    std::unique_ptr<ParsedFile> parsed;
    // An ASSERT inside a helper returns only from the helper. The caller's later checks still run,
    // but this function stops before it can use a null `parsed`.
    ASSERT_NO_THROW(parsed = parseFile(path));
    MetaBox& meta = parsed->meta;
    // Reads the same file independently with libheif, which serves as the reference for the checks
    // below.
    const LibheifFile libheif(path);

    EXPECT_EQ(meta.getHandlerType(), "pict");
    EXPECT_FALSE(parsed->ftyp.getMajorBrand().empty());
    EXPECT_EQ(meta.getPrimaryItemBox().getItemId(), libheif.primary());
    EXPECT_EQ(topLevelImages(meta), libheif.topLevel());
    // Images are walked in libheif's list. If the two sets differ, the mismatch is already
    // reported by the line above.
    for (const std::uint32_t id : libheif.topLevel()) {
        checkImage(meta, libheif, id);
    }

    // Parse, write, parse: same structure; written twice: same bytes.
    const Bytes first = write(meta);
    MetaBox again;
    // Parses the bytes this code wrote, not the original file, so the writer's own output must be
    // readable again.
    BitStream stream(first);
    again.parseBox(stream);
    EXPECT_EQ(summary(again), summary(meta));
    // Writing the reparsed box must reproduce `first`. Writing `meta` a second time must too,
    // which shows that writeBox leaves nothing behind that changes a later write.
    EXPECT_EQ(write(again), first);
    EXPECT_EQ(write(meta), first);
}

std::string sampleOrSkip(const std::string& name)
{
    // Empty when the sample is absent, which the callers treat as a reason to skip.
    return HeifFixture::samplePath(name);
}

}  // namespace

TEST(MetaBoxFiles, SamplePhotographs)
{
    const std::string names[] = {"iphone-landscape.heic", "iphone-portrait.heic"};
    for (const std::string& name : names) {
        // The whole test is skipped before any file is checked if either sample is missing.
        if (sampleOrSkip(name).empty()) {
            GTEST_SKIP() << "sample photograph " << name << " absent";
        }
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string path = sampleOrSkip(name);
        checkFile(path);
        // The phone's own boxes come back byte for byte, unknown properties
        // included; only 'dinf' is left out and the order is the writer's.
        std::unique_ptr<ParsedFile> parsed = parseFile(path);
        // A map of children by type ignores order, which may differ because the writer uses its
        // own. 'dinf' is removed because writeBox never writes it.
        std::map<std::string, Bytes> original = childrenOf(parsed->metaBytes);
        original.erase("dinf");
        EXPECT_EQ(childrenOf(write(parsed->meta)), original);
    }
}

TEST(MetaBoxFiles, SamplePhotographDetails)
{
    const std::string path = sampleOrSkip("iphone-portrait.heic");
    if (path.empty()) {
        GTEST_SKIP() << "sample photograph absent";
    }
    std::unique_ptr<ParsedFile> parsed = parseFile(path);
    MetaBox& meta = parsed->meta;
    const std::uint32_t primary = meta.getPrimaryItemBox().getItemId();
    // The portrait sample's primary image is a grid turned by 270 degrees, with one Exif item. Its
    // first tile must carry an 'hvcC' property, shown by a nonzero index.
    EXPECT_EQ(meta.getItemInfoBox().getItemById(primary).getItemType(), "grid");
    const auto rotation = propertyOf<ImageRotation>(meta, PropertyType::Irot, primary);
    ASSERT_NE(rotation, nullptr);
    EXPECT_EQ(rotation->getAngle(), 270);
    EXPECT_EQ(meta.getItemInfoBox().getItemsByType("Exif").size(), 1u);
    const std::vector<std::uint32_t> tiles = targetsOf(meta, "dimg", primary);
    ASSERT_FALSE(tiles.empty());
    EXPECT_NE(meta.getItemPropertiesBox().findPropertyIndex(PropertyType::HvcC, tiles.front()), 0);
}

TEST(MetaBoxFiles, LibheifWrittenFixtures)
{
    TempDir dir;
    struct Case
    {
        const char* name;
        std::vector<HeifImageSpec> images;
    };
    // The cases cover one image, three images of differing content and size, odd dimensions, and
    // Exif with an ICC profile, so that 'cdsc' and colour properties are present.
    const Case cases[] = {
        {"one.heic", {HeifImageSpec{}}},
        {"three.heic", {HeifImageSpec{}, HeifImageSpec{.seed = 1}, HeifImageSpec{.width = 32, .height = 32, .seed = 2}}},
        {"odd.heic", {HeifImageSpec{.width = 33, .height = 17}}},
        {"exif.heic", {HeifImageSpec{.exif = HeifFixture::exifBlock(200), .icc = HeifFixture::iccProfile(64)}}},
    };
    for (const Case& c : cases) {
        HeifFixture::write(dir.file(c.name), c.images);
        checkFile(dir.file(c.name));
    }
    // A file with a depth image, so the 'auxl' path is checked against libheif's depth list.
    checkFile(HeifFixture::depthFile());
}

TEST(MetaBoxFiles, HeifEncThumbnail)
{
    TempDir dir;
    {
        // A one-frame 64x48 4:2:0 Y4M input. Its frame is 64*48 luma bytes plus half that for
        // chroma, 4608 bytes in all. The inner scope closes the stream so the file is flushed
        // before heif-enc reads it.
        std::ofstream y4m(dir.file("in.y4m"), std::ios::binary);
        y4m << "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg\nFRAME\n" << std::string(64 * 48 * 3 / 2, '\x60');
    }
    const std::string command =
        "heif-enc -q 50 -t 16 -o '" + dir.file("thumb.heic") + "' '" + dir.file("in.y4m") + "' >/dev/null 2>&1";
    // Needs heif-enc on the PATH and a POSIX shell. The -t option asks for a thumbnail, which is
    // checked below.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    checkFile(dir.file("thumb.heic"));
    std::unique_ptr<ParsedFile> parsed = parseFile(dir.file("thumb.heic"));
    // Exactly one item refers to the primary image as its thumbnail.
    EXPECT_EQ(sourcesOf(parsed->meta, "thmb", parsed->meta.getPrimaryItemBox().getItemId()).size(), 1u);
}

// A file cut anywhere inside its meta box fails cleanly.
TEST(MetaBoxFiles, EveryPrefixOfARealMetaBoxThrows)
{
    TempDir dir;
    HeifFixture::write(dir.file("exif.heic"), HeifImageSpec{.exif = HeifFixture::exifBlock(100)});
    std::vector<std::string> paths = {dir.file("exif.heic")};
    const std::string sample = HeifFixture::samplePath("iphone-landscape.heic");
    // A missing sample counts as a failure only when the samples folder exists; otherwise only the
    // built file is cut.
    if (!sample.empty())
        paths.push_back(sample);
    else if (HeifFixture::samplesFolderPresent())
        ADD_FAILURE() << "sample photograph iphone-landscape.heic absent";
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Bytes whole = parseFile(path)->metaBytes;
        ASSERT_FALSE(whole.empty());
        std::size_t failures = 0;
        // Lengths run from 0 to size - 1, so every strict prefix is tried and the whole box never
        // is.
        for (std::size_t length = 0; length < whole.size(); ++length) {
            MetaBox meta;
            BitStream prefix(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
            try {
                meta.parseBox(prefix);
            } catch (const std::exception&) {
                ++failures;
            }
        }
        // Every prefix must throw. A prefix that parses without error leaves `failures` short of
        // the size.
        EXPECT_EQ(failures, whole.size());
    }
    if (sample.empty()) {
        GTEST_SKIP() << "sample photograph iphone-landscape.heic absent: only the built file was cut";
    }
}
