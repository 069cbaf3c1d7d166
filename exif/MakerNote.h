#pragma once

#include "exif/HeicExifInfo.h"

#include <libexif/exif-data.h>

#include <string_view>

// How a source's maker note reaches the holder. Its entries find their
// values by offsets, which must still point at them once the note sits
// elsewhere in the output: a note whose offsets count from itself travels
// as its bytes; one whose offsets count from the photo's TIFF header
// travels only where libexif knows its maker's format and writes it anew
// for its new place; any other is left out, with a line on standard error.
class MakerNote {
public:
    enum class Way {
        None,      // the source has no maker note
        Bytes,     // written as it is
        Rewritten, // libexif writes it when the holder is saved
        LeftOut,
    };

    // Decides the way for the record's note. For a note libexif rewrites it
    // loads the note into `holder`, which must be fresh: the holder keeps
    // libexif's reading of the note and no entries, and Intel byte order.
    static Way prepare(ExifData* holder, const HeicExifInfo& info);

    // Whether the note's offsets count from the note itself or from a TIFF
    // header inside it, told by the header its maker puts first.
    static bool countsFromItself(std::string_view note);

private:
    static bool loadForRewriting(ExifData* holder, const HeicExifInfo& info);
};
