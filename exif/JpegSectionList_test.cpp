/*
 * Google Test cases for the JPEG section container and its marker table. Small helpers load bytes
 * with a log recorder attached, save a list back to a vector, list its markers and read EXIF tags
 * as text, so tests compare marker sequences, logged lines and saved bytes. Hand-built inputs
 * cover fill bytes, malformed lengths, scan data and XMP; converted JPEGs check byte-for-byte
 * round trips; and hand-made EXIF blocks check that unchanged EXIF keeps its bytes, that changed
 * or newly set EXIF is written, and that maker notes come back as loaded. The two deleters each
 * release one reference, matching what jpeg_sections_new and jpeg_sections_get_exif_data hand out.
 */
#include "exif/JpegSectionList.h"

#include "exif/JpegMarker.h"

#include "Heic/Convert/Photoveer.h"
#include "testing/ExifBlockBuilder.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <libexif/exif-content.h>
#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::ExifBlockBuilder;
using testing_support::HeifFixture;
using testing_support::HeifImageSpec;
using testing_support::TempDir;

struct ListDeleter {
    // Drops the reference that jpeg_sections_new gave; the list is freed when the count reaches
    // zero.
    void operator()(JpegSectionList* list) const { jpeg_sections_unref(list); }
};
using ListPtr = std::unique_ptr<JpegSectionList, ListDeleter>;

struct ExifDeleter {
    void operator()(ExifData* exif) const { exif_data_unref(exif); }
};
using ExifPtr = std::unique_ptr<ExifData, ExifDeleter>;

