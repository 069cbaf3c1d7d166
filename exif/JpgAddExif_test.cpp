/*
 * Tests the EXIF insertion, the shrinking of oversized holders, orientation mapping and file-size
 * measurement against byte-exact expectations. The helpers build JPEG-shaped files in memory from
 * segments, and EXIF holders through ExifBlockBuilder, ParseHeicExifInfo and BuildHeicExifData.
 * Each test writes its input into a TempDir, runs the code, then compares the output with bytes
 * rebuilt from the same serialised block, or reads it back through libexif.
 */
#include "exif/ExifDataPtr.h"
#include "exif/HeicExif.h"
#include "exif/JpegHeader.h"

#include "testing/ExifBlockBuilder.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <libexif/exif-utils.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

namespace {

using testing_support::ExifBlockBuilder;
using testing_support::TempDir;
using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// A head of a few bytes and the rest, copied into a vector sized at once:
// GCC 12 at -O3 sees a false out-of-bounds copy when a short braced vector
// grows by insert, even after a reserve.
Bytes joined(const Bytes& head, const Bytes& rest)
{
    Bytes out(head.size() + rest.size());
    std::copy(head.begin(), head.end(), out.begin());
    std::copy(rest.begin(), rest.end(), out.begin() + static_cast<std::ptrdiff_t>(head.size()));
    return out;
}

// The length counts its own 2 bytes: a 14-byte JFIF payload gives length 16 and an 18-byte
// segment.
Bytes segment(uint8_t marker, const Bytes& payload)
{
    const size_t length = payload.size() + 2;
    return joined({0xFF, marker, uint8_t(length >> 8), uint8_t(length)}, payload);
}

// The base payload is 14 bytes; a nonzero thumbnailBytes sets both thumbnail dimension bytes to 1
// and appends that many filler bytes, so 12 gives a 26-byte payload and a 30-byte segment.
Bytes jfifPayload(size_t thumbnailBytes = 0)
{
    Bytes p = {'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1};
    p.push_back(thumbnailBytes ? 1 : 0);
    p.push_back(thumbnailBytes ? 1 : 0);
    p.insert(p.end(), thumbnailBytes, 0x80);
    return p;
}

// A JPEG-shaped file of `total` bytes: the given header segments, a
// quantisation table, a scan header, scan bytes and the end marker.
Bytes jpeg(std::vector<Bytes> headers, size_t total = 1000)
{
    // Filler bytes are out.size() % 200, at most 199, so they never form a 0xFF marker. The file
    // reaches exactly total bytes unless the segments alone are longer.
    Bytes out = {0xFF, 0xD8};
    for (const Bytes& h : headers)
        out.insert(out.end(), h.begin(), h.end());
    const Bytes dqt = segment(0xDB, Bytes(65, 0x10));
    const Bytes sos = segment(0xDA, {1, 1, 0, 0, 0x3F, 0});
    out.insert(out.end(), dqt.begin(), dqt.end());
    out.insert(out.end(), sos.begin(), sos.end());
    while (out.size() + 2 < total)
        out.push_back(static_cast<uint8_t>(out.size() % 200));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The phone maker's note of `size` bytes: its header, then filler.
std::string makerNote(size_t size)
{
    // The header is 14 bytes; filler pads it to size, and a smaller size never cuts the header.
    std::string note("Apple iOS\0\0\1MM", 14);
    note.resize(std::max(size, note.size()), 'n');
    return note;
}

// Runs a built block through the same parse-and-build path the program uses; callers assert the
// result is non-null.
ExifDataPtr holderOf(const ExifBlockBuilder& b)
{
    const Bytes block = b.build();
    const HeicExifInfo info = ParseHeicExifInfo(std::string(block.begin(), block.end()));
    return ExifDataPtr(BuildHeicExifData(info));
}

// IFD 0 gets the make (271) and orientation 6 (274), the EXIF directory the original date (36867),
// and optionally a maker note (37500).
ExifDataPtr holder(const std::string& make = "Apple", size_t makerNoteBytes = 0)
{
    ExifBlockBuilder b(0);
    b.ascii(0, 271, make).shorts(0, 274, {6}).ascii(2, 36867, "2023:01:02 03:04:05");
    if (makerNoteBytes)
        b.undefined(2, 37500, makerNote(makerNoteBytes));
    return holderOf(b);
}

// The same serialisation JpgAddExif writes, so expected outputs can be built from it byte for
// byte.
Bytes saved(ExifData* data)
{
    unsigned char* raw = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &raw, &size);
    Bytes out(raw, raw + size);
    std::free(raw);
    return out;
}

// Mirrors the head writeDestination writes: SOI, the APP1 marker and a big-endian length of block
// plus 2.
Bytes app1(const Bytes& block)
{
    return joined({0xFF, 0xD8, 0xFF, 0xE1, uint8_t((block.size() + 2) >> 8), uint8_t(block.size() + 2)}, block);
}

// The run's own sources: SOI and a JFIF APP0 of length 16, whose 20 bytes
// give way to the APP1 segment.
TEST(JpgAddExif, ReplacesTheJfifHeaderOfTheRunsJpegs)
{
    const TempDir dir;
    const ExifDataPtr exif = holder();
    ASSERT_TRUE(exif);
    // SOI (2 bytes) plus the 18-byte JFIF segment makes 20 bytes to drop, leaving 980 of the 1000
    // to copy after the new segment.
    const Bytes source = jpeg({segment(0xE0, jfifPayload())});
    ASSERT_EQ(source.size(), 1000u);
    ASSERT_EQ(source[5], 16);
    writeFile(dir.file("in.jpg"), source);

    ASSERT_TRUE(JpgAddExif(dir.file("in.jpg").c_str(), dir.file("out.jpg").c_str(), exif.get()));
    const Bytes block = saved(exif.get());
    Bytes expected = app1(block);
    expected.insert(expected.end(), source.begin() + 20, source.end());
    const Bytes out = readFile(dir.file("out.jpg"));
    EXPECT_EQ(out.size(), 4 + 2 + block.size() + 980);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out[4], (block.size() + 2) >> 8);
    EXPECT_EQ(out[5], (block.size() + 2) & 0xFF);

    // libexif finds the segment in the file and reads the make back.
    const ExifDataPtr back(exif_data_new_from_file(dir.file("out.jpg").c_str()));
    ASSERT_TRUE(back);
    char make[32] = {};
    ExifEntry* entry = exif_content_get_entry(back->ifd[EXIF_IFD_0], EXIF_TAG_MAKE);
    ASSERT_NE(entry, nullptr);
    exif_entry_get_value(entry, make, sizeof make);
    EXPECT_STREQ(make, "Apple");
}

TEST(JpgAddExif, KeepsWhatFollowsTheStartOfImage)
{
    struct Case {
        const char* name;
        Bytes source;
        size_t keepFrom;
    };
    const Bytes comment = segment(0xFE, {'h', 'i'});
    // Only an APP0 directly after SOI is dropped: with a thumbnail it spans 2+4+14+12 = 32 bytes,
    // a later APP0 is kept (2), and two fill bytes before it go with it (2+2+18 = 22).
    const Case cases[] = {
        {"no APP0", jpeg({comment}), 2},
        {"JFIF with a thumbnail", jpeg({segment(0xE0, jfifPayload(12)), comment}), 2 + 4 + 14 + 12},
        {"JFIF not first", jpeg({comment, segment(0xE0, jfifPayload())}), 2},
        {"fill bytes before a marker", [&] {
             Bytes b = jpeg({segment(0xE0, jfifPayload())});
             b.insert(b.begin() + 2, {0xFF, 0xFF});
             return b;
         }(), 22},
    };
    const TempDir dir;
    const ExifDataPtr exif = holder();
    const Bytes block = saved(exif.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("in.jpg"), c.source);
        // Removed first so each case checks a freshly written output.
        fs::remove(dir.file("out.jpg"));
        ASSERT_TRUE(JpgAddExif(dir.file("in.jpg").c_str(), dir.file("out.jpg").c_str(), exif.get()));
        Bytes expected = app1(block);
        expected.insert(expected.end(), c.source.begin() + static_cast<long>(c.keepFrom), c.source.end());
        EXPECT_EQ(readFile(dir.file("out.jpg")), expected);
    }
}

