#include "exif/MakerNote.h"

#include "exif/ByteOrder.h"
#include "testing/ExifBlockBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using testing_support::ExifBlockBuilder;

// Makers' headers whose notes count their offsets from the note itself (or
// from a TIFF header inside it), and ones that count from the photo's.
TEST(MakerNote, CountsFromItselfByItsMakersHeader)
{
    struct Case {
        std::string note;
        bool fromItself;
    };
    const Case cases[] = {
        {"Apple iOS\0\0\1MM"s, true},
        {"FUJIFILM\x0C\0\0\0"s, true},
        {"Nikon\0\x02\x10\0\0MM\0*"s, true},
        {"OLYMPUS\0II\x03\0"s, true},
        {"OM SYSTEM\0\0\0II\x04\0"s, true},
        {"Nikon\0\x01\0"s, false},
        {"OLYMP\0\x01\0"s, false},
        {"SONY DSC \0\0\0"s, false},
        {"Panasonic\0\0\0"s, false},
        {"\x02\0\x01\0\x03\0"s, false},
        {"Apple iOS"s, false},
        {""s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(MakerNote::countsFromItself(c.note), c.fromItself);
    }
}

// A Canon note: one directory entry whose 8 bytes of text lie at
// `valueAt`, counted from the TIFF header like the source's.
std::string canonNote(uint32_t valueAt, uint16_t count = 1)
{
    const ExifBlockBuilder b(kByteOrderIntel);
    std::vector<uint8_t> note;
    b.put16(note, count);
    b.put16(note, 6);
    b.put16(note, 2);
    b.put32(note, 8);
    b.put32(note, valueAt);
    b.put32(note, 0);
    const std::string text("IMG:JPG", 8);
    note.insert(note.end(), text.begin(), text.end());
    return std::string(note.begin(), note.end());
}

// Notes from hostile or broken sources: shorter than their header, sitting
// where the rebuilt block's own directories go, pointing past their end.
// None is written with offsets that point amiss, and nothing reads past a
// buffer (the sanitizer build watches the block that is built).
TEST(MakerNote, HostileNotesAreLeftOutOrCarriedSafely)
{
    // The block's directories for a make of "Canon" end at TIFF offset 62.
    constexpr uint32_t firstFree = 62;
    struct Case {
        const char* name;
        std::string make;
        std::string note;
        uint32_t offset;
        MakerNote::Way way;
    };
    const Case cases[] = {
        {"self-contained header alone", "Apple", std::string("Apple iOS\0", 10), 300, MakerNote::Way::Bytes},
        {"shorter than any header", "Canon", "\x01", 0, MakerNote::Way::LeftOut},
        {"cut inside the maker's header", "OLYMPUS", std::string("OLYMP\0", 6), 300, MakerNote::Way::LeftOut},
        {"at the first free offset", "Canon", canonNote(firstFree + 18), firstFree, MakerNote::Way::Rewritten},
        {"inside the block's directories", "Canon", canonNote(firstFree + 17), firstFree - 1,
         MakerNote::Way::LeftOut},
        {"value past the note's end", "Canon", canonNote(0xFFFFFFF0u), 300, MakerNote::Way::LeftOut},
        {"count past the note's end", "Canon", canonNote(318, 0xFFFF), 300, MakerNote::Way::LeftOut},
        {"no make", "", canonNote(firstFree + 18), firstFree, MakerNote::Way::LeftOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeicExifInfo info;
        info.byteOrder = kByteOrderIntel;
        info.make = c.make;
        info.makerNote = c.note;
        info.makerNoteOffset = c.offset;
        ExifData* holder = exif_data_new();
        ASSERT_NE(holder, nullptr);
        testing::internal::CaptureStderr();
        EXPECT_EQ(MakerNote::prepare(holder, info), c.way);
        testing::internal::GetCapturedStderr();
        unsigned char* saved = nullptr;
        unsigned int size = 0;
        exif_data_save_data(holder, &saved, &size);
        std::free(saved);
        exif_data_unref(holder);
    }
}

} // namespace