// Collects what the container logs.
class LogRecorder {
public:
    // The recorder passes itself as the callback's data, which is why copying is deleted: a copy
    // would leave the log pointing at the original object.
    LogRecorder() : log(exif_log_new()) { exif_log_set_func(log, &LogRecorder::record, this); }
    ~LogRecorder() { exif_log_unref(log); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    ExifLog* log;
    std::vector<std::pair<ExifLogCode, std::string>> lines;

private:
    static void record(ExifLog*, ExifLogCode code, const char* domain, const char* format, va_list args, void* self)
    {
        // libexif's own messages arrive through the same log under other domains and are skipped,
        // so tests see only the container's lines.
        if (std::strcmp(domain, "jpeg-data") != 0) {
            return;
        }
        char text[512];
        // vsnprintf cuts longer messages at 511 characters.
        std::vsnprintf(text, sizeof text, format, args);
        static_cast<LogRecorder*>(self)->lines.emplace_back(code, text);
    }
};

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes save(JpegSectionList* list)
{
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    jpeg_sections_save_data(list, &data, &size);
    // A null buffer with size 0 gives an empty vector, which is how an empty or failed save shows
    // up in the tests.
    Bytes bytes(data, data + size);
    std::free(data);
    return bytes;
}

std::vector<int> markers(const JpegSectionList* list)
{
    std::vector<int> result;
    for (std::uint32_t i = 0; i < list->count; ++i) {
        result.push_back(list->sections[i].marker);
    }
    return result;
}

ListPtr load(const Bytes& bytes, LogRecorder& recorder)
{
    ListPtr list(jpeg_sections_new());
    // The log is attached before loading, so every diagnostic from the load is recorded.
    jpeg_sections_log(list.get(), recorder.log);
    jpeg_sections_load_data(list.get(), bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return list;
}

// Every tag libexif finds, by IFD and tag, as text.
std::map<std::pair<int, int>, std::string> exifTags(ExifData* exif)
{
    std::map<std::pair<int, int>, std::string> tags;
    // Tags are keyed by IFD and tag number, so the same tag in two IFDs stays separate and two
    // maps compare tag for tag. Values longer than 255 characters are cut.
    for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) {
        ExifContent* content = exif->ifd[ifd];
        for (unsigned i = 0; content != nullptr && i < content->count; ++i) {
            char value[256];
            exif_entry_get_value(content->entries[i], value, sizeof value);
            tags[{ifd, content->entries[i]->tag}] = value;
        }
    }
    return tags;
}

ExifEntry* addEntry(ExifData* exif, ExifIfd ifd, ExifTag tag)
{
    ExifEntry* entry = exif_entry_new();
    // The entry is added to its content before it is initialised, and the local reference is
    // dropped afterwards. The content holds its own reference, so the returned pointer stays valid
    // as long as the ExifData does.
    exif_content_add_entry(exif->ifd[ifd], entry);
    exif_entry_initialize(entry, tag);
    exif_entry_unref(entry);
    return entry;
}

// A small EXIF block: orientation 6 and a pixel size.
ExifPtr makeExif()
{
    ExifPtr exif(exif_data_new());
    // The byte order is set first, and the same order is passed when the values are written, so
    // they read back as 6 (shown as Right-top) and 64.
    exif_data_set_byte_order(exif.get(), EXIF_BYTE_ORDER_MOTOROLA);
    exif_set_short(addEntry(exif.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION)->data, EXIF_BYTE_ORDER_MOTOROLA, 6);
    ExifEntry* width = addEntry(exif.get(), EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION);
    exif_set_long(width->data, EXIF_BYTE_ORDER_MOTOROLA, 64);
    return exif;
}

void run(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string convertWithProject(const TempDir& dir, const HeifImageSpec& spec)
{
    const std::string heic = dir.file("plain.heic");
    HeifFixture::write(heic, spec);
    std::vector<std::string> written;
    const std::string output = dir.file("plain.jpg");
    // The converter reports the files it wrote, and exactly one is expected. Otherwise an empty
    // path is returned, so callers can assert on it.
    EXPECT_TRUE(Photoveer(heic.c_str(), output.c_str(), written, 90, false));
    EXPECT_EQ(written.size(), 1u);
    return written.empty() ? std::string() : written[0];
}

TEST(JpegSectionList, LoadsMarkerSectionsAndRefusesMalformedSegments)
{
    struct Case {
        const char* name;
        Bytes input;
        std::vector<int> markers;
        std::uint32_t imageDataSize;
        // Both flags check results that the markers alone do not show.
        bool corrupt;       // a corrupt-data line is logged
        bool savesSame;     // saving gives the input back
    };
    // Worked cases: in "scan with end of image" the length-3 scan header ends at byte 7 and FF D9
    // sits at byte 11, so 4 bytes of image data are kept. "Fill bytes before a marker" loses its
    // extra 0xFF bytes on saving, so its output is not compared. Ten 0xFF bytes reach the
    // seven-byte fill limit and leave 0xFF as the marker, so no section is read at all.
    const Case cases[] = {
        {"start and end", {0xFF, 0xD8, 0xFF, 0xD9}, {0xD8, 0xD9}, 0, false, true},
        {"fill bytes before a marker", {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD9}, {0xD8, 0xD9}, 0, false, false},
        {"marker below 0xC0", {0xFF, 0xD8, 0xFF, 0x10, 0x00}, {0xD8}, 0, true, false},
        {"marker 0xFF after fill", Bytes(10, 0xFF), {}, 0, true, false},
        {"ends inside a marker", {0xFF, 0xD8, 0xFF}, {0xD8}, 0, true, false},
        {"segment length 0", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xD9}, {0xD8}, 0, true, false},
        {"segment length 1", {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x01, 0xFF, 0xD9}, {0xD8}, 0, true, false},
        {"segment past the end", {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x08, 'a', 'b'}, {0xD8}, 0, true, false},
        {"length cut off", {0xFF, 0xD8, 0xFF, 0xFE, 0x00}, {0xD8}, 0, true, false},
        {"empty comment", {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x02, 0xFF, 0xD9}, {0xD8, 0xFE, 0xD9}, 0, false, true},
        {"scan with end of image",
         {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x03, 0x01, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD9},
         {0xD8, 0xDA, 0xD9}, 4, false, true},
        {"scan without end of image",
         {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x12, 0x34, 0x56},
         {0xD8, 0xDA}, 3, false, true},
        {"scan header at the very end", {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}, {0xD8, 0xDA}, 0, false, true},
        {"XMP in APP1 stays as bytes",
         {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x08, 'h', 't', 't', 'p', ':', '/', 0xFF, 0xD9},
         {0xD8, 0xE1, 0xD9}, 0, false, true},
    };
    // In "scan header at the very end" the scan header ends exactly at the end of the input, so
    // the image data is empty and saving still gives the input back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder recorder;
        ListPtr list = load(c.input, recorder);
        EXPECT_EQ(markers(list.get()), c.markers);
        EXPECT_EQ(list->size, c.imageDataSize);
        bool corrupt = false;
        for (const auto& line : recorder.lines) {
            // Any corrupt-data line decides the verdict; lines with other codes do not change it.
            corrupt = corrupt || line.first == EXIF_LOG_CODE_CORRUPT_DATA;
        }
        EXPECT_EQ(corrupt, c.corrupt);
        if (c.savesSame) {
            EXPECT_EQ(save(list.get()), c.input);
        }
    }
}