// No success without a written destination, and nothing left behind.
TEST(JpgAddExif, RefusesWhatItCannotDo)
{
    const TempDir dir;
    const ExifDataPtr exif = holder();
    // A minimal EXIF APP1 payload; its presence right after SOI or after JFIF must make the call
    // refuse.
    const Bytes exifApp1 = segment(0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8});
    Bytes truncated = jpeg({segment(0xE0, jfifPayload())});
    // Cut to 30 bytes, the quantisation table segment starting at byte 20 claims 67 bytes and runs
    // past the end.
    truncated.resize(30);
    struct Case {
        const char* name;
        Bytes source;
    };
    const Case cases[] = {
        {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0}},
        {"empty", {}},
        {"start of image only", {0xFF, 0xD8}},
        {"already Exif at byte 6", jpeg({exifApp1})},
        {"Exif after JFIF", jpeg({segment(0xE0, jfifPayload()), exifApp1})},
        {"segment running past the end", truncated},
        {"segment length below 2", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01, 0xFF, 0xDA}},
        {"no scan", {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x03, 'x', 0xFF, 0xD9}},
        {"junk between segments", {0xFF, 0xD8, 0x00, 0xFF, 0xDA, 0x00, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(dir.file("in"), c.source);
        EXPECT_FALSE(JpgAddExif(dir.file("in").c_str(), dir.file("out").c_str(), exif.get()));
        // Each refusal must leave no output at all.
        EXPECT_FALSE(fs::exists(dir.file("out")));
    }

    writeFile(dir.file("in.jpg"), jpeg({}));
    EXPECT_FALSE(JpgAddExif(dir.file("missing.jpg").c_str(), dir.file("out").c_str(), exif.get()));
    EXPECT_FALSE(JpgAddExif(dir.file("in.jpg").c_str(), dir.file("out").c_str(), nullptr));
    EXPECT_FALSE(JpgAddExif(nullptr, dir.file("out").c_str(), exif.get()));
    // A directory as source fails the regular-file check in readWhole.
    EXPECT_FALSE(JpgAddExif(dir.path().c_str(), dir.file("out").c_str(), exif.get()));
    EXPECT_FALSE(fs::exists(dir.file("out")));
    // fopen fails in a missing folder, so nothing is written.
    EXPECT_FALSE(JpgAddExif(dir.file("in.jpg").c_str(), dir.file("no/folder/out").c_str(), exif.get()));
}

