/*
 * Tests HevcImageFileReader by building small HEIF files from box helpers, feeding them through an
 * istringstream or a temp file, and checking reader state, failure codes and messages, file
 * features and item records. The ftyp, movie, heicType and collectionFile helpers produce
 * serialized bytes. The initializeFromMemory and codeOf helpers turn thrown exceptions into
 * strings or status codes that can be compared. The QuietLog fixture captures stdout for each
 * whole test, so the reader's printed log can be checked with takeOutput and is replayed only when
 * a test fails. Most tests use a fresh reader; StateGuard reuses one across close().
 */
#include "heif/reader/HevcImageFileReader.h"

#include "heif/common/ImageGrid.h"
#include "heif/common/ImageOverlay.h"
#include "heif/common/ImageSpatialExtentsProperty.h"
#include "heif/common/LogStream.h"
#include "heif/common/MovieBox.h"
#include "testing/BoxBytes.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

using namespace testing_support::box_bytes;
using testing_support::TempDir;
using Exception = ImageFileReaderInterface::FileReaderException;

// Serializes a file type box with the given major brand, "heic" by default, and the compatible
// brands in the order given.
Bytes ftyp(const std::vector<std::string>& brands, const std::string& major = "heic")
{
    FileTypeBox box;
    box.setMajorBrand(major);
    for (const std::string& brand : brands) {
        box.addCompatibleBrand(brand);
    }
    return written(box);
}

// A 'moov' box whose header has time scale 1000, for cases that need a movie box that parses.
Bytes movie()
{
    MovieBox box;
    box.getMovieHeaderBox().setTimeScale(1000);
    return written(box);
}

// The brand pair that BrandRules expects to be accepted; most test files begin with it.
Bytes heicType()
{
    return ftyp({"mif1", "heic"});
}

// Reinterprets the bytes as chars so they can seed an istringstream or a MeasuringBuffer.
std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// FeaturesAndRecordsOfACollection expects these values back as GridImageInfo{0, 1, 128, 64, ...},
// with the inputs taken from the 'dimg' references.
Bytes gridPayload()
{
    BitStream stream;
    writeImageGrid(ImageGrid{0, 1, 128, 64}, stream);
    return stream.getStorage();
}

// ftyp, an 'mdat' with an Exif block, then a meta box with a primary grid of
// two tiles and an Exif item that points into the 'mdat'.
Bytes collectionFile(const Bytes& exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M'})
{
    const Bytes type = heicType();
    const Bytes media = box("mdat", exif);
    MetaBox meta;
    meta.setHandlerType("pict");
    meta.setPrimaryItem(1);
    meta.addIdatItem(1, "grid", "", gridPayload());
    meta.addItem(2, "hvc1", "", true);
    meta.addItem(3, "hvc1", "", true);
    meta.addFileItem(4, "Exif", "", 0);
    // The extent skips the ftyp bytes and the 8-byte 'mdat' header (32-bit size plus type), so it
    // starts at the first Exif byte. With the default block that is offset ftypSize + 8 and length
    // 8.
    meta.addIlocExtent(4, type.size() + 8, exif.size());
    // The 'dimg' references are added in the order 2, then 3, which is the order the grid record
    // and listReferencesFrom report them.
    meta.addItemReference(FourCCInt("dimg"), 1, 2);
    meta.addItemReference(FourCCInt("dimg"), 1, 3);
    meta.addItemReference(FourCCInt("cdsc"), 4, 1);
    // The grid gets 128x64 and both tiles share one 64x64 property; getWidth on item 2 is expected
    // to return 64.
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(128, 64), {1}, false);
    meta.addProperty(std::make_shared<ImageSpatialExtentsProperty>(64, 64), {2, 3}, false);
    return cat({type, media, written(meta)});
}

