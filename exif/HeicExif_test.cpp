#include "exif/ExifDataPtr.h"
#include "exif/HeicExif.h"

#include "testing/ExifBlockBuilder.h"
#include "testing/HeifFixture.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <libexif/exif-utils.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testing_support::ExifBlockBuilder;
using testing_support::HeifFixture;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

ExifDataPtr create(const Bytes& file)
{
    return ExifDataPtr(CreateHeicExifData(file.data(), file.size()));
}

// The Exif item of the primary image as libheif reads it.
Bytes libheifExifItem(const std::string& path)
{
    Bytes item;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        heif_item_id id = 0;
        if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1) {
            item.resize(heif_image_handle_get_metadata_size(handle, id));
            heif_image_handle_get_metadata(handle, id, item.data());
        }
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return item;
}

// libexif's reading of an Exif item: the TIFF header sits past the item's
// 4-byte offset field and the offset it gives.
ExifDataPtr libexifOfItem(const Bytes& item)
{
    const uint32_t offset = (uint32_t{item[0]} << 24) | (uint32_t{item[1]} << 16) | (uint32_t{item[2]} << 8) | item[3];
    Bytes block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), item.begin() + 4 + offset, item.end());
    ExifDataPtr data(exif_data_new());
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), block.data(), static_cast<unsigned>(block.size()));
    return data;
}

ExifDataPtr libexifOfJpeg(const std::string& path)
{
    ExifDataPtr data(exif_data_new());
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    const Bytes bytes = readFile(path);
    exif_data_load_data(data.get(), bytes.data(), static_cast<unsigned>(bytes.size()));
    return data;
}

// An entry's value as libexif prints it. (Counts may differ: the holder
// writes the GPS references as one character without a NUL.)
std::string valueOf(ExifData* data, ExifIfd ifd, unsigned tag)
{
    ExifEntry* e = exif_content_get_entry(data->ifd[ifd], static_cast<ExifTag>(tag));
    if (e == nullptr)
        return "(none)";
    char text[256] = {};
    exif_entry_get_value(e, text, sizeof text);
    return text;
}