// Inserts under a file size limit, so that the write stops part way through
// a regular file. Exit code 0: refused and no file left.
[[noreturn]] void addExifWithSizeLimit(const std::string& source, const std::string& destination, ExifData* exif)
{
    // Ignoring SIGXFSZ makes a write past the limit return an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    // 300 bytes is far below the roughly 1000-byte output, so the write stops part way.
    limit.rlim_cur = limit.rlim_max = 300;
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool ok = JpgAddExif(source.c_str(), destination.c_str(), exif);
    // Exit 1 means a reported success and 2 a leftover file; only 0 passes. EXPECT_EXIT runs this
    // in a child, so the limit never reaches the test process.
    std::_Exit(ok ? 1 : fs::exists(destination) ? 2 : 0);
}

// A write that fails, also only when the data are flushed at the close, is
// no success, and the half-written file is removed.
TEST(JpgAddExif, FailedWritesAreFailuresAndLeaveNoHalfFile)
{
    const TempDir dir;
    const ExifDataPtr exif = holder();
    writeFile(dir.file("in.jpg"), jpeg({segment(0xE0, jfifPayload())}));
    // Writes to /dev/full fail, and since it is not a regular file writeDestination leaves it in
    // place.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(JpgAddExif(dir.file("in.jpg").c_str(), "/dev/full", exif.get()));
    }
    EXPECT_EXIT(addExifWithSizeLimit(dir.file("in.jpg"), dir.file("out.jpg"), exif.get()),
                testing::ExitedWithCode(0), "");
}

