#pragma once

#include "heif/common/Box.h"
#include "heif/common/MovieHeaderBox.h"
#include "heif/common/TrackBox.h"

#include <memory>
#include <vector>

// 'moov': the movie header and the image sequence tracks (handler "pict").
class MovieBox : public Box
{
public:
    MovieBox();

    MovieHeaderBox& getMovieHeaderBox();
    const MovieHeaderBox& getMovieHeaderBox() const;
    // Plain pointers in parse order; the movie box keeps the tracks.
    std::vector<TrackBox*> getTrackBoxes() const;
    void addTrackBox(std::unique_ptr<TrackBox> trackBox);
    bool queryMovieFeature() const;

    void writeBox(BitStream& bitstr) override;
    // Tracks of other handlers are dropped; other children are passed over
    // with a warning. Throws std::runtime_error without an 'mvhd'.
    void parseBox(BitStream& bitstr) override;

private:
    MovieHeaderBox movieHeaderBox;
    std::vector<std::unique_ptr<TrackBox>> trackBoxes;
};
