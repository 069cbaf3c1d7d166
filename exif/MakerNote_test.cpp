#include "exif/MakerNote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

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

} // namespace