// A holder past one segment's 65533 bytes would wrap the length field: the
// file is written without it and the log says so.
TEST(JpgAddExif, LeavesOutAHolderTooLargeForOneSegment)
{
    const TempDir dir;
    // A 70000-byte maker note alone pushes the block past 65533 bytes.
    const ExifDataPtr big = holder("Apple", 70000);
    ASSERT_TRUE(big);
    ASSERT_GT(saved(big.get()).size(), 65533u);
    const Bytes source = jpeg({segment(0xE0, jfifPayload())});
    writeFile(dir.file("in.jpg"), source);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(JpgAddExif(dir.file("in.jpg").c_str(), dir.file("out.jpg").c_str(), big.get()));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("does not fit one APP1 segment"), std::string::npos) << log;
    // Without EXIF the source is copied whole, its JFIF segment included.
    EXPECT_EQ(readFile(dir.file("out.jpg")), source);
}

// libexif pads values to even sizes, so its blocks have even sizes: 65532
// is the largest that fits, 65534 the smallest that does not.
TEST(JpgAddExif, SegmentLengthBoundary)
{
    // Padding moves block sizes in even steps, so note sizes within 2 of the estimate are tried
    // until one gives exactly the target.
    const size_t base = saved(holder("Apple", 60000).get()).size();
    const TempDir dir;
    const Bytes source = jpeg({segment(0xE0, jfifPayload())});
    writeFile(dir.file("in.jpg"), source);
    for (const size_t target : {size_t{65532}, size_t{65534}}) {
        SCOPED_TRACE(target);
        ExifDataPtr exif;
        for (size_t note = 60000 + (target - base) - 2; note <= 60000 + (target - base) + 2 && !exif; ++note) {
            ExifDataPtr candidate = holder("Apple", note);
            if (saved(candidate.get()).size() == target)
                exif = std::move(candidate);
        }
        ASSERT_TRUE(exif) << "no maker note size gives the block size";
        fs::remove(dir.file("out.jpg"));
        testing::internal::CaptureStderr();
        ASSERT_TRUE(JpgAddExif(dir.file("in.jpg").c_str(), dir.file("out.jpg").c_str(), exif.get()));
        testing::internal::GetCapturedStderr();
        const Bytes out = readFile(dir.file("out.jpg"));
        if (target == 65532) {
            // 65532 + 2 = 65534 = 0xFFFE in the length bytes.
            EXPECT_EQ(out[4], 0xFF);
            EXPECT_EQ(out[5], 0xFE);
            // 6 header bytes, the block and the 980 bytes after SOI and JFIF.
            EXPECT_EQ(out.size(), 6 + target + 980);
        } else {
            EXPECT_EQ(out, source);
        }
    }
}