TEST(JpegSectionList, CorruptMarkerLogsTheFixedText)
{
    LogRecorder recorder;
    // Marker 0x10 fails the below-0xC0 test before its section is appended, so exactly one line is
    // logged.
    ListPtr list = load({0xFF, 0xD8, 0xFF, 0x10}, recorder);
    ASSERT_EQ(recorder.lines.size(), 1u);
    EXPECT_EQ(recorder.lines[0].second, "Data does not follow JPEG specification.");
}

TEST(JpegSectionList, MarkerTable)
{
    struct Case {
        int marker;
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {0xD0, nullptr, nullptr},
        {0xE1, "APP1", "Application segment 1"},
        {0xC0, "SOF0", "Encoding (baseline)"},
        {0xCF, "SOF15", "Encoding (differential lossless, arithmetic)"},
        {0xC4, "DHT", "Define Huffman table"},
        {0xD7, "RST7", "Restart 7"},
        {0xFD, "JPG13", "Extension 13"},
        {0xFE, "COM", "Comment"},
        {0xC8, "JPG", "Extension"},
        {0xFF, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.marker);
        const char* name = jpeg_marker_name(c.marker);
        const char* description = jpeg_marker_description(c.marker);
        EXPECT_EQ(name == nullptr ? std::string("<none>") : name, c.name == nullptr ? "<none>" : c.name);
        EXPECT_EQ(description == nullptr ? std::string("<none>") : description,
                  c.description == nullptr ? "<none>" : c.description);
    }
}