// Runs the reader over the bytes from memory; the text of a failure, else "".
std::string initializeFromMemory(HevcImageFileReader& reader, std::istringstream& input)
{
    // Returns "" on success, "code N: text" for a FileReaderException, or "other: text" for any
    // other std::exception. The reader's exception is caught first so it keeps its status code.
    try {
        reader.initialize(input);
        return "";
    } catch (const Exception& error) {
        return "code " + std::to_string(error.getStatusCode()) + ": " + error.what();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
}

// Returns the status code of the FileReaderException that call throws, and stores its text when
// message is given. If call returns normally, it records a non-fatal failure and returns the
// sentinel -100. Other exception types propagate and fail the test.
std::int32_t codeOf(const std::function<void()>& call, std::string* message = nullptr)
{
    try {
        call();
    } catch (const Exception& error) {
        if (message != nullptr) {
            *message = error.what();
        }
        return error.getStatusCode();
    }
    ADD_FAILURE() << "no FileReaderException";
    return -100;
}

// Captures stdout for the whole test, so the reader's log lines stay off the console unless
// something fails.
class QuietLog : public testing::Test
{
protected:
    void SetUp() override
    {
        // Capture starts before the test body, so everything the reader prints lands in the
        // captured text.
        testing::internal::CaptureStdout();
    }
    void TearDown() override
    {
        // Ends the capture opened by SetUp or by the last takeOutput; each start must be matched
        // by exactly one GetCapturedStdout.
        output = testing::internal::GetCapturedStdout();
        // Failure messages went to the captured output too.
        if (HasFailure()) {
            std::cout << output;
        }
    }
    // Returns what was printed since the last capture began and restarts capture at once, so
    // TearDown still has a capture to end. Tests call it once before the step they measure, to
    // throw away earlier output.
    std::string takeOutput()
    {
        std::string now = testing::internal::GetCapturedStdout();
        testing::internal::CaptureStdout();
        return now;
    }
    std::string output;
};

using HevcImageFileReaderTest = QuietLog;

// A file holding only an ftyp box reaches Ready with no features or tracks. The context ID of the
// absent root meta box is rejected with INVALID_CONTEXT_ID.
TEST_F(HevcImageFileReaderTest, AFileOfOnlyAFileTypeBoxInitializes)
{
    std::istringstream input(text(heicType()));
    HevcImageFileReader reader;
    reader.initialize(input);
    EXPECT_EQ(reader.getState(), HevcImageFileReader::State::Ready);
    const FileProperties& properties = reader.getFileProperties();
    EXPECT_FALSE(properties.fileFeatures.contains(FileFeature::HasRootLevelMetaBox));
    EXPECT_TRUE(properties.fileFeatures.empty());
    EXPECT_TRUE(properties.trackProperties.empty());
    EXPECT_EQ(codeOf([&] { reader.getMetadataItemTypes(properties.rootLevelMetaBoxProperties.contextId); }),
              ImageFileReaderInterface::INVALID_CONTEXT_ID);
}

// The major brand stays "heic" in every case, so {"heic"} failing shows the major brand alone is
// not enough. Acceptance needs mif1 with heic or avic, or msf1 with hevc. Brands compare
// case-sensitively ("MIF1" is rejected), and an empty list is rejected.
TEST_F(HevcImageFileReaderTest, BrandRules)
{
    struct Case
    {
        std::vector<std::string> brands;
        bool accepted;
    };
    const Case cases[] = {
        {{"mif1", "heic"}, true},  {{"heic"}, false},          {{"mif1"}, false}, {{"msf1", "hevc"}, true},
        {{"mif1", "avic"}, true},  {{"msf1", "heic"}, false},  {{}, false},       {{"MIF1", "heic"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.brands));
        std::istringstream input(text(ftyp(c.brands)));
        HevcImageFileReader reader;
        const std::string failure = initializeFromMemory(reader, input);
        EXPECT_EQ(failure, c.accepted ? "" : "code 2: No compatible brands in file");
    }
}

// Each malformed root layout throws out of initialize and leaves the state at Initializing rather
// than Ready. "A header cut short" declares 100 bytes but has only two type characters. "A box
// smaller than its header" declares 3, which is below the 8-byte header. The cut-short meta box
// and the headerless 'moov' fail with exceptions other than FileReaderException.
TEST_F(HevcImageFileReaderTest, RootBoxFailures)
{
    const Bytes free = box("free", {});
    struct Case
    {
        const char* name;
        Bytes file;
        std::string failure;
    };
    const Case cases[] = {
        {"two ftyp boxes", cat({heicType(), free, box("mdat", {1}), heicType()}), "code 2: Multiple ftyp boxes"},
        {"two meta boxes", cat({collectionFile(), fullBox("meta", 0, 0, {})}), "code 2: Multiple meta boxes"},
        {"two moov boxes", cat({heicType(), movie(), movie()}), "code 2: Multiple moov boxes"},
        {"a movie box without its header", cat({heicType(), box("moov", {})}), "other: MovieBox: no 'mvhd' box"},
        {"a header cut short", cat({heicType(), u32(100), str("fr")}), "code 2: Error while reading file."},
        {"a box smaller than its header", cat({heicType(), u32(3), str("free")}), "code 2: Error while reading file."},
        {"a meta box cut short", cat({heicType(), u32(0xFFFFFFF0), str("meta"), u32(0), u32(0)}),
         "other: meta box is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream input(text(c.file));
        HevcImageFileReader reader;
        EXPECT_EQ(initializeFromMemory(reader, input), c.failure);
        EXPECT_EQ(reader.getState(), HevcImageFileReader::State::Initializing);
    }
}

// 'free' boxes only log a line and unknown types are skipped with a message, so neither fails
// initialize.
TEST_F(HevcImageFileReaderTest, FreeBoxesUnknownBoxesAndTheRootBoxLimit)
{
    Bytes file = cat({heicType(), box("free", {1, 2}), box("abcd", {}), box("free", {})});
    {
        std::istringstream input(text(file));
        HevcImageFileReader reader;
        takeOutput();
        reader.initialize(input);
        EXPECT_EQ(takeOutput(), "Exif free \nSkipping root level box of unknown type 'abcd'\nExif free \n");
    }
    // Boxes after the 1025th are not read, whatever they hold.
    Bytes many = heicType();
    // 1030 'free' boxes then a second ftyp. Only 1024 'free' lines appear and no "Multiple ftyp
    // boxes" error is thrown, so reading stops after 1025 root boxes: the ftyp plus 1024 'free'.
    for (int i = 0; i < 1030; ++i) {
        const Bytes free = box("free", {});
        many.insert(many.end(), free.begin(), free.end());
    }
    const Bytes secondType = heicType();
    many.insert(many.end(), secondType.begin(), secondType.end());
    std::istringstream input(text(many));
    HevcImageFileReader reader;
    takeOutput();
    reader.initialize(input);
    const std::string printed = takeOutput();
    std::size_t count = 0;
    // Each search resumes one character past the previous match, so every "Exif free" occurrence
    // is counted once.
    for (std::size_t at = printed.find("Exif free"); at != std::string::npos; at = printed.find("Exif free", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1024u);
}

// Each case appends a box after a complete collection, and initialize must still succeed and
// report the meta box. Size 0 runs to the end of the input. Size 1 means a 64-bit size follows the
// type. The 2^40 'mdat' far exceeds the 8 bytes that follow, yet it does not fail.
TEST_F(HevcImageFileReaderTest, SizeZeroRunsToTheEndAndLargeSizesAreRead)
{
    const Bytes collection = collectionFile();
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"an 'mdat' of size 0 at the end", cat({collection, u32(0), str("mdat"), Bytes(100, 7)})},
        {"an 'mdat' declaring 2^40 bytes", cat({collection, u32(1), str("mdat"), u64(1ull << 40), Bytes(8, 7)})},
        {"an unknown box of 64-bit size", cat({collection, u32(1), str("abcd"), u64(20), u32(0)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream input(text(c.file));
        HevcImageFileReader reader;
        reader.initialize(input);
        EXPECT_TRUE(reader.getFileProperties().fileFeatures.contains(FileFeature::HasRootLevelMetaBox));
    }
    // A meta box of size 0 is the last box and reads whole.
    Bytes meta = collection;
    const Bytes type = heicType();
    // ftyp size + 8-byte 'mdat' header + the 8 default Exif bytes is the offset of the meta box's
    // 32-bit size field. Zeroing it makes the meta box run to the end of the input. The grid
    // record still lists {2, 3}, so the whole box was parsed.
    const std::size_t metaStart = type.size() + 8 + 8;
    meta[metaStart] = meta[metaStart + 1] = meta[metaStart + 2] = meta[metaStart + 3] = 0;
    std::istringstream input(text(meta));
    HevcImageFileReader reader;
    reader.initialize(input);
    const ContextId context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    EXPECT_EQ(reader.getGridItemRecord(context, 1).itemIds, (IdVector{2, 3}));
}

TEST_F(HevcImageFileReaderTest, FeaturesAndRecordsOfACollection)
{
    std::istringstream input(text(collectionFile()));
    HevcImageFileReader reader;
    reader.initialize(input);
    const FileProperties& properties = reader.getFileProperties();
    // The collection is expected to report exactly these three features.
    EXPECT_EQ(properties.fileFeatures,
              (FileFeatureSet{FileFeature::HasRootLevelMetaBox, FileFeature::HasCoverImage,
                              FileFeature::HasImageCollection}));
    const ContextId context = properties.rootLevelMetaBoxProperties.contextId;
    EXPECT_EQ(reader.getMetadataItemTypes(context), (std::map<ItemId, std::string>{{4, "Exif"}}));
    IdVector masters;
    reader.listItemsOfType(context, "master", masters);
    EXPECT_EQ(masters, (IdVector{2, 3}));  // the tiles: neither thumbnails nor auxiliary images
    EXPECT_EQ(reader.getGridItemRecord(context, 1), (GridImageInfo{0, 1, 128, 64, {2, 3}}));
    EXPECT_EQ(reader.getTypeOfItem(context, 1), "grid");
    EXPECT_EQ(reader.getWidth(context, 2), 64u);
    EXPECT_EQ(reader.getPrimaryItemId(context), 1u);
    std::vector<std::uint8_t> exif;
    reader.readItemData(context, 4, exif);
    EXPECT_EQ(exif, (Bytes{'E', 'x', 'i', 'f', 0, 0, 'M', 'M'}));

    // The 99 is removed from the vector, so listReferencesFrom replaces the output rather than
    // appending to it. Item 2 has no references, so the vector is left empty.
    IdVector tiles{99};
    reader.listReferencesFrom(context, 1, "dimg", tiles);
    EXPECT_EQ(tiles, (IdVector{2, 3}));
    reader.listReferencesFrom(context, 2, "dimg", tiles);
    EXPECT_TRUE(tiles.empty());
    // A three-character reference type throws runtime_error. context + 1 names no context and gets
    // INVALID_CONTEXT_ID.
    EXPECT_THROW(reader.listReferencesFrom(context, 1, "dim", tiles), std::runtime_error);
    EXPECT_EQ(codeOf([&] { reader.listReferencesFrom(context + 1, 1, "dimg", tiles); }),
              ImageFileReaderInterface::INVALID_CONTEXT_ID);
}

TEST_F(HevcImageFileReaderTest, StateGuard)
{
    HevcImageFileReader reader;
    IdVector ids;
    std::string message;
    // Before initialize, any context ID, even an arbitrary one, gets UNINITIALIZED and this fixed
    // text.
    EXPECT_EQ(codeOf([&] { reader.listReferencesFrom(21000, 1, "dimg", ids); }, &message),
              ImageFileReaderInterface::UNINITIALIZED);
    EXPECT_EQ(message, "Reader not initialized. Call initialize() first.");

    std::istringstream input(text(collectionFile()));
    reader.initialize(input);
    const ContextId context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    reader.listReferencesFrom(context, 1, "dimg", ids);
    // After close, a context that was valid gets UNINITIALIZED rather than INVALID_CONTEXT_ID, so
    // the state is checked before the context.
    reader.close();
    EXPECT_EQ(reader.getState(), HevcImageFileReader::State::Uninitialized);
    EXPECT_EQ(codeOf([&] { reader.listReferencesFrom(context, 1, "dimg", ids); }),
              ImageFileReaderInterface::UNINITIALIZED);
    EXPECT_EQ(codeOf([&] { reader.getMetadataItemTypes(context); }), ImageFileReaderInterface::UNINITIALIZED);
}

TEST_F(HevcImageFileReaderTest, OverlayRecordsKeepFillOrderInputsAndOffsets)
{
    MetaBox meta;
    meta.setHandlerType("pict");
    meta.addItem(1, "hvc1", "", false);
    meta.addItem(2, "hvc1", "", false);
    BitStream payload;
    // Expected back as OverlayImageInfo with the same four values, 300, 200 and offsets. The
    // inputs come from the references, and negative offsets are kept.
    writeImageOverlay(ImageOverlay{{1, 2, 3, 4}, 300, 200, {{-5, 7}, {40, 0}}}, payload);
    meta.addIdatItem(3, "iovl", "", payload.getStorage());
    // Inputs in reference order, which is not item order.
    meta.addItemReference(FourCCInt("dimg"), 3, 2);
    meta.addItemReference(FourCCInt("dimg"), 3, 1);
    std::istringstream input(text(cat({heicType(), written(meta)})));
    HevcImageFileReader reader;
    reader.initialize(input);
    const ContextId context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    EXPECT_EQ(reader.getOverlayItemRecord(context, 3),
              (OverlayImageInfo{{1, 2, 3, 4}, 300, 200, {2, 1}, {{-5, 7}, {40, 0}}}));
    // Asking for a grid record of an overlay item is rejected with INVALID_ITEM_ID rather than
    // being misread.
    EXPECT_EQ(codeOf([&] { reader.getGridItemRecord(context, 3); }), ImageFileReaderInterface::INVALID_ITEM_ID);
}

TEST_F(HevcImageFileReaderTest, AFailedParseLeavesRecordsThatAnswerWithCodes)
{
    // The grid payload is cut short: the meta box parses, its records do not build.
    Bytes file = collectionFile();
    MetaBox meta;
    meta.setHandlerType("pict");
    // A two-byte grid payload is too short for the grid record.
    meta.addIdatItem(1, "grid", "", {0, 0});
    meta.addItemReference(FourCCInt("dimg"), 1, 2);
    file = cat({heicType(), written(meta)});
    std::istringstream input(text(file));
    HevcImageFileReader reader;
    // The failure escapes as std::out_of_range and the state stays Initializing.
    EXPECT_THROW(reader.initialize(input), std::out_of_range);
    EXPECT_EQ(reader.getState(), HevcImageFileReader::State::Initializing);
    const ContextId context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
    IdVector ids;
    // The context ID left by the partial parse, an arbitrary ID and 0 all get INVALID_CONTEXT_ID
    // from each getter, so no partly built records are exposed.
    for (ContextId id : {context, ContextId{21001}, ContextId{0}}) {
        EXPECT_EQ(codeOf([&] { reader.listReferencesFrom(id, 1, "dimg", ids); }),
                  ImageFileReaderInterface::INVALID_CONTEXT_ID);
        EXPECT_EQ(codeOf([&] { reader.getMetadataItemTypes(id); }), ImageFileReaderInterface::INVALID_CONTEXT_ID);
        EXPECT_EQ(codeOf([&] { reader.getGridItemRecord(id, 1); }), ImageFileReaderInterface::INVALID_CONTEXT_ID);
        EXPECT_EQ(codeOf([&] { reader.getPrimaryItemId(id); }), ImageFileReaderInterface::INVALID_CONTEXT_ID);
    }
}

TEST_F(HevcImageFileReaderTest, AFileAndTheSameBytesInMemoryReadAlike)
{
    const Bytes collection = collectionFile();
    const Bytes type = heicType();
    struct Case
    {
        const char* name;
        Bytes file;
    };
    // Cases include 'mdat' boxes running past the end, a truncated header, a 20-byte file with no
    // ftyp declaring a 4 GiB meta box, an empty file and a file with no compatible brands. Reading
    // by path and from memory must agree in failure text, state and properties.
    const Case cases[] = {
        {"a collection", collection},
        {"an 'mdat' running past the end", cat({collection, u32(5000), str("mdat"), Bytes(10, 1)})},
        {"an 'mdat' running past the end before the meta box",
         cat({type, u32(5000), str("mdat"), Bytes(10, 1), fullBox("meta", 0, 0, {})})},
        {"a header cut short", cat({collection, u32(30), str("mda")})},
        {"a 20-byte file declaring a 4 GiB meta box", cat({u32(0xFFFFFFFF), str("meta"), u32(0), u32(1), u32(2)})},
        {"an empty file", {}},
        {"no brands", ftyp({"heic"})},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("file.heic");
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // reader opens the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()),
                                                    static_cast<std::streamsize>(c.file.size()));
        HevcImageFileReader fromFile;
        std::string fileFailure;
        try {
            fromFile.initialize(path);
        } catch (const std::exception& error) {
            fileFailure = error.what();
        }
        std::istringstream input(text(c.file));
        HevcImageFileReader fromMemory;
        std::string memoryFailure;
        try {
            fromMemory.initialize(input);
        } catch (const std::exception& error) {
            memoryFailure = error.what();
        }
        EXPECT_EQ(fileFailure, memoryFailure);
        EXPECT_EQ(fromFile.getState(), fromMemory.getState());
        // Copies are taken because the ID fields are overwritten before comparing.
        FileProperties fileProperties = fromFile.getFileProperties();
        FileProperties memoryProperties = fromMemory.getFileProperties();
        // IDs come from the process-wide counter; the rest must match.
        fileProperties.fileId = memoryProperties.fileId = 0;
        fileProperties.rootLevelMetaBoxProperties.contextId = memoryProperties.rootLevelMetaBoxProperties.contextId = 0;
        EXPECT_EQ(fileProperties, memoryProperties);
    }
}

TEST_F(HevcImageFileReaderTest, ImageSequencesInitialize)
{
    // ffmpeg-made files with a movie box (see testdata/make_sequences.py).
    for (const char* name : {"sequence-hevc.heics", "tracks.mp4"}) {
        SCOPED_TRACE(name);
        // The test data directory is found through the PHOTOVEER_SOURCE_DIR environment variable.
        const std::string path = std::string(std::getenv("PHOTOVEER_SOURCE_DIR")) + "/testdata/" + name;
        HevcImageFileReader reader;
        std::string failure;
        try {
            reader.initialize(path);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        EXPECT_EQ(failure, "");
        EXPECT_EQ(reader.getState(), HevcImageFileReader::State::Ready);
    }
}

// A string buffer that remembers the largest read asked of it.
class MeasuringBuffer : public std::stringbuf
{
public:
    // Opened for input only; the buffer serves the given bytes.
    explicit MeasuringBuffer(const std::string& bytes)
        : std::stringbuf(bytes, std::ios::in)
    {
    }
    // The largest count any single xsgetn call has asked for; 0 before any read.
    std::streamsize largestRead = 0;

protected:
    // Records the requested count before delegating, so the figure is the size asked for, not the
    // bytes delivered.
    std::streamsize xsgetn(char* destination, std::streamsize count) override
    {
        largestRead = std::max(largestRead, count);
        return std::stringbuf::xsgetn(destination, count);
    }
};

// For each case, the largest single read request must not exceed the file size. So declared sizes
// of 4 GiB, 2^40 bytes and a 4 GiB item extent do not set how much is requested at once.
TEST_F(HevcImageFileReaderTest, DeclaredSizesNeverSizeAReadBeyondTheInput)
{
    struct Case
    {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"a meta box declaring 4 GiB", cat({heicType(), u32(0xFFFFFFFF), str("meta"), u32(0), u32(1), u32(2)})},
        {"a free box declaring 2^40 bytes", cat({heicType(), u32(1), str("free"), u64(1ull << 40), u32(0)})},
        {"an item extent declaring 4 GiB", [] {
             MetaBox meta;
             meta.setHandlerType("pict");
             // Item 1's extent starts at offset 0 and declares 0xFFFFFFFF bytes; readItemData is
             // then tried on it.
             meta.addFileItem(1, "Exif", "", 0);
             meta.addIlocExtent(1, 0, 0xFFFFFFFF);
             meta.addIdatItem(2, "grid", "", gridPayload());
             meta.addItemReference(FourCCInt("dimg"), 2, 1);
             return cat({heicType(), written(meta)});
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuringBuffer buffer(text(c.file));
        std::istream input(&buffer);
        HevcImageFileReader reader;
        try {
            reader.initialize(input);
            const ContextId context = reader.getFileProperties().rootLevelMetaBoxProperties.contextId;
            std::vector<std::uint8_t> data;
            reader.readItemData(context, 1, data);
        } catch (const std::exception&) {
        }
        EXPECT_LE(buffer.largestRead, static_cast<std::streamsize>(c.file.size()));
    }
}

TEST_F(HevcImageFileReaderTest, OpenFailureAndContextIdsOfSuccessiveReaders)
{
    HevcImageFileReader missing;
    std::string message;
    // A path that cannot be opened gives FILE_OPEN_ERROR, with the path quoted in the text.
    EXPECT_EQ(codeOf([&] { missing.initialize("/nonexistent/x.heic"); }, &message),
              ImageFileReaderInterface::FILE_OPEN_ERROR);
    EXPECT_EQ(message, "Unable to open input file '/nonexistent/x.heic'");

    std::istringstream first(text(collectionFile()));
    std::istringstream second(text(collectionFile()));
    HevcImageFileReader a;
    HevcImageFileReader b;
    a.initialize(first);
    b.initialize(second);
    // Readers initialized in turn get root meta contexts at least 1001 apart, the later one
    // larger.
    EXPECT_GE(b.getFileProperties().rootLevelMetaBoxProperties.contextId,
              a.getFileProperties().rootLevelMetaBoxProperties.contextId + 1001);
}

TEST_F(HevcImageFileReaderTest, CompatibilityVersionScan)
{
    struct Case
    {
        const char* name;
        Bytes tail;
        std::int32_t version;
        bool warns;
    };
    // A 'pvcv' marker followed by four characters sets the version from their leading digits, so
    // "0012" gives 12 and "7x9a" gives 7. No leading digit gives 0 and a warning. A first 'mdat'
    // without the marker is passed over for the second. An 'mdat' holding only the marker, or a
    // file with no 'mdat', gives 0 with no warning.
    const Case cases[] = {
        {"marked 'mdat'", box("mdat", cat({str("pvcv"), str("0012"), u32(0)})), 12, false},
        {"digits then text", box("mdat", cat({str("pvcv"), str("7x9a")})), 7, false},
        {"marker without a number", box("mdat", cat({str("pvcv"), str("v1.0")})), 0, true},
        {"first 'mdat' without the marker, second with it",
         cat({box("mdat", cat({str("none"), str("0003")})), box("mdat", cat({str("pvcv"), str("0004")}))}), 4, false},
        {"an 'mdat' too small to hold a marker", box("mdat", str("pvcv")), 0, false},
        {"no 'mdat'", box("free", {}), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream input(text(cat({heicType(), c.tail})));
        HevcImageFileReader reader;
        reader.initialize(input);
        input.seekg(0);
        takeOutput();
        EXPECT_EQ(reader.readCompatibilityVersion(), c.version);
        const std::string printed = takeOutput();
        EXPECT_EQ(printed.find("Ignoring incomprehensible assumed compatibility version found in 'mdat'.\n") !=
                      std::string::npos,
                  c.warns);
        EXPECT_EQ(input.tellg(), 0);
    }
}

}  // namespace