// A small JPEG from the engine's kind of writer: a JFIF header and a scan.
Bytes smallJpeg()
{
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    const Bytes rest = {0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01, 0xFF, 0xDA, 0x00, 0x04, 0x01, 0x01, 0x12, 0xFF, 0xD9};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

Bytes builtTiff()
{
    ExifBlockBuilder b(1);
    b.ascii(0, 271, "Maker")
        .ascii(0, 272, "Model 7")
        .shorts(0, 274, {8})
        .ascii(2, 36867, "2024:06:07 08:09:10")
        .rationals(2, 33434, {{1, 250}})
        .rationals(2, 33437, {{18, 10}})
        .ascii(3, 1, "S")
        .rationals(3, 2, {{33, 1}, {52, 1}, {808, 100}})
        .ascii(3, 3, "E")
        .rationals(3, 4, {{151, 1}, {12, 1}, {3000, 100}})
        .shorts(2, 37396, {2015, 1511, 2217, 1330})
        .rationals(3, 7, {{23, 1}, {59, 1}, {5999, 100}});
    return b.tiff();
}

Bytes item(uint32_t offset, const Bytes& prefix, const Bytes& tiff)
{
    // Reserved up front: GCC 12 at -O3 sees a false out-of-bounds copy when a
    // four-byte vector grows by insert.
    Bytes out;
    out.reserve(4 + prefix.size() + tiff.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(offset >> shift));
    out.insert(out.end(), prefix.begin(), prefix.end());
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

const Bytes kSignature = {'E', 'x', 'i', 'f', 0, 0};
const std::string kNoExif = "获取Heic Exif信息失败!";

// The reader's box model may log on standard output before our lines.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct Source {
    std::string name;
    std::string path;
};

// The samples as they are, and HEIF files written by libheif around Exif
// items with and without the "Exif" signature (the samples' own TIFF
// structures and a built one).
std::vector<Source> sources(const TempDir& dir)
{
    std::vector<Source> out;
    Bytes tiffs[3] = {builtTiff()};
    const char* names[3] = {"built"};
    size_t count = 1;
    for (const char* sample : {"iphone-portrait.heic", "iphone-landscape.heic"}) {
        const std::string path = HeifFixture::samplePath(sample);
        if (path.empty()) {
            if (HeifFixture::samplesFolderPresent())
                ADD_FAILURE() << "sample photograph " << sample << " absent";
            continue;
        }
        out.push_back({sample, path});
        const Bytes own = libheifExifItem(path);
        const uint32_t offset = (uint32_t{own[0]} << 24) | (uint32_t{own[1]} << 16) | (uint32_t{own[2]} << 8) | own[3];
        tiffs[count] = Bytes(own.begin() + 4 + offset, own.end());
        names[count++] = sample;
    }
    for (size_t i = 0; i < count; ++i) {
        for (const bool signature : {true, false}) {
            const std::string name = std::string(names[i]) + (signature ? " with signature" : " without signature");
            const std::string path = dir.file(std::to_string(out.size()) + ".heic");
            HeifFixture::write(path, {.exif = signature ? item(6, kSignature, tiffs[i]) : item(0, {}, tiffs[i])});
            out.push_back({name, path});
        }
    }
    return out;
}

// An entry's bytes as libexif reads them; "(none)" when it is absent.
std::string bytesOf(ExifData* data, ExifIfd ifd, unsigned tag)
{
    ExifEntry* e = exif_content_get_entry(data->ifd[ifd], static_cast<ExifTag>(tag));
    return e == nullptr ? "(none)" : std::string(reinterpret_cast<const char*>(e->data), e->size);
}

// An entry's format and component count as libexif reads them.
std::string shapeOf(ExifData* data, ExifIfd ifd, unsigned tag)
{
    ExifEntry* e = exif_content_get_entry(data->ifd[ifd], static_cast<ExifTag>(tag));
    if (e == nullptr)
        return "(none)";
    return std::string(exif_format_get_name(e->format)) + " x" + std::to_string(e->components);
}

// What the output's APP1 says equals what libheif's Exif bytes say, read by
// libexif on both sides; the orientation is 1 because outputs are upright.
// The GPS time and the subject area keep their form as well as their values,
// and the phone maker's note (its offsets count from its own start) its bytes.
TEST(HeicExif, OutputCarriesWhatTheSourceSays)
{
    const TempDir dir;
    writeFile(dir.file("engine.jpg"), smallJpeg());
    struct Tag {
        ExifIfd ifd;
        unsigned tag;
    };
    const Tag tags[] = {{EXIF_IFD_0, 271},   {EXIF_IFD_0, 272},   {EXIF_IFD_0, 306},    {EXIF_IFD_EXIF, 36867},
                        {EXIF_IFD_EXIF, 33434}, {EXIF_IFD_EXIF, 33437}, {EXIF_IFD_EXIF, 34855}, {EXIF_IFD_GPS, 1},
                        {EXIF_IFD_GPS, 2},   {EXIF_IFD_GPS, 3},   {EXIF_IFD_GPS, 4},    {EXIF_IFD_GPS, 6},
                        {EXIF_IFD_GPS, 7},   {EXIF_IFD_EXIF, 37396}};
    const Tag sameForm[] = {{EXIF_IFD_GPS, 7}, {EXIF_IFD_EXIF, 37396}};
    const std::vector<Source> all = sources(dir);
    ASSERT_GE(all.size(), 2u);
    for (const Source& source : all) {
        SCOPED_TRACE(source.name);
        testing::internal::CaptureStdout();
        const ExifDataPtr holder = create(readFile(source.path));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(holder);
        const std::string out = dir.file("out.jpg");
        std::remove(out.c_str());
        ASSERT_TRUE(JpgAddExif(dir.file("engine.jpg").c_str(), out.c_str(), holder.get()));

        const ExifDataPtr expected = libexifOfItem(libheifExifItem(source.path));
        const ExifDataPtr actual = libexifOfJpeg(out);
        ASSERT_NE(exif_content_get_entry(expected->ifd[EXIF_IFD_0], EXIF_TAG_MAKE), nullptr);
        for (const Tag& t : tags) {
            SCOPED_TRACE(t.tag);
            EXPECT_EQ(valueOf(actual.get(), t.ifd, t.tag), valueOf(expected.get(), t.ifd, t.tag));
        }
        EXPECT_EQ(bytesOf(actual.get(), EXIF_IFD_EXIF, 37500), bytesOf(expected.get(), EXIF_IFD_EXIF, 37500));
        for (const Tag& t : sameForm) {
            SCOPED_TRACE(t.tag);
            ASSERT_NE(exif_content_get_entry(expected->ifd[t.ifd], static_cast<ExifTag>(t.tag)), nullptr);
            EXPECT_EQ(shapeOf(actual.get(), t.ifd, t.tag), shapeOf(expected.get(), t.ifd, t.tag));
        }
        ExifEntry* orientation = exif_content_get_entry(actual->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
        ASSERT_NE(orientation, nullptr);
        EXPECT_EQ(exif_get_short(orientation->data, exif_data_get_byte_order(actual.get())), 1);
    }
}

// A phone's maker note of `size` bytes: its header, then bytes that end in 0.
std::string phoneMakerNote(size_t size)
{
    std::string note("Apple iOS\0\0\1MM", 14);
    while (note.size() + 1 < size)
        note.push_back(static_cast<char>('a' + note.size() % 26));
    note.push_back('\0');
    return note;
}

// Where one path of the run goes: a HEIC with `tiff` as its Exif item, its
// holder inserted into a small JPEG, read back by libexif.
ExifDataPtr throughTheRun(const TempDir& dir, const Bytes& tiff)
{
    const std::string heic = dir.file("source.heic");
    const std::string out = dir.file("out.jpg");
    HeifFixture::write(heic, {.exif = item(6, kSignature, tiff)});
    writeFile(dir.file("engine.jpg"), smallJpeg());
    std::remove(out.c_str());
    testing::internal::CaptureStdout();
    const ExifDataPtr holder = create(readFile(heic));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(holder);
    if (!holder || !JpgAddExif(dir.file("engine.jpg").c_str(), out.c_str(), holder.get()))
        return nullptr;
    return libexifOfJpeg(out);
}

// A binary value is not text: its last byte is kept when it is 0, in both
// byte orders, inline or behind an offset.
TEST(HeicExif, BinaryValuesEndingInNulArriveWhole)
{
    const TempDir dir;
    const std::string note = phoneMakerNote(50);
    const std::string components("\1\2\3\0", 4);
    for (const uint8_t order : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int(order));
        ExifBlockBuilder b(order);
        b.ascii(0, 271, "Apple")
            .undefined(2, 37121, components)
            .undefined(2, 37500, note)
            .undefined(2, 41729, std::string(1, '\0'));
        const ExifDataPtr back = throughTheRun(dir, b.tiff());
        ASSERT_TRUE(back);
        EXPECT_EQ(bytesOf(back.get(), EXIF_IFD_EXIF, 37500), note);
        EXPECT_EQ(bytesOf(back.get(), EXIF_IFD_EXIF, 37121), components);
        EXPECT_EQ(bytesOf(back.get(), EXIF_IFD_EXIF, 41729), std::string(1, '\0'));
    }
}

// What libexif makes of a maker note it knows: each value's name and text.
std::vector<std::string> makerNoteValues(ExifData* data)
{
    std::vector<std::string> out;
    ExifMnoteData* note = exif_data_get_mnote_data(data);
    for (unsigned i = 0; note != nullptr && i < exif_mnote_data_count(note); ++i) {
        char value[256] = {};
        const char* name = exif_mnote_data_get_name(note, i);
        const char* text = exif_mnote_data_get_value(note, i, value, sizeof value);
        out.push_back(std::string(name ? name : "?") + "=" + (text ? text : ""));
    }
    return out;
}

// A camera's maker note: a bare directory whose values lie behind offsets
// counted from the photo's TIFF header, with the note itself at `at`.
std::string tiffRelativeNote(uint8_t order, uint32_t at)
{
    const ExifBlockBuilder b(order);
    Bytes note;
    b.put16(note, 2);
    const uint32_t values = at + 2 + 2 * 12 + 4;
    for (const uint16_t tag : {uint16_t{2}, uint16_t{6}}) {
        b.put16(note, tag);
        b.put16(note, tag == 2 ? 3 : 2);
        b.put32(note, tag == 2 ? 4 : 14);
        b.put32(note, tag == 2 ? values : values + 8);
    }
    b.put32(note, 0);
    for (const uint16_t focal : {uint16_t{1}, uint16_t{48}, uint16_t{0}, uint16_t{0}})
        b.put16(note, focal);
    const std::string model("Camera EOS R6", 14);
    note.insert(note.end(), model.begin(), model.end());
    return std::string(note.begin(), note.end());
}

Bytes cameraTiff(uint8_t order, const std::string& make, const std::string& note)
{
    ExifBlockBuilder b(order);
    b.ascii(0, 271, make).ascii(2, 36867, "2024:06:07 08:09:10").undefined(2, 37500, note);
    return b.tiff();
}

// The source's TIFF structure with the note at the place it points from.
Bytes withTiffRelativeNote(uint8_t order, const std::string& make)
{
    const std::string placeholder = "maker note goes here" + std::string(tiffRelativeNote(order, 0).size() - 20, '.');
    const Bytes first = cameraTiff(order, make, placeholder);
    const auto at = std::search(first.begin(), first.end(), placeholder.begin(), placeholder.end());
    return cameraTiff(order, make, tiffRelativeNote(order, static_cast<uint32_t>(at - first.begin())));
}

// Moved elsewhere in the block, such a note would point at the wrong bytes.
// libexif knows the first maker's notes and writes them anew for their new
// place, so the values arrive as the source has them; another maker's note
// is left out, with a log line. Everything else arrives either way.
TEST(HeicExif, MakerNoteCountingFromTheTiffHeaderNeverPointsAmiss)
{
    const TempDir dir;
    struct Case {
        const char* make;
        bool carried;
    };
    for (const Case c : {Case{"Canon", true}, Case{"Maker X", false}}) {
        for (const uint8_t order : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(testing::Message() << c.make << " order " << int(order));
            const Bytes tiff = withTiffRelativeNote(order, c.make);
            Bytes block = kSignature;
            block.insert(block.end(), tiff.begin(), tiff.end());
            ExifDataPtr source(exif_data_new());
            exif_data_load_data(source.get(), block.data(), static_cast<unsigned>(block.size()));
            const std::vector<std::string> expected = makerNoteValues(source.get());
            ASSERT_EQ(expected.empty(), !c.carried) << "libexif reads the source's note";

            testing::internal::CaptureStderr();
            const ExifDataPtr back = throughTheRun(dir, tiff);
            const std::string log = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(back);
            EXPECT_EQ(valueOf(back.get(), EXIF_IFD_0, 271), c.make);
            EXPECT_EQ(valueOf(back.get(), EXIF_IFD_EXIF, 36867), "2024:06:07 08:09:10");
            const bool present = exif_content_get_entry(back->ifd[EXIF_IFD_EXIF], EXIF_TAG_MAKER_NOTE) != nullptr;
            EXPECT_EQ(present, c.carried);
            EXPECT_EQ(makerNoteValues(back.get()), expected);
            EXPECT_EQ(log.find("Maker note of 52 bytes left out") != std::string::npos, !c.carried) << log;
        }
    }
}

// The Exif item is found by its type in any letter case.
TEST(HeicExif, ItemTypeInAnyCase)
{
    const TempDir dir;
    const std::string path = dir.file("exif.heic");
    HeifFixture::write(path, {.exif = item(0, {}, builtTiff())});
    const Bytes file = readFile(path);
    const std::string text(file.begin(), file.end());
    const size_t type = text.find("Exif");
    ASSERT_NE(type, std::string::npos);
    ASSERT_EQ(text.find("Exif", type + 1), std::string::npos) << "the item type is the only Exif in the file";
    struct Case {
        const char* type;
        bool found;
    };
    for (const Case c : {Case{"Exif", true}, Case{"EXIF", true}, Case{"exif", true}, Case{"eXiF", true},
                         Case{"Exig", false}, Case{"mime", false}}) {
        SCOPED_TRACE(c.type);
        Bytes patched = file;
        std::memcpy(patched.data() + type, c.type, 4);
        testing::internal::CaptureStdout();
        const ExifDataPtr holder = create(patched);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(holder != nullptr, c.found);
        EXPECT_EQ(endsWith(printed, kNoExif), !c.found) << printed;
    }
}

TEST(HeicExif, NoHolderWithoutUsableExif)
{
    const TempDir dir;
    HeifFixture::write(dir.file("none.heic"), testing_support::HeifImageSpec{});
    struct Case {
        const char* name;
        Bytes file;
        std::string printed;
    };
    HeifFixture::write(dir.file("nosig.heic"), {.exif = item(100, {}, builtTiff())});
    HeifFixture::write(dir.file("badtiff.heic"), {.exif = item(6, kSignature, Bytes{'M', 'I', 0, 42, 0, 0, 0, 8})});
    const Case cases[] = {
        {"no Exif item", readFile(dir.file("none.heic")), "获取Heic Exif信息失败!"},
        {"neither offset nor signature", readFile(dir.file("nosig.heic")),
         "can not find \"EXIF\" \n获取Heic Exif信息失败!"},
        {"bad byte order", readFile(dir.file("badtiff.heic")), "获取Heic Exif信息失败!"},
        // Whether the reader refuses these or finds no meta box is its business.
        {"not a HEIF file", Bytes{'n', 'o', 't', ' ', 'H', 'E', 'I', 'F'}, ""},
        {"empty", Bytes{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        EXPECT_EQ(create(c.file), nullptr);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(endsWith(printed, c.printed)) << printed;
    }
    EXPECT_EQ(CreateHeicExifData(nullptr, 10), nullptr);
}

} // namespace