TEST(JpegSectionList, SettingExifOnAJpegWithoutOneInsertsItAfterTheStartAndSavesIt)
{
    TempDir dir;
    LogRecorder recorder;
    const Bytes plain{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i', 0xFF, 0xD9};
    ListPtr list = load(plain, recorder);
    // A list loaded without EXIF hands out null.
    EXPECT_EQ(jpeg_sections_get_exif_data(list.get()), nullptr);

    ExifPtr exif = makeExif();
    jpeg_sections_set_exif_data(list.get(), exif.get());
    // [SOI, COM, EOI] becomes [SOI, APP1, COM, EOI], with the APP1 placed right after the start of
    // image.
    EXPECT_EQ(markers(list.get()), (std::vector<int>{0xD8, 0xE1, 0xFE, 0xD9}));
    ExifPtr got(jpeg_sections_get_exif_data(list.get()));
    // The call returns the very object that was set, with an added reference that got releases.
    EXPECT_EQ(got.get(), exif.get());

    // Replacing keeps one APP1.
    ExifPtr second = makeExif();
    jpeg_sections_set_exif_data(list.get(), second.get());
    EXPECT_EQ(markers(list.get()), (std::vector<int>{0xD8, 0xE1, 0xFE, 0xD9}));

    const std::string path = dir.file("with-exif.jpg");
    // The set section has no loaded bytes, so the file holds libexif's serialisation, which
    // libexif reads back from the file here.
    ASSERT_TRUE(jpeg_sections_save_file(list.get(), path.c_str()));
    ExifPtr readBack(exif_data_new_from_file(path.c_str()));
    ASSERT_NE(readBack, nullptr);
    const auto tags = exifTags(readBack.get());
    EXPECT_EQ(tags.at({EXIF_IFD_0, EXIF_TAG_ORIENTATION}), "Right-top");
    EXPECT_EQ(tags.at({EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION}), "64");

    // The saved file loads again with the same sections.
    ListPtr again(jpeg_sections_new_from_file(path.c_str()));
    EXPECT_EQ(markers(again.get()), (std::vector<int>{0xD8, 0xE1, 0xFE, 0xD9}));
    EXPECT_TRUE(recorder.lines.empty());
}

// A marker at the very start without 0xFF in front: the EXIF block must be
// read from the segment's own bytes, not from the byte before the input.
TEST(JpegSectionList, ExifIsReadFromTheSegmentOnly)
{
    ExifPtr exif = makeExif();
    unsigned char* block = nullptr;
    unsigned int blockSize = 0;
    exif_data_save_data(exif.get(), &block, &blockSize);
    ASSERT_NE(block, nullptr);
    const std::uint32_t length = blockSize + 2;
    // The leading 0x00 lies outside the loaded range, so the first loaded byte is 0xE1 with no
    // 0xFF before it. The length covers the block plus its two length bytes.
    Bytes buffer{0x00, 0xE1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
    buffer.insert(buffer.end(), block, block + blockSize);
    std::free(block);

    LogRecorder recorder;
    ListPtr list(jpeg_sections_new());
    jpeg_sections_log(list.get(), recorder.log);
    jpeg_sections_load_data(list.get(), buffer.data() + 1, static_cast<std::uint32_t>(buffer.size() - 1));
    // The marker is accepted although no 0xFF precedes it, because fill skipping simply finds
    // none.
    ASSERT_EQ(markers(list.get()), (std::vector<int>{0xE1}));
    ExifPtr loaded(jpeg_sections_get_exif_data(list.get()));
    ASSERT_NE(loaded, nullptr);
    const auto tags = exifTags(loaded.get());
    ASSERT_TRUE(tags.count({EXIF_IFD_0, EXIF_TAG_ORIENTATION}));
    EXPECT_EQ(tags.at({EXIF_IFD_0, EXIF_TAG_ORIENTATION}), "Right-top");
}

TEST(JpegSectionList, EmptyListTakesExifAsItsOnlySection)
{
    ListPtr list(jpeg_sections_new());
    ExifPtr exif = makeExif();
    jpeg_sections_set_exif_data(list.get(), exif.get());
    EXPECT_EQ(markers(list.get()), (std::vector<int>{0xE1}));
    // A fresh list has no sections, so saving yields no buffer and the vector is empty.
    EXPECT_TRUE(save(ListPtr(jpeg_sections_new()).get()).empty());
}

TEST(JpegSectionList, FailedSaveLeavesNoFileAndMissingFileIsLogged)
{
    TempDir dir;
    LogRecorder recorder;
    ListPtr list = load({0xFF, 0xD8, 0xFF, 0xD9}, recorder);
    // The missing directory makes creating the temporary file fail at once, so the directory stays
    // empty and no file is left behind.
    EXPECT_FALSE(jpeg_sections_save_file(list.get(), dir.file("missing/out.jpg").c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    ListPtr empty(jpeg_sections_new());
    // An empty list gives no data, so the save returns false before any file is created.
    EXPECT_FALSE(jpeg_sections_save_file(empty.get(), dir.file("empty.jpg").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.jpg")));

    // The log is attached only now, so the last recorded line is the one from loading the absent
    // file.
    jpeg_sections_log(empty.get(), recorder.log);
    jpeg_sections_load_file(empty.get(), dir.file("absent.jpg").c_str());
    ASSERT_FALSE(recorder.lines.empty());
    EXPECT_EQ(recorder.lines.back().second, "Path '" + dir.file("absent.jpg") + "' invalid.");
}

TEST(JpegSectionList, NullArgumentsDoNothing)
{
    jpeg_sections_load_data(nullptr, nullptr, 0);
    jpeg_sections_save_data(nullptr, nullptr, nullptr);
    EXPECT_FALSE(jpeg_sections_save_file(nullptr, "x"));
    EXPECT_EQ(jpeg_sections_get_exif_data(nullptr), nullptr);
    jpeg_sections_set_exif_data(nullptr, nullptr);
    jpeg_sections_unref(nullptr);
    jpeg_sections_dump(nullptr);
    EXPECT_FALSE(jpeg_sections_append_section(nullptr));
}

// JPEGs made by the project's converter and by ImageMagick (ICC profile,
// comment) come back byte for byte; with EXIF, libexif reads the same tags.
TEST(JpegSectionList, RealJpegsRoundTrip)
{
    TempDir dir;
    HeifImageSpec spec;
    spec.icc = HeifFixture::iccProfile(300);
    // The fixture's ICC profile is expected to survive conversion as a 0xE2 section in each file
    // derived from it.
    const std::string projectJpeg = convertWithProject(dir, spec);
    ASSERT_FALSE(projectJpeg.empty());
    const std::string magickJpeg = dir.file("magick.jpg");
    run("convert '" + projectJpeg + "' -set comment 'Photoveer test' -quality 70 '" + magickJpeg + "'");
    const std::string progressive = dir.file("progressive.jpg");
    // -interlace JPEG asks convert for progressive encoding. The first scan's image data then runs
    // to the end of the input and takes the later scans and tables with it as bytes, which still
    // round-trip unchanged.
    run("convert '" + projectJpeg + "' -interlace JPEG -set comment 'second' '" + progressive + "'");

    for (const std::string& path : {projectJpeg, magickJpeg, progressive}) {
        SCOPED_TRACE(path);
        LogRecorder recorder;
        const Bytes original = readFile(path);
        ListPtr list = load(original, recorder);
        // Real files must load with no diagnostics at all and begin with the start-of-image
        // section.
        EXPECT_TRUE(recorder.lines.empty());
        EXPECT_EQ(list->sections[0].marker, 0xD8);
        bool hasIcc = false;
        for (std::uint32_t i = 0; i < list->count; ++i) {
            hasIcc = hasIcc || list->sections[i].marker == 0xE2;
        }
        EXPECT_TRUE(hasIcc);
        // Equality holds because every segment keeps its payload and the image data is written
        // unchanged after its scan header.
        EXPECT_EQ(save(list.get()), original);
    }
    std::string comment;
    {
        LogRecorder recorder;
        ListPtr list = load(readFile(magickJpeg), recorder);
        for (std::uint32_t i = 0; i < list->count; ++i) {
            if (list->sections[i].marker == 0xFE) {
                // The comment payload is the text as written, with no terminator, so it is
                // assigned byte for byte.
                comment.assign(list->sections[i].data, list->sections[i].data + list->sections[i].size);
            }
        }
    }
    EXPECT_EQ(comment, "Photoveer test");

    // With an EXIF section spliced in after the start of image.
    ExifPtr exif = makeExif();
    unsigned char* block = nullptr;
    unsigned int blockSize = 0;
    exif_data_save_data(exif.get(), &block, &blockSize);
    ASSERT_NE(block, nullptr);
    Bytes withExif = readFile(magickJpeg);
    const Bytes app1Header{0xFF, 0xE1, static_cast<std::uint8_t>((blockSize + 2) >> 8),
                           static_cast<std::uint8_t>((blockSize + 2) & 0xFF)};
    Bytes app1 = app1Header;
    app1.insert(app1.end(), block, block + blockSize);
    std::free(block);
    // Offset 2 places the new APP1 right after the two bytes of the start-of-image marker.
    withExif.insert(withExif.begin() + 2, app1.begin(), app1.end());
    const std::string exifJpeg = dir.file("exif.jpg");
    std::ofstream(exifJpeg, std::ios::binary).write(reinterpret_cast<const char*>(withExif.data()),
                                                     static_cast<std::streamsize>(withExif.size()));
    ExifPtr before(exif_data_new_from_file(exifJpeg.c_str()));
    ASSERT_NE(before, nullptr);
    ASSERT_FALSE(exifTags(before.get()).empty());

    ListPtr list(jpeg_sections_new_from_file(exifJpeg.c_str()));
    // The ExifData is handed out but left unchanged, so saving should still write the loaded EXIF
    // bytes.
    ExifPtr held(jpeg_sections_get_exif_data(list.get()));
    ASSERT_NE(held, nullptr);
    const std::string saved = dir.file("saved.jpg");
    ASSERT_TRUE(jpeg_sections_save_file(list.get(), saved.c_str()));
    ExifPtr after(exif_data_new_from_file(saved.c_str()));
    ASSERT_NE(after, nullptr);
    // libexif reads the same tags from the saved file as from the spliced input.
    EXPECT_EQ(exifTags(after.get()), exifTags(before.get()));
    // Everything but the EXIF segment is kept as it was.
    ListPtr reloaded(jpeg_sections_new_from_file(saved.c_str()));
    ASSERT_EQ(markers(reloaded.get()), markers(list.get()));
    // EXIF sections are skipped because their tags were compared above; every other payload and
    // the image data must match byte for byte.
    for (std::uint32_t i = 0; i < list->count; ++i) {
        if (list->sections[i].exif == nullptr) {
            EXPECT_EQ(Bytes(list->sections[i].data, list->sections[i].data + list->sections[i].size),
                      Bytes(reloaded->sections[i].data, reloaded->sections[i].data + reloaded->sections[i].size));
        }
    }
    // Null image data on both sides compares as two empty vectors.
    EXPECT_EQ(Bytes(list->data, list->data + list->size), Bytes(reloaded->data, reloaded->data + reloaded->size));
}

// A JPEG whose EXIF block libexif rewrites when it saves it: IFD 0 holds
// orientation 8 and HostComputer, a tag libexif drops, and no EXIF IFD, which
// libexif adds with FlashpixVersion.
Bytes jpegWithHostComputer()
{
    // The block is 54 bytes. The HostComputer offset 38 counts from the TIFF header at block byte
    // 6, so its text starts at byte 44, right after the empty next-IFD link.
    const Bytes block{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8,
                      0, 2,                                                  // two entries
                      0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 8, 0, 0,               // Orientation 8
                      0x01, 0x3C, 0, 2, 0, 0, 0, 10, 0, 0, 0, 38,             // HostComputer at 38
                      0, 0, 0, 0,                                            // no next IFD
                      'T', 'e', 's', 't', ' ', 'h', 'o', 's', 't', 0};
    // Only the low length byte is set, which is enough because 54 + 2 = 56 fits in it.
    Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE1, 0, static_cast<std::uint8_t>(block.size() + 2)};
    jpeg.insert(jpeg.end(), block.begin(), block.end());
    const Bytes rest{0xFF, 0xFE, 0x00, 0x04, 'h', 'i', 0xFF, 0xD9};
    jpeg.insert(jpeg.end(), rest.begin(), rest.end());
    return jpeg;
}

ExifPtr exifOfSaved(JpegSectionList* list)
{
    const Bytes saved = save(list);
    // libexif finds the EXIF APP1 inside the saved JPEG, so the tags it reads are the ones the
    // container wrote.
    return ExifPtr(exif_data_new_from_data(saved.data(), static_cast<unsigned>(saved.size())));
}

// An EXIF block nobody changed comes back as it was, whether or not its
// ExifData was handed out, although libexif alone would rewrite it.
TEST(JpegSectionList, UnchangedExifKeepsItsOwnBytes)
{
    const Bytes original = jpegWithHostComputer();
    {
        // libexif by itself saves a block that differs from the original payload. That payload
        // runs from byte 6 of the input up to the 8-byte comment and end marker, and this rewrite
        // is what the container has to avoid.
        ExifPtr alone(exif_data_new_from_data(original.data(), static_cast<unsigned>(original.size())));
        unsigned char* block = nullptr;
        unsigned int blockSize = 0;
        exif_data_save_data(alone.get(), &block, &blockSize);
        ASSERT_NE(block, nullptr);
        EXPECT_NE(Bytes(block, block + blockSize), Bytes(original.begin() + 6, original.end() - 8));
        std::free(block);
    }
    // With or without a handed-out ExifData, the serialisation still matches the one taken at
    // load, so the original bytes are written.
    for (const bool handedOut : {false, true}) {
        SCOPED_TRACE(handedOut ? "handed out" : "never handed out");
        LogRecorder recorder;
        ListPtr list = load(original, recorder);
        if (handedOut) {
            ExifPtr exif(jpeg_sections_get_exif_data(list.get()));
            ASSERT_NE(exif, nullptr);
            // Orientation 8 from the file reads as Left-bottom, which shows the handed-out
            // ExifData holds the file's values.
            EXPECT_EQ(exifTags(exif.get()).at({EXIF_IFD_0, EXIF_TAG_ORIENTATION}), "Left-bottom");
        }
        EXPECT_EQ(save(list.get()), original);
        EXPECT_TRUE(recorder.lines.empty());
    }
}

// A change through the handed-out ExifData, or new EXIF data, is written.
TEST(JpegSectionList, ChangedOrSetExifIsWritten)
{
    LogRecorder recorder;
    ListPtr changed = load(jpegWithHostComputer(), recorder);
    {
        ExifPtr exif(jpeg_sections_get_exif_data(changed.get()));
        ASSERT_NE(exif, nullptr);
        ExifEntry* orientation = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        ASSERT_NE(orientation, nullptr);
        // The value 3 is written in the ExifData's own byte order and reads back as Bottom-right.
        // The serialisation no longer matches the loaded one, so libexif's block is saved.
        exif_set_short(orientation->data, exif_data_get_byte_order(exif.get()), 3);
    }
    ExifPtr changedBack = exifOfSaved(changed.get());
    ASSERT_NE(changedBack, nullptr);
    EXPECT_EQ(exifTags(changedBack.get()).at({EXIF_IFD_0, EXIF_TAG_ORIENTATION}), "Bottom-right");

    // The same recorder serves all three loads, so the final check covers every one of them.
    ListPtr replaced = load(jpegWithHostComputer(), recorder);
    ExifPtr fresh = makeExif();
    jpeg_sections_set_exif_data(replaced.get(), fresh.get());
    ExifPtr replacedBack = exifOfSaved(replaced.get());
    ASSERT_NE(replacedBack, nullptr);
    const auto tags = exifTags(replacedBack.get());
    EXPECT_EQ(tags.at({EXIF_IFD_0, EXIF_TAG_ORIENTATION}), "Right-top");
    EXPECT_EQ(tags.at({EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION}), "64");

    // Setting the very ExifData it holds still counts as new data.
    ListPtr reset = load(jpegWithHostComputer(), recorder);
    ExifPtr same(jpeg_sections_get_exif_data(reset.get()));
    // Setting drops the loaded bytes even when the object is the same, so libexif's rewrite is
    // saved and differs from the input.
    jpeg_sections_set_exif_data(reset.get(), same.get());
    EXPECT_NE(save(reset.get()), jpegWithHostComputer());
    EXPECT_TRUE(recorder.lines.empty());
}

// A JPEG whose EXIF block (Motorola order) has `make` and a maker note.
Bytes jpegWithMakerNote(const std::string& make, const std::string& note)
{
    ExifBlockBuilder b(0);
    b.ascii(0, 271, make).ascii(2, 36867, "2024:06:07 08:09:10").undefined(2, 37500, note);
    const Bytes block = b.build();
    // The segment length is the built block's size plus its two length bytes, written high byte
    // first.
    Bytes jpeg{0xFF, 0xD8, 0xFF, 0xE1, static_cast<std::uint8_t>((block.size() + 2) >> 8),
               static_cast<std::uint8_t>((block.size() + 2) & 0xFF)};
    jpeg.insert(jpeg.end(), block.begin(), block.end());
    const Bytes end{0xFF, 0xD9};
    jpeg.insert(jpeg.end(), end.begin(), end.end());
    return jpeg;
}

// A camera's note: one ASCII value behind an offset counted from the TIFF
// header, with the note itself at `at`.
std::string tiffRelativeNote(std::uint32_t at)
{
    const ExifBlockBuilder b(0);
    Bytes note;
    b.put16(note, 1);
    b.put16(note, 6);
    b.put16(note, 2);
    b.put32(note, 8);
    b.put32(note, at + 18);
    b.put32(note, 0);
    // The explicit length keeps the terminating zero as part of the text.
    const std::string text("IMG:JPG", 8);
    note.insert(note.end(), text.begin(), text.end());
    return std::string(note.begin(), note.end());
}

Bytes jpegWithTiffRelativeNote(const std::string& make)
{
    // A placeholder of the note's exact size gives the first build the same layout as the second,
    // so the position found in it is where the real note lands.
    const std::string placeholder(tiffRelativeNote(0).size(), 'Q');
    const Bytes first = jpegWithMakerNote(make, placeholder);
    const auto at = std::search(first.begin(), first.end(), placeholder.begin(), placeholder.end());
    // The TIFF header follows the segment's head and the "Exif" signature.
    return jpegWithMakerNote(make, tiffRelativeNote(static_cast<std::uint32_t>(at - first.begin()) - 12));
}

// The ExifData handed out says what the file says: a maker note libexif
// cannot write back (the phone maker's) or writes for another place (a
// camera's counting from the TIFF header) keeps its loaded bytes there.
TEST(JpegSectionList, HandedOutExifKeepsTheMakerNoteAsLoaded)
{
    struct Case {
        const char* name;
        Bytes jpeg;
    };
    // The note holds zero bytes, so its length of 30 is given explicitly instead of stopping at
    // the first zero.
    const std::string phoneNote("Apple iOS\0\0\1MM\0\1\0\1\0\x09\0\0\0\1\0\0\0\x0F\0\0\0\0", 30);
    const Case cases[] = {
        {"phone", jpegWithMakerNote("Apple", phoneNote)},
        {"camera", jpegWithTiffRelativeNote("Canon")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // libexif on its own gives the reference value: the maker note bytes as it loads them from
        // the file.
        ExifPtr alone(exif_data_new_from_data(c.jpeg.data(), static_cast<unsigned>(c.jpeg.size())));
        ASSERT_NE(alone, nullptr);
        ASSERT_NE(exif_data_get_mnote_data(alone.get()), nullptr) << "libexif knows the note";
        const ExifEntry* loaded = exif_data_get_entry(alone.get(), EXIF_TAG_MAKER_NOTE);
        ASSERT_NE(loaded, nullptr);
        const Bytes note(loaded->data, loaded->data + loaded->size);

        LogRecorder recorder;
        ListPtr list = load(c.jpeg, recorder);
        ExifPtr exif(jpeg_sections_get_exif_data(list.get()));
        ASSERT_NE(exif, nullptr);
        const ExifEntry* handedOut = exif_data_get_entry(exif.get(), EXIF_TAG_MAKER_NOTE);
        ASSERT_NE(handedOut, nullptr);
        // A null data pointer compares as empty instead of being read.
        EXPECT_EQ(handedOut->data ? Bytes(handedOut->data, handedOut->data + handedOut->size) : Bytes(), note);
        // Saving gives the input back, maker note included, and nothing is logged.
        EXPECT_EQ(save(list.get()), c.jpeg);
        EXPECT_TRUE(recorder.lines.empty());
    }
}

TEST(JpegSectionList, DumpNamesEverySection)
{
    LogRecorder recorder;
    ListPtr list = load({0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i', 0xFF, 0xD9}, recorder);
    testing::internal::CaptureStdout();
    jpeg_sections_dump(list.get());
    const std::string out = testing::internal::GetCapturedStdout();
    // No scan is present, so the image data size is 0. Only the comment has a length, printed as
    // its two-byte payload, and the bare markers print just their name and description.
    EXPECT_EQ(out,
              "Dumping JPEG data (0 bytes of data)...\n"
              "Section 0 (marker 0xd8 - SOI):\n"
              "  Description: Start of image\n"
              "Section 1 (marker 0xfe - COM):\n"
              "  Description: Comment\n"
              "  Size: 2\n"
              "  Unknown content.\n"
              "Section 2 (marker 0xd9 - EOI):\n"
              "  Description: End of image\n");
}

}  // namespace
