#pragma once

#include "heif/reader/TrackRecords.h"

#include <cstdint>
#include <vector>

class MovieBox;

// What the reader keeps of 'moov': the records of each track, in 'moov'
// order, and the movie matrix.
struct MovieRecords
{
    std::vector<TrackRecords> tracks;
    std::vector<std::int32_t> matrix;
};

// Reads every track of a parsed movie box and links the tracks to each other:
// alternate groups and the thumbnail and auxiliary back-references.
class MovieParser
{
public:
    // FileReaderException code 2 for two tracks with one ID, or from a track.
    static MovieRecords parse(const MovieBox& movie);

private:
    static void linkAlternates(std::vector<TrackRecords>& tracks);
    static void linkBackReferences(std::vector<TrackRecords>& tracks);
};