// The maker note gives way first, then the largest values, until the block
// fits; the directories' other tags stay.
TEST(FitExifToApp1, LeavesOutTheMakerNoteFirstThenTheLargestValues)
{
    struct Case {
        const char* name;
        size_t note;
        size_t description;
        size_t model;
        std::vector<ExifTag> leftOut;
        size_t subjectArea = 0;
    };
    // With a 10000-byte note gone, 60000 + 8000 bytes still exceed the limit, so the description
    // follows and the model stays; 35000 SHORTs make 70000 bytes, larger than the 1000-byte note.
    const Case cases[] = {
        {"fits as it is", 1000, 1000, 0, {}},
        {"a 65 KB maker note", 65 * 1024, 0, 0, {EXIF_TAG_MAKER_NOTE}},
        {"the note is not enough", 10000, 60000, 8000, {EXIF_TAG_MAKER_NOTE, EXIF_TAG_IMAGE_DESCRIPTION}},
        {"no maker note", 0, 70000, 8000, {EXIF_TAG_IMAGE_DESCRIPTION}},
        {"a long list of numbers", 1000, 0, 0, {EXIF_TAG_MAKER_NOTE, EXIF_TAG_SUBJECT_AREA}, 35000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExifBlockBuilder b(0);
        b.ascii(0, 271, "Apple").ascii(0, 306, "2023:01:02 03:04:05").ascii(2, 36867, "2023:01:02 03:04:05");
        if (c.description)
            b.ascii(0, 270, std::string(c.description, 'd'));
        if (c.model)
            b.ascii(0, 272, std::string(c.model, 'm'));
        if (c.note)
            b.undefined(2, 37500, makerNote(c.note));
        if (c.subjectArea)
            b.shorts(2, 37396, std::vector<uint16_t>(c.subjectArea, 7));
        b.ascii(3, 1, "N").rationals(3, 2, {{43, 1}, {35, 1}, {2309, 100}}).ascii(3, 29, "2025:05:11");
        const ExifDataPtr exif = holderOf(b);
        ASSERT_TRUE(exif);
        const Bytes before = saved(exif.get());

        EXPECT_EQ(FitExifToApp1(exif.get()), c.leftOut);
        const Bytes after = saved(exif.get());
        EXPECT_LE(after.size(), 65533u);
        // When nothing is removed, the serialisation must be unchanged byte for byte.
        if (c.leftOut.empty()) {
            EXPECT_EQ(after, before);
        }
        // Parsing the shrunk block back proves it is readable and that the small tags in IFD 0,
        // the EXIF directory and the GPS directory survived.
        const ExifDataPtr back(exif_data_new_from_data(after.data(), static_cast<unsigned>(after.size())));
        ASSERT_TRUE(back);
        for (const auto& [ifd, tag] : {std::pair{EXIF_IFD_0, 271}, {EXIF_IFD_0, 306}, {EXIF_IFD_EXIF, 36867},
                                       {EXIF_IFD_GPS, 1}, {EXIF_IFD_GPS, 2}, {EXIF_IFD_GPS, 29}}) {
            EXPECT_NE(exif_content_get_entry(back->ifd[ifd], static_cast<ExifTag>(tag)), nullptr) << tag;
        }
        for (const ExifTag tag : c.leftOut)
            EXPECT_EQ(exif_data_get_entry(back.get(), tag), nullptr) << tag;
    }
    EXPECT_TRUE(FitExifToApp1(nullptr).empty());
}

TEST(GetExifOrientationDegrees, MapsTheOrientation)
{
    struct Case {
        int orientation; // -1: no entry
        ExifByteOrder order;
        int degrees;
    };
    // Orientations 1 to 8 map in pairs to 0, 180, 90 and 270; out-of-range 0 and 9 and a missing
    // entry (-1) give 0, and one big-endian case checks byte order.
    const Case cases[] = {
        {1, EXIF_BYTE_ORDER_INTEL, 0},    {2, EXIF_BYTE_ORDER_INTEL, 0},    {3, EXIF_BYTE_ORDER_INTEL, 180},
        {4, EXIF_BYTE_ORDER_INTEL, 180},  {5, EXIF_BYTE_ORDER_INTEL, 90},   {6, EXIF_BYTE_ORDER_INTEL, 90},
        {7, EXIF_BYTE_ORDER_INTEL, 270},  {8, EXIF_BYTE_ORDER_INTEL, 270},  {0, EXIF_BYTE_ORDER_INTEL, 0},
        {9, EXIF_BYTE_ORDER_INTEL, 0},    {6, EXIF_BYTE_ORDER_MOTOROLA, 90}, {-1, EXIF_BYTE_ORDER_INTEL, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.orientation << " order " << c.order);
        const ExifDataPtr data(exif_data_new());
        exif_data_set_byte_order(data.get(), c.order);
        if (c.orientation >= 0) {
            ExifEntry* e = InitExifEntryTag(data.get(), EXIF_IFD_0, EXIF_TAG_ORIENTATION);
            // The value is written in the holder's byte order, as the reader must decode it.
            exif_set_short(e->data, c.order, static_cast<ExifShort>(c.orientation));
        }
        EXPECT_EQ(GetExifOrientationDegrees(data.get()), c.degrees);
    }
    EXPECT_EQ(GetExifOrientationDegrees(nullptr), 0);
}

TEST(GetFileSize, KeepsThePosition)
{
    const TempDir dir;
    writeFile(dir.file("f"), Bytes(10, 1));
    FILE* file = std::fopen(dir.file("f").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Position 3 must survive the measurement, as later reads rely on it.
    std::fseek(file, 3, SEEK_SET);
    EXPECT_EQ(GetFileSize(file), 10);
    EXPECT_EQ(std::ftell(file), 3);
    std::fclose(file);
    EXPECT_EQ(GetFileSize(nullptr), -1);
}

} // namespace
